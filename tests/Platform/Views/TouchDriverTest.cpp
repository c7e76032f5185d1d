#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/ScrollView.h"
#include "Platform/Views/TouchDriver.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Notes every touch on its way, as an application's own window does.
class CWatchingWindow : public CWindow {
public:
    using CWindow::CWindow;
    std::vector<ETouchPhase> phases;
    void SendEvent(const CTouchEvent& event) override
    {
        phases.push_back(event.phase);
        CWindow::SendEvent(event);
    }
};

class TouchDriverTest : public ::testing::Test {
protected:
    TouchDriverTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
    }
    ~TouchDriverTest() override
    {
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    CVirtualClock clock;
    CRunLoop loop;
};

TEST_F(TouchDriverTest, TouchesReachControlsAndRecognizersThroughTheWindow)
{
    auto window = std::make_shared<CWatchingWindow>(MakeRect(0, 0, 320, 480));
    auto scroll = CScrollView::Create(MakeRect(0, 0, 320, 480));
    scroll->SetContentSize(MakeSize(320, 2000));
    auto button = CButton::Create(MakeRect(10, 10, 100, 40));
    std::vector<std::string> seen;
    auto owner = std::make_shared<int>(0);
    button->AddTarget(owner, kControlEventTouchUpInside, [&](CControl&) { seen.push_back("up inside"); });
    button->AddTarget(owner, kControlEventTouchUpOutside, [&](CControl&) { seen.push_back("up outside"); });
    window->AddSubview(scroll);
    scroll->AddSubview(button);
    CTouchDriver driver(*window, clock);

    driver.Tap(MakePoint(50, 30));
    EXPECT_EQ(seen, (std::vector<std::string>{"up inside"}));
    EXPECT_EQ(window->phases, (std::vector<ETouchPhase>{ETouchPhase::kBegan, ETouchPhase::kEnded}));
    driver.Drag(MakePoint(50, 400), MakePoint(50, 100), 0.25);
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(0, 300));
    EXPECT_EQ(seen.size(), 1u);
    // The button scrolled away; a finger dragged off it ends outside.
    driver.Drag(MakePoint(50, 100), MakePoint(50, 400), 0.25);
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(0, 0));
    // A drag that starts on the button scrolls and cancels the button.
    button->AddTarget(owner, kControlEventTouchCancel, [&](CControl&) { seen.push_back("cancel"); });
    driver.Drag(MakePoint(50, 30), MakePoint(50, 10), 0.1);
    EXPECT_EQ(seen, (std::vector<std::string>{"up inside", "cancel"}));
    EXPECT_FALSE(button->IsHighlighted());
    scroll->SetContentOffset(MakePoint(0, 0));
    seen.clear();
    driver.Wait(1);
    driver.LongPress(MakePoint(50, 30), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"up inside"}));
}

TEST_F(TouchDriverTest, PressRecognizedWhileTheFingerRestsKeepsItsLiftFromTheControl)
{
    auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
    auto button = CButton::Create(MakeRect(10, 10, 100, 40));
    std::vector<std::string> seen;
    auto owner = std::make_shared<int>(0);
    button->AddTarget(owner, kControlEventTouchUpInside, [&](CControl&) { seen.push_back("up inside"); });
    auto press = std::make_shared<CLongPressGestureRecognizer>();
    press->minimumPressDuration = 0.9;
    press->SetAction([&](CGestureRecognizer& r) {
        if (r.State() == EGestureState::kBegan) {
            seen.push_back("press");
        }
    });
    button->AddGestureRecognizer(press);
    window->AddSubview(button);
    CTouchDriver driver(*window, clock);
    driver.LongPress(MakePoint(50, 30), 0.85);
    EXPECT_EQ(seen, (std::vector<std::string>{"up inside"}));
    seen.clear();
    driver.LongPress(MakePoint(50, 30), 1.5);
    EXPECT_EQ(seen, (std::vector<std::string>{"press"}));
    EXPECT_FALSE(button->IsHighlighted());
}

} // namespace
}  // namespace ORVIA_UNITY_ID
