// The front end's TXT commands through the reading kit's TXT engine, the
// system's one: render, info, toc, text and search. The kit's views load
// Pango, which orvia's own start-up does without: orvia runs these commands
// in the read program (orvia_read --txt COMMAND ...), which links the kit and
// registers them at its start, as the tests do.
#include "tools/TxtCommands.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/TXT/TXTEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "tools/CommandText.h"
#include "tools/PageImageFile.h"
#include "tools/ResourceFolder.h"
#include "tools/TextOutput.h"

namespace {

// The resource fonts of the book's pages when no --font is given: the
// default of wide (East Asian) characters and that of the others.
constexpr char16_t kTxtWideFont[] = u"SimHei";
constexpr char16_t kTxtNarrowFont[] = u"Arial";
// Where a match begins in a search hit's context that was cut before it.
constexpr size_t kTxtCutMatchBegin = 23;
// What a reader shows for a plain-text book by default: justified paragraphs.
constexpr int32_t kTxtJustified = 3;

// The kit's zoom (a float) that gives the font size: never a hair below it,
// since the size's integer part picks the face's pixel size.
float TxtZoomFor(double fontSize)
{
    float zoom = static_cast<float>(fontSize / CMKTXTEngine::kBaseFontSize);
    if (CMKTXTEngine::kBaseFontSize * zoom < fontSize)
        zoom = std::nextafter(zoom, 2 * zoom);
    return zoom;
}

// The file registered under a font name, or empty.
std::wstring FontFileOf(const std::u16string& name)
{
    CWideString found;
    CFontRegistry* registry = XEKGetFontRegistry();
    if (registry == nullptr || !registry->FindFontFile(pf::ToWide(name).c_str(), found, nullptr) || found.IsEmpty())
        return {};
    return found.GetString();
}

// The book opened by the reading kit's TXT engine at the command's layout
// options: the view's size in points at scale 1, margins a twentieth of the
// shorter side, the zoom giving the font size, justified and indented
// paragraphs, the resource folder's "SimHei" and "Arial" the defaults of charsets 134 and 0
// (or --font for both, registered as the settings' default font). The table
// of contents and the page starts come from the kit: the heading scan
// (cached under ORVIA_HOME as the kit keeps it) and the page-break pass.
class CKitTxtBook : public CMKDocEngineDelegate {
public:
    ~CKitTxtBook() override
    {
        if (m_engine != nullptr) {
            m_engine->setDelegate(nullptr);
            m_engine->closeBook();
        }
    }

    // kExitDone, or the failure reported.
    int Open(const CommandRun& run)
    {
        const CommandArgs& args = run.args;
        if (run.setup.resourceRoot.empty()) {
            return run.Fail(run.setup.resourceError);
        }
        pf::CDeviceFacts device = pf::DeviceProfile(pf::EDeviceProfile::kPhone);
        device.screenScale = 1;
        device.screenWidth = args.width;
        device.screenHeight = args.height;
        pf::SetCurrentDevice(device);
        const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
        const int margin = std::min(args.width, args.height) / 20;
        settings->setNMarginX(margin);
        settings->setNMarginY(margin);
        // The page as the front end has always drawn it: justified, the
        // first line of a paragraph indented (the kit's setting 0 gives the
        // indent), no hyphenation, no added line or paragraph spacing.
        settings->setTextAlign(kTxtJustified);
        settings->setFirstLineIndent(0);
        settings->setNHyphenationLanguage(0);
        settings->setLineSpace(0);
        settings->setParaSpace(0);
        std::u16string wide = kTxtWideFont;
        std::u16string narrow = kTxtNarrowFont;
        std::wstring file = WidenArgument(args.font);
        if (args.font.empty()) {
            for (const std::u16string& name : {wide, narrow}) {
                if (FontFileOf(name).empty()) {
                    return run.Fail("no font file for the font name " + pf::ToUTF8(name) +
                                    " (install the fonts with scripts/install-deps.sh, or give --font FILE)");
                }
            }
            file = FontFileOf(wide);
        } else {
            wide = narrow = pf::FromWide(file); // the file's own path names it
        }
        XEKRegisterFont(pf::ToWide(CMKTXTEngine::kDefaultFontName).c_str(), file.c_str());
        settings->setDefaultGBFontFileName(wide);
        settings->setDefaultGBFontFilePath(pf::FromWide(file));
        m_engine = std::make_shared<CMKTXTEngine>();
        m_engine->setDocType(kMKDocTXT);
        if (m_engine->openBookfromPath(pf::FromUTF8(args.book)) != kMKOpened) {
            m_engine.reset();
            return run.Fail(args.book + ": the book cannot be read");
        }
        m_engine->setFlowScale(TxtZoomFor(args.fontSize));
        m_engine->updateBookSettings();
        m_engine->setAnsiFont(narrow);
        // The renderer takes a default font only once its face opens.
        IXEKTextRenderer* renderer = m_engine->textRenderer();
        for (const auto& [charset, name] :
             {std::pair{CMKTXTEngine::kGBCharset, wide}, std::pair{CMKTXTEngine::kAnsiCharset, narrow}}) {
            const wchar_t* taken = renderer != nullptr ? renderer->GetDefaultFontName(charset) : nullptr;
            if (taken == nullptr || pf::ToWide(name) != taken) {
                return run.Fail("cannot open font " + (args.font.empty() ? pf::ToUTF8(name) : args.font));
            }
        }
        m_engine->setDelegate(this);
        return kExitDone;
    }

