/*
 * Runs whole scenes over a test engine, in a 320 by 480 window, with a virtual clock and run loop
 * in place of real time. A harness opens the book, attaches the delegate and view, and waits for
 * drawing to settle; tests then act on the scene and read its page, views, delegate or the shared
 * settings. Drawing happens on background queues, so a result is read only after settling or
 * waiting. The process clock and main run loop are global and point into the harness, which
 * therefore takes them back at its end. A final test covers the director's stack without a
 * harness.
 */
#include "Classes/Kit/Scene/Scene.h"

#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Core/OrviaKitValues.h"
#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Views/ReadingReflowDocView.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TouchDriver.h"
#include "../Controller/ControllerHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace ORVIA_UNITY_ID {

using kitcontroller::PageColor;
using kitcontroller::PagesEngine;

// Keeps what the scene tells the application. Taps and drawings add up over the harness's life,
// while the styles are those of the last save.
class RecordingDelegate : public CMKSceneToPublicDelegate {
public:
    std::vector<pf::CPoint> taps;
    pf::CValue styles;
    int drawings = 0;
    void singleTap(const pf::CPoint& p) override { taps.push_back(p); }
    void saveAnnData(const pf::CValue& s) override { styles = s; }
    void donePageDrawing() override { ++drawings; }
};

// A scene over a test engine, in a phone window on the virtual clock.
class SceneHarness {
public:
    // The clock and loop are installed before the window and any scene exist, so that timers and
    // posted work land on the virtual ones from the start. Tests that need a special engine pass
    // their own; the others get the default one.
    explicit SceneHarness(std::shared_ptr<PagesEngine> pages = std::make_shared<PagesEngine>())
        : kit(pf::EDeviceProfile::kPhone), loop(clock), engine(std::move(pages))
    {
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
        window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
    }
    // Order matters: the scene is released while window, loop and clock still work, and one run of
    // the loop then handles what the teardown posted. The global pointers are cleared last, before
    // the members they point to are destroyed.
    ~SceneHarness()
    {
        // A test may have released the scene already, so releaseScene has to stand a second call.
        if (scene)
            scene->releaseScene();
        scene.reset();
        loop.RunOnce();
        window.reset();
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }

    // Returns the scene's open result. On failure the scene stays in place, without delegate or
    // window, so that tests can still look at it. With atFirstPage false no position is asked for,
    // which leaves the first gotoPosition to the test.
    int32_t Open(int32_t type = kMKDocVELM, bool atFirstPage = true)
    {
        scene = CMKScene::initWithDoc(u"/book", nullptr, type);
        // The maker captures a shared pointer of its own, so the engine stays alive for as long as
        // the scene can call the maker. It ignores the type it is asked for.
        auto made = engine;
        scene->setEngineMaker([made](int32_t) { return std::static_pointer_cast<CMKDocEngine>(made); });
        const int32_t result = scene->open();
        if (result != 0)
            return result;
        // The view exists only after a successful open, so attaching it waits until here.
        scene->setSceneToPublicDelegate(delegate);
        window->AddSubview(scene->getView());
        scene->getView()->SetFrame(pf::MakeRect(0, 0, 320, 480));
        if (atFirstPage)
            scene->gotoPosition(Page(1));
        Settle();
        return result;
    }

    // The smallest position the scene understands: a dictionary with nothing but a page, counted
    // from 1.
    static pf::CValue Page(int64_t page)
    {
        pf::CValue p = pf::CValue::Dictionary();
        p.Set(u"page", pf::CValue::Integer(page));
        return p;
    }

