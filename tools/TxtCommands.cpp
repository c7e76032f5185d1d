#include "tools/TxtCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/TXT/TXTEngine.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "tools/CommandText.h"
#include "tools/PageImageFile.h"
#include "tools/ResourceFolder.h"
#include "tools/TextOutput.h"

namespace {

std::wstring_view TextOf(const CTxtRender& render)
{
    return std::wstring_view(render.GetText().GetString(), render.TextLength());
}

// Lays out the pages from the first on, up to the last (every page for 0),
// and hands each to visit, which answers false to stop. 0 or the renderer's
// code.
template <class Visit>
int ForEachPage(CTxtRender& render, int last, Visit visit, std::string* error)
{
    size_t start = 0;
    TxtPage page;
    for (int number = 1; (last == 0 || number <= last) && start < render.TextLength(); ++number) {
        const int status = render.LayoutPage(start, page, error);
        if (status != EngineResult::kOk) {
            return status;
        }
        start += page.count;
        if (!visit(number, page)) {
            break;
        }
    }
    return EngineResult::kOk;
}

std::string TxtPageCount(int count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

int RenderTxtPages(const CommandRun& run, const CTxtFile& file, CTxtRender& render)
{
    const CommandArgs& args = run.args;
    if (file.GetText().IsEmpty()) {
        return run.Fail(args.book + " holds no text");
    }
    std::fprintf(run.out, "%s: %s, %d characters\n", args.book.c_str(), TxtEncodingName(file.GetEncoding()),
                 file.GetText().GetLength());
    std::vector<unsigned char> pixels(static_cast<size_t>(args.width) * static_cast<size_t>(args.height) * 4);
    __EK_BITMAPBUFFER_DEV buffer{args.width, args.height, kBitmapFormatOpaque, args.width * 4, 96, pixels.data()};
    int pages = 0;
    std::string error;
    int failure = EngineResult::kOk;
    bool written = true;
    const int status = ForEachPage(
        render, args.lastPage,
        [&](int number, const TxtPage& page) {
            pages = number;
            if (number < args.firstPage) {
                return true;
            }
            std::fill(pixels.begin(), pixels.end(), 0xFF);
            const std::string name = PageFileName(args.output, number);
            failure = render.DrawPage(page, buffer, &error);
            if (failure != EngineResult::kOk) {
                return false;
            }
            if (!WritePageImage(buffer, name, &error)) {
                written = false;
                return false;
            }
            std::fprintf(run.out, "page %d: %s (characters %zu to %zu)\n", number, name.c_str(), page.start,
                         page.start + page.count - 1);
            return true;
        },
        &error);
    if (status != EngineResult::kOk) {
        return run.Fail("page " + std::to_string(pages + 1) + ": " + error, status);
    }
    if (failure != EngineResult::kOk) {
        return run.Fail(error, failure);
    }
    if (!written) {
        return run.Fail(error);
    }
    if (pages < args.firstPage) {
        return run.Fail(args.book + " has only " + TxtPageCount(pages));
    }
    if (pages < args.lastPage) {
        std::fprintf(run.out, "the book ends with page %d\n", pages);
    }
    return kExitDone;
}

// The book opened by the reading kit's TXT engine at the command's layout
// options: the view's size in points at scale 1, margins a twentieth of the
// shorter side, the zoom giving the font size, the resource folder's fonts
// (or --font) the default. The table of contents and the page starts come
// from the kit: the heading scan (cached under ORVIA_HOME as the kit keeps
// it) and the page-break pass.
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
        std::wstring name = L"SimHei";
        std::wstring file = WidenArgument(args.font);
        if (args.font.empty()) {
            CWideString found;
            CFontRegistry* registry = XEKGetFontRegistry();
            if (registry == nullptr || !registry->FindFontFile(name.c_str(), found, nullptr) || found.IsEmpty()) {
                return run.Fail("no font file for the font name SimHei (install the fonts with "
                                "scripts/install-deps.sh, or give --font FILE)");
            }
            file = found.GetString();
        } else {
            name = file; // the file's own path names it
        }
        XEKRegisterFont(pf::ToWide(CMKTXTEngine::kDefaultFontName).c_str(), file.c_str());
        settings->setDefaultGBFontFileName(pf::FromWide(name));
        settings->setDefaultGBFontFilePath(pf::FromWide(file));
        m_engine = std::make_shared<CMKTXTEngine>();
        m_engine->setDocType(kMKDocTXT);
        if (m_engine->openBookfromPath(pf::FromUTF8(args.book)) != kMKOpened) {
            m_engine.reset();
            return run.Fail(args.book + ": the book cannot be read");
        }
        m_engine->setFlowScale(static_cast<float>(args.fontSize / CMKTXTEngine::kBaseFontSize));
        m_engine->updateBookSettings();
        // The renderer takes a default font only once its face opens.
        IXEKTextRenderer* renderer = m_engine->textRenderer();
        const wchar_t* taken = renderer != nullptr ? renderer->GetDefaultFontName(CMKTXTEngine::kGBCharset) : nullptr;
        if (taken == nullptr || name != taken) {
            return run.Fail("cannot open font " + (args.font.empty() ? std::string("SimHei") : args.font));
        }
        m_engine->setDelegate(this);
        return kExitDone;
    }

    CMKTXTEngine& Engine() const { return *m_engine; }