    // The page of the command's size that starts at the text start.
    std::shared_ptr<CMKTXTDocPageData> FirstRequest(const CommandArgs& args) const
    {
        auto page = std::make_shared<CMKTXTDocPageData>();
        page->setRcPage(pf::MakeRect(0, 0, args.width, args.height));
        page->setStartOffset(m_engine->fileStartPos());
        page->setCurrentOffset(m_engine->fileStartPos());
        return page;
    }

    // Lays the pages out forwards from the first, up to the last (every page
    // for 0), and hands each with its number to visit, which answers false
    // to stop. The number of pages laid out.
    template <class Visit>
    int ForEachPage(const CommandArgs& args, int last, Visit visit)
    {
        std::shared_ptr<CMKTXTDocPageData> at = FirstRequest(args);
        int number = 0;
        while (last == 0 || number < last) {
            std::shared_ptr<CMKTXTDocPageData> page = m_engine->getPageDownPageData(at.get());
            if (page == nullptr)
                break;
            ++number;
            if (!visit(number, *page))
                break;
            if (!m_engine->canPageNext(page.get()))
                break;
            at = page;
        }
        return number;
    }

    CMKTXTEngine& Engine() const { return *m_engine; }

    // The start offset of every page, counted by the page-break pass.
    std::vector<int64_t> PageStarts(const CommandArgs& args)
    {
        std::shared_ptr<CMKTXTDocPageData> page = FirstRequest(args);
        page->setStartOffset(0);
        page->setCurrentOffset(0);
        CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
        m_starts.clear();
        m_engine->getPagesBreak(pf::CValue::Object(page));
        return m_starts;
    }

    // The chapter headings: the cached list, else a scan of the book.
    pf::CValue Outline()
    {
        m_engine->getOutlineInBackground();
        return m_engine->getOutline();
    }

