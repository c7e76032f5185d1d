/*
 * Checks the rotation rules for navigation controllers: which orientations a top screen allows,
 * whether the device may turn, and how the tablet library is laid out when it does. The fixture
 * installs the rules and gives them a fake library host that holds real views and logs the
 * requests it gets, so tests compare frames and the order of calls. Delayed work runs on a virtual
 * clock, which a test advances instead of waiting. The device profile, the clock, the run loop and
 * the installed rules are shared by the process, so the fixture undoes them after each test.
 */
#include "Classes/AppShell/Global/UINavigationControllerAutorotate.h"

#include "Classes/AppShell/Global/BookMgrNavigationForiOS7ViewController.h"
#include "Classes/AppShell/Global/UINavigationBarCustomHeight.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// A screen that answers with a class name of the application's.
class CNamedScreen : public CViewController {
public:
    explicit CNamedScreen(std::string name) : m_name(std::move(name)) {}
    const char* ClassName() const override { return m_name.c_str(); }

private:
    // ClassName returns a pointer into this string, so the pointer is good only as long as the
    // screen lives.
    std::string m_name;
};

// A controller known by its own class name. The test gives it no root screen, so the answer cannot
// come from a top screen's name.
class CMailLikeNavigation : public CNavigationController {
public:
    const char* ClassName() const override { return "MFMailComposeViewController"; }
};

// The library screen as the rules see it, with the views the tablet layout
// moves and a log of what it is asked.
class CLibraryHost : public IBookMgrRotationHost {
public:
    // The rules get this very object from libraryScreen, so a test that needs the library on top
    // must use it and not a second screen of the same name.
    std::shared_ptr<CNamedScreen> screen = std::make_shared<CNamedScreen>("BookManagerViewController");
    bool helpShown = false, helpController = false, shelf = true, list = true, shelfInFront = true;
    std::shared_ptr<CScrollView> table = CScrollView::Create(MakeRect(0, 0, 768, 900));
    // The origins and sizes all differ, so a test can tell a view that was moved from one that was
    // left alone. The two switches keep their sizes in the layout (80 by 30 and 90 by 31), while
    // the search bar and the clean backgrounds are given new ones.
    ViewPtr shelfList = CView::Create(MakeRect(1, 2, 80, 30));
    ViewPtr timeTitle = CView::Create(MakeRect(3, 4, 90, 31));
    ViewPtr search = CView::Create(MakeRect(5, 6, 10, 10));
    ViewPtr shelfClean = CView::Create(MakeRect(7, 8, 11, 12));
    ViewPtr listClean = CView::Create(MakeRect(9, 10, 13, 14));
    std::vector<std::string> log;

    const CViewController* libraryScreen() const override { return screen.get(); }
    bool isShowingHelpview() const override { return helpShown; }
    bool hasHelpViewController() const override { return helpController; }
    void resizeHelpViewFrame(EInterfaceOrientation o) override { Note("help", o); }
    bool hasShelfView() const override { return shelf; }
    bool hasListView() const override { return list; }
    bool isShelfInFront() const override { return shelfInFront; }
    // The table goes away together with the shelf, so clearing the one flag is enough to play a
    // library without a shelf.
    CScrollView* shelfTableView() override { return shelf ? table.get() : nullptr; }
    // The requests are logged and move nothing, so the frames the tests see come from the rules
    // themselves.
    void setShelfOrientationAndFrame(EInterfaceOrientation o) override { Note("frame", o); }
    void resizeShelfToOrientation(EInterfaceOrientation o) override { Note("resize", o); }
    CView* shelfListSwitch() override { return shelfList.get(); }
    CView* timeTitleSwitch() override { return timeTitle.get(); }
    CView* searchBar() override { return search.get(); }
    CView* shelfCleanButtonBackground() override { return shelfClean.get(); }
    CView* listCleanButtonBackground() override { return listClean.get(); }
    void reloadFrontTable() override { log.push_back("reload"); }
    void resetNavigationButtons(EInterfaceOrientation o) override { Note("buttons", o); }

private:
    // Joins the request and the number of the orientation: a frame request for landscape left,
    // which is 4, is logged as "frame4".
    void Note(const char* what, EInterfaceOrientation o) { log.push_back(what + std::to_string(int(o))); }
};

