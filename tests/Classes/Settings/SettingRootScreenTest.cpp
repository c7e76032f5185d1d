#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/Settings/BookMgrSettingsContentViewController.h"
#include "Classes/Settings/EPubSettingsController.h"
#include "Classes/Settings/PDFSettingsController.h"
#include "Classes/Settings/PublicSwitchSettingCell.h"
#include "Classes/Settings/SettingOthersAboutDetailController.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/SystemSettingsController.h"
#include "Classes/Settings/TXTSettingsController.h"
#include "Classes/Settings/VELMSettingsController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Window.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace ORVIA_UNITY_ID {

namespace {

class RootReadingDouble : public SettingViewControllerForReadingDelegate {
public:
    std::vector<std::string> log;
    void dismissSettingViewController() override { log.push_back("dismiss"); }
    void resetSettingViewController(pf::CViewController*) override { log.push_back("resetSettingViewController"); }
};

class RootLibraryDouble : public SettingViewControllerForBookMgrDelegate {
public:
    std::vector<std::string> log;
    std::shared_ptr<pf::CViewController> help = std::make_shared<pf::CViewController>();
    void dismissSettingViewController() override { log.push_back("dismiss"); }
    void clearAllHistory() override { log.push_back("clearAllHistory"); }
    bool getHasBookHistoryRecord() override { return false; }
    void displayFileName(bool on) override { log.push_back(on ? "displayFileName(1)" : "displayFileName(0)"); }
    void popWifiTransferView(pf::CViewController&) override {}
    std::shared_ptr<pf::CViewController> launchHelpViewController() override
    {
        log.push_back("launchHelp");
        return help;
    }
};

class SettingRootScreenTest : public SettingsFixture {
protected:
    SettingRootScreenTest() : loop(clock)
    {
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
    }
    ~SettingRootScreenTest() override
    {
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
        pf::CMailComposeViewController::SetCanSendMail(true);
        pf::CApplication::Shared().Reset();
        ORAppState::reset();
    }
    static void UseDevice(pf::EDeviceProfile profile, double coreFoundation)
    {
        pf::CDeviceFacts device = pf::DeviceProfile(profile);
        device.coreFoundationVersion = coreFoundation;
        pf::SetCurrentDevice(device);
    }
    // A root in a navigation stack shown in a window: over a book (caller
    // 1) of the type and strategy, or in the library (0).
    std::shared_ptr<SettingViewController> Open(int32_t caller, int32_t docType = 0, int32_t strategy = 0)
    {
        root = std::make_shared<SettingViewController>();
        root->setNCallerId(caller);
        root->setNActiveDocType(docType);
        root->setNCurrentStrategry(strategy);
        root->setDelegate(reading);
        root->setDelegateForBookMgr(library);
        navigation = pf::CNavigationController::Create(root);
        navigation->SetNavigationBarHidden(true);
        root->setSettingContentNavigationController(navigation);
        const pf::CDeviceFacts device = pf::CurrentDevice();
        window = pf::CWindow::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
        window->AddSubview(navigation->View());
        navigation->View()->SetFrame(window->Bounds());
        window->LayoutIfNeeded();
        return root;
    }
    pf::CTableViewCell* Cell(int section, int row)
    {
        return root->tableView()->CellForRow(pf::CIndexPath{section, row});
    }
    std::vector<std::u16string> Labels(int section)
    {
        std::vector<std::u16string> labels;
        pf::CTableView& table = *root->tableView();
        for (int row = 0; row < root->NumberOfRows(table, section); ++row) {
            auto cell = root->CellForRow(table, pf::CIndexPath{section, row});
            if (auto* toggle = dynamic_cast<PublicSwitchSettingCell*>(cell.get()))
                labels.push_back(toggle->titleLabel().Text());
            else
                labels.push_back(cell->TextLabel().Text());
        }
        return labels;
    }
    void Tap(int section, int row) { root->DidSelectRow(*root->tableView(), pf::CIndexPath{section, row}); }
    pf::CViewController* Top() const { return navigation->ViewControllers().back().get(); }
    static std::u16string L(const char16_t* key) { return SettingUtilities::localized(key); }
    static std::vector<std::u16string> Ls(std::initializer_list<const char16_t*> keys)
    {
        std::vector<std::u16string> out;
        for (const char16_t* key : keys)
            out.push_back(L(key));
        return out;
    }

    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    std::shared_ptr<RootReadingDouble> reading = std::make_shared<RootReadingDouble>();
    std::shared_ptr<RootLibraryDouble> library = std::make_shared<RootLibraryDouble>();
    std::shared_ptr<SettingViewController> root;
    std::shared_ptr<pf::CNavigationController> navigation;
    std::shared_ptr<pf::CWindow> window;
};

} // namespace

