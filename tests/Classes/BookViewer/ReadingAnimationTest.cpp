/*
 * Runs each fade and move once waiting and once not, on a virtual clock, and checks the view's end
 * state, the time spent and that timers fire during a wait. The fixture installs its own run loop
 * as the main one, so time passes only as the code under test or the test advances it.
 */
#include "Classes/BookViewer/ReadingAnimation.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>

namespace ORVIA_UNITY_ID {

class ReadingAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loop = std::make_unique<pf::CRunLoop>(clock);
        pf::SetMainRunLoop(loop.get());
    }
    void TearDown() override
    {
        // The main loop pointer is cleared before the loop it points to is destroyed.
        pf::SetMainRunLoop(nullptr);
        loop.reset();
    }
    pf::CVirtualClock clock;
    std::unique_ptr<pf::CRunLoop> loop;
};

// With the wait flag the call returns once the animation has completed on
// the clock, serving timers meanwhile; without it, at once.
TEST_F(ReadingAnimationTest, WaitingFollowsTheClock)
{
    const struct {
        const char* name;
        void (*run)(const pf::ViewPtr&, bool);
        double alpha;
        // The view is 100 high, so its centre starts at 50; a move by 20 ends at 30 or 70.
        double centreY;
    } cases[] = {
        {"fadeOut", [](const pf::ViewPtr& v, bool w) { ReadingAnimation::fadeOut(v, 0.3f, w); }, 0, 50},
        {"fadeIn", [](const pf::ViewPtr& v, bool w) { ReadingAnimation::fadeIn(v, 0.3f, w); }, 1, 50},
        {"moveUp", [](const pf::ViewPtr& v, bool w) { ReadingAnimation::moveUp(v, 0.3f, w, 20); }, 1, 30},
        {"moveDown", [](const pf::ViewPtr& v, bool w) { ReadingAnimation::moveDown(v, 0.3f, w, 20); }, 1, 70},
    };
    for (const auto& c : cases) {
        for (const bool wait : {true, false}) {
            auto view = pf::CView::Create(pf::MakeRect(0, 0, 100, 100));
            int ticks = 0;
            pf::CRunLoopToken timer = loop->ScheduleTimer(0.05, true, [&ticks] { ++ticks; });
            const double start = clock.Now();
            c.run(view, wait);
            const double spent = clock.Now() - start;
            // Checked in both modes: without waiting, the view must already hold its final values.
            EXPECT_DOUBLE_EQ(view->Alpha(), c.alpha) << c.name;
            EXPECT_DOUBLE_EQ(view->Center().y, c.centreY) << c.name;
            if (wait) {
                EXPECT_GE(spent, 0.3 - 1e-9) << c.name;
                // The wait may overshoot by less than one step; 1e-9 absorbs rounding.
                EXPECT_LT(spent, 0.3 + ReadingAnimation::kWaitStep + 1e-9) << c.name;
                EXPECT_GE(ticks, 5) << c.name << ": timers kept running";
            } else {
                EXPECT_EQ(spent, 0) << c.name;
            }
            timer.Invalidate();
            // Gives an animation that was not waited for time to finish before the next case.
            loop->RunFor(0.5);
        }
    }
}

}  // namespace ORVIA_UNITY_ID
