#include "tools/VelmCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Kit/Core/PageBlock.h"
#include "Classes/Kit/Engines/VELM/VELMFlowOption.h"
#include "Classes/Kit/Engines/VELM/VELMPageDraw.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Font/SystemFonts.h"
#include "Engine/VELM/VELMEngine.h"
#include "tools/CommandText.h"
#include "tools/PageImageFile.h"
#include "tools/PdfTextCommands.h"

namespace {

// GetText's content order, a line feed after every line.
constexpr int kContentOrder = 1;
constexpr int kWithLineFeeds = 1;

std::string VersionText(int32_t version)
{
    return std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF);
}

std::string ProfileText(int32_t profile)
{
    switch (profile) {
    case 1:
        return "VELM_A";
    case 2:
        return "VELM_P";
    case 4:
        return "VELM_I";
    case 8:
        return "VELM_M";
    case 16:
        return "VELM_Full";
    default:
        return std::to_string(profile);
    }
}

std::string Text(const wchar_t* text) { return text != nullptr ? ToUTF8(text) : std::string(); }

void PrintIfAny(std::FILE* out, const char* name, const wchar_t* text)
{
    if (text != nullptr && *text != 0)
        PrintInfoLine(out, name, ToUTF8(text));
}

// The reading kit's two default fonts, the faces that stand for them here;
// each is registered under its file's name, as the kit registers the fonts
// of its bundle.
constexpr const char* kDefaultFaces[] = {"DejaVu Sans", "WenQuanYi Zen Hei"};

void RegisterStartFonts()
{
    for (const char* face : kDefaultFaces) {
        const CWideString path = FindSystemFontFile(face);
        if (path.IsEmpty())
            continue;
        const std::wstring full = path.GetString();
        XEKRegisterFont(full.substr(full.rfind(L'/') + 1).c_str(), full.c_str());
    }
    RegisterSystemFontsShared();
}

} // namespace

void DeferVelmStartFonts() { XEKDeferFontRegistration(&RegisterStartFonts); }

namespace {

// Releases the package file object, and with it the package, when the
// command ends.
class VelmFileHolder {
public:
    VelmFileHolder() = default;
    ~VelmFileHolder() { XEKReleaseFile(m_file); }
    VelmFileHolder(const VelmFileHolder&) = delete;
    VelmFileHolder& operator=(const VelmFileHolder&) = delete;
    IXEKVELMFile** Slot() { return &m_file; }
    IXEKVELMFile* operator->() const { return m_file; }
    IXEKVELMFile& operator*() const { return *m_file; }

private:
    IXEKVELMFile* m_file = nullptr;
};

// "Access level: 10" and a line per security segment of the document's
// security part ("Segment: 2 pages [1-5 8 ] components Text Image"), in the
// order the part lists them; nothing without a security part.
void PrintSecurity(std::FILE* out, IXEKDoc& doc)
{
    const int32_t* ids = nullptr;
    uint32_t count = 0;
    const int listed = doc.GetSegmentIDs(&ids, &count);
    if (listed == EngineResult::kFailed)
        return;
    // Without a password the level is the part's own: a book whose
    // security names only segments reads in full.
    PrintInfoLine(out, "Access level", std::to_string(doc.GetAccessLevel()));
    if (listed != EngineResult::kOk)
        return;
    // The list is the part's until the next call: keep a copy.
    const std::vector<int32_t> segments(ids, ids + count);
    for (const int32_t segID : segments) {
        XEKSegmentInfo* info = nullptr;
        if (doc.GetSegmentInfo(segID, &info) != EngineResult::kOk || info == nullptr)
            continue;
        CWideString pages;
        FormatPageRanges(std::vector<XEKPageRange>(info->ranges, info->ranges + info->rangeCount), pages);
        std::string line = std::to_string(segID) + " pages " + ToUTF8(pages.GetString());
        if (info->componentCount > 0) {
            line += " components";
            for (int i = 0; i < info->componentCount; ++i)
                line += " " + ToUTF8(info->components[i]->GetString());
        }
        doc.FreeSegmentInfo(info);
        PrintInfoLine(out, "Segment", line);
    }
}

const char* const kNumberStyles[] = {"DecimalArabicNumeral",    "SimpleChineseNumeral",    "TraditionalChineseNumeral",
                                     "UppercaseChineseNumeral", "LowercaseChineseNumeral", "UppercaseRomanNumeral",
                                     "LowercaseRomanNumeral",   "UppercaseLetter",         "LowercaseLetter"};

// The package opened with the first document, the password asked for
// where the document is protected.
class CVelmBook {
public:
    // info and toc read no glyph: the fonts are left to the verbs that draw.
    explicit CVelmBook(bool withFonts = false)
    {
        if (withFonts)
            DeferVelmStartFonts();
    }
    ~CVelmBook()
    {
        if (m_doc != nullptr)
            m_file->CloseDocument(m_doc);
    }
    CVelmBook(const CVelmBook&) = delete;
    CVelmBook& operator=(const CVelmBook&) = delete;

