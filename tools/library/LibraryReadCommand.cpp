#include "tools/library/LibraryReadCommand.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/LastBookRecord.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookViewer/ReadingViewController.h"
#include "Classes/BookViewer/ReadingViewHost.h"
#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Kit/Scene/Scene.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Classes/Kit/Views/ReadingReflowDocView.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/Window.h"
#include "tools/common/ExitStatus.h"
#include "tools/common/KitQueues.h"
#include "tools/common/PngFile.h"
#include "tools/common/ReadingLock.h"
#include "tools/library/LibraryFontsCommand.h"
#include "tools/library/LibraryReadScript.h"
#include "tools/library/LibrarySettingRoad.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// How long a pagination may run (real time) before the read gives up on it.
constexpr double kLongestPagination = 600;
// The clock run on after the open and after the jump: past the sharp
// redraw that follows a full draw.
constexpr double kSettleSeconds = 1.0;

struct LibraryReadArgs {
    std::string home;
    std::string book;
    pf::EDeviceProfile device = pf::EDeviceProfile::kPhone;
    bool landscape = false;
    long page = 0;
    double percent = -1;
    bool hasPassword = false;
    std::string password;
    std::string output;
    // The script run on the open book, and the folder of its snapshots.
    std::string script;
    std::string snapshots;
    // --set NAME=VALUE, in order: through the settings root over the book.
    std::vector<std::pair<std::string, std::string>> settings;
    // --set-font SLOT NAME|FILE, after them: a font slot's choice.
    std::vector<std::pair<int, std::string>> fonts;
};

int ReadFail(std::FILE* err, const std::string& message)
{
    std::fprintf(err, "orvia library read: %s\n", message.c_str());
    return kExitFailed;
}

int ReadUsageError(std::FILE* err, const std::string& message)
{
    std::fprintf(err,
                 "orvia library read: %s\nusage: orvia library [--home DIR] read BOOK [--device PROFILE] "
                 "[--landscape] [--page N | --percent P] [--password PW] [--set NAME=VALUE ...] "
                 "[--set-font SLOT NAME|FILE ...] "
                 "[--script FILE [--snapshot DIR]] [-o FILE.png]\n",
                 message.c_str());
    return kExitUsage;
}

bool ParseReadArgs(const std::vector<std::string>& args, LibraryReadArgs& o, std::string& why)
{
    bool sawVerb = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool valued = a == "--home" || a == "--device" || a == "--page" || a == "--percent" ||
                            a == "--password" || a == "-o" || a == "--script" || a == "--snapshot" || a == "--set";
        if (valued && i + 1 >= args.size()) {
            why = a + " needs a value";
            return false;
        }
        if (a == "--home") {
            o.home = args[++i];
        } else if (a == "--device") {
            const std::string name = args[++i];
            const struct {
                const char* name;
                pf::EDeviceProfile profile;
            } kinds[] = {{"phone", pf::EDeviceProfile::kPhone},
                         {"phone-tall", pf::EDeviceProfile::kPhoneTall},
                         {"tablet", pf::EDeviceProfile::kTablet},
                         {"tablet-retina", pf::EDeviceProfile::kTabletRetina}};
            bool found = false;
            for (const auto& k : kinds) {
                if (name == k.name) {
                    o.device = k.profile;
                    found = true;
                }
            }
            if (!found) {
                why = "--device takes phone, phone-tall, tablet or tablet-retina";
                return false;
            }
        } else if (a == "--landscape") {
            o.landscape = true;
        } else if (a == "--page") {
            char* end = nullptr;
            o.page = std::strtol(args[++i].c_str(), &end, 10);
            if (*end != '\0' || o.page < 1 || o.page > 1000000000) {
                why = "--page takes a page number from 1";
                return false;
            }
        } else if (a == "--percent") {
            char* end = nullptr;
            o.percent = std::strtod(args[++i].c_str(), &end);
            if (*end != '\0' || !std::isfinite(o.percent) || o.percent < 0 || o.percent > 100) {
                why = "--percent takes 0 to 100";
                return false;
            }
        } else if (a == "--password") {
            o.password = args[++i];
            o.hasPassword = true;
        } else if (a == "-o") {
            o.output = args[++i];
        } else if (a == "--script") {
            o.script = args[++i];
        } else if (a == "--snapshot") {
            o.snapshots = args[++i];
        } else if (a == "--set") {
            const std::string& pair = args[++i];
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) {
                why = "--set takes NAME=VALUE";
                return false;
            }
            o.settings.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else if (a == "--set-font") {
            char* end = nullptr;
            const long slot = i + 2 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : -1;
            if (i + 2 >= args.size() || args[i + 1].empty() || *end != '\0' || slot < 0 || slot > 5) {
                why = "--set-font takes SLOT (0 to 5) and NAME or FILE";
                return false;
            }
            o.fonts.emplace_back(int(slot), args[i + 2]);
            i += 2;
        } else if (!a.empty() && a[0] == '-') {
            why = "unknown option " + a;
            return false;
        } else if (!sawVerb && a == "read") {
            sawVerb = true;
        } else if (o.book.empty()) {
            o.book = a;
        } else {
            why = "one book only";
            return false;
        }
    }
    if (o.book.empty()) {
        why = "no book given";
        return false;
    }
    if (o.page > 0 && o.percent >= 0) {
        why = "--page and --percent exclude each other";
        return false;
    }
    return true;
}