// The rows by context, device and the book's strategy: the library's four
// rows on every device; over a book six general rows, five on a phone with
// a reflowed book (no layout row), row 1 the column row for a reflowed book
// and the layout row for fixed pages; one format entry by type, none for an
// unknown type.
TEST_F(SettingRootScreenTest, RowsByContextDeviceAndStrategy)
{
    const auto library4 = Ls({u"STRING_HELP", u"STRING_SETTING_OTHERS_FEEDBACK", u"STRING_SETTING_OTHERS_ABOUT"});
    const auto tabletReflow =
        Ls({u"STRING_SETTING_PAGECURL", u"STRING_SETTING_COLUMNMODE", u"STRING_SETTING_VERTICAL_GESTURE",
            u"STRING_SETTING_PRESSPAGELEFT", u"STRING_SETTING_SHOWSTATUSBAR", u"STRING_SETTING_SCREENREMAINSLIT"});
    const auto fixed =
        Ls({u"STRING_SETTING_PAGECURL", u"STRING_SETTING_LANDSCAPE_PAGELAYOUT", u"STRING_SETTING_VERTICAL_GESTURE",
            u"STRING_SETTING_PRESSPAGELEFT", u"STRING_SETTING_SHOWSTATUSBAR", u"STRING_SETTING_SCREENREMAINSLIT"});
    const auto phoneReflow =
        Ls({u"STRING_SETTING_PAGECURL", u"STRING_SETTING_VERTICAL_GESTURE", u"STRING_SETTING_PRESSPAGELEFT",
            u"STRING_SETTING_SHOWSTATUSBAR", u"STRING_SETTING_SCREENREMAINSLIT"});
    const struct {
        const char* name;
        pf::EDeviceProfile device;
        int32_t caller, docType, strategy;
        std::vector<std::u16string> section0, section1;
    } cases[] = {
        {"library phone", pf::EDeviceProfile::kPhone, 0, 0, 0, Ls({u"STRING_SETTING_SYSTEM"}), library4},
        {"library tablet", pf::EDeviceProfile::kTablet, 0, 2, 1, Ls({u"STRING_SETTING_SYSTEM"}), library4},
        {"tablet reflow EPUB", pf::EDeviceProfile::kTablet, 1, 3, 1, tabletReflow,
         Ls({u"STRING_SETTING_READING_EPUB"})},
        {"tablet fixed PDF", pf::EDeviceProfile::kTablet, 1, 1, 0, fixed, Ls({u"STRING_SETTING_READING_PDF"})},
        {"phone fixed VELM", pf::EDeviceProfile::kPhone, 1, 0, 0, fixed, Ls({u"STRING_SETTING_READING_VELM"})},
        {"phone reflow TXT", pf::EDeviceProfile::kPhone, 1, 2, 1, phoneReflow, Ls({u"STRING_SETTING_READING_TXT"})},
        {"phone unknown type", pf::EDeviceProfile::kPhone, 1, 5, 1, phoneReflow, {}},
        {"tablet type 7", pf::EDeviceProfile::kTablet, 1, 7, 0, fixed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.device, 847.2);
        Open(c.caller, c.docType, c.strategy);
        EXPECT_EQ(root->NumberOfSections(*root->tableView()), 2);
        EXPECT_EQ(Labels(0), c.section0);
        EXPECT_EQ(Labels(1), c.section1);
        EXPECT_EQ(root->tableView()->scrollEnabled, c.caller != 0);
        EXPECT_EQ(root->HeightForRow(*root->tableView(), {0, 0}), 44);
    }
}

