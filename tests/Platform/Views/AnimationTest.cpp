/*
 * Checks view animations and transitions in virtual time. Nothing happens until the test advances
 * the clock, which lets the run loop fire completions that are due; each one is noted with its
 * time. Completions tied to a view are lost when the view goes.
 */
#include "Platform/Views/Animation.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
    }
    ~AnimationTest() override
    {
        // Runs before the members are destroyed, so the process is not left pointing at a dead
        // loop or clock.
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    // The time is in whole milliseconds, cut not rounded: 0.5 becomes "@500".
    void Note(const std::string& what) { events.push_back(what + "@" + std::to_string(int(clock.Now() * 1000))); }

    // Declared before the loop, which is built on it and so must be destroyed first.
    CVirtualClock clock;
    CRunLoop loop;
    std::vector<std::string> events;
};

TEST_F(AnimationTest, EndValuesAtOnceCompletionAfterDelayAndDuration)
{
    ViewPtr view = CView::Create(MakeRect(0, 0, 10, 10));
    // The change applies at once, but the completion waits for delay plus duration: 0.2 + 0.3 =
    // 0.5.
    AnimateWithDuration(
        0.3, 0.2, [&] { view->SetAlpha(0); }, [&](bool finished) { Note(finished ? "done" : "cut"); }, view);
    EXPECT_EQ(view->Alpha(), 0);
    ViewPtr gone = CView::Create();
    AnimateWithDuration(
        0.1, 0, [&] { gone->SetHidden(true); }, [&](bool) { Note("gone"); }, gone);
    gone.reset(); // its completion goes with it
    // Tied to no view, so nothing can cancel it.
    AnimateWithDuration(0.1, 0, {}, [&](bool) { Note("free"); });
    clock.Advance(0.49);
    EXPECT_EQ(events, (std::vector<std::string>{"free@100"}));
    // The clock ends at 0.51, yet the note says 500: a completion sees the time it was due, not
    // the end of the advance.
    clock.Advance(0.02);
    EXPECT_EQ(events, (std::vector<std::string>{"free@100", "done@500"}));
}

TEST_F(AnimationTest, ReplacedTransitionStopsUnfinished)
{
    ViewPtr page = CView::Create(MakeRect(0, 0, 10, 10));
    AddTransition(page, {"pageCurl", 0.5, 0.65f, kTransitionFromLeft},
                  [&](bool finished) { Note(finished ? "curl done" : "curl cut"); });
    EXPECT_EQ(RunningTransition(page.get()).type, "pageCurl");
    EXPECT_FLOAT_EQ(RunningTransition(page.get()).endProgress, 0.65f);
    EXPECT_EQ(RunningTransition(page.get()).subtype, kTransitionFromLeft);
    clock.Advance(0.2);
    // Cuts the curl at 0.2, before its end at 0.5, and reports it unfinished at once. The ripple
    // then ends at 0.2 + 1.0 = 1.2.
    AddTransition(page, {"rippleEffect", 1.0, 1, ""}, [&](bool finished) { Note(finished ? "ripple done" : "ripple cut"); });
    clock.Advance(2);
    EXPECT_EQ(events, (std::vector<std::string>{"curl cut@200", "ripple done@1200"}));
    EXPECT_EQ(RunningTransition(page.get()).type, "");

    // A view that goes mid-transition hears nothing.
    ViewPtr brief = CView::Create();
    AddTransition(brief, {"pageCurl", 0.5, 1, ""}, [&](bool) { Note("brief"); });
    brief.reset();
    clock.Advance(1);
    EXPECT_EQ(events.size(), 2u);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