// Without neighbours, the pages loaded ahead beside the one shown are not
// waited for: nothing turns to them before the read ends.
void Settle(pf::CVirtualClock& clock, pf::CRunLoop& loop, bool neighbours = true)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (int round = 0; round < 16; ++round) {
            const bool busy = WaitKitQueues(neighbours);
            loop.RunOnce();
            if (!busy && !WaitKitQueues(neighbours))
                break;
        }
        if (pass == 0)
            clock.Advance(kSettleSeconds);
    }
}

// The page-break pass's progress as the reading screen's progress bar shows
// it, on a terminal only: a line rewritten at each whole percent, ended when
// the pass is.
class CPassProgress {
public:
    explicit CPassProgress(std::FILE* err) : m_err(err), m_terminal(isatty(fileno(err)) == 1) {}
    ~CPassProgress() { End(); }
    CPassProgress(const CPassProgress&) = delete;
    CPassProgress& operator=(const CPassProgress&) = delete;
    void Show(const ReadingViewController& screen)
    {
        const pf::CProgressView* bar = screen.progressView();
        if (!m_terminal || bar == nullptr)
            return;
        const int percent = int(std::clamp(bar->Progress(), 0.0f, 1.0f) * 100);
        if (percent == m_shown)
            return;
        m_shown = percent;
        std::fprintf(m_err, "\rPaginating: %d%%", percent);
        std::fflush(m_err);
    }
    void End()
    {
        if (m_shown < 0)
            return;
        m_shown = -1;
        std::fputs("\n", m_err);
        std::fflush(m_err);
    }

private:
    std::FILE* m_err;
    bool m_terminal;
    int m_shown = -1;
};

// Runs the main loop in real time until the pagination is answered.
void WaitForPagination(ReadingViewController& screen, pf::CRunLoop& loop, CPassProgress& progress)
{
    const auto start = std::chrono::steady_clock::now();
    while (screen.pageBreakStatus() != ReadingViewController::kPagesDone) {
        loop.RunOnce();
        progress.Show(screen);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(kLongestPagination))
            break;
    }
    loop.RunOnce();
    progress.End();
}

// Runs the main loop in real time until the book has page breaks again.
void WaitForPages(ReadingViewController& screen, pf::CRunLoop& loop, CPassProgress& progress)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        loop.RunOnce();
        const auto& breaks = screen.pagesBreakInfo();
        if (breaks && CPageBreakCache::IsPaginated(*breaks))
            break;
        progress.Show(screen);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(kLongestPagination))
            break;
    }
    loop.RunOnce();
    progress.End();
}