class AutorotateTest : public ::testing::Test {
protected:
    // The loop is built on the clock before this body runs, so both are ready when they are made
    // the process's own.
    AutorotateTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
        Device(EDeviceProfile::kTablet);
        UINavigationControllerAutorotate::install();
        UINavigationControllerAutorotate::setLibraryHost(host);
    }
    ~AutorotateTest() override
    {
        // The members are destroyed after this body, so the shared pointers to the host, loop and
        // clock are cleared here; otherwise they would outlive what they point to.
        UINavigationControllerAutorotate::setLibraryHost(nullptr);
        UINavigationControllerAutorotate::uninstall();
        // Runs after each test although just one test installs the bar heights, so uninstalling
        // must be harmless when nothing was installed.
        UINavigationBarCustomHeight::uninstall();
        CApplication::Shared().Reset();
        SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    static void Device(EDeviceProfile profile) { SetCurrentDevice(DeviceProfile(profile)); }
    // Wraps a screen that has nothing but a class name, so that a test can pick a rule by the name
    // alone.
    std::shared_ptr<CNavigationController> Showing(const std::string& className)
    {
        return CNavigationController::Create(std::make_shared<CNamedScreen>(className));
    }

    // Must stay declared before the loop: members are built in this order and destroyed in
    // reverse, so the clock outlives the loop that refers to it.
    CVirtualClock clock;
    CRunLoop loop;
    std::shared_ptr<CLibraryHost> host = std::make_shared<CLibraryHost>();
};

} // namespace

TEST_F(AutorotateTest, NavigationBarsAreSixtyOneHighWhenTaggedElseFortyFiveAfterEveryLayout)
{
    UINavigationBarCustomHeight::install();
    // 6002 stands next to the tagged value and still gets 45, so the rule must match 6001 exactly.
    for (int tag : {6001, 0, 6002}) {
        auto bar = CNavigationBar::Create(MakeRect(10, 20, 768, 44));
        bar->SetTag(tag);
        bar->LayoutIfNeeded();
        const double wanted = tag == 6001 ? 61 : 45;
        EXPECT_EQ(bar->Frame(), MakeRect(10, 20, 768, wanted)) << tag;
        // Setting the height back to 44 undoes the first layout, so the second check passes only
        // if the height is applied again. The new origin and width of 1024 must come through
        // unchanged.
        bar->SetFrame(MakeRect(0, 0, 1024, 44));
        bar->SetNeedsLayout();
        bar->LayoutIfNeeded();
        EXPECT_EQ(bar->Frame(), MakeRect(0, 0, 1024, wanted)) << tag;
    }
}

TEST_F(AutorotateTest, SupportedOrientationsFollowTheTopScreensClass)
{
    // The same screens appear under both devices where the device decides: IdleTimeController is
    // portrait on the phone and free on the tablet. WifiTransferFontsViewController is portrait on
    // both.
    const struct {
        EDeviceProfile device;
        const char* top;
        unsigned mask;
    } cases[] = {
        {EDeviceProfile::kPhone, "SettingViewController", kOrientationMaskPortrait},
        {EDeviceProfile::kPhone, "FontListController", kOrientationMaskPortrait},
        {EDeviceProfile::kPhone, "ColorWheelViewController", kOrientationMaskPortrait},
        {EDeviceProfile::kPhone, "IdleTimeController", kOrientationMaskPortrait},
        {EDeviceProfile::kTablet, "IdleTimeController", kOrientationMaskAll},
        {EDeviceProfile::kPhone, UINavigationControllerAutorotate::kPasscodeScreenClassName, kOrientationMaskPortrait},
        {EDeviceProfile::kPhone, "ReadingViewController", kOrientationMaskAll},
        {EDeviceProfile::kPhone, "WifiTransferFontsViewController", kOrientationMaskPortrait},
        {EDeviceProfile::kTablet, "WifiTransferFontsViewController", kOrientationMaskPortrait},
        {EDeviceProfile::kTablet, "SettingViewController", kOrientationMaskAll},
        {EDeviceProfile::kTablet, "BookManagerViewController", kOrientationMaskAll},
    };
    for (const auto& c : cases) {
        // Set before the controller is asked, since the same class name can give another mask on
        // another device.
        Device(c.device);
        auto nav = Showing(c.top);
        EXPECT_EQ(nav->SupportedInterfaceOrientations(), c.mask)
            << c.top << " tablet " << (c.device == EDeviceProfile::kTablet);
    }
}