// Each general row shows the text of its stored value; a value no text
// stands for leaves the detail empty.
TEST_F(SettingRootScreenTest, DetailTextsByValue)
{
    using D = BookSettingData&;
    const struct {
        const char* name;
        int32_t strategy;
        int option;
        std::function<void(D)> set;
        const char16_t* key; // null: empty
    } cases[] = {
        {"animation 0", 0, 0, [](D s) { s.pageAnimation = 0; }, u"STRING_SETTING_PAGEANIMATION_NONE"},
        {"animation 2", 0, 0, [](D s) { s.pageAnimation = 2; }, u"STRING_SETTING_PAGEANIMATION_SLIDE"},
        {"animation 3", 0, 0, [](D s) { s.pageAnimation = 3; }, nullptr},
        {"columns 1", 1, 1, [](D s) { s.columnMode = 1; }, u"STRING_SETTING_COLUMNMODE_DOUBLE"},
        {"columns -1", 1, 1, [](D s) { s.columnMode = -1; }, nullptr},
        {"layout 3", 0, 1, [](D s) { s.pageLayoutMode = 3; }, u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_DOUBLEWITHFRONT"},
        {"layout 1", 0, 1, [](D s) { s.pageLayoutMode = 1; }, u"STRING_SETTING_LANDSCAPE_PAGELAYOUT_FITWIDTH"},
        {"vertical 1", 0, 2, [](D s) { s.verticalGestureMode = 1; }, u"STRING_SETTING_GESTURE_ADJUSTLIGHT"},
        {"left 1", 0, 3, [](D s) { s.pressPageLeft = 1; }, u"STRING_SETTING_PRESSPAGELEFT_NEXT"},
        {"left 2", 0, 3, [](D s) { s.pressPageLeft = 2; }, nullptr},
        {"idle 3", 0, 5, [](D s) { s.screenRemainsLit = 3; }, u"STRING_SETTING_IDLETIME_0"},
        {"idle 0", 0, 5, [](D s) { s.screenRemainsLit = 0; }, u"STRING_SETTING_IDLETIME_2"},
        {"idle 9", 0, 5, [](D s) { s.screenRemainsLit = 9; }, nullptr},
    };
    UseDevice(pf::EDeviceProfile::kTablet, 847.2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(1, 0, c.strategy);
        c.set(*root->settingData());
        root->reloadSettingsList();
        window->LayoutIfNeeded();
        const auto cell = root->CellForRow(*root->tableView(), pf::CIndexPath{0, c.option});
        ASSERT_NE(cell->DetailTextLabel(), nullptr);
        EXPECT_EQ(cell->DetailTextLabel()->Text(), c.key ? L(c.key) : u"");
    }
    // The status-bar row is a switch showing the flag; its change is stored.
    Open(1, 0, 0);
    root->settingData()->showStatusBar = true;
    auto cell = std::dynamic_pointer_cast<PublicSwitchSettingCell>(root->CellForRow(*root->tableView(), {0, 4}));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->switchControl().IsOn());
    cell->switchControl().SetOn(false);
    cell->switchControl().SendActionsForControlEvents(pf::kControlEventValueChanged);
    EXPECT_FALSE(Loaded()->showStatusBar);
}

// A tap on a general row opens its option screen with the row's title and
// the stored value marked; the format entry opens the open format's screen.
TEST_F(SettingRootScreenTest, TapsOpenTheOptionAndFormatScreens)
{
    UseDevice(pf::EDeviceProfile::kPhone, 847.2);
    Open(1, 0, 1);
    root->settingData()->screenRemainsLit = 2;
    Tap(0, 4); // the phone's reflow list: row 4 is the idle time
    auto* idle = dynamic_cast<IdleTimeController*>(Top());
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->Title(), L(u"STRING_SETTING_SCREENREMAINSLIT"));
    EXPECT_EQ(idle->lastIndexPath(), std::optional<pf::CIndexPath>(pf::CIndexPath{0, 2}));
    navigation->Pop(false);
    Tap(0, 3); // the status bar: nothing opens
    EXPECT_EQ(Top(), root.get());

    const struct {
        int32_t docType;
        const std::type_info& screen;
        const char16_t* title;
    } formats[] = {
        {0, typeid(VELMSettingsController), u"STRING_SETTING_READING_VELM"},
        {1, typeid(PDFSettingsController), u"STRING_SETTING_READING_PDF"},
        {2, typeid(TXTSettingsController), u"STRING_SETTING_READING_TXT"},
        {3, typeid(EPubSettingsController), u"STRING_SETTING_READING_EPUB"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.docType);
        Open(1, f.docType, 0);
        Tap(1, 0);
        ASSERT_NE(Top(), root.get());
        EXPECT_EQ(typeid(*Top()), f.screen);
        EXPECT_EQ(Top()->Title(), L(f.title));
    }
    Open(1, 5, 0);
    Tap(1, 0);
    EXPECT_EQ(Top(), root.get());
}