    // Finished drawing can post work to the loop, and that work can queue more drawing. One pass
    // is therefore not enough; a fixed eight rounds let such chains run out without risking an
    // endless wait.
    void Settle()
    {
        for (int round = 0; round < 8; ++round) {
            // The controller, either view and a view's loading queue may each be missing, for
            // instance after a release, and are skipped then.
            if (const auto& c = scene->docController())
                c->waitForDrawingQueue();
            for (CMKReadingFixedDocView* v : {static_cast<CMKReadingFixedDocView*>(scene->fixedView().get()),
                                              static_cast<CMKReadingFixedDocView*>(scene->reflowView().get())}) {
                if (v && v->getPageLoadingQueue())
                    v->getPageLoadingQueue()->WaitUntilAllFinished();
            }
            loop.RunOnce();
        }
    }
    // Moves virtual time only, so a wait for a timer or an animation costs no real time. The
    // settling afterwards lets the work those timers started finish.
    void Wait(double seconds)
    {
        clock.Advance(seconds);
        Settle();
    }
    // 0 means that no page is shown yet; real pages start at 1.
    int CurrentPage() const
    {
        const auto& d = scene->docController()->currentDocPageData();
        return d ? d->nPageNumber() : 0;
    }

    // The order of the members is part of the design: the loop is built from the clock, so it must
    // come after it, and it is destroyed before it.
    KitScope kit;
    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    std::shared_ptr<PagesEngine> engine;
    std::shared_ptr<pf::CWindow> window;
    std::shared_ptr<CMKScene> scene;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// A position that names no place (a damaged history entry, another type)
// opens the first page of a book that shows none yet, and leaves a page
// already shown where it is.
TEST(SceneTest, AnOpenBookAlwaysShowsAPage)
{
    // Five values without a usable page: a default value, a number, a text, an array, and a
    // dictionary that lacks the page entry.
    const pf::CValue namesNothing[] = {pf::CValue(), pf::CValue::Integer(3), pf::CValue::TextUTF8("page"),
                                       pf::CValue::Array({pf::CValue::Integer(2)}), pf::CValue::Dictionary()};
    for (const pf::CValue& position : namesNothing) {
        SceneHarness h;
        // Opened without going to page 1, or the check below would pass whatever gotoPosition did.
        ASSERT_EQ(h.Open(kMKDocVELM, false), 0);
        h.scene->gotoPosition(position);
        h.Settle();
        EXPECT_EQ(h.CurrentPage(), 1) << static_cast<int>(position.Kind());
        h.scene->gotoPosition(SceneHarness::Page(3));
        h.Settle();
        h.scene->gotoPosition(position);
        h.Settle();
        EXPECT_EQ(h.CurrentPage(), 3) << static_cast<int>(position.Kind());
    }
}

// The engine's open results as the scene answers them.
TEST(SceneTest, OpenResults)
{
    // 7 is none of the engine's named results and stands for any unexpected one, which the scene
    // turns into 4.
    const struct {
        int engineResult, scene;
    } cases[] = {{kMKOpened, 0}, {kMKOpenFailed, 1}, {kMKOpenNeedsPassword, 2}, {7, 4}};
    for (const auto& c : cases) {
        auto engine = std::make_shared<PagesEngine>();
        engine->openResult = c.engineResult;
        SceneHarness h(engine);
        EXPECT_EQ(h.Open(), c.scene) << c.engineResult;
        EXPECT_EQ(h.scene->getView() != nullptr, c.scene == 0);
    }
    // Made by hand because this scene gets no engine maker: type 5 must be turned down with 4.
    // Keeping it in h.scene lets the harness release it.
    SceneHarness h;
    h.scene = CMKScene::initWithDoc(u"/book", nullptr, 5);
    EXPECT_EQ(h.scene->open(), 4);
}

// Taps by zone: the side quarters turn pages and are not reported; the
// middle is the application's; the top and bottom act on fixed pages only.
TEST(SceneTest, TapZones)
{
    // In a window 320 wide and 480 high the outer quarters are x below 80 or above 240, and y
    // below 120 or above 360. So (300, 240) is the right quarter and turns to page 2, while (160,
    // 470) does so when pages run vertically. A tap at the top, (160, 10), has no page before 1 to
    // go to, yet is still not reported.
    const struct {
        bool vertical, reflow;
        double x, y;
        int page;   // the page after the tap
        bool app;   // reported to the application
    } cases[] = {
        {false, false, 300, 240, 2, false}, {false, false, 160, 240, 1, true},
        {false, false, 160, 460, 1, true},  {false, true, 300, 240, 2, false},
        {false, true, 160, 460, 1, false},  {true, false, 160, 470, 2, false},
        {true, false, 160, 10, 1, false},   {true, true, 10, 240, 1, false},
        {true, false, 160, 240, 1, true},
    };
    for (const auto& c : cases) {
        // The last two arguments say whether the book has fixed and reflowed pages; each case has
        // exactly one kind.
        auto engine = std::make_shared<PagesEngine>(kMKDocVELM, 20, !c.reflow, c.reflow);
        SceneHarness h(engine);
        auto settings = CMKSettingData::sharedSetting();
        settings->setBEnableHorizontalPage(!c.vertical);
        settings->setBEnableVerticalPage(c.vertical);
        ASSERT_EQ(h.Open(), 0);
        h.scene->singleTapped(pf::MakePoint(c.x, c.y));
        h.Wait(1.0);
        EXPECT_EQ(h.CurrentPage(), c.page) << c.x << "," << c.y << " vertical " << c.vertical;
        EXPECT_EQ(h.delegate->taps.size(), c.app ? 1u : 0u) << c.x << "," << c.y << " vertical " << c.vertical;
    }
}

// Real fingers: a quarter tap through the recognizers turns the page after
// the double tap's wait; a double tap zooms instead.
TEST(SceneTest, RecognizersTurnAndZoom)
{
    SceneHarness h;
    ASSERT_EQ(h.Open(), 0);
    // The driver shares the harness clock, so the recognizers measure the taps in virtual time.
    pf::CTouchDriver fingers(*h.window, h.clock);
    fingers.Tap(pf::MakePoint(300, 240));
    // Needed before the check: a single tap counts only once it is certain that no second one
    // follows.
    h.Wait(1.0);
    EXPECT_EQ(h.CurrentPage(), 2);
    fingers.DoubleTap(pf::MakePoint(160, 240));
    h.Wait(1.0);
    EXPECT_TRUE(h.scene->docController()->bZoomToRect());
    EXPECT_EQ(h.CurrentPage(), 2);
}

// The alpha is 1 minus the level, with the level held between 0.2 and 1: 0.1 becomes 0.2 and gives
// 0.8, 1.5 becomes 1 and gives 0, 0.5 gives 0.5. A level that is not a number has to end as full
// brightness, alpha 0, and must not reach the colour.
TEST(SceneTest, BrightnessIsClamped)
{
    const struct {
        float level, alpha;
    } cases[] = {{0.1f, 0.8f}, {1.5f, 0.0f}, {0.5f, 0.5f}, {std::nanf(""), 0.0f}, {-3.0f, 0.8f}};
    SceneHarness h;
    ASSERT_EQ(h.Open(), 0);
    for (const auto& c : cases) {
        h.scene->setLightDegree(c.level);
        ASSERT_TRUE(h.scene->backgroundView()->BackgroundColor());
        EXPECT_NEAR(h.scene->backgroundView()->BackgroundColor()->alpha, c.alpha, 1e-6) << c.level;
    }
}

// One prompt at a time, 74 points above the bottom, gone after its
// second and fade.
TEST(SceneTest, PromptShowsOnce)
{
    SceneHarness h;
    ASSERT_EQ(h.Open(), 0);
    h.scene->alreadyLastPage();
    h.clock.Advance(0.5);
    // Asked again while the first prompt is still up; this must neither add a second label nor
    // give the first one more time.
    h.scene->alreadyLastPage();
    int prompts = 0;
    for (const auto& v : h.scene->getView()->Subviews())
        prompts += v->Tag() == kMKPromptTag;
    EXPECT_EQ(prompts, 1);
    auto* label = dynamic_cast<pf::CLabel*>(h.scene->getView()->ViewWithTag(kMKPromptTag));
    ASSERT_NE(label, nullptr);
    // Centred across the window: (320 - 200) / 2 = 60. Its top edge is at 480 - 74 = 406.
    EXPECT_EQ(label->Frame(), pf::MakeRect(60, 480 - 74, 200, 50));
    EXPECT_EQ(label->Text(), u"This is the last page");
    // 0.5 + 0.6 = 1.1 seconds passes the prompt's second and starts the fade, and 0.4 more sees it
    // out. Had the second request restarted the second at 0.5, the label would still be there at
    // 1.5.
    h.clock.Advance(0.6);
    h.clock.Advance(0.4);
    EXPECT_EQ(h.scene->getView()->ViewWithTag(kMKPromptTag), nullptr);
}

TEST(SceneTest, SystemVersionsCompareAsNumbers)
{
    const struct {
        const char* version;
        bool above;
    } cases[] = {{"6.1.4", false}, {"7.0", true}, {"6.1.10", true}, {"6.1", false}, {"10", true}, {"6.1.4.1", true}};
    for (const auto& c : cases)
        EXPECT_EQ(CMKScene::systemVersionAbove(c.version, "6.1.4"), c.above) << c.version;
}

// A frame change sets the boundary (without the origin on newer systems)
// and the page size (half the width for spreads).
TEST(SceneTest, FrameChangeSetsTheBoundary)
{
    // The same frame, 20 points down, is used throughout. 6.1.4 keeps that offset in the boundary
    // and 7.0 drops it; layout 2 shows spreads, so the page is 320 / 2 = 160 wide.
    const struct {
        const char* version;
        int layout;
        pf::CRect boundary;
        pf::CSize page;
    } cases[] = {
        {"6.1.4", 0, pf::MakeRect(0, 20, 320, 460), pf::MakeSize(320, 460)},
        {"7.0", 0, pf::MakeRect(0, 0, 320, 460), pf::MakeSize(320, 460)},
        {"7.0", 2, pf::MakeRect(0, 0, 320, 460), pf::MakeSize(160, 460)},
    };
    for (const auto& c : cases) {
        SceneHarness h;
        // Only the version is replaced; the other facts of the phone stay as the harness set them
        // up.
        pf::CDeviceFacts device = pf::CurrentDevice();
        device.systemVersion = c.version;
        pf::SetCurrentDevice(device);
        CMKSettingData::sharedSetting()->setViewLayoutType(c.layout);
        ASSERT_EQ(h.Open(), 0);
        // Setting the view's frame is the whole trigger: the settings must follow without a
        // further call to the scene.
        h.scene->getView()->SetFrame(pf::MakeRect(0, 20, 320, 460));
        EXPECT_EQ(CMKSettingData::sharedSetting()->boundryRect(), c.boundary) << c.version;
        EXPECT_EQ(CMKSettingData::sharedSetting()->pageSize(), c.page) << c.version;
    }
}

// Teardown hands over only the styles that were set, and closes the book.
TEST(SceneTest, TeardownKeepsTheSetStyles)
{
    SceneHarness h;
    ASSERT_EQ(h.Open(), 0);
    CMKSettingData::sharedSetting()->setHighlightStyle(OrviaKitAnnObjectStyle::initStyleWithRed(1, 0, 0, 1));
    EXPECT_TRUE(h.scene->releaseScene());
    // Just the highlight style was set, so the dictionary has that one entry and no empty ones for
    // the other kinds.
    EXPECT_EQ(h.delegate->styles.Count(), 1u);
    EXPECT_FALSE(h.delegate->styles.Get(u"Highlight").IsNull());
    EXPECT_TRUE(h.delegate->styles.Get(u"Freehand").IsNull());
    EXPECT_TRUE(h.engine->closed);
    // The scene lets go of its engine; the harness's own pointer is what still allows asking
    // whether it was closed.
    EXPECT_EQ(h.scene->getDocEngine(), nullptr);
}

// Strategies: a fixed-only book keeps its fixed view; a reflow-only book
// can switch and keeps showing reflowed pages.
TEST(SceneTest, StrategySwitching)
{
    {
        // A fixed-only book: asking for strategy 1 is ignored, and the strategy still reads 0.
        SceneHarness h(std::make_shared<PagesEngine>(kMKDocPDF));
        ASSERT_EQ(h.Open(kMKDocPDF), 0);
        h.scene->setDocStrategy(1);
        EXPECT_EQ(h.scene->docView(), h.scene->fixedView().get());
        EXPECT_FALSE(h.scene->canSwitchStrategy());
        EXPECT_EQ(h.scene->getDocStrategy(), 0);
    }
    {
        // A reflow-only book: switching is allowed but has no fixed pages to go to, so the
        // strategy is 1 afterwards.
        SceneHarness h(std::make_shared<PagesEngine>(kMKDocEPUB, 20, false, true));
        ASSERT_EQ(h.Open(kMKDocEPUB), 0);
        EXPECT_TRUE(h.scene->canSwitchStrategy());
        h.scene->switchStrategy();
        EXPECT_EQ(h.scene->docView(), static_cast<CMKReadingFixedDocView*>(h.scene->reflowView().get()));
        EXPECT_EQ(h.scene->getDocStrategy(), 1);
    }
    {
        // With both kinds the book opens on its fixed pages. The two views exist side by side and
        // a change of strategy swaps which one is hidden.
        SceneHarness h(std::make_shared<PagesEngine>(kMKDocVELM, 20, true, true));
        ASSERT_EQ(h.Open(), 0);
        EXPECT_TRUE(h.scene->reflowView()->IsHidden());
        h.scene->setDocStrategy(1);
        EXPECT_FALSE(h.scene->reflowView()->IsHidden());
        EXPECT_TRUE(h.scene->fixedView()->IsHidden());
        // A double tap on reflowed text does nothing.
        h.scene->doubleTapped(pf::MakePoint(160, 240));
        EXPECT_FALSE(h.scene->docController()->bZoomToRect());
    }
}

// The teardown closes the engine while both queues render: queued work is
// stopped and waited for first, so no render reaches the closed engine.
TEST(SceneTest, CloseWhileBothQueuesRender)
{
    // The clash depends on thread timing and a single round could miss it, hence the many repeats,
    // each with a new engine and scene.
    for (int round = 0; round < 500; ++round) {
        auto engine = std::make_shared<PagesEngine>();
        SceneHarness h(engine);
        ASSERT_EQ(h.Open(), 0);
        // A zoomed page queues its sharp part; a jump queues neighbours.
        h.scene->docController()->scrollViewDidEndZooming(2.0f);
        h.scene->docController()->delayDrawingFastMoving();
        h.scene->fixedView()->setEdgeViewImage();
        // Every other round gives the workers a chance to run first, so that the release meets
        // both work still waiting and work already under way.
        if (round % 2 == 1)
            std::this_thread::yield();
        h.scene->releaseScene();
        // Runs what the queues posted during the release, so that a late render started from the
        // loop is counted too.
        h.loop.RunOnce();
        ASSERT_EQ(engine->rendersAfterClose.load(), 0) << "round " << round;
    }
}

// The active scene is the one pushed first, not the newest: with a and b on the stack it is a, and
// b takes over only once a is removed.
TEST(DirectorTest, StackAndSharedInstance)
{
    KitScope kit;
    auto director = CMKDirector::sharedDirector();
    EXPECT_EQ(director, CMKDirector::sharedDirector());
    EXPECT_EQ(director->getActiveScene(), nullptr);
    auto a = CMKScene::initWithDoc(u"/a", nullptr, 0);
    auto b = CMKScene::initWithDoc(u"/b", nullptr, 0);
    director->pushScene(a);
    director->pushScene(b);
    EXPECT_EQ(director->getActiveScene(), a);
    director->removeScene(a.get());
    EXPECT_EQ(director->getActiveScene(), b);
    director->popScene();
    EXPECT_EQ(director->sceneCount(), 0u);
    CMKDirector::releaseSharedDirector();
    // The test still holds the old director, so a new one cannot get the same address and the
    // comparison is sound.
    EXPECT_NE(CMKDirector::sharedDirector(), director);
    // The line above made a new shared director, which must be released as well or it would be
    // left for later tests.
    CMKDirector::releaseSharedDirector();
}

}  // namespace ORVIA_UNITY_ID