TEST_F(AutorotateTest, PhonesKeepTheLibraryAndItsScreensStillTabletsTurnUnlessHelpIsUp)
{
    // On the phone the class name decides and the help does not matter: the reading screen turns
    // with the help up or down. On the tablet it is the other way round: the detail screen turns,
    // and the reading screen stays still while the help is up.
    const struct {
        EDeviceProfile device;
        const char* top;
        bool help;
        bool turns;
    } cases[] = {
        {EDeviceProfile::kPhone, "ReadingViewController", false, true},
        {EDeviceProfile::kPhone, "BookMgrInfoDetailViewController", false, false},
        {EDeviceProfile::kPhone, "WifiAndCodeNavigationViewController", false, false},
        {EDeviceProfile::kPhone, "BookMgrGroupContentViewController", false, false},
        {EDeviceProfile::kPhone, "PageAnimationOptionController", false, false},
        {EDeviceProfile::kPhone, "ReadingViewController", true, true},
        {EDeviceProfile::kTablet, "BookMgrInfoDetailViewController", false, true},
        {EDeviceProfile::kTablet, "ReadingViewController", true, false},
    };
    for (const auto& c : cases) {
        Device(c.device);
        host->helpShown = c.help;
        auto nav = Showing(c.top);
        EXPECT_EQ(nav->ShouldAutorotate(), c.turns) << c.top;
    }
    Device(EDeviceProfile::kPhone);
    host->helpShown = false;
    // Uses the host's own screen as the root, so the top screen is the one libraryScreen returns.
    auto library = CNavigationController::Create(host->screen);
    EXPECT_FALSE(library->ShouldAutorotate());
    auto composer = std::make_shared<CMailLikeNavigation>();
    EXPECT_FALSE(composer->ShouldAutorotate());
}

TEST_F(AutorotateTest, OlderSystemsTurnPhonesOnlyUprightAndTabletsUnlessTheHelpHasNoController)
{
    // One controller serves for both devices, so the rule must look at the device when it is asked
    // and not when the controller is made.
    auto nav = Showing("ReadingViewController");
    Device(EDeviceProfile::kPhone);
    EXPECT_TRUE(UINavigationControllerAutorotate::shouldAutorotateToInterfaceOrientation(
        *nav, EInterfaceOrientation::kPortrait));
    EXPECT_FALSE(UINavigationControllerAutorotate::shouldAutorotateToInterfaceOrientation(
        *nav, EInterfaceOrientation::kLandscapeLeft));
    Device(EDeviceProfile::kTablet);
    EXPECT_TRUE(UINavigationControllerAutorotate::shouldAutorotateToInterfaceOrientation(
        *nav, EInterfaceOrientation::kLandscapeLeft));
    host->helpShown = true;
    host->helpController = true;
    EXPECT_FALSE(UINavigationControllerAutorotate::shouldAutorotateToInterfaceOrientation(
        *nav, EInterfaceOrientation::kLandscapeLeft));
    // The help is still shown here, yet the tablet turns: this rule needs both the shown flag and
    // a help controller to refuse. ShouldAutorotate, tested above, refuses with the shown flag
    // alone.
    host->helpController = false;
    EXPECT_TRUE(UINavigationControllerAutorotate::shouldAutorotateToInterfaceOrientation(
        *nav, EInterfaceOrientation::kLandscapeLeft));
}

