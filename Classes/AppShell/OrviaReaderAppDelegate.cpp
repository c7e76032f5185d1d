/*
 * Takes the application from launch to termination: it builds the window, the library screen and
 * the navigation controller, picks a launch mode, then answers the lifecycle events. The launch
 * mode starts as nothing and is raised by a handed-in file or, failing that, by the last-book
 * record. That record travels through the disk: resigning active or terminating writes it, and the
 * next launch reads it. Screen and preference state is shared through ORAppState, and the library
 * is looked up again at each event instead of being kept as a member.
 */
#include "Classes/AppShell/OrviaReaderAppDelegate.h"

#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/AppShell/Global/ORStatistics.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/BookMgrRotationHost.h"
#include "Classes/BookManager/LastBookRecord.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Classes/Settings/SettingDataUpgrade.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <vector>

namespace {

// The usage events of the settings in force, reported on entering the
// foreground.
constexpr int kEventPageLayout = 4;
constexpr int kEventPageAnimation = 5;
constexpr int kEventVerticalGesture = 7;
constexpr int kEventHyphenation = 9;
constexpr int kEventShelfOrList = 28;
constexpr int kEventTimeOrTitle = 27;

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for another character, which
// filePathOfURL takes as "not an escape".
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// The kit's own initialize is only wrapped here and runs from initOrviaKit, so setKitInitializer
// can still replace it between construction and launch.
OrviaReaderAppDelegate::OrviaReaderAppDelegate() : m_kitInitializer([] { return OrviaKit::initialize(); }) {}

OrviaReaderAppDelegate::~OrviaReaderAppDelegate()
{
    // The navigation controller's reference goes before the window's, and both go while the other
    // members still exist.
    m_navBarController.reset();
    m_window.reset();
}

std::optional<std::string> OrviaReaderAppDelegate::filePathOfURL(const std::string& url)
{
    constexpr std::string_view kScheme = "file://";
    if (url.size() <= kScheme.size() || url.compare(0, kScheme.size(), kScheme) != 0)
        return std::nullopt;
    std::string path;
    for (size_t i = kScheme.size(); i < url.size(); ++i) {
        // Both digits must lie inside the string, and the second is looked at only once the first
        // is valid. A broken escape such as "%4" at the end or "%zz" is kept as it stands, percent
        // sign included.
        const int hi = i + 2 < url.size() && url[i] == '%' ? HexDigit(url[i + 1]) : -1;
        const int lo = hi >= 0 ? HexDigit(url[i + 2]) : -1;
        if (lo >= 0) {
            path.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            path.push_back(url[i]);
        }
    }
    // "file://localhost/..." names the same file.
    constexpr std::string_view kLocalhost = "localhost/";
    // Erasing 9 of the 10 characters keeps the slash: "localhost/a" becomes "/a".
    if (path.compare(0, kLocalhost.size(), kLocalhost) == 0)
        path.erase(0, kLocalhost.size() - 1);
    // A host other than localhost leaves no leading slash and is refused here. A decoded %00 would
    // cut the path short wherever it is passed on as a C string.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

void OrviaReaderAppDelegate::loadMainInterface()
{
    // A window given through setWindow counts as the whole interface being made, so whoever sets
    // it must set the navigation controller too: the launch uses both without a null check.
    if (m_window)
        return;
    const pf::CDeviceFacts device = pf::CurrentDevice();
    m_window = std::make_shared<IdlingWindow>(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
    auto library = BookManagerViewController::getCurrentBookManager();
    library->awakeFromNib();
    m_navBarController = pf::CNavigationController::Create(library);
}

void OrviaReaderAppDelegate::initOrviaKit()
{
    // An empty initializer counts as a failed start. Either failure is only logged, and the launch
    // goes on.
    const bool started = m_kitInitializer && m_kitInitializer();
    pf::Log(pf::ELogLevel::kInfo, started ? kKitStarted : kKitFailed);
}

bool OrviaReaderAppDelegate::DidFinishLaunching(pf::CApplication& app, const std::string& launchURL)
{
    loadMainInterface();
    app.SetStatusBarHidden(false);
    ORAppState::setLaunchMode(ORAppState::kLaunchNothing);
    initOrviaKit();

    // A handed-in file wins over the last-book record, which is then not read at all.
    if (const auto path = filePathOfURL(launchURL)) {
        BookManagerViewController::getCurrentBookManager()->openBookfromWebsite(pf::FromUTF8(*path));
        ORAppState::setLaunchMode(ORAppState::kLaunchHandedIn);
    } else if (const auto record = LastBookRecord::readForLaunch(BookSrcData::getOppointedPlistPath())) {
        // A record without the key names a book all the same.
        if (!record->book || !record->book->empty())
            ORAppState::setLaunchMode(ORAppState::kLaunchLastBook);
    }

    EmptyInbox();
    app.SetKeyWindow(m_window);
    m_window->SetRootViewController(m_navBarController);
    // Every bar's height and which screens turn, for the whole process.
    BookMgrRotationHost::install(BookManagerViewController::getCurrentBookManager(), m_navBarController.get());
    m_window->SetBackgroundColor(pf::BlackColor());
    // The window shown: its root screen appears.
    m_navBarController->ViewWillAppear(false);
    m_navBarController->ViewDidAppear(false);
    m_window->observeIdleTimeNotification();
    // Keep this ahead of loadSettings below, so that the settings are read after the upgrade has
    // run.
    SettingDataUpgrade().upgrade();
    // The reader's idle time holds from the start, in the library too, not
    // only once a book's settings are loaded.
    m_window->changeIdleTime(pf::CValue::Integer(SettingOptionsDataOperation().loadSettings()->screenRemainsLit));
    ORStatistics::appLaunched();

    m_defaultsObserver = pf::CNotificationCenter::Default().Observe(
        std::u16string(pf::kUserDefaultsDidChangeNotification), nullptr, [this](const pf::CNotification&) {
            // The defaults may change on another thread (the rescan's); the
            // flag is the main thread's.
            if (pf::IsMainThread() || !pf::MainRunLoop())
                setupByPreferences();
            else
                pf::PostToMain([] {
                    // The delegate is looked up when the posted block runs instead of capturing
                    // this, so one that was replaced or destroyed in the meantime is not touched.
                    if (auto* self = dynamic_cast<OrviaReaderAppDelegate*>(pf::CApplication::Shared().Delegate()))
                        self->setupByPreferences();
                });
        });
    setupByPreferences();
    // Copies the value setupByPreferences has just settled. The observer's later calls change the
    // current flag but not this launch copy.
    ORAppState::setLaunchOpenRecentBook(ORAppState::openRecentBook());
    return true;
}

void OrviaReaderAppDelegate::EmptyInbox()
{
    const std::string inbox = ORGloble::getDocumentsPath() + "/Inbox";
    std::vector<std::string> entries;
    if (pf::CFileManager::Enumerate(inbox, entries) != 0)
        return;
    // Deepest first, so a folder is empty when its turn comes.
    std::reverse(entries.begin(), entries.end());
    // With "a" listed before "a/b.txt", the reversed list removes the file first and the folder
    // after it. A failed removal does not stop the loop.
    for (const std::string& entry : entries)
        pf::CFileManager::Remove(inbox + "/" + entry);
}

// Takes the user's stored choice or, when none is stored, the DefaultValue from the settings
// bundle's Root.plist. That default is written to the user defaults, so later calls find a value
// and skip the plist.
void OrviaReaderAppDelegate::setupByPreferences()
{
    pf::CUserDefaults& defaults = ORGloble::userDefaults();
    if (defaults.Object(kOpenRecentBookKey).IsNull()) {
        const std::string root = pf::CBundle::Main().PathForResource("Root", "plist", "Settings.bundle");
        const pf::CValue settings = root.empty() ? pf::CValue() : pf::ReadPlistFile(root);
        const pf::CValue specifiers = settings.Get(u"PreferenceSpecifiers");
        for (size_t i = 0; i < specifiers.Count(); ++i) {
            const pf::CValue entry = specifiers.At(i);
            const pf::CValue keyValue = entry.Get(u"Key");
            const std::u16string* key = keyValue.TextValue();
            // Entries without a key text, such as group headings, are passed over.
            if (!key || *key != kOpenRecentBookKey)
                continue;
            defaults.Set(kOpenRecentBookKey, pf::CValue::Boolean(entry.Get(u"DefaultValue").AsBool()));
            defaults.Synchronize();
            break;
        }
    }
    ORAppState::setOpenRecentBook(defaults.Bool(kOpenRecentBookKey));
}

void OrviaReaderAppDelegate::saveLastReadedBook()
{
    const auto library = BookManagerViewController::currentBookManager();
    const int kind = ORAppState::activeScreenKind();
    // On a tablet a book still counts as on screen while the settings screen is the active one; on
    // a phone it does not.
    const bool bookOnScreen =
        kind == ORAppState::kScreenReading || (kind == ORAppState::kScreenSettings && pf::CurrentDevice().IsTablet());
    // With no book on screen an empty path goes into the record. DidFinishLaunching reads an empty
    // path as "no last book" and leaves the launch mode at nothing.
    const std::u16string book = library && bookOnScreen ? library->getCurrentBookPath() : std::u16string();
    const int mode = library ? library->getCurrentBookMode() : 0;
    const int32_t group = library ? library->getCurrentBookGroupID() : kLocalGroupID;
    if (LastBookRecord::write(BookSrcData::getOppointedPlistPath(), book, mode, group) != 0)
        pf::Log(pf::ELogLevel::kError, "Error: failed to write the last-book record");
}

void OrviaReaderAppDelegate::WillResignActive(pf::CApplication&)
{
    // Book data is written only for an active reading screen that offers IActiveScreenBookData;
    // the last-book record below is written whichever screen is active.
    if (ORAppState::activeScreenKind() == ORAppState::kScreenReading) {
        const auto screen = ORAppState::activeScreen();
        if (auto* reading = dynamic_cast<IActiveScreenBookData*>(screen.get()))
            reading->writeCurrentBookData();
    }
    saveLastReadedBook();
}

void OrviaReaderAppDelegate::WillEnterForeground(pf::CApplication&)
{
    const auto library = BookManagerViewController::currentBookManager();
    if (!library)
        return;
    // The four settings events need the library's settings controller. The two switch events
    // further down are sent without it, and a missing switch is reported as 0.
    if (const auto& settings = library->settingViewController()) {
        const BookSettingData& data = *settings->settingData();
        ORStatistics::event(kEventPageLayout, data.pageLayoutMode);
        ORStatistics::event(kEventPageAnimation, data.pageAnimation);
        ORStatistics::event(kEventVerticalGesture, data.verticalGestureMode);
        ORStatistics::event(kEventHyphenation, data.hyphenationLanguage);
    }
    const auto& shelfOrList = library->switchBettweenShelfAndList();
    ORStatistics::event(kEventShelfOrList, shelfOrList && shelfOrList->_curStatus() != 0 ? 1 : 0);
    const auto& timeOrTitle = library->switchBettweenTimeAndABC();
    ORStatistics::event(kEventTimeOrTitle, timeOrTitle && timeOrTitle->_curStatus() != 0 ? 1 : 0);
}

void OrviaReaderAppDelegate::DidBecomeActive(pf::CApplication&)
{
    pf::CRunLoop* loop = pf::MainRunLoop();
    if (!loop)
        return;
    // The library is looked up when the half second is over, not now, so one that no longer exists
    // by then is simply skipped.
    loop->PerformAfter(0.5, this, "checkBookState", [] {
        if (const auto library = BookManagerViewController::currentBookManager())
            library->checkBookState();
    });
}

bool OrviaReaderAppDelegate::OpenURL(pf::CApplication&, const std::string& url, const std::string&)
{
    if (const auto path = filePathOfURL(url))
        BookManagerViewController::getCurrentBookManager()->handleOpenInBooks(pf::FromUTF8(*path));
    // The answer is true as well for a URL that filePathOfURL refuses, which is then ignored.
    return true;
}

void OrviaReaderAppDelegate::WillTerminate(pf::CApplication&) { saveLastReadedBook(); }