// The library rows: the system settings and the about screen pushed on the
// container's stack, the card positions from platform 7 on, the arrow on
// every row but the help row before platform 7.
TEST_F(SettingRootScreenTest, LibraryRowsAndTheirScreens)
{
    for (const double version : {847.2, 793.0}) {
        SCOPED_TRACE(version);
        UseDevice(pf::EDeviceProfile::kPhone, version);
        Open(0);
        const bool modern = version > 793;
        const struct {
            int section, row;
            int32_t position;
            bool arrow;
        } rows[] = {
            {0, 0, UACellBackgroundView::kPositionSingle, true},
            {1, 0, UACellBackgroundView::kPositionTop, modern},
            {1, 1, UACellBackgroundView::kPositionMiddle, true},
            {1, 2, UACellBackgroundView::kPositionBottom, true},
        };
        for (const auto& r : rows) {
            auto* cell = dynamic_cast<PublicSettingsCell*>(Cell(r.section, r.row));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->backgroundView().position(), modern ? r.position : UACellBackgroundView::kPositionNone);
            EXPECT_EQ(cell->accessoryView() != nullptr, r.arrow) << r.section << r.row;
        }
    }
    Tap(0, 0);
    auto* system = dynamic_cast<SystemSettingsController*>(Top());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->settingViewController(), root);
    navigation->Pop(false);
    Tap(1, 2);
    auto* about = dynamic_cast<SettingOthersAboutDetailController*>(Top());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->Title(), L(u"STRING_SETTING_OTHERS_ABOUT"));
    EXPECT_EQ(ORAppState::activeScreenKind(), ORAppState::kScreenSettings);
}