    // kExitDone when the package opened; the document too unless an exit
    // code says why not.
    int Open(const CommandRun& run)
    {
        const int made = XEKCreateFile(m_file.Slot());
        if (made != EngineResult::kOk)
            return run.Fail("the VELM engine cannot make a package file", made);
        const std::wstring path = WidenArgument(run.args.book);
        const int opened = m_file->Open(path.c_str(), 0);
        if (opened != EngineResult::kOk)
            return run.Fail("cannot read " + run.args.book + ": the VELM package does not open", opened);
        int documents = 0;
        m_file->GetDocCount(&documents);
        m_protected = documents > 0 && m_file->GetSecurityType(0) != 0;
        if (m_protected && !run.args.hasPassword)
            return run.PasswordRefused();
        if (documents > 0) {
            const std::wstring password = WidenArgument(run.args.password);
            m_docResult = m_file->OpenDocument(&m_doc, 0, password.c_str());
            if (m_docResult == IXEKVELMFile::kWrongPassword)
                return run.PasswordRefused();
        }
        return kExitDone;
    }

    // The opened document for the verbs that read pages: kExitDone with
    // *doc set, or the exit code of what failed.
    int OpenDocument(const CommandRun& run, IXEKDoc** doc)
    {
        *doc = nullptr;
        if (const int opened = Open(run); opened != kExitDone)
            return opened;
        *doc = m_doc;
        if (*doc == nullptr)
            return run.Fail("cannot read " + run.args.book + ": the VELM document does not open", m_docResult);
        return kExitDone;
    }

