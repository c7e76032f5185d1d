/*
 * Plays timed touches through the touch dispatch on a virtual clock and compares what the gesture
 * recognizers report, mostly with state and time. The fixture sets up two taps that wait for
 * others to fail, a long press, and a pan one view further up; a test then feeds it touches or
 * first changes a recognizer. Run moves the clock to each touch, which lets timers fire in
 * between, and then hands the touch over. Nothing sleeps, so the expected times are exact.
 */
#include "Platform/Views/Gestures.h"
#include "Platform/Views/View.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

const char* Name(EGestureState s)
{
    switch (s) {
    case EGestureState::kBegan: return "began";
    case EGestureState::kChanged: return "changed";
    case EGestureState::kEnded: return "ended";
    case EGestureState::kCancelled: return "cancelled";
    default: return "?";
    }
}

enum class Step { kDown, kMove, kUp };
// at is in seconds from the start of the run, not from the touch before.
struct Touch {
    double at;
    Step step;
    CPoint point;
};

// A page with the reader's recognizers: a double tap waiting for the long
// press, a single tap waiting for both, and a pan on the page's container.
class GesturesTest : public ::testing::Test {
protected:
    // loop(clock) relies on clock being declared first, since members are built in declaration
    // order.
    GesturesTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
        root->AddSubview(page);
        single->numberOfTapsRequired = 1;
        twice->numberOfTapsRequired = 2;
        press->minimumPressDuration = 0.9;
        single->RequireToFail(twice);
        single->RequireToFail(press);
        twice->RequireToFail(press);
        Watch(single, "tap");
        Watch(twice, "double");
        Watch(press, "press");
        Watch(pan, "pan");
        page->AddGestureRecognizer(single);
        page->AddGestureRecognizer(twice);
        page->AddGestureRecognizer(press);
        root->AddGestureRecognizer(pan);
    }
    // Unhooks the process-wide pointers while clock and loop still exist.
    ~GesturesTest() override
    {
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    // Notes "name state@ms". Rounding rather than cutting keeps a difference such as 0.4499999
    // from showing as 449.
    void Watch(const std::shared_ptr<CGestureRecognizer>& r, std::string name)
    {
        r->SetAction([this, name](CGestureRecognizer& g) {
            events.push_back(name + " " + Name(g.State()) + "@" + std::to_string(int(std::lround((clock.Now() - base) * 1000))));
        });
    }
    // Touch times and the times noted are from the run's start.
    void Run(const std::vector<Touch>& touches)
    {
        base = clock.Now();
        for (const Touch& t : touches) {
            // What is due before the touch fires first, so a press of 0.9 s has begun when a move
            // at 0.95 s arrives.
            clock.AdvanceTo(base + t.at);
            switch (t.step) {
            case Step::kDown: dispatch.Began(*root, t.point); break;
            case Step::kMove: dispatch.Moved(t.point); break;
            case Step::kUp: dispatch.Ended(t.point); break;
            }
        }
        // Waits out what the last touch left pending, such as a single tap held back for the
        // double tap, so that it cannot leak into the next run.
        clock.Advance(3);
    }

    CVirtualClock clock;
    CRunLoop loop;
    ViewPtr root = CView::Create(MakeRect(0, 0, 300, 400));
    ViewPtr page = CView::Create(MakeRect(0, 0, 300, 400));
    std::shared_ptr<CTapGestureRecognizer> single = std::make_shared<CTapGestureRecognizer>();
    std::shared_ptr<CTapGestureRecognizer> twice = std::make_shared<CTapGestureRecognizer>();
    std::shared_ptr<CLongPressGestureRecognizer> press = std::make_shared<CLongPressGestureRecognizer>();
    std::shared_ptr<CPanGestureRecognizer> pan = std::make_shared<CPanGestureRecognizer>();
    CTouchDispatch dispatch;
    std::vector<std::string> events;
    double base = 0;
};