    void savePagesBreakInfo(const std::vector<int64_t>& list) override
    {
        if (!list.empty() && list.front() >= 0) {
            m_starts = list;
        }
    }

private:
    std::shared_ptr<CMKTXTEngine> m_engine;
    std::vector<int64_t> m_starts;
};

// The page of a byte offset: the number of page starts at or before it.
size_t PageOfOffset(const std::vector<int64_t>& starts, int64_t offset)
{
    const size_t page = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
    return std::max<size_t>(page, 1);
}

// The front end's refusals before the kit opens a book: a file that cannot
// be read, is no regular file, or whose first bytes are mostly control bytes
// (a binary file; UTF-16 text, whose zero bytes would look so, is let
// through). kExitDone, or the failure reported.
int CheckKitTxtBook(const CommandRun& run)
{
    const std::string& path = run.args.book;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    struct stat info {};
    if (!file || fstat(fileno(file.get()), &info) != 0) {
        return run.Fail("cannot read " + path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return run.Fail("cannot read " + path + ": not a regular file");
    }
    std::string head(64 << 10, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    const auto* data = reinterpret_cast<const uint8_t*>(head.data());
    const bool wide =
        head.size() >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    const double share = TxtControlShare(data, head.size());
    if (!wide && share > kMaxTxtControlShare) {
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.0f%%", share * 100 < 1 ? 1.0 : share * 100);
        return run.Fail("cannot read " + path + ": not a text file (" + percent +
                        " of its bytes are control characters)");
    }
    return kExitDone;
}

int KitTxtInfo(const CommandRun& run)
{
    if (const int checked = CheckKitTxtBook(run); checked != kExitDone) {
        return checked;
    }
    CKitTxtBook book;
    if (const int opened = book.Open(run); opened != kExitDone) {
        return opened;
    }
    const std::vector<int64_t> starts = book.PageStarts(run.args);
    const size_t chapters = book.Outline().Count();
    char fontSize[32];
    std::snprintf(fontSize, sizeof fontSize, "%g pixels", run.args.fontSize);
    PrintInfoLine(run.out, "Format", "TXT");
    PrintInfoLine(run.out, "Encoding", CMKTXTEngine::codingName(book.Engine().textCoding()));
    PrintInfoLine(run.out, "Pages", std::to_string(starts.size()));
    PrintInfoLine(run.out, "Chapters", std::to_string(chapters));
    PrintInfoLine(run.out, "Page size",
                  std::to_string(run.args.width) + " x " + std::to_string(run.args.height) + " pixels");
    PrintInfoLine(run.out, "Font size", fontSize);
    PrintInfoLine(run.out, "File size", std::to_string(book.Engine().totalFileLength()) + " bytes");
    return kExitDone;
}

int KitTxtToc(const CommandRun& run)
{
    if (const int checked = CheckKitTxtBook(run); checked != kExitDone) {
        return checked;
    }
    CKitTxtBook book;
    if (const int opened = book.Open(run); opened != kExitDone) {
        return opened;
    }
    const pf::CValue outline = book.Outline();
    if (outline.Count() == 0) {
        return kExitDone;
    }
    const std::vector<int64_t> starts = book.PageStarts(run.args);
    for (size_t i = 0; i < outline.Count(); ++i) {
        const pf::CValue entry = outline.At(i);
        std::fprintf(run.out, "%s\t%zu\n", entry.Get(u"title").AsUTF8().c_str(),
                     PageOfOffset(starts, entry.Get(u"page").AsInteger()));
    }
    return kExitDone;
}

std::string TxtPageCount(int count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

int KitTxtRender(const CommandRun& run)
{
    const CommandArgs& args = run.args;
    if (const int checked = CheckKitTxtBook(run); checked != kExitDone) {
        return checked;
    }
    CKitTxtBook book;
    if (const int opened = book.Open(run); opened != kExitDone) {
        return opened;
    }
    CMKTXTEngine& engine = book.Engine();
    std::fprintf(run.out, "%s: %s, %d bytes\n", args.book.c_str(), CMKTXTEngine::codingName(engine.textCoding()),
                 engine.totalFileLength());
    std::string failure;
    const int pages = book.ForEachPage(args, args.lastPage, [&](int number, CMKTXTDocPageData& page) {
        if (number < args.firstPage) {
            return true;
        }
        int width = 0, height = 0;
        const std::unique_ptr<uint8_t, CMKPageBuffer::CFree> pixels(
            engine.txtFlow()->getPageImageBytes(&page, &width, &height));
        if (!pixels) {
            failure = "page " + std::to_string(number) + ": the page could not be drawn";
            return false;
        }
        __EK_BITMAPBUFFER_DEV buffer{};
        CMKDocEngineBuilder::setBaseDevOption(&buffer, width, height, pixels.get());
        const std::string name = PageFileName(args.output, number);
        if (!WritePageImage(buffer, name, &failure)) {
            return false;
        }
        std::fprintf(run.out, "page %d: %s (bytes %d to %d)\n", number, name.c_str(), page.startOffset(),
                     page.currentOffset() - 1);
        return true;
    });
    if (!failure.empty()) {
        return run.Fail(failure);
    }
    if (pages == 0) {
        return run.Fail(args.book + " holds no text");
    }
    if (pages < args.firstPage) {
        return run.Fail(args.book + " has only " + TxtPageCount(pages));
    }
    if (pages < args.lastPage) {
        std::fprintf(run.out, "the book ends with page %d\n", pages);
    }
    return kExitDone;
}

// A page's text as the text command writes it: line ends made line feeds.
std::string TxtPageText(const std::u16string& content)
{
    std::u16string text;
    text.reserve(content.size());
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] == u'\r') {
            text.push_back(u'\n');
            if (i + 1 < content.size() && content[i + 1] == u'\n')
                ++i;
        } else {
            text.push_back(content[i]);
        }
    }
    return pf::ToUTF8(text);
}

int KitTxtText(const CommandRun& run)
{
    const CommandArgs& args = run.args;
    if (const int checked = CheckKitTxtBook(run); checked != kExitDone) {
        return checked;
    }
    CKitTxtBook book;
    if (const int opened = book.Open(run); opened != kExitDone) {
        return opened;
    }
    CTextOutput output(run);
    int status = kExitDone;
    if (!output.Open(&status)) {
        return status;
    }
    std::FILE* out = output.Stream();
    bool first = true;
    const int pages =
        book.ForEachPage(args, args.allPages ? 0 : args.lastPage, [&](int number, CMKTXTDocPageData& page) {
            if (args.allPages || number >= args.firstPage) {
                if (!first) {
                    std::fputc('\f', out);
                }
                first = false;
                const std::string text =
                    page.pageTextData() != nullptr ? TxtPageText(page.pageTextData()->pageContent) : "";
                std::fwrite(text.data(), 1, text.size(), out);
            }
            return true;
        });
    if (!args.allPages && pages < args.firstPage) {
        return run.Fail(args.book + " has only " + TxtPageCount(pages));
    }
    return output.Finish();
}

// The search of the kit, a block a call, to the end of the book: a line per
// hit with the page that holds the match and its context on one line.
int KitTxtSearch(const CommandRun& run)
{
    if (const int checked = CheckKitTxtBook(run); checked != kExitDone) {
        return checked;
    }
    CKitTxtBook book;
    if (const int opened = book.Open(run); opened != kExitDone) {
        return opened;
    }
    CMKTXTEngine& engine = book.Engine();
    const std::vector<int64_t> starts = book.PageStarts(run.args);
    pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::Text(pf::FromUTF8(run.args.query)));
    for (int64_t offset = -1;;) {
        engine.searchingFor(search);
        const pf::CValue hits = search.Get(u"searchResultsArray");
        for (size_t i = 0; i < hits.Count(); ++i) {
            const pf::CValue hit = hits.At(i);
            std::u16string context = hit.Get(u"contentText").TextValue() != nullptr
                                         ? *hit.Get(u"contentText").TextValue()
                                         : std::u16string();
            // The match's own offset: the context's start and the text
            // before the match (after the dots of a cut side).
            const size_t begin =
                std::min<size_t>(static_cast<size_t>(hit.Get(u"matchbegin").AsInteger()), context.size());
            // A cut side holds 20 characters behind its three dots; an
            // uncut one fewer than 20.
            const size_t dots = begin == kTxtCutMatchBegin ? 3 : 0;
            const int32_t match = engine.skipToNextValidOffsetFrom(
                static_cast<int32_t>(hit.Get(u"startOffset").AsInteger()),
                engine.byteLengthOf(std::u16string_view(context).substr(dots, begin - dots)));
            std::replace_if(
                context.begin(), context.end(),
                [](char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }, u' ');
            std::fprintf(run.out, "%zu\t%s\n", PageOfOffset(starts, match), pf::ToUTF8(context).c_str());
        }
        const int64_t next = search.Get(u"offset").AsInteger();
        // A search that no longer moves has ended as well.
        if (search.Get(u"isEnd").AsBool() || next <= offset) {
            break;
        }
        offset = next;
    }
    return kExitDone;
}

const bool kTxtKitRegistered =
    (SetTxtKitCommands({KitTxtRender, KitTxtInfo, KitTxtToc, KitTxtText, KitTxtSearch}), true);

} // namespace

int RunTxtKitProcess(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    (void)kTxtKitRegistered;
    FrontEndSetup setup;
    const char* variable = std::getenv("ORVIA_RESOURCE_DIR");
    FindResourceRoot(variable != nullptr && *variable != 0 ? variable : nullptr, BinaryFolder(nullptr), "",
                     setup.resourceRoot, setup.resourceError);
    setup.tempFolder = TemporaryFolder(std::getenv("TMPDIR"));
    return RunOrvia(args, setup, out, err);
}