TEST_F(AutorotateTest, TabletLayoutPlacesTheControlsByFrontViewAndOrientation)
{
    // Two choices make up each row. The orientation sets the x values and the search width: 1 and
    // 2 give 500, 600 and 350, while 3 and 4 give 750, 850 and 450. The front view sets the y
    // values and the search height: 439, 429 and 50 for the shelf, 49, 42 and 44 for the list. The
    // clean backgrounds take the frame of the time title switch.
    const struct {
        bool shelfInFront;
        int orientation;
        CRect shelfList, timeTitle, search, clean;
    } cases[] = {
        {true, 1, MakeRect(500, 439, 80, 30), MakeRect(600, 439, 90, 31), MakeRect(100, 429, 350, 50),
         MakeRect(600, 439, 90, 31)},
        {true, 3, MakeRect(750, 439, 80, 30), MakeRect(850, 439, 90, 31), MakeRect(100, 429, 450, 50),
         MakeRect(850, 439, 90, 31)},
        {false, 2, MakeRect(500, 49, 80, 30), MakeRect(600, 49, 90, 31), MakeRect(100, 42, 350, 44),
         MakeRect(600, 49, 90, 31)},
        {false, 4, MakeRect(750, 49, 80, 30), MakeRect(850, 49, 90, 31), MakeRect(100, 42, 450, 44),
         MakeRect(850, 49, 90, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.orientation) + (c.shelfInFront ? " shelf" : " list"));
        host->shelfInFront = c.shelfInFront;
        // Cleared so that the comparison below sees exactly the three requests of this turn, in
        // their order; the delayed reload of the row before would otherwise be in it.
        host->log.clear();
        UINavigationControllerAutorotate::interfaceOrientationHasChangedToInterfaceOrientation(c.orientation, 0.3);
        EXPECT_EQ(host->shelfList->Frame(), c.shelfList);
        EXPECT_EQ(host->timeTitle->Frame(), c.timeTitle);
        EXPECT_EQ(host->search->Frame(), c.search);
        EXPECT_EQ(host->shelfClean->Frame(), c.clean);
        EXPECT_EQ(host->listClean->Frame(), c.clean);
        const std::string o = std::to_string(c.orientation);
        // Insets of a turn at once, of the orientation after the duration.
        EXPECT_EQ(host->table->ContentInset(), (CEdgeInsets{-389, 0, -544, 0}));
        EXPECT_EQ(host->log, (std::vector<std::string>{"frame" + o, "resize" + o, "buttons" + o}));
        // Steps just past the 0.3 seconds passed as the duration. The exact comparison before it
        // has shown that the reload was not made at once.
        clock.Advance(0.31);
        EXPECT_EQ(host->log.back(), "reload");
    }
    // After the turn the insets follow the status bar: landscape here.
    auto window = CWindow::Create();
    // refreshBookShelf takes no orientation, so a key window is turned first to give the status
    // bar one.
    CApplication::Shared().SetKeyWindow(window);
    window->RotateTo(EInterfaceOrientation::kLandscapeLeft);
    UINavigationControllerAutorotate::refreshBookShelf();
    EXPECT_EQ(host->table->ContentInset(), (CEdgeInsets{-389, 0, -800, 0}));
    window->RotateTo(EInterfaceOrientation::kPortrait);
    UINavigationControllerAutorotate::refreshBookShelf();
    EXPECT_EQ(host->table->ContentInset(), (CEdgeInsets{-389, 0, -544, 0}));
}

TEST_F(AutorotateTest, LayoutStopsWithoutContentViewsAndResizesTheHelpWhenThere)
{
    // With neither view the layout must stop before its first request, which leaves the switch at
    // its starting frame. Having the list alone, as below, is enough for it to go on.
    host->shelf = host->list = false;
    UINavigationControllerAutorotate::interfaceOrientationHasChangedToInterfaceOrientation(3, 0);
    EXPECT_TRUE(host->log.empty());
    EXPECT_EQ(host->shelfList->Frame(), MakeRect(1, 2, 80, 30));
    host->list = true;
    host->helpController = true;
    // The help is resized last and although it is not marked as shown: having a help controller is
    // what counts here.
    UINavigationControllerAutorotate::interfaceOrientationHasChangedToInterfaceOrientation(3, 0);
    EXPECT_EQ(host->log.back(), "help3");
}