    IXEKVELMFile& File() { return *m_file; }
    IXEKDoc* Doc() const { return m_doc; }
    bool IsProtected() const { return m_protected; }

private:
    VelmFileHolder m_file;
    IXEKDoc* m_doc = nullptr;
    int m_docResult = EngineResult::kOk;
    bool m_protected = false;
};

void PrintSections(const CommandRun& run, IXEKDoc& doc)
{
    const int count = doc.GetPageSectionCount();
    for (int n = 0; n < count; ++n) {
        __EK_PAGESECTION section;
        if (doc.GetPageSection(static_cast<uint32_t>(n), &section) != EngineResult::kOk)
            continue;
        const int style = section.NumberStyle >= 0 && section.NumberStyle < 9 ? section.NumberStyle : 0;
        PrintInfoLine(run.out, "Page section",
                      Text(section.Title) + ", pages " + std::to_string(section.PageSeqBegin) + "-" +
                          std::to_string(section.PageSeqEnd) + ", from " + std::to_string(section.PageNumBegin) + ", " +
                          kNumberStyles[style]);
    }
}

constexpr double kPointsPerInch = 72.0;
constexpr double kMillimetresPerInch = 25.4;
// The zoom of a render request is against this resolution.
constexpr int kRequestDpi = 96;

// Page n's application box (what the reading kit shows), in document
// units; false when the page or its box cannot be had.
bool ApplicationBox(IXEKDoc& doc, uint32_t n, CDoubleRect& box)
{
    return doc.GetPageBox(n, 1, &box) == EngineResult::kOk;
}

std::string SizeInPoints(IXEKDoc& doc, const CDoubleRect& box)
{
    const double points = doc.GetUnit() / kMillimetresPerInch * kPointsPerInch;
    return InfoNumber((box.right - box.left) * points) + " x " + InfoNumber((box.bottom - box.top) * points) + " pts";
}

// pdfinfo's page lines for pages first to last: size and the page's ID.
int PrintPageLines(const CommandRun& run, IXEKDoc& doc)
{
    const int last = std::min<int64_t>(run.args.lastPage, doc.GetPageCountValue());
    for (int n = run.args.firstPage; n <= last; ++n) {
        CDoubleRect box;
        if (!ApplicationBox(doc, static_cast<uint32_t>(n), box))
            return run.Fail("page " + std::to_string(n) + " cannot be read");
        char name[32];
        std::snprintf(name, sizeof name, "Page %4d", n);
        const std::string prefix = name;
        PrintInfoLine(run.out, (prefix + " size").c_str(), SizeInPoints(doc, box));
        PrintInfoLine(run.out, (prefix + " ID").c_str(), std::to_string(doc.GetPageId(static_cast<uint32_t>(n))));
    }
    return kExitDone;
}

// ---- Reflowed pages of the story: the reading kit's layout options and
// drawing settings.
constexpr int kReflowDefaultDpi = 96;
constexpr double kReflowBaseFontSize = 16;
// The reader's margins around a reflow page, in pixels: the kit's phone
// margins (10 by 15 points) at the phone's scale 2. A small page keeps at
// least three quarters of each side for text.
constexpr int kReflowMarginX = 20;
constexpr int kReflowMarginY = 30;
// What the kit gives the style table's flags and size limit for a
// reflowed page.
constexpr int kReflowStyleFlags = -1;
constexpr int kReflowSizeLimit = 50;

struct ReflowSettings {
    int width = 600;
    int height = 800;
    double scale = 1.0;
    int dpi = kReflowDefaultDpi;
};

int ReflowMargin(int margin, int side) { return std::min(margin, side / 8); }

ReflowSettings ReflowSettingsOf(const CommandArgs& args)
{
    ReflowSettings settings;
    settings.width = args.width;
    settings.height = args.height;
    settings.scale = args.fontSize / kReflowBaseFontSize;
    settings.dpi = args.dpiGiven ? args.dpi : kReflowDefaultDpi;
    return settings;
}

// The story's structure document, loaded, with the kit's style settings;
// null (with the message printed) when the book has none.
IXEKStructureDoc* ReflowStructure(const CommandRun& run, IXEKDoc& doc, int* status)
{
    IXEKStructureDoc* structure = doc.GetStructureDoc();
    if (structure == nullptr || structure->IsEmpty()) {
        *status = run.Fail(run.args.book + " has no story to reflow");
        return nullptr;
    }
    if (IXEKStyleTable* table = structure->GetStyleTable()) {
        table->SetFlags(kReflowStyleFlags);
        table->SetSizeLimit(kReflowSizeLimit, 1);
    }
    *status = kExitDone;
    return structure;
}

// The paginator's pass at the layout options, run to its end; null when it
// cannot run.
IXEKReflowPaginator* PaginateStory(IXEKStructureDoc& structure, const ReflowSettings& settings)
{
    auto* paginator = static_cast<IXEKReflowPaginator*>(structure.QueryInterface(kXEKReflowPaginatorInterfaceId));
    if (paginator == nullptr)
        return nullptr;
    // The pages are broken at the size of the text area inside the margins,
    // where they are drawn.
    paginator->SetPageSize(settings.width - 2 * ReflowMargin(kReflowMarginX, settings.width),
                           settings.height - 2 * ReflowMargin(kReflowMarginY, settings.height));
    paginator->SetFontScale(settings.scale);
    paginator->SetDpi(settings.dpi);
    if (paginator->Start() != EngineResult::kOk)
        return nullptr;
    paginator->Stop();
    return paginator;
}

// A reflow page: the story from its start up to, not including, its end.
struct ReflowPage {
    __EK_FLOWPOSITION start;
    __EK_FLOWPOSITION end;
};

// The reflow pages of the story at the layout options, as the paginator
// breaks them: the same pages that info counts, text writes and search and
// render number. False (with the message printed) when the book has no
// story or the pass cannot run.
bool ReflowPages(const CommandRun& run, IXEKDoc& doc, IXEKStructureDoc** story, std::vector<ReflowPage>& pages,
                 int* status)
{
    pages.clear();
    IXEKStructureDoc* structure = ReflowStructure(run, doc, status);
    if (structure == nullptr)
        return false;
    IXEKReflowPaginator* paginator = PaginateStory(*structure, ReflowSettingsOf(run.args));
    if (paginator == nullptr) {
        *status = run.Fail("the reflow pages of " + run.args.book + " could not be laid out");
        return false;
    }
    for (int chapter = 0, chapters = paginator->GetChapterCount(); chapter < chapters; ++chapter) {
        for (int page = 1, count = paginator->GetChapterPageCount(chapter); page <= count; ++page) {
            ReflowPage range{};
            if (paginator->GetPageRange(chapter, page, &range.start, &range.end) == EngineResult::kOk)
                pages.push_back(range);
        }
    }
    *story = structure;
    return true;
}

__EK_FLOWRENDEROPTION ReflowOption(const ReflowSettings& settings, const __EK_FLOWPOSITION& start)
{
    const double x = ReflowMargin(kReflowMarginX, settings.width), y = ReflowMargin(kReflowMarginY, settings.height);
    __EK_FLOWRENDEROPTION option = MKVELMFlowRenderOption(
        nullptr, settings.dpi, __EK_BOX{x, y, settings.width - x, settings.height - y}, settings.scale, false);
    option.start = start;
    return option;
}

int ReflowRender(const CommandRun& run)
{
    CVelmBook book(true);
    IXEKDoc* doc = nullptr;
    if (const int opened = book.OpenDocument(run, &doc); opened != kExitDone)
        return opened;
    const CommandArgs& args = run.args;
    const ReflowSettings settings = ReflowSettingsOf(args);
    if (const std::string refusal = MKPagePixelsRefusal(settings.width, settings.height); !refusal.empty())
        return run.Fail("reflow pages are not drawn: " + refusal);
    int status = kExitDone;
    IXEKStructureDoc* structure = nullptr;
    std::vector<ReflowPage> ranges;
    if (!ReflowPages(run, *doc, &structure, ranges, &status))
        return status;
    const int pages = static_cast<int>(ranges.size());
    if (args.firstPage > pages)
        return run.Fail(args.book + " has only " + std::to_string(pages) +
                        (pages == 1 ? " reflow page" : " reflow pages"));
    CMKPageBlock pixels;
    unsigned char* memory =
        pixels.Reserve(static_cast<size_t>(settings.width) * static_cast<size_t>(settings.height) * 4);
    if (memory == nullptr)
        return run.Fail("reflow pages are not drawn: out of memory");
    __EK_BITMAPBUFFER_DEV buffer{settings.width,     settings.height, kBitmapFormatOpaque,
                                 settings.width * 4, settings.dpi,    memory};
    const int last = std::min(args.lastPage, pages);
    for (int n = args.firstPage; n <= last; ++n) {
        FillOpaqueWhite(buffer);
        __EK_FLOWRENDEROPTION option = ReflowOption(settings, ranges[static_cast<size_t>(n - 1)].start);
        option.target = &buffer;
        __EK_FLOWRENDERRESULT drawn{};
        if (const int failed = structure->RenderPage(&option, &drawn); failed != EngineResult::kOk)
            return run.Fail("the reflow pages of " + args.book + " could not be laid out", failed);
        const std::string name = PageFileName(args.output, n);
        std::string error;
        if (!WritePageImage(buffer, name, &error))
            return run.Fail(error);
        std::fprintf(run.out, "page %d: %s (%d x %d)\n", n, name.c_str(), buffer.nWidth, buffer.nHeight);
    }
    if (args.lastPage > pages)
        std::fprintf(run.out, "the book ends with reflow page %d\n", pages);
    return kExitDone;
}

void PrintReflowInfo(const CommandRun& run, IXEKDoc& doc)
{
    int status = kExitDone;
    IXEKStructureDoc* structure = ReflowStructure(run, doc, &status);
    IXEKReflowPaginator* paginator =
        structure != nullptr ? PaginateStory(*structure, ReflowSettingsOf(run.args)) : nullptr;
    if (paginator == nullptr)
        return;
    PrintInfoLine(run.out, "Reflow chapters", std::to_string(paginator->GetChapterCount()));
    PrintInfoLine(run.out, "Reflow pages", std::to_string(paginator->GetTotalPageCount()));
}

// The reflow page (from 1) that holds the paragraph's start; 0 when none.
int ReflowPageOf(IXEKReflowPaginator& paginator, uint32_t paragraph)
{
    const __EK_FLOWPOSITION position{paragraph, 0};
    int chapter = 0;
    int page = 0;
    if (paginator.FindPage(&position, &chapter, &page) != EngineResult::kOk)
        return 0;
    for (int c = 0; c < chapter; ++c)
        page += paginator.GetChapterPageCount(c);
    return page;
}

int ReflowText(const CommandRun& run)
{
    CVelmBook book(true);
    IXEKDoc* doc = nullptr;
    if (const int opened = book.OpenDocument(run, &doc); opened != kExitDone)
        return opened;
    int status = kExitDone;
    IXEKStructureDoc* structure = nullptr;
    std::vector<ReflowPage> ranges;
    if (!ReflowPages(run, *doc, &structure, ranges, &status))
        return status;
    return WritePagesText(run, static_cast<int>(ranges.size()), [&](int n, std::wstring& text) {
        text.clear();
        auto [start, end] = ranges[static_cast<size_t>(n - 1)];
        wchar_t* chars = nullptr;
        int length = 0;
        const int result = structure->GetText(&start, &end, &chars, &length);
        if (result == EngineResult::kOk && chars != nullptr)
            text.assign(chars, static_cast<size_t>(length));
        structure->FreeText(chars);
        return result == EngineResult::kOk || result == EngineResult::kFailed;
    });
}

int ReflowSearch(const CommandRun& run)
{
    CVelmBook book(true);
    IXEKDoc* doc = nullptr;
    if (const int opened = book.OpenDocument(run, &doc); opened != kExitDone)
        return opened;
    int status = kExitDone;
    IXEKStructureDoc* structure = nullptr;
    std::vector<ReflowPage> ranges;
    if (!ReflowPages(run, *doc, &structure, ranges, &status))
        return status;
    const CommandArgs& args = run.args;
    auto before = [](const __EK_FLOWPOSITION& a, unsigned p, unsigned e) {
        return a.nParaIndex != p ? a.nParaIndex < p : a.nElemIndex < e;
    };
    return SearchPages(
        run, static_cast<int>(ranges.size()), [&](int n, const wchar_t* query, std::vector<TextMatch>& out) {
            const auto& [start, end] = ranges[static_cast<size_t>(n - 1)];
            __EK_FLOWSEARCHOPTION option{query,          args.caseSensitive,  false,
                                         args.wholeWord, args.queryWords > 1, args.context};
            __EK_FLOWPOSITION position{start.nParaIndex, 0};
            while (position.nParaIndex <= end.nParaIndex && position.nParaIndex != 0xFFFFFFFFu) {
                const uint32_t paragraph = position.nParaIndex;
                __EK_FLOWSEARCHRESULT* hits = nullptr;
                int count = 0;
                const int found = structure->Search(&option, &position, &hits, &count);
                for (int i = 0; found == 0 && i < count; ++i) {
                    const __EK_FLOWSEARCHRESULT& hit = hits[i];
                    // A hit belongs to the page that holds its start.
                    const bool onPage =
                        !before({hit.startParagraph, hit.startElement}, start.nParaIndex, start.nElemIndex) &&
                        before({hit.startParagraph, hit.startElement}, end.nParaIndex, end.nElemIndex);
                    if (!onPage)
                        continue;
                    TextMatch match;
                    match.text = hit.context != nullptr ? hit.context : L"";
                    match.matchOffset = hit.offset;
                    match.matchLength = hit.length;
                    out.push_back(std::move(match));
                }
                structure->FreeSearchResults(hits, count);
                if (found == 2 || found == 3 || found == EngineResult::kOutOfMemory)
                    break;
                if (position.nParaIndex <= paragraph)
                    break;
            }
            return true;
        });
}

// Document 1's metadata under pdfinfo's names where they share one.
void PrintDocInfo(const CommandRun& run, IXEKDocInfo& info)
{
    PrintIfAny(run.out, "Title", info.GetTitle());
    PrintIfAny(run.out, "Author", info.GetAuthor());
    PrintIfAny(run.out, "Subject", info.GetSubject());
    PrintIfAny(run.out, "Keywords", info.GetKeywords());
    XEKStringRecord4 creator;
    if (info.GetCreatorInfo(&creator) == EngineResult::kOk) {
        PrintIfAny(run.out, "Creator", creator.text[0]);
        PrintIfAny(run.out, "CreationDate", creator.text[1]);
    }
    // From 1.2 the date of the last change is the modifier record's.
    XEKStringRecord4 modifier;
    const wchar_t* modDate = info.GetModDate();
    if ((modDate == nullptr || *modDate == 0) && info.GetModifierInfo(&modifier) == EngineResult::kOk)
        modDate = modifier.text[1];
    PrintIfAny(run.out, "ModDate", modDate);
    PrintIfAny(run.out, "DocType", info.GetDocType());
    PrintInfoLine(run.out, "DocID", Text(info.GetDocId()));
}

int Info(const CommandRun& run)
{
    CVelmBook book(run.args.reflow);
    const int opened = book.Open(run);
    if (opened != kExitDone)
        return opened;
    IXEKVELMFile& file = book.File();
    int32_t version = 0;
    int32_t profile = 0;
    int documents = 0;
    file.GetFormatVersion(&version, &profile);
    file.GetDocCount(&documents);
    PrintInfoLine(run.out, "Format", "VELM");
    PrintInfoLine(run.out, "VELM version", VersionText(version));
    PrintInfoLine(run.out, "Profile", ProfileText(profile));
    PrintInfoLine(run.out, "Documents", std::to_string(documents));
    if (IXEKDocInfo* info = file.GetDocInfo(0))
        PrintDocInfo(run, *info);
    PrintInfoLine(run.out, "Encrypted", book.IsProtected() ? "yes (password)" : "no");
    IXEKDoc* doc = book.Doc();
    if (doc != nullptr) {
        PrintSecurity(run.out, *doc);
        PrintInfoLine(run.out, "Pages", std::to_string(doc->GetPageCountValue()));
        PrintSections(run, *doc);
        IXEKStructureDoc* structure = doc->GetStructureDoc();
        if (structure != nullptr && XEKGetStoryMode(structure) == 0) {
            PrintInfoLine(run.out, "Structure", "story");
            PrintInfoLine(run.out, "Paragraphs", std::to_string(XEKGetStoryParagraphCount(structure)));
        }
        if (run.args.reflow && structure != nullptr)
            PrintReflowInfo(run, *doc);
        CDoubleRect box;
        if (doc->GetPageCountValue() > 0 && ApplicationBox(*doc, 1, box))
            PrintInfoLine(run.out, "Page size", SizeInPoints(*doc, box));
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(run.args.book, error);
    if (!error)
        PrintInfoLine(run.out, "File size", std::to_string(size) + " bytes");
    if (!run.args.allPages && doc != nullptr)
        return PrintPageLines(run, *doc);
    return kExitDone;
}

int Render(const CommandRun& run)
{
    if (run.args.reflow)
        return ReflowRender(run);
    CVelmBook book(true);
    IXEKDoc* doc = nullptr;
    if (const int opened = book.OpenDocument(run, &doc); opened != kExitDone)
        return opened;
    const CommandArgs& args = run.args;
    const int pages = static_cast<int>(doc->GetPageCountValue());
    if (args.firstPage > pages)
        return run.Fail(args.book + " has only " + std::to_string(pages) + (pages == 1 ? " page" : " pages"));
    const int last = std::min(args.lastPage, pages);
    bool failed = false;
    CMKPageBlock pixels;
    for (int n = args.firstPage; n <= last; ++n) {
        __EK_BITMAPBUFFER_DEV buffer{};
        std::string why;
        if (!MKDrawVelmPage(*doc, static_cast<uint32_t>(n), args.dpi, pixels, buffer, why)) {
            std::fprintf(run.err, "orvia render: page %d %s\n", n, why.c_str());
            failed = true;
            continue;
        }
        const std::string name = PageFileName(args.output, n);
        std::string error;
        if (!WritePageImage(buffer, name, &error))
            return run.Fail(error);
        std::fprintf(run.out, "page %d: %s (%d x %d)\n", n, name.c_str(), buffer.nWidth, buffer.nHeight);
    }
    if (args.lastPage > pages)
        std::fprintf(run.out, "the book ends with page %d\n", pages);
    return failed ? kExitFailed : kExitDone;
}

// The kind of a go-to operation (IXEKActionOperation::GetKind).
constexpr int kGotoOperation = 1;

// The page of the first go-to among the actions, 0 without one.
int32_t FirstGotoPage(const IXEKActions* actions)
{
    if (actions == nullptr)
        return 0;
    for (int a = 0; a < actions->GetActionCount(); ++a) {
        const IXEKAction* action = actions->GetAction(a);
        for (int n = 0; action != nullptr && n < action->GetOperationCount(); ++n) {
            IXEKActionOperation* operation = action->GetOperation(n);
            if (operation == nullptr || operation->GetKind() != kGotoOperation)
                continue;
            const auto* go = static_cast<IXEKGotoAction*>(operation->QueryInterface(kXEKIIDGotoAction));
            return go != nullptr ? go->GetPageIndex() : 0;
        }
    }
    return 0;
}

// The outline in the toc form: two spaces of indent per level, the title, a
// TAB and the page of the entry's first go-to, "-" without one. The binding
// bounds the outline's depth, so the recursion is bounded too.
void PrintOutlineLevel(const CommandRun& run, const IXEKOutlineElem& entry, int level)
{
    const int32_t page = FirstGotoPage(entry.GetActions());
    std::fprintf(run.out, "%s%s\t%s\n", std::string(static_cast<size_t>(level) * 2, ' ').c_str(),
                 Text(entry.GetTitle()).c_str(), page > 0 ? std::to_string(page).c_str() : "-");
    for (int n = 0; n < entry.GetChildCount(); ++n)
        if (const IXEKOutlineElem* child = entry.GetChild(n))
            PrintOutlineLevel(run, *child, level + 1);
}

// The section's reflow page, when the story was paginated, follows its
// fixed page.
void PrintStoryLine(const CommandRun& run, int depth, const wchar_t* name, uint32_t page, int reflowPage = -1)
{
    std::string line =
        std::string(static_cast<size_t>(depth) * 2, ' ') + Text(name) + "\t" + (page > 0 ? std::to_string(page) : "-");
    if (reflowPage >= 0)
        line += "\t" + (reflowPage > 0 ? std::to_string(reflowPage) : std::string("-"));
    std::fprintf(run.out, "%s\n", line.c_str());
}

int StoryToc(const CommandRun& run, IXEKDoc& doc)
{
    IXEKStructureDoc* structure = doc.GetStructureDoc();
    if (structure == nullptr || XEKGetStoryMode(structure) != 0)
        return run.Fail(run.args.book + " has no story to reflow");
    XEKStoryOutlineEntry* entries = nullptr;
    int count = 0;
    if (const int loaded = XEKGetStoryOutline(structure, &entries, &count); loaded != EngineResult::kOk)
        return run.Fail("the story of " + run.args.book + " does not load", loaded);
    const std::unique_ptr<XEKStoryOutlineEntry[], void (*)(XEKStoryOutlineEntry*)> owned(entries, &XEKFreeStoryOutline);
    // Each section also gets its reflow page at the layout options.
    int status = kExitDone;
    IXEKReflowPaginator* paginator = nullptr;
    if (ReflowStructure(run, doc, &status) != nullptr)
        paginator = PaginateStory(*structure, ReflowSettingsOf(run.args));
    for (int n = 0; n < count; ++n) {
        const XEKStoryOutlineEntry& entry = entries[n];
        int reflowPage = -1;
        if (paginator != nullptr)
            reflowPage = entry.hasParagraph ? ReflowPageOf(*paginator, entry.paragraph) : 0;
        PrintStoryLine(run, entry.depth, entry.name, entry.page, reflowPage);
    }
    return kExitDone;
}

int Toc(const CommandRun& run)
{
    CVelmBook book(run.args.reflow);
    IXEKDoc* doc = nullptr;
    if (const int opened = book.OpenDocument(run, &doc); opened != kExitDone)
        return opened;
    if (run.args.reflow)
        return StoryToc(run, *doc);
    IXEKOutline* outline = doc->GetOutline();
    const auto* root = outline != nullptr
                           ? static_cast<IXEKOutlineElem*>(outline->QueryInterface(IXEKOutlineElem::kInterfaceID))
                           : nullptr;
    if (root != nullptr) {
        for (int n = 0; n < root->GetChildCount(); ++n)
            if (const IXEKOutlineElem* entry = root->GetChild(n))
                PrintOutlineLevel(run, *entry, 0);
    }
    return kExitDone;
}

// Text and search read every page once, front to back: a page kept for a
// later visit that never comes only holds memory, and a whole book's pages
// spread over fresh memory cost more than one page's reused in place.
void KeepOnePage(IXEKDoc& doc) { doc.SetPageCacheSize(1); }

// Gives a page taken with GetPage back to its document.
struct VelmPageRelease {
    IXEKDoc* doc;
    void operator()(IXEKPage* page) const { doc->ReleasePage(page); }
};
using HeldVelmPage = std::unique_ptr<IXEKPage, VelmPageRelease>;

HeldVelmPage TakeVelmPage(IXEKDoc& doc, uint32_t n) { return HeldVelmPage(doc.GetPage(n), VelmPageRelease{&doc}); }

// The page's text in content order, a line feed after each line; false
// when the page cannot be read.
bool VelmPageText(IXEKDoc& doc, int n, std::wstring& text)
{
    text.clear();
    const HeldVelmPage page = TakeVelmPage(doc, static_cast<uint32_t>(n));
    if (page == nullptr)
        return false;
    wchar_t* chars = nullptr;
    int length = 0;
    const int result = page->GetText(&chars, &length, kWithLineFeeds, kContentOrder);
    if (result == EngineResult::kOk && chars != nullptr && length > 1)
        text.assign(chars, static_cast<size_t>(length - 1));
    page->FreeRecords();
    return result == EngineResult::kOk;
}

int WriteText(const CommandRun& run)
{
    if (run.args.reflow)
        return ReflowText(run);
    CVelmBook book(true);
    IXEKDoc* doc = nullptr;
    if (const int opened = book.OpenDocument(run, &doc); opened != kExitDone)
        return opened;
    KeepOnePage(*doc);
    return WritePagesText(run, static_cast<int>(doc->GetPageCountValue()),
                          [&](int n, std::wstring& text) { return VelmPageText(*doc, n, text); });
}

// The page's hits of the query, their rectangles in points with y from 0 at
// the page's top downward negative, as the PDF books print theirs; false
// when the page cannot be read or the search failed.
bool SearchVelmPage(IXEKDoc& doc, int n, XEKSearchOptions& options, std::vector<TextMatch>& out)
{
    const HeldVelmPage page = TakeVelmPage(doc, static_cast<uint32_t>(n));
    if (page == nullptr)
        return false;
    const double points = page->GetUnit() / kMillimetresPerInch * kPointsPerInch;
    XEKSearchHit* hits = nullptr;
    uint32_t count = 0;
    const int result = page->Search(&options, &hits, &count);
    for (uint32_t i = 0; result == XEKSearchResult::kFound && i < count; ++i) {
        const XEKSearchHit& hit = hits[i];
        TextMatch match;
        for (int32_t r = 0; r < hit.rectangleCount; ++r) {
            const XEKTextBox& box = hit.rectangles[r];
            DPKRect rect;
            rect.left = box.left * points;
            rect.right = box.right * points;
            rect.top = -box.top * points;
            rect.bottom = -box.bottom * points;
            match.rects.push_back(rect);
        }
        match.text = hit.context != nullptr ? hit.context : L"";
        match.matchOffset = hit.matchBegin;
        match.matchLength = hit.matchLength;
        out.push_back(std::move(match));
    }
    page->FreeRecords();
    return result != XEKSearchResult::kFailed;
}

int Search(const CommandRun& run)
{
    if (run.args.reflow)
        return ReflowSearch(run);
    CVelmBook book(true);
    IXEKDoc* doc = nullptr;
    if (const int opened = book.OpenDocument(run, &doc); opened != kExitDone)
        return opened;
    KeepOnePage(*doc);
    const CommandArgs& args = run.args;
    XEKSearchOptions options;
    options.caseSensitive = args.caseSensitive ? 1 : 0;
    options.wholeWord = args.wholeWord ? 1 : 0;
    options.splitWords = args.queryWords > 1 ? 1 : 0;
    options.contextLength = args.context;
    return SearchPages(run, static_cast<int>(doc->GetPageCountValue()),
                       [&](int n, const wchar_t* query, std::vector<TextMatch>& out) {
                           options.keyword = query;
                           return SearchVelmPage(*doc, n, options, out);
                       });
}

} // namespace

int VelmRender(const CommandRun& run) { return Render(run); }

int VelmInfo(const CommandRun& run) { return Info(run); }

int VelmToc(const CommandRun& run) { return Toc(run); }

int VelmText(const CommandRun& run) { return WriteText(run); }

int VelmSearch(const CommandRun& run) { return Search(run); }