    // The start offset of every page, counted by the page-break pass.
    std::vector<int64_t> PageStarts(const CommandArgs& args)
    {
        auto page = std::make_shared<CMKTXTDocPageData>();
        page->setRcPage(pf::MakeRect(0, 0, args.width, args.height));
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
    const bool wide = head.size() >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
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

int TxtFileText(const CommandRun& run, CTxtRender& render)
{
    const CommandArgs& args = run.args;
    CTextOutput output(run);
    int opened = kExitDone;
    if (!output.Open(&opened)) {
        return opened;
    }
    std::FILE* out = output.Stream();
    const std::wstring_view text = TextOf(render);
    int pages = 0;
    bool first = true;
    std::string error;
    const int status = ForEachPage(
        render, args.allPages ? 0 : args.lastPage,
        [&](int number, const TxtPage& page) {
            pages = number;
            if (number >= args.firstPage || args.allPages) {
                if (!first) {
                    std::fputc('\f', out);
                }
                first = false;
                const std::string utf8 = ToUTF8(text.substr(page.start, page.count));
                std::fwrite(utf8.data(), 1, utf8.size(), out);
            }
            return true;
        },
        &error);
    if (status != EngineResult::kOk) {
        return run.Fail("page " + std::to_string(pages + 1) + ": " + error, status);
    }
    if (!args.allPages && pages < args.firstPage) {
        return run.Fail(args.book + " has only " + TxtPageCount(pages));
    }
    return output.Finish();
}

int SearchTxtFile(const CommandRun& run, CTxtRender& render)
{
    wchar_t* decoded = nullptr;
    const int length = UTF8ToWideAlloc(&decoded, run.args.query.c_str(), -1);
    std::unique_ptr<wchar_t[]> owned(decoded);
    if (length <= 0 || decoded == nullptr) {
        return run.Fail("the search text is not UTF-8"); // the command line was checked
    }
    std::vector<size_t> starts;
    std::string error;
    const int status = ForEachPage(
        render, 0,
        [&](int, const TxtPage& page) {
            starts.push_back(page.start);
            return true;
        },
        &error);
    if (status != EngineResult::kOk) {
        return run.Fail("page " + std::to_string(starts.size() + 1) + ": " + error, status);
    }
    std::vector<TxtHit> hits;
    const int found = FindTxtHits(TextOf(render), std::wstring_view(decoded, static_cast<size_t>(length)), hits);
    if (found != EngineResult::kOk) {
        return run.Fail("out of memory", found);
    }
    PrintTextHits(run.out, hits, starts);
    return kExitDone;
}

// Opens the book; false with the exit status in *status when it cannot be
// read.
bool OpenBook(const CommandRun& run, CTxtFile& file, int* status)
{
    std::string error;
    const int opened = file.Open(run.args.book, &error);
    if (opened != EngineResult::kOk) {
        *status = run.Fail(error, opened);
        return false;
    }
    return true;
}

// Opens the book and lays it out at the command's settings, then runs the
// command on it.
template <class Command>
int WithLaidOutBook(const CommandRun& run, Command command)
{
    const CommandArgs& args = run.args;
    CTxtFile file;
    int status = kExitDone;
    if (!OpenBook(run, file, &status)) {
        return status;
    }
    if (run.setup.resourceRoot.empty()) {
        return run.Fail(run.setup.resourceError);
    }
    TxtRenderOptions options;
    options.pageWidth = args.width;
    options.pageHeight = args.height;
    options.fontSize = args.fontSize;
    if (!args.font.empty()) {
        // The file's own path names it.
        const std::wstring path = WidenArgument(args.font);
        options.fontFiles.push_back({path, path});
        options.wideFont = path;
        options.narrowFont = path;
    }
    CTxtRender render;
    std::string error;
    status = render.Open(options, &error);
    if (status != EngineResult::kOk) {
        if (args.font.empty() && error.find("font") != std::string::npos) {
            error += " (install the fonts with scripts/install-deps.sh, or give --font FILE)";
        }
        return run.Fail(error, status);
    }
    render.SetText(file.GetText());
    return command(file, render);
}

} // namespace

void PrintTextHits(std::FILE* out, const std::vector<TxtHit>& hits, const std::vector<size_t>& pageStarts)
{
    for (const TxtHit& hit : hits) {
        const size_t page = static_cast<size_t>(std::upper_bound(pageStarts.begin(), pageStarts.end(), hit.index) -
                                                pageStarts.begin());
        std::fprintf(out, "%zu\t%s\n", page, ToUTF8(hit.context).c_str());
    }
}

int TxtRender(const CommandRun& run)
{
    return WithLaidOutBook(run, [&](const CTxtFile& file, CTxtRender& render) { return RenderTxtPages(run, file, render); });
}

int TxtInfo(const CommandRun& run) { return KitTxtInfo(run); }

int TxtToc(const CommandRun& run) { return KitTxtToc(run); }

int TxtText(const CommandRun& run)
{
    if (run.args.chaptersGiven) {
        std::fprintf(run.err, "orvia %s: --chapters applies to EPUB books; %s is plain text\n",
                     CommandName(run.args.command), run.args.book.c_str());
        return kExitUsage;
    }
    return WithLaidOutBook(run, [&](const CTxtFile&, CTxtRender& render) { return TxtFileText(run, render); });
}

int TxtSearch(const CommandRun& run)
{
    return WithLaidOutBook(run, [&](const CTxtFile&, CTxtRender& render) { return SearchTxtFile(run, render); });
}