TEST_F(AutorotateTest, TabletTurnLaysOutAtOnceAndTellsTheBooksATenthOfASecondLater)
{
    int told = 0;
    auto token = CNotificationCenter::Default().Observe(UINavigationControllerAutorotate::kPostByBookMgrNotification,
                                                        nullptr, [&](const CNotification&) { ++told; });
    auto window = CWindow::Create();
    auto nav = Showing("BookManagerViewController");
    window->SetRootViewController(nav);
    // The turn takes 0.4 seconds, but the frames are checked with no time passed, so the layout
    // cannot wait for its end.
    ASSERT_TRUE(window->RotateTo(EInterfaceOrientation::kLandscapeRight, 0.4));
    EXPECT_EQ(host->shelfList->Frame().origin, MakePoint(750, 439));
    EXPECT_EQ(told, 0);
    // The two steps put the notification between 0.09 and 0.11 seconds after the turn.
    clock.Advance(0.09);
    EXPECT_EQ(told, 0);
    clock.Advance(0.02);
    EXPECT_EQ(told, 1);
    // Brings the total to 0.41 seconds, just past the turn's 0.4, when the reload is due.
    clock.Advance(0.3);
    EXPECT_EQ(host->log.back(), "reload") << "the shelf reloads once the turn is over";

    // Phones lay nothing out and tell nobody.
    Device(EDeviceProfile::kPhone);
    host->log.clear();
    auto phoneWindow = CWindow::Create(MakeRect(0, 0, 320, 480));
    phoneWindow->SetRootViewController(Showing("ReadingViewController"));
    ASSERT_TRUE(phoneWindow->RotateTo(EInterfaceOrientation::kLandscapeRight));
    clock.Advance(1);
    // Still the one count from the tablet's turn, although a whole second has gone by.
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(host->log.empty());
}

TEST_F(AutorotateTest, DirectionChangeFollowsTheStatusBarAtOnceWhileTheControllerLives)
{
    auto window = CWindow::Create();
    CApplication::Shared().SetKeyWindow(window);
    // The controller is not in this window, so the turn changes the status bar and lays nothing
    // out. The three log entries expected below can therefore come from the notification alone.
    window->RotateTo(EInterfaceOrientation::kLandscapeLeft);
    auto nav = Showing("BookManagerViewController");
    UINavigationControllerAutorotate::initNotificationCenter(*nav);
    CNotification n;
    n.name = UINavigationControllerAutorotate::kDirectionChangeNotification;
    // Read as an orientation, 1 would be portrait and put the switch at x 500; the expected 750
    // and "frame4" show that the status bar was used.
    n.object = CValue::Integer(1); // the object is no orientation
    CNotificationCenter::Default().Post(n);
    EXPECT_EQ(host->shelfList->Frame().origin, MakePoint(750, 439));
    EXPECT_EQ(host->log, (std::vector<std::string>{"frame4", "resize4", "buttons4"}));
    // The observation must end with the controller, so a second post after its release has to
    // leave the log empty.
    nav.reset();
    host->log.clear();
    CNotificationCenter::Default().Post(UINavigationControllerAutorotate::kDirectionChangeNotification);
    EXPECT_TRUE(host->log.empty());

    // Phones do not observe it.
    Device(EDeviceProfile::kPhone);
    auto phone = Showing("BookManagerViewController");
    // This controller is still alive at the post, so the silence is due to the device and not to a
    // released observer.
    UINavigationControllerAutorotate::initNotificationCenter(*phone);
    CNotificationCenter::Default().Post(UINavigationControllerAutorotate::kDirectionChangeNotification);
    EXPECT_TRUE(host->log.empty());
}

TEST_F(AutorotateTest, ModalWrapperIsLightOnNewerPhonesAndPlainElsewhere)
{
    // A phone at 793 still counts as older, so the limit lies above that value; a tablet stays
    // plain even at 847.2.
    const struct {
        EDeviceProfile device;
        double coreFoundation;
        bool light;
    } cases[] = {
        {EDeviceProfile::kPhone, 847.2, true},
        {EDeviceProfile::kPhone, 793, false},
        {EDeviceProfile::kTablet, 847.2, false},
    };
    for (const auto& c : cases) {
        // Starts from the full profile and changes one value, so the rows differ in nothing else
        // but the device.
        CDeviceFacts facts = DeviceProfile(c.device);
        facts.coreFoundationVersion = c.coreFoundation;
        SetCurrentDevice(facts);
        auto screen = std::make_shared<CNamedScreen>("BookMgrInfoDetailViewController");
        auto nav = BookMgrNavigationForiOS7ViewController::WrapForPresentation(screen);
        EXPECT_EQ(nav->PreferredStatusBarStyle(), c.light ? 1 : 0);
        EXPECT_EQ(nav->TopViewController(), screen.get());
        // Checks the link back as well: the screen must find the wrapper as its navigation
        // controller, not just sit on top of it.
        EXPECT_EQ(screen->NavigationController(), nav.get());
    }
}

} // namespace ORVIA_UNITY_ID