// The slider's target: a page of a paginated book through its page breaks,
// of a fixed-layout book directly; a percent through the kit's position of
// that fraction.
void Jump(ReadingViewController& screen, const LibraryReadArgs& o)
{
    OrviaKitScene* scene = screen.scene();
    const pf::CValue target = pf::CValue::Dictionary();
    if (o.percent >= 0) {
        scene->getPosfromPercent(float(o.percent / 100.0), target);
    } else {
        const std::optional<std::vector<int64_t>>& breaks = screen.pagesBreakInfo();
        if (breaks && CPageBreakCache::IsPaginated(*breaks)) {
            const bool epub = ReadingViewController::getDocTypefromPath(screen.bookPath()) == 3;
            const int64_t total = epub ? breaks->back() : int64_t(breaks->size());
            const int64_t page = std::min<int64_t>(o.page, std::max<int64_t>(total, 1));
            const pf::CValue pages = pf::CValue::Array();
            for (const int64_t entry : *breaks)
                pages.Append(pf::CValue::Integer(entry));
            target.Set(u"page", pf::CValue::Integer(page));
            target.Set(u"percent", pf::CValue::Real(total > 0 ? double(page - 1) / double(total) : 0));
            scene->getPosfromPagesInfo(pages, target);
        } else {
            // A fixed-layout page is its number alone: when the restored
            // position shows it already, the jump would only draw it again.
            if (scene->getDocStrategy() == 0) {
                const pf::CValue here = pf::CValue::Dictionary();
                scene->getCurrentPosition(here);
                const pf::CValue shown = here.Get(u"page");
                if (!shown.IsNull() && shown.AsInteger() == o.page)
                    return;
            }
            target.Set(u"page", pf::CValue::Integer(o.page));
        }
    }
    scene->gotoPosition(target);
}

// The page's lines; with pagePrinted, those after its "Page:" line.
void PrintReadPosition(std::FILE* out, ReadingViewController& screen, bool pagePrinted = false)
{
    const pf::CValue here = pf::CValue::Dictionary();
    screen.scene()->getCurrentPosition(here);
    const pf::CValue number = here.Get(u"currentPageNumber");
    const pf::CValue page = number.IsNull() ? here.Get(u"page") : number;
    const pf::CValue total = here.Get(u"totalNumber");
    if (!pagePrinted)
        std::fprintf(out, "Page: %s\n", page.IsNull() ? "-" : std::to_string(page.AsInteger()).c_str());
    std::fprintf(out, "Pages: %s\n", total.IsNull() ? "-" : std::to_string(total.AsInteger()).c_str());
    std::fprintf(out, "Percent: %.4g\n", here.Get(u"percent").AsReal());
    std::string chapter = here.Get(u"catalogInfo").AsUTF8();
    if (chapter.empty() && !here.Get(u"chapter").IsNull())
        chapter = std::to_string(here.Get(u"chapter").AsInteger());
    std::fprintf(out, "Chapter: %s\n", chapter.empty() ? "-" : chapter.c_str());
}

// Each --set as the reader makes the change over the open book: the
// reading screen's settings root, opened from the book, stores, saves and
// forwards it through the field's callback.
bool ApplySettings(ReadingViewController& screen, const LibraryReadArgs& o, std::FILE* out, std::FILE* err)
{
    SettingViewController& root = *screen.settingViewController();
    root.setNCallerId(1);
    root.setNActiveDocType(ReadingViewController::getDocTypefromPath(screen.bookPath()));
    root.setNCurrentStrategry(screen.scene()->getDocStrategy());
    root.setDelegate(std::static_pointer_cast<ReadingViewController>(screen.shared_from_this()));
    for (const auto& [name, value] : o.settings) {
        std::string why;
        if (!ApplySettingThroughRoot(root, name, value, why)) {
            std::fprintf(err, "orvia library read: %s\n", why.c_str());
            return false;
        }
        std::fprintf(out, "Set: %s=%s\n", name.c_str(), value.c_str());
    }
    const auto shared = std::static_pointer_cast<SettingViewController>(root.shared_from_this());
    for (const auto& [slot, choice] : o.fonts) {
        std::string why;
        if (!ApplyFontThroughRoot(shared, slot, choice, why)) {
            std::fprintf(err, "orvia library read: %s\n", why.c_str());
            return false;
        }
        std::fprintf(out, "Font: %d %s\n", slot, choice.c_str());
    }
    return true;
}

// The reading view's picture, taken on the main thread, encoded and written
// on a thread of its own while the reader leaves the book and the
// application ends: the same file, sooner.
class CSnapshotFile {
public:
    CSnapshotFile(std::string path, pf::CImage image) : m_path(std::move(path)), m_image(std::move(image))
    {
        if (!m_image)
            return;
        try {
            m_worker = std::thread([this] { Write(); });
        } catch (const std::system_error&) {
            Write();
        }
    }
    ~CSnapshotFile() { Finish(); }
    CSnapshotFile(const CSnapshotFile&) = delete;
    CSnapshotFile& operator=(const CSnapshotFile&) = delete;
    // Waits for the writing; true when the file is written.
    bool Finish()
    {
        if (m_worker.joinable())
            m_worker.join();
        return m_written;
    }

private:
    void Write() noexcept
    {
        try {
            std::vector<uint8_t> png;
            m_written = pf::EncodePNG(m_image, &png) == 0 && WriteImageFile(m_path, png.data(), png.size(), nullptr);
        } catch (...) {
            m_written = false;
        }
    }

