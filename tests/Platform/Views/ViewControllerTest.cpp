/*
 * Drives view controllers in a window through rotation, presentation and dismissal, and compares
 * frames and callbacks with expected values. The recording screens of a test append to one shared
 * log, so the order of callbacks across several screens can be read from a single list. The
 * fixture installs a virtual clock, a run loop and a tablet device for the whole process and takes
 * them back afterwards. Animated transitions end only when a test advances that clock, which is
 * why many checks come in pairs, before and after the advance. Rotation is requested from the
 * window, which returns whether the turn was allowed.
 */
#include "Platform/Views/ViewController.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Writes each callback to the log as its own name followed by what happened. The overrides do not
// call the base class, so a test sees the calls themselves and nothing else happens in them.
class CScreen : public CViewController {
public:
    CScreen(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void ViewWillAppear(bool) override { Note("will appear"); }
    void ViewDidAppear(bool) override { Note("did appear"); }
    void ViewWillDisappear(bool) override { Note("will disappear"); }
    void ViewDidDisappear(bool) override { Note("did disappear"); }
    void WillRotateToInterfaceOrientation(EInterfaceOrientation o, double) override
    {
        // Orientations are logged by number: the expectations below rely on 1 for portrait, 3 for
        // landscape right and 4 for landscape left.
        Note("will rotate " + std::to_string(int(o)));
    }
    void WillAnimateRotationToInterfaceOrientation(EInterfaceOrientation o, double) override
    {
        // Off by default, so tests that compare the whole log need no entry for this callback. The
        // size is read at the moment of the call, which lets a test tell whether the bounds were
        // already turned by then.
        if (noteAnimate) {
            const CSize size = View()->Bounds().size;
            Note("will animate " + std::to_string(int(o)) + " at " + std::to_string(int(size.width)) + "x" +
                 std::to_string(int(size.height)));
        }
    }
    void DidRotateFromInterfaceOrientation(EInterfaceOrientation o) override
    {
        Note("did rotate from " + std::to_string(int(o)));
    }
    // This and the next answer are read from plain fields at each call, so a test can change a
    // screen's mind between two turns.
    unsigned SupportedInterfaceOrientations() override { return mask; }
    bool ShouldAutorotate() override { return autorotate; }
    unsigned mask = kOrientationMaskAll;
    bool autorotate = true;
    bool noteAnimate = false;

private:
    void Note(const std::string& what) { m_log.push_back(m_name + " " + what); }
    std::string m_name;
    // A reference, so the log must outlive each screen that can still be called back.
    std::vector<std::string>& m_log;
};

class ViewControllerTest : public ::testing::Test {
protected:
    ViewControllerTest() : loop(clock)
    {
        // The clock and loop are set for the whole process before a test body creates its first
        // window or controller.
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
        // Kept before the tablet replaces it, so that the destructor can put back whatever device
        // was current.
        saved = CurrentDevice();
        SetCurrentDevice(DeviceProfile(EDeviceProfile::kTablet));
    }
    ~ViewControllerTest() override
    {
        // Both hooks are static and would carry over into later tests. Clearing them here also
        // covers a test that left early through a failed ASSERT.
        CNavigationController::SetRotationHooks({});
        CNavigationBar::SetLayoutHook({});
        SetCurrentDevice(saved);
        // The destructor body runs before the members are destroyed, so the process lets go of the
        // loop and the clock while both still exist.
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    // Compares within a thousandth, because proportional shares such as 179.2 are not exact in
    // floating point. A failure is reported at the lines in here, so the label says which view was
    // meant.
    void ExpectFrame(const CView& view, double x, double y, double w, double h, const char* what)
    {
        const CRect f = view.Frame();
        EXPECT_NEAR(f.origin.x, x, 1e-3) << what;
        EXPECT_NEAR(f.origin.y, y, 1e-3) << what;
        EXPECT_NEAR(f.size.width, w, 1e-3) << what;
        EXPECT_NEAR(f.size.height, h, 1e-3) << what;
    }
    // Must stay declared before the loop: members are initialised in the order of declaration, and
    // the loop is built from the clock.
    CVirtualClock clock;
    CRunLoop loop;
    CDeviceFacts saved;
    std::vector<std::string> log;
};

// A tablet tree with the masks the library screen uses, turned to
// landscape: the window becomes 1024 x 768 (256 wider, 256 lower) and each
// flexible part takes its share of the change in proportion to its length.
TEST_F(ViewControllerTest, TabletTreeTurnedToLandscapeLaysOutAsComputedByHand)
{
    auto window = CWindow::Create(MakeRect(0, 0, 768, 1024));
    auto screen = std::make_shared<CScreen>("root", log);
    window->SetRootViewController(screen);
    const ViewPtr& root = screen->View();
    ExpectFrame(*root, 0, 0, 768, 1024, "root");
    // Mask 18: flexible width and height.
    auto shelf = CView::Create(MakeRect(100, 200, 300, 400));
    // The margins are fixed, so the size takes the whole change: 300 + 256 = 556 wide and 400 -
    // 256 = 144 high.
    shelf->SetAutoresizingMask(18);
    root->AddSubview(shelf);
    auto inner = CView::Create(MakeRect(10, 10, 280, 380));
    // Its superview changes by the same 256 each way, so it goes from 280 to 536 wide and from 380
    // to 124 high without being touched directly.
    inner->SetAutoresizingMask(18);
    shelf->AddSubview(inner);
    // Mask 45: all four margins flexible. Across: margins 128 and 512 share
    // +256 as 51.2 and 204.8; down: margins 192 and 768 share -256 as
    // -51.2 and -204.8.
    auto badge = CView::Create(MakeRect(128, 192, 128, 64));
    badge->SetAutoresizingMask(45);
    root->AddSubview(badge);
    // No mask: stays.
    auto fixed = CView::Create(MakeRect(5, 6, 7, 8));
    root->AddSubview(fixed);

    ASSERT_TRUE(window->RotateTo(EInterfaceOrientation::kLandscapeLeft, 0.3));
    // The frames hold their final values as soon as the call returns, although the turn lasts 0.3
    // seconds. Only the did-rotate callback waits for the clock.
    ExpectFrame(*window, 0, 0, 1024, 768, "window");
    ExpectFrame(*root, 0, 0, 1024, 768, "root");
    ExpectFrame(*shelf, 100, 200, 556, 144, "shelf");
    ExpectFrame(*inner, 10, 10, 536, 124, "inner");
    ExpectFrame(*badge, 179.2, 140.8, 128, 64, "badge");
    ExpectFrame(*fixed, 5, 6, 7, 8, "fixed");
    EXPECT_EQ(log, (std::vector<std::string>{"root will rotate 4"}));
    clock.Advance(0.3);
    EXPECT_EQ(log, (std::vector<std::string>{"root will rotate 4", "root did rotate from 1"}));
    EXPECT_EQ(screen->InterfaceOrientation(), EInterfaceOrientation::kLandscapeLeft);

    // Back to portrait: the same shares run the other way.
    ASSERT_TRUE(window->RotateTo(EInterfaceOrientation::kPortrait));
    // The badge's margins are now 179.2 and 716.8 across; they share -256 as -51.2 and -204.8,
    // which brings the left one back to 128.
    ExpectFrame(*shelf, 100, 200, 300, 400, "shelf back");
    ExpectFrame(*badge, 128, 192, 128, 64, "badge back");
}

TEST_F(ViewControllerTest, RotationAsksTheRootAndTheHooksOfNavigationControllers)
{
    auto window = CWindow::Create(MakeRect(0, 0, 768, 1024));
    auto top = std::make_shared<CScreen>("top", log);
    auto nav = CNavigationController::Create(top);
    window->SetRootViewController(nav);

    // The mask and the autorotate answer are refused one at a time, to show that either alone
    // stops the turn. A refused turn logs nothing and leaves the orientation as it was.
    top->mask = kOrientationMaskPortrait;
    EXPECT_FALSE(window->RotateTo(EInterfaceOrientation::kLandscapeRight));
    top->mask = kOrientationMaskAll;
    top->autorotate = false;
    EXPECT_FALSE(window->RotateTo(EInterfaceOrientation::kLandscapeRight));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(window->Orientation(), EInterfaceOrientation::kPortrait);

    // The process-wide hooks win over the top controller, as the
    // application's overrides of every navigation controller do.
    std::vector<std::string> hooked;
    CNavigationRotationHooks hooks;
    // The top screen still refuses to autorotate here, so the turn can succeed only if this answer
    // replaces its own.
    hooks.shouldAutorotate = [](CNavigationController&) { return std::optional<bool>(true); };
    // An empty optional gives no answer, and the turn still goes ahead with the top screen's mask
    // allowing all orientations.
    hooks.supportedOrientations = [](CNavigationController&) { return std::optional<unsigned>(); };
    hooks.willRotate = [&](CNavigationController&, EInterfaceOrientation o, double) {
        hooked.push_back("hook " + std::to_string(int(o)));
        // Also noted in the common log, to pin that the hook runs before the top screen's own
        // will-rotate.
        log.push_back("hook");
    };
    CNavigationController::SetRotationHooks(hooks);
    EXPECT_TRUE(window->RotateTo(EInterfaceOrientation::kLandscapeRight));
    EXPECT_EQ(log, (std::vector<std::string>{"hook", "top will rotate 3", "top did rotate from 1"}));
    EXPECT_EQ(hooked, (std::vector<std::string>{"hook 3"}));
    EXPECT_EQ(top->InterfaceOrientation(), EInterfaceOrientation::kLandscapeRight);
    // The bar spans the turned window.
    EXPECT_NEAR(nav->NavigationBar()->Frame().size.width, 1024, 1e-3);
}

TEST_F(ViewControllerTest, EveryNavigationBarPassesThroughTheLayoutHook)
{
    // The hook changes only the height and hands back origin and width as they were. Both results,
    // 61 and 45, differ from the initial 44, so a hook that was not called would show.
    CNavigationBar::SetLayoutHook([](CNavigationBar& bar) {
        const CRect f = bar.Frame();
        bar.SetFrame(MakeRect(f.origin.x, f.origin.y, f.size.width, bar.Tag() == 6001 ? 61 : 45));
    });
    for (int tag : {0, 6001}) {
        auto bar = CNavigationBar::Create(MakeRect(0, 0, 320, 44));
        bar->SetTag(tag);
        bar->SetItems({std::make_shared<CNavigationItem>(u"Shelf")});
        bar->LayoutIfNeeded();
        EXPECT_EQ(bar->Frame().size.height, tag == 6001 ? 61 : 45);
        // Laid out again, it keeps the height.
        bar->SetNeedsLayout();
        bar->LayoutIfNeeded();
        EXPECT_EQ(bar->Frame().size.height, tag == 6001 ? 61 : 45);
        EXPECT_EQ(bar->Frame().size.width, 320);
    }
}

TEST_F(ViewControllerTest, FullScreenPresentationHidesThePresenterInOrder)
{
    auto window = CWindow::Create(MakeRect(0, 0, 768, 1024));
    auto base = std::make_shared<CScreen>("base", log);
    auto modal = std::make_shared<CScreen>("modal", log);
    window->SetRootViewController(base);
    bool done = false;
    base->PresentViewController(modal, true, [&] { done = true; });
    // The will callbacks come at once, presenter first. The did callbacks wait for the end of the
    // animation.
    EXPECT_EQ(log, (std::vector<std::string>{"base will disappear", "modal will appear"}));
    // The new view hangs from the window, not from the presenter's view, so hiding the presenter
    // does not hide it too.
    EXPECT_EQ(modal->View()->Superview(), window.get());
    ExpectFrame(*modal->View(), 0, 0, 768, 1024, "modal");
    EXPECT_FALSE(done);
    // The presenter stays in sight while the screen comes in, then goes.
    EXPECT_FALSE(base->View()->IsHidden());
    // Exactly the transition's length is enough to finish it: the completion runs and the
    // presenter is hidden.
    clock.Advance(CViewController::kPresentationDuration);
    EXPECT_TRUE(done);
    EXPECT_TRUE(base->View()->IsHidden());
    EXPECT_FALSE(modal->View()->IsHidden());
    EXPECT_EQ(base->PresentedViewController(), modal.get());
    EXPECT_EQ(modal->PresentingViewController(), base.get());

    // Presenting again while one is up does nothing.
    auto other = std::make_shared<CScreen>("other", log);
    base->PresentViewController(other, false);
    EXPECT_EQ(base->PresentedViewController(), modal.get());

    // Emptied so that the next comparisons hold the dismissal alone.
    log.clear();
    done = false;
    modal->DismissViewController(true, [&] { done = true; }); // forwarded to the presenter
    EXPECT_EQ(log, (std::vector<std::string>{"modal will disappear", "base will appear"}));
    // Shown again from the start of the dismissal, since it is in sight while the screen on top
    // goes away.
    EXPECT_FALSE(base->View()->IsHidden());
    clock.Advance(CViewController::kPresentationDuration);
    EXPECT_EQ(log, (std::vector<std::string>{"modal will disappear", "base will appear", "modal did disappear",
                                             "base did appear"}));
    EXPECT_TRUE(done);
    EXPECT_EQ(modal->View()->Superview(), nullptr);
    EXPECT_EQ(base->PresentedViewController(), nullptr);
}

TEST_F(ViewControllerTest, FormSheetIsCentredOverADimmedPresenterOnTablets)
{
    for (EDeviceProfile profile : {EDeviceProfile::kTablet, EDeviceProfile::kPhone}) {
        // Set before the window and the presentation, as the same form sheet is shown differently
        // on the two devices.
        SetCurrentDevice(DeviceProfile(profile));
        // Both passes share the fixture's log, so each has to start with an empty one.
        log.clear();
        const bool tablet = profile == EDeviceProfile::kTablet;
        auto window = CWindow::Create(tablet ? MakeRect(0, 0, 768, 1024) : MakeRect(0, 0, 320, 480));
        auto base = std::make_shared<CScreen>("base", log);
        auto sheet = std::make_shared<CScreen>("sheet", log);
        sheet->modalPresentationStyle = EModalPresentationStyle::kFormSheet;
        window->SetRootViewController(base);
        base->PresentViewController(sheet, false);
        if (tablet) {
            // Centred: (768 - 540) / 2 = 114 and (1024 - 620) / 2 = 202.
            ExpectFrame(*sheet->View(), 114, 202, 540, 620, "sheet");
            EXPECT_EQ(window->Subviews().size(), 3u); // base, dimming, sheet
            EXPECT_FALSE(base->View()->IsHidden());
            // The presenter stays visible around the sheet, so it is told nothing about
            // disappearing.
            EXPECT_EQ(log, (std::vector<std::string>{"sheet will appear", "sheet did appear"}));
            // Turned, the sheet stays centred.
            ASSERT_TRUE(window->RotateTo(EInterfaceOrientation::kLandscapeLeft));
            // Centred anew with its size kept: (1024 - 540) / 2 = 242 and (768 - 620) / 2 = 74.
            ExpectFrame(*sheet->View(), 242, 74, 540, 620, "sheet landscape");
        } else {
            // On a phone the sheet fills the window and counts as full screen, so the presenter is
            // hidden and gets its disappear callbacks. Without animation all four calls come
            // before the clock moves.
            ExpectFrame(*sheet->View(), 0, 0, 320, 480, "phone sheet");
            EXPECT_EQ(log, (std::vector<std::string>{"base will disappear", "sheet will appear", "base did disappear",
                                                     "sheet did appear"}));
        }
        EXPECT_EQ(base->View()->IsHidden(), !tablet);
        base->DismissViewController(false);
        // Both the sheet and, on the tablet, its dimming view are gone again.
        EXPECT_EQ(window->Subviews().size(), 1u);
        EXPECT_FALSE(base->View()->IsHidden());
    }
}

// A completion whose presenter went before the transition ended is dropped.
TEST_F(ViewControllerTest, CompletionAfterThePresenterWentDoesNothing)
{
    auto window = CWindow::Create(MakeRect(0, 0, 768, 1024));
    auto base = std::make_shared<CScreen>("base", log);
    auto modal = std::make_shared<CScreen>("modal", log);
    window->SetRootViewController(base);
    bool done = false;
    base->PresentViewController(modal, true, [&] { done = true; });
    // The window and this test both hold the presenter; both let go, while the presented screen
    // lives on in the test.
    window->SetRootViewController(nullptr);
    base.reset();
    clock.Advance(1);
    EXPECT_FALSE(done);
}


// A screen presented full screen over a navigation controller's top decides
// whether the window turns; every screen of that chain hears of the turn,
// and will-animate comes once the bounds are the turned ones. A form sheet
// leaves the decision to the screen below it.
TEST_F(ViewControllerTest, PresentedScreenDecidesAndHearsTheTurn)
{
    auto window = CWindow::Create(MakeRect(0, 0, 768, 1024));
    auto top = std::make_shared<CScreen>("top", log);
    auto nav = CNavigationController::Create(top);
    window->SetRootViewController(nav);
    auto reading = std::make_shared<CScreen>("reading", log);
    reading->noteAnimate = true;
    top->PresentViewController(reading, false);
    log.clear();

    // First both refuse. Then only the presented screen agrees, so the turn that follows shows
    // that the refusing top screen below it is not asked.
    top->autorotate = false;
    reading->autorotate = false;
    EXPECT_FALSE(window->RotateTo(EInterfaceOrientation::kLandscapeLeft));
    reading->autorotate = true;
    ASSERT_TRUE(window->RotateTo(EInterfaceOrientation::kLandscapeLeft));
    // All will-rotate calls come first, from the lowest screen up, and the did-rotate calls last
    // in the same order. The top screen gets no will-animate entry only because its recording is
    // off.
    EXPECT_EQ(log, (std::vector<std::string>{"top will rotate 4", "reading will rotate 4",
                                             "reading will animate 4 at 1024x768", "top did rotate from 1",
                                             "reading did rotate from 1"}));
    EXPECT_EQ(reading->InterfaceOrientation(), EInterfaceOrientation::kLandscapeLeft);

    // A form sheet over the reading screen: the reading screen still
    // decides, the sheet is told.
    auto sheet = std::make_shared<CScreen>("sheet", log);
    sheet->modalPresentationStyle = EModalPresentationStyle::kFormSheet;
    // The sheet refuses, yet the turn below succeeds. Further down the answers are swapped and the
    // turn fails, so the sheet's answer counts in neither direction.
    sheet->autorotate = false;
    reading->PresentViewController(sheet, false);
    log.clear();
    ASSERT_TRUE(window->RotateTo(EInterfaceOrientation::kPortrait));
    // Looks for one entry only, so the order of the other callbacks is not pinned here.
    EXPECT_NE(std::find(log.begin(), log.end(), "sheet will rotate 1"), log.end());
    reading->autorotate = false;
    sheet->autorotate = true;
    EXPECT_FALSE(window->RotateTo(EInterfaceOrientation::kLandscapeRight));
}

} // namespace
}  // namespace ORVIA_UNITY_ID
