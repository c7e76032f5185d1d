// The application's launch and lifecycle: the launch mode, the last-book
// record written on leaving, the reopen preference and the events reported.
#include "Classes/AppShell/OrviaReaderAppDelegate.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Classes/Settings/SystemSettingsController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/System/UsageStatistics.h"
#include "tests/support/views/LibraryScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Launches the whole application over the scratch folder of the library fixture. The shared
// application, the main bundle and the current library screen outlive a launch, so a test that
// launches more than once has to take the old launch down first, in the order TearDown uses:
// application, then delegate and screen.
class OrviaReaderAppDelegateTest : public LibraryScreenFixture {
protected:
    void SetUp() override
    {
        LibraryScreenFixture::SetUp();
        // Not a first start: the help book's install would reset the record's group.
        MakeModel();
        // Making the model is wanted for what it leaves behind; the object itself is dropped,
        // since Launch gives the screen a model of its own.
        model.reset();
        UseBundle(true);
    }
    void TearDown() override
    {
        // Terminates while the delegate still exists, so that its handler can run.
        app().Terminate();
        delegate.reset();
        app().Reset();
        // The main bundle points into the scratch folder, so it is replaced before the base class
        // cleans up.
        pf::CBundle::SetMain(pf::CBundle());
        LibraryScreenFixture::TearDown();
    }
    static pf::CApplication& app() { return pf::CApplication::Shared(); }

    // A bundle whose settings give "openRecentBook" the default; none: no Root.plist.
    void UseBundle(std::optional<bool> openRecentBook)
    {
        const std::string bundle = folder.Join("Bundle");
        // Removes the bundle of an earlier call. SetUp has already written one with a Root.plist,
        // which would otherwise still be there when a test asks for none.
        pf::CFileManager::Remove(bundle);
        pf::CFileManager::MakeFolder(bundle + "/Settings.bundle", true);
        if (openRecentBook) {
            // This entry comes first and holds the opposite default, so code that takes the first
            // entry without comparing the key gets the wrong answer.
            pf::CValue other = pf::CValue::Dictionary();
            other.Set(u"Key", pf::CValue::TextUTF8("showStatusBar"));
            other.Set(u"DefaultValue", pf::CValue::Boolean(!*openRecentBook));
            pf::CValue entry = pf::CValue::Dictionary();
            entry.Set(u"Key", pf::CValue::TextUTF8("openRecentBook"));
            entry.Set(u"DefaultValue", pf::CValue::Boolean(*openRecentBook));
            pf::CValue root = pf::CValue::Dictionary();
            root.Set(u"PreferenceSpecifiers", pf::CValue::Array({other, entry}));
            // A failed assertion returns from this helper only: the main bundle then stays as it
            // was and the calling test runs on.
            ASSERT_EQ(pf::WritePlistFile(root, bundle + "/Settings.bundle/Root.plist"), 0);
        }
        pf::CBundle::SetMain(pf::CBundle(bundle));
    }

    // The application launched as main launches it, the library screen given
    // the scratch model; kit start up as asked.
    OrviaReaderAppDelegate& Launch(const std::string& url = {}, bool kitStarts = true)
    {
        delegate = std::make_shared<OrviaReaderAppDelegate>();
        // Has to be set before the launch that uses it. The flag is captured by value, so the
        // function may be called after Launch has returned.
        delegate->setKitInitializer([kitStarts] { return kitStarts; });
        // Fetches the shared library screen and gives it the scratch model before the interface is
        // loaded, so that the interface comes up on this screen and its test data.
        screen = BookManagerViewController::getCurrentBookManager();
        screen->setBookSrcData(ScreenModel());
        delegate->loadMainInterface();
        app().SetDelegate(delegate);
        EXPECT_TRUE(app().Launch(url));
        navigation = delegate->navBarController();
        return *delegate;
    }

    pf::CValue Record() { return pf::ReadPlistFile(BookSrcData::getOppointedPlistPath()); }

    std::shared_ptr<OrviaReaderAppDelegate> delegate;
};

// A reading screen that saves its position when asked.
class ReadingScreen : public pf::CViewController, public IActiveScreenBookData {
public:
    // Counts the calls, so a test can tell a position saved once from one saved twice or not at
    // all.
    void writeCurrentBookData() override { ++writes; }
    int writes = 0;
};

} // namespace