    std::string m_path;
    pf::CImage m_image;
    bool m_written = false;
    std::thread m_worker;
};

// The kit, its clock and loop for one read; the kit stops last.
class CLibraryReadRun {
public:
    CLibraryReadRun() : m_loop(m_clock)
    {
        // The user's library keeps real dates; the virtual time only paces.
        m_clock.SetWallDates(true);
        pf::SetProcessClock(&m_clock);
        pf::SetMainRunLoop(&m_loop);
    }
    ~CLibraryReadRun()
    {
        m_loop.RunOnce();
        OrviaKit::destroy();
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }
    CLibraryReadRun(const CLibraryReadRun&) = delete;
    CLibraryReadRun& operator=(const CLibraryReadRun&) = delete;
    pf::CVirtualClock m_clock;
    pf::CRunLoop m_loop;
};

// The library screen made as the main interface makes it, shown in the
// window, and let go (with its reading screen) before the kit stops.
class CLibraryScreenRun {
public:
    CLibraryScreenRun(const std::shared_ptr<BookSrcData>& model, const std::shared_ptr<pf::CWindow>& window)
        : m_window(window)
    {
        m_screen = BookManagerViewController::getCurrentBookManager();
        m_screen->setBookSrcData(model);
        m_screen->awakeFromNib();
        // Nothing is copied in while a book is read here.
        if (m_screen->documentWatcher())
            m_screen->documentWatcher()->Stop();
        m_navigation = pf::CNavigationController::Create(m_screen);
        window->SetRootViewController(m_navigation);
        m_navigation->ViewWillAppear(false);
        m_navigation->ViewDidAppear(false);
    }
    ~CLibraryScreenRun()
    {
        if (pf::CRunLoop* loop = pf::MainRunLoop())
            loop->RunUntil([this] { return !m_screen->isRescanRunning(); }, 60);
        m_window->SetRootViewController(nullptr);
        pf::CApplication::Shared().SetKeyWindow(nullptr);
        m_navigation.reset();
        m_screen.reset();
        BookManagerViewController::releaseCurrentBookManager();
        BookManagerViewController::setKitTeardown({});
    }
    CLibraryScreenRun(const CLibraryScreenRun&) = delete;
    CLibraryScreenRun& operator=(const CLibraryScreenRun&) = delete;
    BookManagerViewController& Screen() { return *m_screen; }

private:
    std::shared_ptr<pf::CWindow> m_window;
    std::shared_ptr<BookManagerViewController> m_screen;
    std::shared_ptr<pf::CNavigationController> m_navigation;
};