// The frame by context and device.
TEST_F(SettingRootScreenTest, FramesByContextAndDevice)
{
    const struct {
        const char* name;
        pf::EDeviceProfile device;
        double version;
        int32_t caller;
        pf::CRect table;
        pf::CSize popover;
        bool background;
    } cases[] = {
        {"tablet library", pf::EDeviceProfile::kTablet, 847.2, 0, pf::MakeRect(0, 45, 320, 334), pf::MakeSize(320, 344),
         false},
        {"tablet reading", pf::EDeviceProfile::kTablet, 847.2, 1, pf::MakeRect(0, 45, 290, 334), pf::MakeSize(290, 344),
         true},
        {"phone reading 7", pf::EDeviceProfile::kPhone, 847.2, 1, pf::MakeRect(0, 65, 320, 415), pf::CSize{}, true},
        {"phone reading 6", pf::EDeviceProfile::kPhone, 700.0, 1, pf::MakeRect(0, 45, 320, 435), pf::CSize{}, true},
        {"phone library", pf::EDeviceProfile::kPhone, 847.2, 0, pf::MakeRect(0, 45, 320, 435), pf::CSize{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.device, c.version);
        auto screen = std::make_shared<SettingViewController>();
        screen->setNCallerId(c.caller);
        screen->View();
        EXPECT_EQ(screen->tableView()->Frame(), c.table);
        EXPECT_EQ(screen->contentSizeForViewInPopover(), c.popover);
        EXPECT_EQ(screen->backgroundImageView() != nullptr, c.background);
        EXPECT_EQ(screen->titleLabel()->Text(), L(u"STRING_SETTING"));
        if (c.caller == 0) {
            EXPECT_EQ(screen->closeButton()->Frame(), pf::MakeRect(10, 8, 53, 31));
            EXPECT_EQ(screen->titleLabel()->Frame(), pf::MakeRect(80, 0, 160, 44));
        }
        if (c.caller == 1 && c.device == pf::EDeviceProfile::kTablet) {
            EXPECT_EQ(screen->View()->Frame().size.width, 298);
        }
        if (c.caller == 1 && c.device == pf::EDeviceProfile::kPhone) {
            EXPECT_EQ(screen->backgroundImageView()->Tag(), SettingViewController::kPhoneBackgroundTag);
        }
    }
}

// Closing: `back` half a second later and the reading-side delegate asked
// to close; a tablet's settings over a book tell the reading screen as they
// leave; rotation is refused over a locked book only.
TEST_F(SettingRootScreenTest, ClosingAndRotation)
{
    UseDevice(pf::EDeviceProfile::kTablet, 847.2);
    Open(1, 0, 0);
    int backs = 0;
    const pf::CObserverToken token =
        pf::CNotificationCenter::Default().Observe(SettingViewController::kReadingViewOrientationNotification, nullptr,
                                                   [&](const pf::CNotification&) { ++backs; });
    root->closeButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    EXPECT_EQ(reading->log, std::vector<std::string>{"dismiss"});
    EXPECT_EQ(backs, 0);
    loop.RunFor(0.6);
    EXPECT_EQ(backs, 1);
    root->ViewWillDisappear(false);
    EXPECT_EQ(reading->log.back(), "resetSettingViewController");

    root->settingData()->lockReadingScreen = true;
    EXPECT_FALSE(root->ShouldAutorotate());
    root->settingData()->lockReadingScreen = false;
    EXPECT_TRUE(root->ShouldAutorotate());
    root->setNCallerId(0);
    root->settingData()->lockReadingScreen = true;
    EXPECT_TRUE(root->ShouldAutorotate());
}

// The help row: a tablet closes the library's popover, a phone the whole
// settings; the library launches its help, which fades in.
TEST_F(SettingRootScreenTest, TheHelpRowLaunchesTheLibrarysHelp)
{
    for (const auto profile : {pf::EDeviceProfile::kTablet, pf::EDeviceProfile::kPhone}) {
        UseDevice(profile, 847.2);
        library->log.clear();
        reading->log.clear();
        Open(0);
        Tap(1, 0);
        EXPECT_EQ(library->log, (std::vector<std::string>{profile == pf::EDeviceProfile::kTablet
                                                              ? std::vector<std::string>{"dismiss", "launchHelp"}
                                                              : std::vector<std::string>{"launchHelp"}}));
        EXPECT_EQ(reading->log.size(), profile == pf::EDeviceProfile::kTablet ? 0u : 1u);
        EXPECT_EQ(library->help->View()->Alpha(), 1);
    }
}

// The feedback mail: the composer's subject, recipient and empty body; on a
// phone from platform 7 on handed to the container by notification, else
// presented by the root; without a composer that sends, the mailto URL.
TEST_F(SettingRootScreenTest, FeedbackMailOnEachDeviceAndPlatform)
{
    ScratchFolder services;
    ASSERT_TRUE(ORServices::setServicesFile(services.WriteFile(
        "Services.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                          "<key>SupportMail</key><string>help@orvia.invalid</string></dict></plist>")));
    const std::string version = pf::ToUTF8(pf::CBundle::Main().Version());
    const struct {
        const char* name;
        pf::EDeviceProfile device;
        double version;
        bool posted;
    } cases[] = {
        {"phone 7", pf::EDeviceProfile::kPhone, 847.2, true},
        {"phone 6", pf::EDeviceProfile::kPhone, 793.0, false},
        {"tablet 7", pf::EDeviceProfile::kTablet, 847.2, false},
        {"tablet 6", pf::EDeviceProfile::kTablet, 700.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.device, c.version);
        Open(0);
        std::vector<std::string> posts;
        const void* sender = nullptr;
        pf::CObserverToken present = pf::CNotificationCenter::Default().Observe(
            SettingViewController::kPresentMailNotification, nullptr, [&](const pf::CNotification& n) {
                posts.push_back("present");
                sender = n.sender;
            });
        pf::CObserverToken dismiss =
            pf::CNotificationCenter::Default().Observe(SettingViewController::kDismissMailNotification, nullptr,
                                                       [&](const pf::CNotification&) { posts.push_back("dismiss"); });
        Tap(1, 1);
        const auto composer = root->mailComposer();
        ASSERT_NE(composer, nullptr);
        EXPECT_EQ(composer->Subject(), "Orvia Reader for iOS " + version);
        EXPECT_EQ(composer->ToRecipients(), std::vector<std::string>{"help@orvia.invalid"});
        EXPECT_EQ(composer->MessageBody(), "");
        EXPECT_EQ(pf::CApplication::Shared().StatusBarStyle(), pf::EStatusBarStyle::kBlackOpaque);
        if (c.posted) {
            EXPECT_EQ(posts, std::vector<std::string>{"present"});
            EXPECT_EQ(sender, composer.get());
            EXPECT_EQ(root->PresentedViewController(), nullptr);
        } else {
            EXPECT_TRUE(posts.empty());
            EXPECT_EQ(root->PresentedViewController(), composer.get());
        }
        composer->Finish(pf::EMailComposeResult::kSent);
        loop.RunFor(1);
        EXPECT_EQ(root->PresentedViewController(), nullptr);
        EXPECT_EQ(posts.size(), c.posted ? 2u : 0u);
        if (c.posted) {
            EXPECT_EQ(posts.back(), "dismiss");
        }
        EXPECT_EQ(root->mailComposer(), nullptr);
    }
    // No composer that sends: the mailto URL, its fields escaped.
    pf::CMailComposeViewController::SetCanSendMail(false);
    Open(0);
    Tap(1, 1);
    EXPECT_EQ(root->mailComposer(), nullptr);
    EXPECT_EQ(pf::CApplication::Shared().OpenedURLs(),
              std::vector<std::string>{"mailto:help@orvia.invalid?subject=Orvia%20Reader%20for%20iOS"
                                       "&body=It%20is%20raining%20in%20sunny%20Beijing!"});
    // A header value that would end the field or start another is escaped.
    EXPECT_EQ(SettingViewController::feedbackMailtoURL("a&b=c?d#e@x.invalid").substr(0, 33),
              "mailto:a%26b%3Dc%3Fd%23e@x.invali");
    ORServices::setServicesFile("");
}

// The library's container: the root at the bottom of its stack in the
// library context, the sizes by device, platform and screen, and on a phone
// from platform 7 on the root's composer presented and taken away.
TEST_F(SettingRootScreenTest, TheLibraryContainerHoldsTheRoot)
{
    const struct {
        const char* name;
        pf::EDeviceProfile device;
        double version;
        pf::CSize popover;
        pf::CRect stack;    // the navigation view (phones)
        pf::CSize rootView; // tablets
    } cases[] = {
        {"tablet 7", pf::EDeviceProfile::kTablet, 847.2, pf::MakeSize(320, 340), {}, pf::MakeSize(320, 392)},
        {"tablet 6", pf::EDeviceProfile::kTablet, 700.0, pf::MakeSize(320, 392), {}, {}},
        {"tall phone 7", pf::EDeviceProfile::kPhoneTall, 847.2, {}, pf::MakeRect(0, 20, 320, 568), {}},
        {"phone 7", pf::EDeviceProfile::kPhone, 847.2, {}, pf::MakeRect(0, 20, 320, 480), {}},
        {"tall phone 6", pf::EDeviceProfile::kPhoneTall, 700.0, {}, pf::MakeRect(0, 0, 320, 480), {}},
        {"phone 6", pf::EDeviceProfile::kPhone, 700.0, {}, pf::MakeRect(0, -20, 320, 480), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.device, c.version);
        auto container = BookMgrSettingsContentViewController::init();
        container->setDelegates(library, reading);
        const bool tablet = c.device == pf::EDeviceProfile::kTablet;
        tablet ? container->initViewForiPad() : container->initViewForiPhone();
        const auto settings = container->settingViewController();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->nCallerId(), 0);
        EXPECT_TRUE(settings->isCreated());
        EXPECT_EQ(settings->delegateForBookMgr(), library);
        EXPECT_EQ(settings->delegate(), reading);
        EXPECT_EQ(settings->settingContentNavigationController(), container->SettingContentNavigationController());
        EXPECT_TRUE(container->SettingContentNavigationController()->IsNavigationBarHidden());
        EXPECT_EQ(container->contentSizeForViewInPopover(), c.popover);
        if (tablet && c.rootView.width > 0) {
            EXPECT_EQ(settings->View()->Frame().size, c.rootView);
        }
        if (!tablet) {
            EXPECT_EQ(container->SettingContentNavigationController()->View()->Frame(), c.stack);
        }
        if (tablet || c.version < 793)
            continue;
        // The feedback on this phone: the container presents the composer.
        window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 568));
        window->AddSubview(container->View());
        settings->DidSelectRow(*settings->tableView(), pf::CIndexPath{1, 1});
        ASSERT_NE(settings->mailComposer(), nullptr);
        EXPECT_EQ(container->PresentedViewController(), settings->mailComposer().get());
        settings->mailComposer()->Finish(pf::EMailComposeResult::kCancelled);
        loop.RunFor(1);
        EXPECT_EQ(container->PresentedViewController(), nullptr);
        // A post naming another composer is not this container's.
        auto stranger = std::make_shared<pf::CMailComposeViewController>();
        pf::CNotificationCenter::Default().Post(SettingViewController::kPresentMailNotification, stranger.get());
        EXPECT_EQ(container->PresentedViewController(), nullptr);
    }
}

} // namespace ORVIA_UNITY_ID