TEST_F(OrviaReaderAppDelegateTest, LaunchModeFollowsTheHandedInFileOrTheLastBook)
{
    struct Case {
        const char* name;
        const char* record; // null: no file
        std::string url;
        int mode;
    };
    const std::string book = "<key>oppointedBook</key><string>/x/Documents/a.pdf</string>";
    // A file URL gives 2 whatever the record holds. Without one the record decides: a path gives
    // 1, an empty or mistyped value gives 0, and an entry that lacks the key altogether gives 1.
    // The http URL is passed over, so its row falls back to the empty path and gives 0.
    const Case cases[] = {
        {"file url", nullptr, "file:///tmp/in%20box.pdf", 2},
        {"file url beats the record", "<key>oppointedBook</key><string>/b.pdf</string>", "file:///tmp/a.pdf", 2},
        {"a path", "<key>oppointedBook</key><string>/x/a.pdf</string>", "", 1},
        {"empty path", "<key>oppointedBook</key><string></string>", "", 0},
        {"no key", "<key>KLastBookMode</key><integer>1</integer>", "", 1},
        {"mistyped", "<key>oppointedBook</key><integer>3</integer>", "", 0},
        {"no record", nullptr, "", 0},
        {"not a file url", "<key>oppointedBook</key><string></string>", "http://example.org/a.pdf", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows with a null record need the file to be absent, and the row before may have left
        // one.
        pf::CFileManager::Remove(BookSrcData::getOppointedPlistPath());
        if (c.record)
            WriteRecordText(OneEntry(c.record));
        // Capturing starts before the launch because the kit's message is logged during it.
        pf::CLogCapture log;
        Launch(c.url);
        EXPECT_EQ(ORAppState::launchMode(), c.mode);
        EXPECT_EQ(app().KeyWindow(), delegate->window().get());
        EXPECT_EQ(delegate->window()->RootViewController(), delegate->navBarController().get());
        EXPECT_EQ(delegate->navBarController()->TopViewController(), screen.get());
        EXPECT_FALSE(app().IsStatusBarHidden());
        bool started = false;
        for (const std::string& line : log.Lines())
            started = started || line.find("initialize orviakit successful.") != std::string::npos;
        EXPECT_TRUE(started);
        // Takes this launch down before the next row starts another; the application was given the
        // delegate, so it is reset first.
        app().Reset();
        delegate.reset();
        Release();
    }
    // The launch takes the first of several entries.
    WriteRecordText("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>oppointedBook</key><string>/a"
                    "</string></dict><dict/></array></plist>");
    Launch();
    EXPECT_EQ(ORAppState::launchMode(), 1);
}

TEST_F(OrviaReaderAppDelegateTest, AFailedKitStartIsLoggedAndTheLaunchGoesOn)
{
    pf::CLogCapture log;
    Launch({}, false);
    bool failed = false;
    for (const std::string& line : log.Lines())
        failed = failed || line.find("initialize orviakit failed.") != std::string::npos;
    EXPECT_TRUE(failed);
    // The kit's failure must not stop the launch, so the application still has to reach the active
    // state.
    EXPECT_EQ(app().State(), pf::EApplicationState::kActive);
}

TEST_F(OrviaReaderAppDelegateTest, FileURLsAreTakenApart)
{
    // Escapes are decoded, so %2F becomes a slash in the path, while a malformed escape such as
    // %zz is kept as written. An escaped zero byte is refused, as it would end the path early in C
    // calls. The host may be empty or localhost, and a URL without an absolute path gives no
    // value.
    const std::pair<std::string, std::optional<std::string>> urls[] = {
        {"file:///a/b.pdf", "/a/b.pdf"},
        {"file:///a/with%20space%2Fslash.txt", "/a/with space/slash.txt"},
        {"file://localhost/a.epub", "/a.epub"},
        {"file:///bad%zzescape", "/bad%zzescape"},
        {"file:///nul%00byte", std::nullopt},
        {"file://", std::nullopt},
        {"file:relative", std::nullopt},
        {"http://host/a.pdf", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, path] : urls)
        EXPECT_EQ(OrviaReaderAppDelegate::filePathOfURL(url), path) << url;
}

TEST_F(OrviaReaderAppDelegateTest, TheInboxIsEmptiedAtLaunch)
{
    Put("Documents/Inbox/a.pdf");
    // The nested file makes sure that folders go with their contents. The listing below must still
    // succeed, so the Inbox folder itself has to remain.
    Put("Documents/Inbox/deep/er/b.txt");
    Launch();
    std::vector<std::string> left;
    EXPECT_EQ(pf::CFileManager::List(folder.Join("Documents/Inbox"), left), 0);
    EXPECT_TRUE(left.empty());
}

// The window keeps the screen lit for the reader's stored idle time from
// the launch on, in the library too; a first start (no file) takes the
// default of 2 minutes.
TEST_F(OrviaReaderAppDelegateTest, TheStoredIdleTimeHoldsFromTheLaunch)
{
    // The stored number is an option and not a time: 1 stands for 240 seconds and 3 for 0, which
    // means no limit.
    const struct {
        std::optional<int32_t> stored;
        double interval;
    } cases[] = {{1, 240}, {3, 0}, {std::nullopt, 120}};
    for (const auto& c : cases) {
        // Without this the last row would read the option 3 saved by the row before and not the
        // default.
        std::remove(ORGloble::getSettingPlistFilePath().c_str());
        if (c.stored) {
            SettingOptionsDataOperation operation;
            operation.settingData()->screenRemainsLit = *c.stored;
            ASSERT_EQ(operation.saveSettings(), 0);
        }
        Launch();
        EXPECT_EQ(delegate->window()->idleTimeInterval(), c.interval);
        EXPECT_TRUE(app().IsIdleTimerDisabled());
        // With an interval of 0 the window arms no timer of its own, yet the system's idle timer
        // is still disabled, so the screen stays lit.
        EXPECT_EQ(delegate->window()->isTimerArmed(), c.interval > 0);
        app().Terminate();
        delegate.reset();
        app().Reset();
        BookManagerViewController::releaseCurrentBookManager();
    }
}

TEST_F(OrviaReaderAppDelegateTest, OpenRecentBookComesFromTheSettingsBundleOnce)
{
    struct Case {
        std::optional<bool> bundleDefault;
        std::optional<bool> stored; // what the defaults hold before
        bool flag;
        std::optional<bool> storedAfter;
    };
    // The bundle's default is copied into the user defaults only where nothing is stored. Without
    // a Root.plist nothing is written either, so the key stays absent and does not become a stored
    // false.
    const Case cases[] = {
        {true, std::nullopt, true, true},
        {false, std::nullopt, false, false},
        {std::nullopt, std::nullopt, false, std::nullopt}, // no Root.plist: the flag reads NO
        {true, false, false, false},                       // the reader's choice stands
    };
    for (const Case& c : cases) {
        UseBundle(c.bundleDefault);
        pf::CUserDefaults& defaults = ORGloble::userDefaults();
        // The defaults last from row to row, so the value stored by the launch before has to go
        // first.
        defaults.Remove(u"openRecentBook");
        if (c.stored)
            defaults.Set(u"openRecentBook", pf::CValue::Boolean(*c.stored));
        Launch();
        EXPECT_EQ(ORAppState::openRecentBook(), c.flag);
        EXPECT_EQ(ORAppState::launchOpenRecentBook(), c.flag);
        const pf::CValue stored = defaults.Object(u"openRecentBook");
        // Tells an absent key from a stored false, which the flag alone cannot do, as it reads
        // false for both.
        EXPECT_EQ(stored.IsNull(), !c.storedAfter.has_value());
        if (c.storedAfter) {
            EXPECT_EQ(stored.AsBool(), *c.storedAfter);
        }
        app().Reset();
        delegate.reset();
        Release();
    }
}

TEST_F(OrviaReaderAppDelegateTest, TurningReopenOffWhileRunningWaitsForTheNextLaunch)
{
    // With the key gone the launch takes the bundle's default, which SetUp made true.
    ORGloble::userDefaults().Remove(u"openRecentBook");
    Launch();
    ASSERT_TRUE(ORAppState::launchOpenRecentBook());
    // From here the two flags part: openRecentBook follows the stored value, while
    // launchOpenRecentBook keeps what was read at the launch.
    SystemSettingsController(ORGloble::userDefaults()).setOpenRecentBook(false);
    EXPECT_FALSE(ORAppState::openRecentBook());
    EXPECT_TRUE(ORAppState::launchOpenRecentBook());
    // A change made elsewhere in the defaults is read again too.
    ORGloble::userDefaults().Set(u"openRecentBook", pf::CValue::Boolean(true));
    EXPECT_TRUE(ORAppState::openRecentBook());
    // The bundle's default is still true, so the false seen after the next launch can come only
    // from this stored choice.
    ORGloble::userDefaults().Set(u"openRecentBook", pf::CValue::Boolean(false));
    app().Reset();
    delegate.reset();
    Release();
    Launch();
    EXPECT_FALSE(ORAppState::launchOpenRecentBook());
}

TEST_F(OrviaReaderAppDelegateTest, LeavingWritesTheLastBookRecord)
{
    struct Case {
        pf::EDeviceProfile profile;
        int kind;
        bool bookWritten;
    };
    // On the phone the open book is recorded when leaving from the reading screen but not from the
    // settings. The tablet records it from the settings too, but not from the library. Where it is
    // not recorded, the path is written as empty text and the record still gets its mode and
    // group.
    const Case cases[] = {
        {pf::EDeviceProfile::kPhone, ORAppState::kScreenReading, true},
        {pf::EDeviceProfile::kPhone, ORAppState::kScreenSettings, false},
        {pf::EDeviceProfile::kTablet, ORAppState::kScreenSettings, true},
        {pf::EDeviceProfile::kTablet, ORAppState::kScreenLibrary, false},
    };
    for (const Case& c : cases) {
        pf::SetCurrentDevice(pf::DeviceProfile(c.profile));
        Launch();
        screen->setCurBookInfoPath(u"/x/Documents/open.pdf");
        // Puts the list in front, which the record must show as a KLastBookMode of 1; the default
        // checked at the end is 0.
        screen->toggleBookShelforBookList(1);
        // The same kind of object is registered under every screen kind, so the count of 0 outside
        // reading shows that the kind decides and not the object's type.
        auto reading = std::make_shared<ReadingScreen>();
        ORAppState::setActiveScreen(reading, c.kind);
        app().ResignActive();
        EXPECT_EQ(reading->writes, c.kind == ORAppState::kScreenReading ? 1 : 0);
        const pf::CValue record = Record();
        ASSERT_EQ(record.Count(), 1u);
        EXPECT_EQ(record.At(0).Get(u"oppointedBook").AsText(), c.bookWritten ? u"/x/Documents/open.pdf" : u"");
        EXPECT_EQ(record.At(0).Get(u"KLastBookMode"), pf::CValue::Integer(1));
        EXPECT_EQ(record.At(0).Get(u"KLastBookGroupID"), pf::CValue::Integer(1));
        // Lets the running rescan finish before the screen it belongs to is released.
        ASSERT_TRUE(SettleRescan());
        app().Reset();
        delegate.reset();
        Release();
    }
    // Termination writes it too; without a library screen the defaults.
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
    // Removes the record of the last row, so the one read below must come from the termination.
    pf::CFileManager::Remove(BookSrcData::getOppointedPlistPath());
    // This delegate is never launched and its handler is called directly, so there is no open book
    // or list mode to record.
    OrviaReaderAppDelegate alone;
    alone.WillTerminate(app());
    const pf::CValue record = Record();
    ASSERT_EQ(record.Count(), 1u);
    EXPECT_EQ(record.At(0).Get(u"oppointedBook").AsText(), u"");
    EXPECT_EQ(record.At(0).Get(u"KLastBookMode"), pf::CValue::Integer(0));
    EXPECT_EQ(record.At(0).Get(u"KLastBookGroupID"), pf::CValue::Integer(1));
}

TEST_F(OrviaReaderAppDelegateTest, ForegroundReportsTheSettingsAndBecomingActiveRescans)
{
    Launch();
    ASSERT_TRUE(SettleRescan());
    screen->switchBettweenShelfAndList()->set_curStatus(1);
    // Drops the events reported by the launch, so those read below come from the trip to the
    // background and back.
    pf::CUsageStatistics::Reset();
    app().ResignActive();
    app().EnterBackground();
    app().EnterForeground();
    // The page animation (5, phone default 1) and the list in front (28).
    const std::vector<std::string> events = pf::CUsageStatistics::Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "MANAGER_SHELF label=iPhone List"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "MANAGER_SORT label=iPhone Sort by add time"), events.end());
    // Two events are checked by text. The third is only counted, so further events do not break
    // the test.
    EXPECT_GE(events.size(), 3u);
    // Taken before the application becomes active, since the launch has already started rescans of
    // its own.
    const int rescans = screen->rescansStarted();
    app().BecomeActive();
    // No rescan may start within 0.4 seconds and exactly one must have started by 0.6, so the
    // delay lies between the two.
    clock.Advance(0.4);
    EXPECT_EQ(screen->rescansStarted(), rescans);
    clock.Advance(0.2);
    EXPECT_EQ(screen->rescansStarted(), rescans + 1);
    ASSERT_TRUE(SettleRescan());
}

} // namespace ORVIA_UNITY_ID