// The read up to the application's termination, the kit stopped and the
// container let go; the picture, when asked for, is still being encoded.
int ReadAndLeave(const LibraryReadArgs& o, std::FILE* out, std::FILE* err, std::unique_ptr<CSnapshotFile>& snapshot,
                 std::string& imageLine)
{
    pf::CAppContainer container;
    std::string error;
    if (container.Open(o.home, &error) != 0)
        return ReadFail(err, "the container " + pf::CAppContainer::ResolveHome(o.home) + " cannot be made: " + error);
    ORGloble::setContainerHome(container.Home());
    const std::string file = pf::ToUTF8(BookSrcData::getDatabasePath());
    const std::string notInLibrary = o.book + ": not a library book (orvia library import adds it)";
    if (!pf::CFileManager::Exists(file))
        return ReadFail(err, notInLibrary);
    // Held until the kit has stopped: the reading shares the container's
    // annotation table with any other reading there.
    CReadingLock lock;
    if (!lock.Take(container.Home(), "orvia library read", err, error))
        return ReadFail(err, error);
    pf::CDeviceFacts device = pf::DeviceProfile(o.device);
    pf::SetCurrentDevice(device);
    CLibraryReadRun run;
    if (!OrviaKit::initialize())
        return ReadFail(err, "the reading kit does not start (resource folder?)");
    // A script turns pages, so its reads need the neighbours loaded ahead; a
    // one-shot read ends after its snapshot and turns no page.
    SetKitLoadsNeighboursAhead(!o.script.empty());
    auto model = std::make_shared<BookSrcData>();
    model->setDatabaseOpener([&file] { return std::make_shared<BookDatabase>(file); });
    model->initMembers();
    BookDatabase& database = *model->bookDatabaseQuery();
    if (database.openResult() != 0)
        return ReadFail(err, database.openError());
    // The application's database is the kit's too: a VELM book's
    // annotations live in its working table while the book is open, and
    // without it nothing made in the reading would be kept.
    database.handToKit();
    const std::u16string path =
        !o.book.empty() && o.book[0] == '/' ? pf::FromUTF8(o.book) : database.getPathAbsoluted(pf::FromUTF8(o.book));
    const std::shared_ptr<BookBaseFullInfo> record = database.getFileBaseFullInfoByPath(path);
    if (!record || !pf::CFileManager::Exists(pf::ToUTF8(path)))
        return ReadFail(err, notInLibrary);
    const int32_t type = ReadingViewController::getDocTypefromPath(path);

    // The library screen in its window, as the application shows it; the
    // kit is stopped by this run, not by the screen's teardown.
    auto window = pf::CWindow::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
    pf::CApplication::Shared().SetKeyWindow(window);
    if (o.landscape)
        window->RotateTo(pf::EInterfaceOrientation::kLandscapeLeft);
    BookManagerViewController::setKitTeardown([] {});
    CLibraryScreenRun library(model, window);
    BookManagerViewController& books = library.Screen();

    // The library screen's road: the trial open, the empty password, then
    // the prompt, answered with --password.
    books.openBook(database.getFileInfoByPath(path));
    if (const std::shared_ptr<pf::CAlertView> prompt = books.alertViewOfUserKey()) {
        if (!o.hasPassword) {
            prompt->ChooseButton(0);
            std::fprintf(err, "orvia library read: %s: the book needs a password (--password)\n", o.book.c_str());
            return kExitPassword;
        }
        prompt->SetTextAt(0, pf::FromUTF8(o.password));
        prompt->ChooseButton(1);
    }
    auto* presented = dynamic_cast<ReadingViewController*>(books.PresentedViewController());
    if (!presented) {
        const auto& alert = books.lastOpenAlert();
        if (alert && alert->Title() != u"OPENBOOK_FAILED") {
            std::fprintf(err, "orvia library read: %s: the password given is refused\n", o.book.c_str());
            return kExitPassword;
        }
        return ReadFail(err, o.book + ": the book cannot be opened");
    }
    const std::shared_ptr<ReadingViewController> screen =
        std::static_pointer_cast<ReadingViewController>(presented->shared_from_this());
    run.m_clock.Advance(ReadingViewController::kOpenDelay);
    run.m_loop.RunOnce();
    int status = kExitDone;
    if (!screen->scene()) {
        status = ReadFail(err, o.book + ": the reading screen could not open the book");
    } else {
        const bool turns = !o.script.empty();
        run.m_loop.RunOnce();
        bool cached = screen->pageBreakStatus() == ReadingViewController::kPagesDone;
        const bool paginates = type == 2 || type == 3;
        CPassProgress progress(err);
        // A page or percent of the page-break list, a setting or font that
        // lays the book out anew and a script's turns wait for the pass; a
        // plain read shows its page while the pass runs on, as the reading
        // screen does.
        const bool needsPages = o.page > 0 || o.percent >= 0 || !o.settings.empty() || !o.fonts.empty() || turns;
        if (paginates && !cached && needsPages)
            WaitForPagination(*screen, run.m_loop, progress);
        if (!o.settings.empty() || !o.fonts.empty()) {
            if (!ApplySettings(*screen, o, out, err))
                return kExitUsage;
            // The fixed-page fonts change on the next turn of the loop.
            run.m_loop.RunOnce();
            // A change that lays the book out again drops the page breaks
            // and paginates anew a moment later.
            const auto& breaks = screen->pagesBreakInfo();
            if (paginates && !(breaks && CPageBreakCache::IsPaginated(*breaks))) {
                cached = false;
                run.m_clock.Advance(ReadingViewController::kPaginationDelay);
                WaitForPages(*screen, run.m_loop, progress);
            }
        }
        // A jump draws its own page: the restored one is not waited for.
        if (o.page > 0 || o.percent >= 0)
            Jump(*screen, o);
        Settle(run.m_clock, run.m_loop, turns);
        if (turns) {
            std::string why;
            bool unreadable = false;
            if (!RunLibraryReadScript(o.script, o.snapshots.empty() ? "." : o.snapshots, *window, *screen, run.m_clock,
                                      run.m_loop, float(device.screenScale), why, unreadable))
                status = ReadFail(err, why);
            Settle(run.m_clock, run.m_loop);
        }
        const auto takePicture = [&] {
            window->LayoutIfNeeded();
            const float scale = float(device.screenScale);
            const pf::CRect frame = window->Bounds();
            imageLine = "Image: " + o.output + " " + std::to_string(int(frame.size.width * scale)) + "x" +
                        std::to_string(int(frame.size.height * scale)) + "\n";
            snapshot = std::make_unique<CSnapshotFile>(o.output, pf::SnapshotView(*window, scale));
        };
        std::fprintf(out, "Book: %s\n", o.book.c_str());
        std::fprintf(out, "Format: %s\n", type == 0 ? "VELM" : type == 1 ? "PDF" : type == 2 ? "TXT" : "EPUB");
        bool pagePrinted = false;
        if (paginates && screen->pageBreakStatus() != ReadingViewController::kPagesDone) {
            // The page is shown while the pass runs: the book's first page is
            // page 1 before the pass has counted any; any other page's number
            // and the count are known once it ends.
            const pf::CValue here = pf::CValue::Dictionary();
            screen->scene()->getCurrentPosition(here);
            if (here.Get(u"percent").AsReal() <= 0) {
                std::fputs("Page: 1\n", out);
                pagePrinted = true;
            }
            std::fflush(out);
            if (!o.output.empty())
                takePicture();
            WaitForPagination(*screen, run.m_loop, progress);
        }
        const auto& breaks = screen->pagesBreakInfo();
        const bool made = paginates && breaks && CPageBreakCache::IsPaginated(*breaks);
        PrintReadPosition(out, *screen, pagePrinted);
        std::fprintf(out, "Pagination: %s\n", !paginates ? "none" : cached ? "cached" : made ? "made" : "none");
        // A page that could not be drawn is not a page read.
        if (screen->scene()->isCurrentPageUnreadable()) {
            const pf::CValue here = pf::CValue::Dictionary();
            screen->scene()->getCurrentPosition(here);
            status =
                ReadFail(err, o.book + ": page " + std::to_string(here.Get(u"page").AsInteger()) + " cannot be read");
        }
        if (!o.output.empty() && !snapshot)
            takePicture();
    }
    screen->backToBookMgr();
    // The dismissal's slide ends and lets the reading screen go.
    run.m_clock.Advance(kSettleSeconds);
    run.m_loop.RunOnce();
    // The application's termination: the last-book record, the reading
    // screen no longer in front.
    if (LastBookRecord::write(BookSrcData::getOppointedPlistPath(), u"", books.getCurrentBookMode(),
                              books.getCurrentBookGroupID()) != 0)
        std::fprintf(err, "orvia library read: the last-book record cannot be written\n");
    return status;
}

// The views, stores and kit are let go while the picture is encoded on its
// own thread; the file is waited for last.
int ReadLibraryBook(const LibraryReadArgs& o, std::FILE* out, std::FILE* err)
{
    std::unique_ptr<CSnapshotFile> snapshot;
    std::string imageLine;
    int status = ReadAndLeave(o, out, err, snapshot, imageLine);
    if (snapshot) {
        if (!snapshot->Finish())
            status = ReadFail(err, o.output + ": cannot be written");
        else
            std::fputs(imageLine.c_str(), out);
    }
    return status;
}
} // namespace

bool IsLibraryReadVerb(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home") {
            ++i;
            continue;
        }
        if (args[i].rfind("-", 0) == 0)
            continue;
        return args[i] == "read";
    }
    return false;
}

int RunLibraryRead(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    LibraryReadArgs parsed;
    std::string why;
    if (!ParseReadArgs(args, parsed, why))
        return ReadUsageError(err, why);
    try {
        return ReadLibraryBook(parsed, out, err);
    } catch (const std::bad_alloc&) {
        return ReadFail(err, "out of memory");
    }
}
