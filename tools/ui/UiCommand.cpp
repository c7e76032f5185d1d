/*
 * Runs the whole application without a screen and plays a script on it. RunUi turns the arguments
 * into CUiOptions; RunApplication reads the script, sets the device and container, takes the
 * reading lock and launches the application inside a CAppRun, which supplies the clock, main loop
 * and log. The steps then reach the application through CUiHost, which settles after each one so
 * that the next sees a finished screen. Device facts and container home must be in place before
 * the launch, and the application must be taken down while its clock and loop still stand.
 */
#include "tools/ui/UiCommand.h"

#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/AppShell/OrviaReaderAppDelegate.h"
#include "Classes/AppShell/OrviaReaderMain.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewController.h"
#include "Classes/BookStore/Screens/StoreBookRowsViewController.h"
#include "Classes/BookViewer/ReadingViewController.h"
#include "Classes/BookViewer/SearchViewController.h"
#include "Classes/Kit/Controller/SelectionController.h"
#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Scene/Scene.h"
#include "Classes/Settings/FormatSettingsController.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/System/ImagePicker.h"
#include "Platform/System/UsageStatistics.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/EditMenu.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"
#include "tools/common/ExitStatus.h"
#include "tools/common/ReadScript.h"
#include "tools/common/ReadingLock.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Scripts longer than this are no scripts.
constexpr std::streamsize kLongestScript = 1 << 20;
// Virtual time each step is given to settle: the screens' delayed calls
// (0.5 s) and a presentation's slide run within it.
constexpr double kSettleSeconds = 0.6;
// The status of a run ended by SIGTERM, as a shell reports a process the
// signal ended.
constexpr int kExitTerminated = 128 + SIGTERM;

// Shared by the signal handler, which does no more than set it, and by Accepts, which looks at it
// before a step. The real stopping is thus done in ordinary code, where far more is allowed than
// in a signal handler.
std::atomic<bool>& TerminationAsked()
{
    static std::atomic<bool> asked{false};
    return asked;
}

extern "C" void OnTerminationSignal(int) { TerminationAsked() = true; }

// SIGTERM asks the run to end as `quit` ends it, after the step under way.
class CTerminationHandler {
public:
    CTerminationHandler()
    {
        // Cleared before the handler goes in: a request left from an earlier run must not end this
        // one, and clearing afterwards could lose a signal that had just arrived.
        TerminationAsked() = false;
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        // The former action is kept for the destructor, so a process that calls RunUi gets its own
        // SIGTERM handling back.
        sigaction(SIGTERM, &action, &m_old);
    }
    ~CTerminationHandler() { sigaction(SIGTERM, &m_old, nullptr); }
    CTerminationHandler(const CTerminationHandler&) = delete;
    CTerminationHandler& operator=(const CTerminationHandler&) = delete;

private:
    struct sigaction m_old = {};
};

// How the platform takes an application down: inactive first, then in the
// background (where the reading screen keeps its place), then ended.
void Quit(pf::CApplication& app)
{
    // Used by the `quit` step and again at the end of every run that reached its script.
    app.ResignActive();
    app.EnterBackground();
    app.Terminate();
}

// An empty string means the option was not given, which is unambiguous because ParseOptions
// refuses empty values. Without a script no steps run, without a snapshot folder files go to the
// current one, and without language or zone the device profile's own stay.
struct CUiOptions {
    std::string home;
    pf::EDeviceProfile device = pf::EDeviceProfile::kPhone;
    int os = 7;
    std::string language;
    std::string zone;
    std::string script;
    std::string snapshots;
    std::string open;     // --open FILE: handed in at launch
    std::string pictures; // --pictures DIR: the image picker's folder
    std::string services; // --services FILE: the addresses in place of the bundle's
};

// Takes both spellings of an option. For `--home DIR` it moves i on to the value, so the caller's
// loop does not meet it as an option; for `--os=6` it skips the four characters of the name and
// the equals sign, leaving "6". False means that the arguments ended after the name.
bool Value(const std::vector<std::string>& args, size_t& i, const std::string& name, std::string& value)
{
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size())
            return false;
        value = args[++i];
        return true;
    }
    value = arg.substr(name.size() + 1);
    return true;
}

bool ParseOptions(const std::vector<std::string>& args, CUiOptions& o, std::string& why)
{
    static const std::pair<const char*, pf::EDeviceProfile> kDevices[] = {
        {"phone", pf::EDeviceProfile::kPhone},
        {"phone-tall", pf::EDeviceProfile::kPhoneTall},
        {"tablet", pf::EDeviceProfile::kTablet},
        {"tablet-retina", pf::EDeviceProfile::kTabletRetina}};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Cut at the first equals sign, so `--open=a=b.epub` has the name `--open` and the value
        // "a=b.epub". Without an equals sign the whole argument is the name.
        const std::string name = arg.substr(0, arg.find('='));
        std::string value;
        // Every known name is listed here because the last branch below takes whatever is left as
        // `--snapshot`. A new option needs its name here and a branch of its own, or its value
        // would land in the snapshot folder.
        if (name != "--home" && name != "--device" && name != "--os" && name != "--language" && name != "--zone" &&
            name != "--script" && name != "--snapshot" && name != "--open" && name != "--pictures" &&
            name != "--services") {
            why = "unknown option '" + arg + "'";
            return false;
        }
        // Refuses `--home=` as well as a missing value. In the separate form the next argument is
        // taken as it stands, even if it starts with dashes. An option given twice keeps its last
        // value.
        if (!Value(args, i, name, value) || value.empty()) {
            why = name + " needs a value";
            return false;
        }
        if (name == "--home") {
            o.home = value;
        } else if (name == "--device") {
            bool known = false;
            for (const auto& [word, profile] : kDevices)
                if (value == word) {
                    o.device = profile;
                    known = true;
                }
            if (!known) {
                why = "unknown device '" + value + "'";
                return false;
            }
        } else if (name == "--os") {
            // A single character from 4 to 7, so subtracting '0' gives the number: "6" becomes 6,
            // and "10" fails on its length.
            if (value.size() != 1 || value[0] < '4' || value[0] > '7') {
                why = "--os takes 4, 5, 6 or 7";
                return false;
            }
            o.os = value[0] - '0';
        } else if (name == "--language") {
            o.language = value;
        } else if (name == "--zone") {
            o.zone = value;
        } else if (name == "--script") {
            o.script = value;
        } else if (name == "--open") {
            o.open = value;
        } else if (name == "--pictures") {
            o.pictures = value;
        } else if (name == "--services") {
            o.services = value;
        } else {
            o.snapshots = value;
        }
    }
    return true;
}