TEST_F(GesturesTest, ArbitrationOnTheClock)
{
    // q is about 3 points from p, near enough for a second tap and a held press; far is 60 away
    // and makes a drag.
    const CPoint p = MakePoint(100, 100), q = MakePoint(103, 101), far = MakePoint(160, 100);
    struct Case {
        const char* name;
        std::vector<Touch> touches;
        std::vector<std::string> expected;
    };
    // A lone tap is reported 0.35 s after its lift, when the double tap gives up: 100 + 350 = 450,
    // and 800 + 350 = 1150. In the late case the second touch comes 0.5 s after the first lift, so
    // each tap is reported by itself, the second at 700 + 350 = 1050.
    const Case cases[] = {
        {"single tap waits for the double tap to fail",
         {{0.0, Step::kDown, p}, {0.1, Step::kUp, p}},
         {"tap ended@450"}},
        {"double tap",
         {{0.0, Step::kDown, p}, {0.1, Step::kUp, p}, {0.2, Step::kDown, q}, {0.3, Step::kUp, q}},
         {"double ended@300"}},
        {"second tap too late: two single taps",
         {{0.0, Step::kDown, p}, {0.1, Step::kUp, p}, {0.6, Step::kDown, p}, {0.7, Step::kUp, p}},
         {"tap ended@450", "tap ended@1050"}},
        {"long press begins at 0.9 s",
         {{0.0, Step::kDown, p}, {0.95, Step::kMove, q}, {1.2, Step::kUp, q}},
         {"press began@900", "press changed@950", "press ended@1200"}},
        {"released before 0.9 s: a tap",
         {{0.0, Step::kDown, p}, {0.8, Step::kUp, p}},
         {"tap ended@1150"}},
        {"a drag pans and taps nothing",
         {{0.0, Step::kDown, p}, {0.1, Step::kMove, far}, {0.2, Step::kMove, far}, {0.3, Step::kUp, far}},
         {"pan began@100", "pan changed@200", "pan ended@300"}},
    };
    for (const Case& c : cases) {
        events.clear();
        Run(c.touches);
        EXPECT_EQ(events, c.expected) << c.name;
    }
    // Left over from the last case, the only one that pans: 160 - 100 = 60.
    EXPECT_EQ(pan->Translation(), MakePoint(60, 0));
}

TEST_F(GesturesTest, ShouldBeginAndShouldReceive)
{
    press->SetShouldBegin([](CGestureRecognizer&) { return false; });
    // Held past the 0.9 s of the refused press; the tap follows the lift at 1000 + 350 = 1350.
    Run({{0.0, Step::kDown, MakePoint(10, 10)}, {1.0, Step::kUp, MakePoint(10, 10)}});
    // The refused long press fails, so the waiting taps go ahead.
    EXPECT_EQ(events, (std::vector<std::string>{"tap ended@1350"}));
    events.clear();
    // The touch at y 10 is turned away and the one at y 300 received, so two runs give one tap.
    single->SetShouldReceiveTouch([](CGestureRecognizer&, CPoint at) { return at.y > 200; });
    Run({{0.0, Step::kDown, MakePoint(10, 10)}, {0.1, Step::kUp, MakePoint(10, 10)}});
    Run({{0.0, Step::kDown, MakePoint(10, 300)}, {0.1, Step::kUp, MakePoint(10, 300)}});
    EXPECT_EQ(events, (std::vector<std::string>{"tap ended@450"}));
}

TEST_F(GesturesTest, RemovedInItsOwnActionOrWithItsView)
{
    single->SetAction([&](CGestureRecognizer& g) {
        events.push_back("tap");
        g.View()->RemoveGestureRecognizer(&g);
    });
    std::weak_ptr<CTapGestureRecognizer> watch = single;
    // With the fixture's reference gone, removing the recognizer inside its own action is what
    // frees it, yet it must last until that action returns.
    single.reset();
    Run({{0.0, Step::kDown, MakePoint(10, 10)}, {0.1, Step::kUp, MakePoint(10, 10)}});
    EXPECT_EQ(events, (std::vector<std::string>{"tap"}));
    EXPECT_TRUE(watch.expired());
    // The page goes while a long press is held: nothing more is heard.
    events.clear();
    dispatch.Began(*root, MakePoint(10, 10));
    page->RemoveFromSuperview();
    page.reset();
    // Passes 0.9 s, when the press would have begun. The fixture still owns that recognizer, so it
    // is the loss of its view that silences it.
    clock.Advance(2);
    dispatch.Ended(MakePoint(10, 10));
    EXPECT_EQ(events, (std::vector<std::string>{}));
}

} // namespace
}  // namespace ORVIA_UNITY_ID
