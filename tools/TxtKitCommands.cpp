// The front end's TXT info and toc through the reading kit's TXT engine. The
// kit's views load Pango, which orvia's own start-up does without: orvia runs
// these commands in the read program (orvia_read --txt COMMAND ...), which
// links the kit and registers them at its start, as the tests do.
#include "tools/TxtCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/TXT/TXTEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "tools/CommandText.h"
#include "tools/ResourceFolder.h"

namespace {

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

const bool kTxtKitRegistered = (SetTxtKitCommands(KitTxtInfo, KitTxtToc), true);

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