// The system versions the screens tell apart, by their Core Foundation
// numbers: before 5 is below 675, 7 and later above 793.
double CoreFoundationOf(int os)
{
    // Version 6 sits exactly on 793, so a test for "above 793" leaves it on the older side. The
    // default serves 7, the one other value ParseOptions lets through.
    switch (os) {
    case 4:
        return 550.52;
    case 5:
        return 690.1;
    case 6:
        return 793.0;
    default:
        return 847.2;
    }
}

// The stream's default format keeps six significant digits and drops trailing zeros, which keeps
// dumps short and easy to compare: 320.0 prints as 320 and 0.5 as 0.5.
std::string Number(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// What a view shows: its text or its picture's size.
std::string Shows(pf::CView& view)
{
    // Text comes before picture: a view with text prints that and nothing else, and one whose text
    // is empty goes on to the picture test. Views of other kinds add nothing to their line.
    std::u16string text;
    if (auto* label = dynamic_cast<pf::CLabel*>(&view))
        text = label->Text();
    else if (auto* field = dynamic_cast<pf::CTextField*>(&view))
        text = field->Text();
    else if (auto* button = dynamic_cast<pf::CButton*>(&view))
        text = button->CurrentTitle();
    // A text the view cuts short: what the user reads is not all of it.
    bool cut = false;
    if (auto* label = dynamic_cast<pf::CLabel*>(&view))
        cut = label->IsTextCut();
    else if (auto* button = dynamic_cast<pf::CButton*>(&view))
        cut = button->IsTitleCut();
    // The cut mark needs a width above zero, so a view that has been given no room is not reported
    // as cutting its text.
    if (!text.empty())
        return " text=\"" + pf::ToUTF8(text) + "\"" + (cut && view.Bounds().size.width > 0 ? " cut" : "");
    // The size is in the picture's pixels, while the frame on the same line is in the view's own
    // units.
    if (auto* image = dynamic_cast<pf::CImageView*>(&view); image && image->Image())
        return " picture=" + std::to_string(image->Image().PixelWidth()) + "x" +
               std::to_string(image->Image().PixelHeight());
    return {};
}

// Writes a view before its subviews, depth first, so the leading number is enough to rebuild the
// tree: the window is 0, its direct subviews 1. Hidden views are written too, marked shown=no, and
// their subviews after them.
void DumpView(pf::CView& view, int depth, std::string& out)
{
    const pf::CRect f = view.Frame();
    out += std::to_string(depth) + " " + view.ClassName() + " tag=" + std::to_string(view.Tag()) +
           " frame=" + Number(f.origin.x) + "," + Number(f.origin.y) + "," + Number(f.size.width) + "," +
           Number(f.size.height) + " shown=" + (view.IsHidden() ? "no" : "yes") + " alpha=" + Number(view.Alpha()) +
           Shows(view) + "\n";
    for (const auto& sub : view.Subviews())
        DumpView(*sub, depth + 1, out);
}

// Declared ahead because Settle, defined inside the class below, needs it.
std::shared_ptr<ReadingViewController> ActiveReadingScreen();

// The application on the virtual clock: the script's host.
class CUiHost : public IReadScriptHost {
public:
    CUiHost(pf::CVirtualClock& clock, pf::CRunLoop& loop, std::FILE* out, std::string folder, float scale)
        : m_clock(clock), m_loop(loop), m_out(out), m_folder(std::move(folder)), m_scale(scale)
    {
    }

    // Set by Write and never cleared, so one failed file is enough to give the run a failing exit
    // status.
    bool writeFailed = false;

    // The loop run over the settle time, and until no rescan runs.
    void Settle()
    {
        // Virtual time comes first, since the delayed calls it sets off may start the network
        // work, rescan or search that the waits below look for.
        m_loop.RunFor(kSettleSeconds);
        // The network runs in real time: a store's answer is in before the
        // next step looks (at most the store time-out).
        for (int i = 0; (pf::CNetworkActivity::IsVisible() || pf::CHttpClient::Shared().RunningCount() > 0) && i < 5000;
             ++i) {
            // These waits sleep in real time, because work on other threads does not follow the
            // virtual clock, and turn the loop so that finished work can report back. 5000 rounds
            // of 2 ms give the network at least 10 seconds, and 3000 give a rescan at least 6.
            // When the rounds run out the script simply goes on.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_loop.RunOnce();
        }
        const auto library = BookManagerViewController::currentBookManager();
        for (int i = 0; library && library->isRescanRunning() && i < 3000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_loop.RunOnce();
        }
        // A search of the open book runs its steps on a queue of its own:
        // the hits are in before the next step looks.
        if (const auto screen = ActiveReadingScreen()) {
            if (const auto& search = screen->searchViewController()) {
                search->waitForSteps();
                m_loop.RunOnce();
            }
        }
        // One last turn for whatever the waits left queued; the events are printed after it, so
        // they stand in the output before anything the next step prints.
        m_loop.RunOnce();
        PrintEvents();
    }

    void Tap(CReadPoint p) override
    {
        Fingers([&](pf::CTouchDriver& f) { f.Tap(Point(p)); });
    }
    void DoubleTap(CReadPoint p) override
    {
        Fingers([&](pf::CTouchDriver& f) { f.DoubleTap(Point(p)); });
    }
    void LongPress(CReadPoint p) override
    {
        Fingers([&](pf::CTouchDriver& f) { f.LongPress(Point(p), 1.0); });
    }
    void Drag(CReadPoint a, CReadPoint b, bool fling) override
    {
        Fingers([&](pf::CTouchDriver& f) {
            if (fling)
                f.Fling(Point(a), Point(b), 0.2);
            else
                f.Drag(Point(a), Point(b), 0.4);
        });
    }
    void Pinch(CReadPoint c, double scale) override
    {
        // The fingers start 100 apart and end at 100 times the scale: a scale of 2 ends at 200,
        // 0.5 at 50.
        Fingers([&](pf::CTouchDriver& f) { f.Pinch(Point(c), 100, 100 * scale, 0.4); });
    }
    // Moves the clock itself. AfterStep settles here as after any step, so `wait 2` takes 2
    // seconds of virtual time and then the 0.6 of settling.
    void Wait(double seconds) override { m_clock.Advance(seconds); }

    // The book's steps: no book is open here.
    void Goto(const std::vector<std::pair<std::string, std::string>>&) override {}
    // The interface requires these methods; Accepts turns the book steps away with a reason, so a
    // script learns that they do not work here.
    bool Strategy(const std::string&) override { return false; }
    void AddBookmark() override {}
    void DeleteBookmark(int) override {}
    void Update() override {}
    void Print() override {}
    void Crops(int, CReadRect, CReadRect, bool) override {}
    bool PageImage(int, double, double, const std::string&) override { return false; }
    void Search(const std::string&) override {}
    void Paginate() override {}

    bool Accepts(const CReadStep& step, std::string& why) override
    {
        // Looked at before the kind of step, so a SIGTERM that came during one step refuses the
        // next, whatever it is. RunApplication then tells this refusal from a failure by the same
        // flag.
        if (TerminationAsked()) {
            why = "stopped by SIGTERM";
            return false;
        }
        // Relies on the order of EKind: the kinds up to kWait touch the screen, those from kTapTag
        // on belong to the application, and the ones between are book steps. A kind added to the
        // enumeration must go into the right stretch, or it is wrongly accepted or refused.
        if (step.kind >= CReadStep::EKind::kTapTag || step.kind <= CReadStep::EKind::kWait)
            return true;
        // The edit menu of the open book: its items reach the reading
        // screen, the kit's responder.
        if (step.kind == CReadStep::EKind::kMenu)
            return true;
        why = "no book is open in orvia ui";
        return false;
    }

    bool AppStep(const CReadStep& step, std::string& why) override;
    // option N, option-screen CLASS [N] and format-screen.
    // A store list over the open store: pushed on the store's navigation
    // as a store screen pushes one, reporting to the store.
    bool StoreListStep(const CReadStep& step, std::string& why)
    {
        const auto library = BookManagerViewController::currentBookManager();
        const auto& store = library ? library->currentNavgationViewController() : nullptr;
        // A store that exists but is not presented counts as closed, as a list pushed on it would
        // not be seen.
        if (!store || !store->PresentingViewController()) {
            why = "no store open";
            return false;
        }
        auto list = StoreBookRowsViewController::init(pf::FromUTF8(step.text));
        // Both links are set before the push, so the list already knows its store when it comes on
        // show. They are plain pointers: the store does not belong to the list.
        list->setNavController(store.get());
        list->setNavDelegate(store.get());
        store->Push(list, false);
        return true;
    }
    bool OptionStep(const CReadStep& step, std::string& why);
    bool ChooseMenu(const std::string& key, std::string& why) override;

    void AfterStep(size_t, const CReadStep&) override { Settle(); }

private:
    static pf::CPoint Point(CReadPoint p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }
    pf::CWindow* Window() const { return pf::CApplication::Shared().KeyWindow(); }
    template <class F>
    void Fingers(F&& f)
    {
        // The driver is made anew for each gesture on the window that is key at that moment.
        // Without a window the function passed in is never called: a plain tap or drag then does
        // nothing, while callers that set a flag inside it find the flag still false.
        if (pf::CWindow* window = Window()) {
            pf::CTouchDriver fingers(*window, m_clock);
            f(fingers);
        }
    }
    bool Write(const std::string& name, std::string_view bytes)
    {
        // A failure is both returned, which lets the step name the file, and remembered for the
        // exit status.
        const bool ok = pf::WriteFileAtomically(m_folder + "/" + name, bytes) == 0;
        writeFailed = writeFailed || !ok;
        return ok;
    }
    void PrintEvents()
    {
        // The list comes back whole each time, so the count of those already printed marks where
        // to go on: with 3 printed and 5 present, numbers 3 and 4 are written. This holds as long
        // as the list only grows.
        const std::vector<std::string> events = pf::CUsageStatistics::Events();
        for (size_t i = m_eventsPrinted; i < events.size(); ++i)
            std::fprintf(m_out, "Event: %s\n", events[i].c_str());
        m_eventsPrinted = events.size();
    }

    // The clock and the loop belong to the CAppRun, which has to outlive the host.
    pf::CVirtualClock& m_clock;
    pf::CRunLoop& m_loop;
    std::FILE* m_out;
    std::string m_folder;
    float m_scale;
    size_t m_eventsPrinted = 0;
};

// The reading screen of the open book: the kit's responder.
std::shared_ptr<ReadingViewController> ActiveReadingScreen()
{
    // Null when there is no director, no active scene, or a responder of another class. The
    // callers take null to mean that no book is open.
    const auto director = CMKDirector::sharedDirector();
    const auto scene = director ? director->getActiveScene() : nullptr;
    return std::dynamic_pointer_cast<ReadingViewController>(scene ? scene->getResponder() : nullptr);
}

bool CUiHost::ChooseMenu(const std::string& key, std::string& why)
{
    pf::CEditMenu& menu = pf::CEditMenu::Shared();
    const auto screen = ActiveReadingScreen();
    if (!screen || !menu.IsMenuVisible()) {
        why = "no edit menu on show";
        return false;
    }
    // Items are matched by action alone here, so a key without one matches nothing and ends in the
    // "no menu item" message below.
    const std::string action = CMKSelectionController::actionForKey(pf::FromUTF8(key));
    const std::vector<pf::CMenuItem> items = menu.VisibleItems();
    for (size_t i = 0; i < items.size(); ++i) {
        if (action.empty() || items[i].action != action)
            continue;
        // Stays false when the reading screen declines the action, and also when there is no
        // window for the fingers. The first matching item settles the result; later ones are not
        // tried.
        bool done = false;
        Fingers([&](pf::CTouchDriver& f) {
            f.ChooseMenuItem(i, [&](const std::string& chosen) { done = screen->performMenuAction(chosen); });
        });
        if (!done)
            why = "menu item " + key + " is carried out by nobody";
        return done;
    }
    why = "no menu item " + key + " on show";
    return false;
}

// The platform's hand-over of a file from another application: a copy in
// Documents/Inbox, named by a file URL; the reader's own file stays.
std::string HandOverURL(const std::string& file, std::string& inboxCopy)
{
    // An empty result stands for a missing file, a folder or a failed copy. On success inboxCopy
    // names the copy, which lets the `handin` step watch for its removal.
    bool isFolder = false;
    if (!pf::CFileManager::Exists(file, &isFolder) || isFolder)
        return {};
    const std::string inbox = ORGloble::getDocumentsPath() + "/Inbox";
    pf::CFileManager::MakeFolder(inbox, true);
    const size_t slash = file.find_last_of('/');
    inboxCopy = inbox + "/" + (slash == std::string::npos ? file : file.substr(slash + 1));
    // A copy left under the same name by an earlier hand-over goes first, so the new one does not
    // meet it.
    pf::CFileManager::Remove(inboxCopy);
    if (pf::CFileManager::Copy(file, inboxCopy) != 0)
        return {};
    std::string url = "file://";
    static const char kHex[] = "0123456789ABCDEF";
    // Every byte outside the plain set becomes a percent sign and two hex digits: a space, 0x20,
    // gives %20, and an é, stored as C3 A9, gives %C3%A9. Slashes stay so that the path keeps its
    // folders. The byte must be unsigned, since a negative value would be wrong for isalnum and
    // for the index into kHex.
    for (const unsigned char c : inboxCopy) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

// The open book's settings root, its settings shown first when they are
// not: the reading screen's settings button.
SettingViewController* ShownSettingsRoot(std::string& why)
{
    const auto screen = ActiveReadingScreen();
    if (!screen) {
        why = "no book is open";
        return nullptr;
    }
    SettingViewController* root = screen->settingViewController();
    // In the tablet's popover, or presented over the book on a phone.
    const bool shown = root && root->NavigationController() &&
                       (screen->currentPopView() == ReadingViewController::kPopSettings ||
                        screen->PresentedViewController() == root->NavigationController());
    // Settings already on show are left alone, so consecutive option steps work on the same
    // navigation stack.
    if (!shown)
        screen->showSetting();
    // Callers use the navigation controller without testing it, so a root that has none is turned
    // away here.
    if (!root || !root->NavigationController()) {
        why = "the settings do not open";
        return nullptr;
    }
    return root;
}

// Where each screen a format screen opens stands: its class, the caller
// number the format screen gives it, the format (document type) and the
// row that opens it.
struct CFormatRow {
    const char* name;
    int32_t caller;
    int32_t docType;
    pf::CIndexPath path;
};
// The document types as nActiveDocType reports them and MakeFormatSettingsController takes them;
// the rows below are compared with the one and passed to the other.
constexpr int32_t kVELM = 0, kPDF = 1, kTXT = 2, kEPUB = 3;
// The order counts when no caller is given, because the first fitting row wins: FontListController
// in a VELM book means caller 0 at {0, 0}, and its second font needs caller 1.
// BlankLineStrategyController has no caller number, so asking for it with one finds nothing.
const CFormatRow kFormatRows[] = {
    {"LineSpacingController", 0, kVELM, {1, 0}},       {"LineSpacingController", 1, kTXT, {0, 2}},
    {"LineSpacingController", 2, kEPUB, {1, 1}},       {"ParaSpacingController", 0, kVELM, {1, 1}},
    {"ParaSpacingController", 1, kTXT, {0, 3}},        {"ParaSpacingController", 2, kEPUB, {1, 2}},
    {"ParaHeadSpacingController", 0, kTXT, {0, 5}},    {"ParaHeadSpacingController", 1, kEPUB, {1, 3}},
    {"HyphenationOptionController", 0, kTXT, {0, 6}},  {"HyphenationOptionController", 1, kVELM, {1, 2}},
    {"HyphenationOptionController", 2, kEPUB, {1, 4}}, {"BlankLineStrategyController", -1, kTXT, {0, 4}},
    {"TextAlignOptionController", 0, kTXT, {0, 1}},    {"TextAlignOptionController", 1, kEPUB, {1, 0}},
    {"FontListController", 0, kVELM, {0, 0}},          {"FontListController", 1, kVELM, {0, 1}},
    {"FontListController", 2, kTXT, {0, 0}},           {"FontListController", 3, kPDF, {0, 0}},
    {"FontListController", 4, kEPUB, {0, 0}},          {"FontListController", 5, kEPUB, {0, 1}},
};

// The row of the class and caller; without a caller (-1), the one of the
// open book's format, else the first of the class.
const CFormatRow* FindFormatRow(const std::string& name, int32_t caller, int32_t openType)
{
    // With a caller of 0 or more, class and caller must both match, and there is no fallback. With
    // -1, LineSpacingController in an EPUB book passes the VELM row, remembering it, and the TXT
    // row, and returns the EPUB one. In a PDF book no row fits, so the remembered VELM row is
    // returned.
    const CFormatRow* first = nullptr;
    for (const CFormatRow& row : kFormatRows) {
        if (name != row.name)
            continue;
        if (caller >= 0 ? row.caller == caller : row.docType == openType)
            return &row;
        if (!first && caller < 0)
            first = &row;
    }
    return first;
}

// The format screen of the type on top of the settings, pushed as the
// settings root pushes it when it is not there yet.
CFormatSettingsController* ShownFormatScreen(SettingViewController& root, int32_t docType, pf::CRunLoop& loop)
{
    pf::CNavigationController* navigation = root.NavigationController();
    auto* top = dynamic_cast<CFormatSettingsController*>(navigation->TopViewController());
    // Made on every call, if only to learn the class name that the top screen is compared with.
    // When that screen is already the right one, this new one is dropped unused. Null means that
    // the type has no format screen.
    const auto wanted =
        MakeFormatSettingsController(docType, std::static_pointer_cast<SettingViewController>(root.shared_from_this()));
    if (!wanted)
        return nullptr;
    if (top && std::string(top->ClassName()) == wanted->ClassName())
        return top;
    navigation->Push(wanted, true);
    // Lets the slide of this push finish before the caller pushes an option screen on top of it.
    loop.RunFor(kSettleSeconds);
    // A plain pointer: it is the navigation stack that has to keep the screen alive once `wanted`
    // is gone.
    return wanted.get();
}

bool CUiHost::OptionStep(const CReadStep& step, std::string& why)
{
    SettingViewController* root = ShownSettingsRoot(why);
    if (!root)
        return false;
    // The settings may only just have been shown, so their presentation is run to its end before
    // anything is pushed on them.
    m_loop.RunFor(kSettleSeconds);
    pf::CNavigationController* navigation = root->NavigationController();
    // Remembered because the row handlers report nothing: an unchanged top screen afterwards is
    // the sign that the row opened none.
    const pf::CViewController* before = navigation->TopViewController();
    if (step.kind == CReadStep::EKind::kOption) {
        const int row = static_cast<int>(step.value);
        // Phone and tablet settings have separate row handlers, so the same row number may lead to
        // different screens on the two.
        if (pf::CurrentDevice().IsTablet())
            root->didSelectedForiPad(row);
        else
            root->didSelectedForiPhone(row);
        if (navigation->TopViewController() == before) {
            why = "settings row " + std::to_string(row) + " opens no option screen";
            return false;
        }
        return true;
    }
    if (step.kind == CReadStep::EKind::kFormatScreen) {
        if (!ShownFormatScreen(*root, root->nActiveDocType(), m_loop)) {
            why = "the open book has no format settings screen";
            return false;
        }
        return true;
    }
    // As the app opens it: from its format screen's row, that screen its
    // parent and the root its data source.
    const CFormatRow* row = FindFormatRow(step.text, static_cast<int32_t>(step.value), root->nActiveDocType());
    // Uses the row's document type, not the open book's, so a class and caller of another format
    // bring up that format's screen. An unknown class, a type without a format screen and a row
    // that yields nothing all end in the same message below.
    CFormatSettingsController* format = row ? ShownFormatScreen(*root, row->docType, m_loop) : nullptr;
    const auto screen = format ? format->ScreenForRow(row->path) : nullptr;
    if (!screen) {
        why = "no option screen " + step.text;
        return false;
    }
    navigation->Push(screen, true);
    return true;
}

bool CUiHost::AppStep(const CReadStep& step, std::string& why)
{
    pf::CApplication& app = pf::CApplication::Shared();
    pf::CWindow* window = Window();
    switch (step.kind) {
    case CReadStep::EKind::kTapTag: {
        const int tag = static_cast<int>(step.value);
        // The view is aimed at where it will be drawn, not where it was.
        if (window)
            window->LayoutIfNeeded();
        pf::CView* view = window ? window->ViewWithTag(tag) : nullptr;
        // A match on the window itself counts as no match, since a tap on its centre would land on
        // whatever view happens to lie there.
        if (!view || view == window) {
            why = "no view tagged " + std::to_string(tag);
            return false;
        }
        // The centre includes the origin of the bounds, which need not be zero: an origin of 200
        // with a height of 400 gives 400, not 200. The tag serves to find the place, and the touch
        // then goes in at that point as for a plain tap.
        const pf::CRect b = view->Bounds();
        const pf::CPoint centre =
            view->ConvertPointTo({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, window);
        Fingers([&](pf::CTouchDriver& f) { f.Tap(centre); });
        return true;
    }
    case CReadStep::EKind::kType: {
        // Set inside the function given to the fingers, so with no window it stays false and the
        // step fails with the same reason.
        bool typed = false;
        Fingers([&](pf::CTouchDriver& f) { typed = f.Type(pf::FromUTF8(step.text)); });
        if (!typed)
            why = "nothing takes typing";
        return typed;
    }
    case CReadStep::EKind::kAlert:
    case CReadStep::EKind::kSheet: {
        // Alerts and action sheets differ in the driver's call and in the message, and share the
        // rest.
        const bool alert = step.kind == CReadStep::EKind::kAlert;
        bool chosen = false;
        Fingers([&](pf::CTouchDriver& f) {
            chosen = alert ? f.ChooseAlertButton(static_cast<int>(step.value))
                           : f.ChooseActionSheetButton(static_cast<int>(step.value));
        });
        if (!chosen)
            why = alert ? "no alert is up" : "no action sheet is up";
        return chosen;
    }
    case CReadStep::EKind::kRotate: {
        // The device turns; a screen that refuses (a locked reading screen)
        // stays as it is, which the log says.
        bool turned = false;
        // Tells a missing window, which fails the step, from a screen that declines to turn, which
        // is logged and counts as done. Without it both would leave `turned` false.
        const bool held = window != nullptr;
        Fingers([&](pf::CTouchDriver& f) {
            turned = f.Rotate(static_cast<pf::EInterfaceOrientation>(static_cast<int>(step.value)));
        });
        if (!held) {
            why = "no window";
            return false;
        }
        if (!turned)
            std::fprintf(m_out, "Log: the screen stays as the device turns to %d\n", static_cast<int>(step.value));
        return true;
    }
    case CReadStep::EKind::kBackground:
        // The first two calls of Quit without the ending, so the application can be brought back;
        // `foreground` undoes them in the opposite order.
        app.ResignActive();
        app.EnterBackground();
        return true;
    case CReadStep::EKind::kForeground:
        app.EnterForeground();
        app.BecomeActive();
        return true;
    case CReadStep::EKind::kSnapshot: {
        std::vector<uint8_t> png;
        if (!window) {
            why = "no window";
            return false;
        }
        // The previous step may have changed views that are not laid out yet, and the picture has
        // to show them in their final places.
        window->LayoutIfNeeded();
        if (pf::SnapshotPNG(*window, m_scale, &png) != 0 ||
            !Write(step.text + ".png", std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
            why = "the snapshot " + step.text + ".png cannot be written";
            return false;
        }
        return true;
    }
    case CReadStep::EKind::kDump: {
        std::string text;
        // Without a window the file is still written, holding just the alerts that are up.
        if (window) {
            window->LayoutIfNeeded();
            DumpView(*window, 0, text);
        }
        // Alerts stand over the window, not in it.
        for (const auto& alert : pf::CAlertView::VisibleAlerts())
            text +=
                "alert title=\"" + pf::ToUTF8(alert->Title()) + "\" message=\"" + pf::ToUTF8(alert->Message()) + "\"\n";
        if (!Write(step.text + ".txt", text)) {
            why = "the dump " + step.text + ".txt cannot be written";
            return false;
        }
        return true;
    }
    case CReadStep::EKind::kQuit:
        Quit(app);
        return true;
    case CReadStep::EKind::kOpen: {
        const auto library = BookManagerViewController::currentBookManager();
        // A path that starts with a slash is used as it is, and any other is taken from Documents,
        // so "a.epub" means the one directly in that folder.
        const std::string path =
            !step.text.empty() && step.text[0] == '/' ? step.text : ORGloble::getDocumentsPath() + "/" + step.text;
        if (!library || !library->hasFile(pf::FromUTF8(path))) {
            why = "no library book " + step.text;
            return false;
        }
        library->openBookfromPath(pf::FromUTF8(path));
        return true;
    }
    case CReadStep::EKind::kHandin: {
        std::string copy;
        const std::string url = HandOverURL(step.text, copy);
        if (url.empty()) {
            why = step.text + ": no such file";
            return false;
        }
        app.HandOpenURL(url);
        // The import runs on a background queue and removes the Inbox copy
        // when it is done; its additions and the reopen are queued after.
        for (int i = 0; i < 10000 && pf::CFileManager::Exists(copy); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_loop.RunOnce();
        return true;
    }
    case CReadStep::EKind::kReturn: {
        bool returned = false;
        Fingers([&](pf::CTouchDriver& f) { returned = f.Return(); });
        if (!returned)
            why = "nothing takes the return key";
        return returned;
    }
    case CReadStep::EKind::kOption:
    case CReadStep::EKind::kOptionScreen:
    case CReadStep::EKind::kFormatScreen:
        return OptionStep(step, why);
    case CReadStep::EKind::kPick: {
        // The picker the custom colour screen has up.
        const auto screen = ActiveReadingScreen();
        // Each link may be missing: no open book, no environment panel, no colour wheel or no
        // picker. All of them come down to a null picker and one message.
        const auto& panel = screen ? screen->bookEnvironmentController() : nullptr;
        const auto& colors = panel ? panel->colorWheelViewController() : nullptr;
        pf::CImagePickerController* picker = colors ? colors->imagePicker() : nullptr;
        if (!picker) {
            why = "no image picker on show";
            return false;
        }
        // A picture the picker does not take is logged, and the step still counts as done.
        if (!picker->Pick(step.text))
            std::fprintf(m_out, "Log: the picker takes no picture %s\n", step.text.c_str());
        return true;
    }
    case CReadStep::EKind::kStoreList:
        return StoreListStep(step, why);
    default:
        why = "not a step of orvia ui";
        return false;
    }
}

// Success with no steps when the path is empty, so the application is launched and quit.
// `unreadable` parts a file that cannot be opened, a failed run, from a script with a mistake in
// it, a usage error; the caller picks the exit status by it.
bool ReadScript(const std::string& path, std::vector<CReadStep>& steps, std::string& why, bool& unreadable)
{
    unreadable = false;
    if (path.empty())
        return true;
    std::ifstream file(path);
    if (!file) {
        unreadable = true;
        why = path + ": cannot be read";
        return false;
    }
    std::string text(static_cast<size_t>(kLongestScript), '\0');
    file.read(text.data(), kLongestScript);
    // The buffer is made at full size and then cut to what was really read: a script of 40 bytes
    // leaves 40 characters and no trailing zeros for the parser.
    text.resize(static_cast<size_t>(file.gcount()));
    if (!ParseReadScript(text, steps, why)) {
        why = path + ": " + why;
        return false;
    }
    return true;
}

// The clock, the main loop and the log for one run of the application.
class CAppRun {
public:
    explicit CAppRun(std::FILE* out) : m_loop(m_clock)
    {
        // The user's library keeps real dates; the virtual time only paces.
        m_clock.SetWallDates(true);
        // The clock and the loop are installed for the whole process as plain pointers to members
        // of this object, so at most one CAppRun should stand at a time and the application must
        // be gone before it ends.
        pf::SetProcessClock(&m_clock);
        pf::SetMainRunLoop(&m_loop);
        m_oldSink = pf::SetLogSink([out](pf::ELogLevel, std::string_view line) {
            // The line is a view that need not end in a zero byte, hence the explicit length.
            std::fprintf(out, "Log: %.*s\n", static_cast<int>(line.size()), line.data());
        });
    }
    ~CAppRun()
    {
        // Work left over from the teardown gets a last turn while clock, loop and log are still
        // installed. Then they are taken out in the reverse order of their installation, so that
        // no global pointer is left to a dead member.
        m_loop.RunOnce();
        pf::SetLogSink(m_oldSink);
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }
    CAppRun(const CAppRun&) = delete;
    CAppRun& operator=(const CAppRun&) = delete;
    pf::CVirtualClock& Clock() { return m_clock; }
    pf::CRunLoop& Loop() { return m_loop; }

private:
    // Must stay before m_loop, which is constructed with it; members are made in the order they
    // are declared.
    pf::CVirtualClock m_clock;
    pf::CRunLoop m_loop;
    pf::LogSink m_oldSink;
};

int RunApplication(const CUiOptions& o, std::FILE* out, std::FILE* err)
{
    std::vector<CReadStep> steps;
    std::string why;
    bool unreadable = false;
    // The script is read before anything else, so a mistake in it ends the run with no folder
    // made, no lock taken and nothing launched.
    if (!ReadScript(o.script, steps, why, unreadable)) {
        std::fprintf(err, "orvia ui: %s\n", why.c_str());
        return unreadable ? kExitFailed : kExitUsage;
    }
    const std::string folder = o.snapshots.empty() ? "." : o.snapshots;
    std::error_code ec;
    // A folder that already exists is no error; ec is set when the path cannot become one.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(err, "orvia ui: %s: cannot be made\n", folder.c_str());
        return kExitFailed;
    }
    // The profile gives the hardware, and the options then replace single facts: `--os 6` makes
    // the version "6.0" and the Core Foundation number 793.0. All of this has to be set before the
    // launch, so that the application starts with the right facts.
    pf::CDeviceFacts device = pf::DeviceProfile(o.device);
    device.systemVersion = std::to_string(o.os) + ".0";
    device.coreFoundationVersion = CoreFoundationOf(o.os);
    if (!o.language.empty())
        device.languages = {o.language};
    if (!o.zone.empty())
        device.timeZone = o.zone;
    pf::SetCurrentDevice(device);
    pf::CImagePickerController::SetPictureFolder(o.pictures);
    if (!o.services.empty() && !ORServices::setServicesFile(o.services, &why)) {
        std::fprintf(err, "orvia ui: %s\n", why.c_str());
        return kExitFailed;
    }
    if (!o.home.empty())
        ORGloble::setContainerHome(o.home);
    // The application holds its container's reading lock while it runs:
    // every book it opens shares the container's annotation table with the
    // readings of other commands there.
    pf::CAppContainer container;
    // Declared outside the block below, so it is let go after the application, its library and its
    // loop are gone. A lock that cannot be had ends the run here, whereas `orvia read` goes on
    // without keeping annotations.
    CReadingLock lock;
    if (container.Open(o.home, &why) != 0 || !lock.Take(container.Home(), "orvia ui", err, why)) {
        std::fprintf(err, "orvia ui: %s: %s\n", pf::CAppContainer::ResolveHome(o.home).c_str(), why.c_str());
        return kExitFailed;
    }

    int status = kExitDone;
    {
        CAppRun run(out);
        char name[] = "orvia_ui";
        char* argv[] = {name, nullptr};
        std::string launchURL, inboxCopy;
        if (!o.open.empty()) {
            // Done after the lock is taken and the container's home is set, as the copy goes into
            // that container's Documents.
            launchURL = HandOverURL(o.open, inboxCopy);
            if (launchURL.empty()) {
                std::fprintf(err, "orvia ui: %s: no such file\n", o.open.c_str());
                return kExitFailed;
            }
        }
        // In place before the launch, so a SIGTERM that arrives while the application starts is
        // remembered and refuses the first step.
        const CTerminationHandler termination;
        auto delegate = OrviaReaderMain(1, argv, launchURL);
        CUiHost host(run.Clock(), run.Loop(), out, folder, static_cast<float>(device.screenScale));
        // Lets the launch finish, so the first step meets a complete screen; usage events of the
        // launch are printed here too.
        host.Settle();
        if (!RunReadScript(steps, host, why)) {
            std::fprintf(err, "orvia ui: %s: %s\n", o.script.c_str(), why.c_str());
            // A stop by SIGTERM also comes back as a refused step, and the flag tells the two
            // apart. With SIGTERM being 15, the status is then 143.
            status = TerminationAsked() ? kExitTerminated : kExitFailed;
        } else if (host.writeFailed) {
            status = kExitFailed;
        }
        pf::CApplication& app = pf::CApplication::Shared();
        // Taken down even when the script failed, so the open book's place is kept in that case as
        // well. The settling after it runs what the quit has queued.
        Quit(app);
        host.Settle();
        // The shared application object outlives this run, so it must let go of the window and the
        // delegate. These and the library are released inside the block, while the clock and the
        // loop they may use are still installed.
        app.SetKeyWindow(nullptr);
        app.SetDelegate(nullptr);
        delegate.reset();
        BookManagerViewController::releaseCurrentBookManager();
    }
    return status;
}

} // namespace

std::string UiUsage()
{
    return "usage: orvia ui [--home DIR] [--device phone|phone-tall|tablet|tablet-retina] [--os 4|5|6|7]\n"
           "       [--language L] [--zone Z] [--script FILE] [--snapshot DIR] [--open FILE] [--pictures DIR]\n"
           "       [--services FILE]\n"
           "Runs the application headless on a virtual clock: its launch in the container (--home),\n"
           "then the script's steps on its window. Log lines (\"Log: \") and usage events (\"Event: \")\n"
           "go to standard output. Script lines: those of orvia read that touch the screen (tap X,Y;\n"
           "double-tap X,Y; long-press X,Y; drag X1,Y1 X2,Y2 [fling]; pinch X,Y S; wait S) and\n"
           "tap-tag TAG; type TEXT; alert N; sheet N; rotate 1-4 (the device turned: a screen that\n"
           "refuses stays, and the log says so); background; foreground;\n"
           "snapshot NAME (DIR/NAME.png); dump NAME (DIR/NAME.txt, a view a line, then the alerts up);\n"
           "quit;\n"
           "open BOOK (a library book, by path or relative to Documents); handin FILE (handed in\n"
           "by another application while running); menu KEY (the open book's edit menu item of\n"
           "that title key, carried out by the reading screen); return (the keyboard's return key);\n"
           "option N (row N of the open book's general reading options, opened as its settings do);\n"
           "option-screen CLASS [N] (a screen a format screen opens, caller or font slot N, opened\n"
           "from that format screen's row); format-screen (the open book's format settings screen);\n"
           "pick [NAME] (the image picker on show takes that picture of its folder, the first without NAME).\n"
           "--open FILE: handed in at launch. --pictures DIR: the image picker's folder.\n"
           "--services FILE: the stores' addresses in place of the bundle's.\n"
           "Exit status: 0 the script ran; 1 a line found nothing to act on (named) or a file\n"
           "cannot be written; 2 usage.\n";
}

int RunUi(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    // Help is recognised as the first argument alone; further on, `--help` is an unknown option
    // and gives a usage error. Asked-for help goes to out, while the usage text after a mistake
    // goes to err.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(UiUsage().c_str(), out);
        return kExitDone;
    }
    CUiOptions options;
    std::string why;
    if (!ParseOptions(args, options, why)) {
        std::fprintf(err, "orvia ui: %s\n%s", why.c_str(), UiUsage().c_str());
        return kExitUsage;
    }
    // Running out of memory becomes a failed exit. On the way here the stack unwinds, so the log
    // sink, the clock, the signal action and the lock are put back by their destructors.
    try {
        return RunApplication(options, out, err);
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "orvia ui: out of memory\n");
        return kExitFailed;
    }
}
