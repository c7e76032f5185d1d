/*
 * Drives a switch with simulated touches in a window and counts its value-changed actions, then
 * renders a switch off screen and reads single pixels to tell its two looks apart. The first test
 * carries one switch through its steps, so each expected state and count builds on the touches
 * before it.
 */
#include "Platform/Views/Controls/Switch.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

TEST(SwitchTest, TapFlipsAndSendsValueChangedCodeDoesNot)
{
    CVirtualClock clock;
    auto window = CWindow::Create(MakeRect(0, 0, 200, 100));
    auto sw = CSwitch::Create(MakeRect(20, 20, 200, 200));
    EXPECT_EQ(sw->Frame().size, MakeSize(CSwitch::kWidth, CSwitch::kHeight));
    window->AddSubview(sw);
    int changes = 0;
    auto owner = std::make_shared<int>(0);
    sw->AddTarget(owner, kControlEventValueChanged, [&](CControl&) { ++changes; });
    // Setting the state in code turns the switch on silently, so the first tap has to turn it off
    // again.
    sw->SetOn(true);
    EXPECT_EQ(changes, 0);
    CTouchDriver driver(*window, clock);
    driver.Tap(MakePoint(30, 30));
    EXPECT_FALSE(sw->IsOn());
    EXPECT_EQ(changes, 1);
    // A finger that leaves before lifting flips nothing.
    driver.Drag(MakePoint(30, 30), MakePoint(190, 95), 0.1);
    // This lift is at y 230, below the 100 high window as well as the switch.
    driver.Drag(MakePoint(30, 30), MakePoint(30, 30 + 200), 0.1);
    EXPECT_FALSE(sw->IsOn());
    EXPECT_EQ(changes, 1);
    sw->SetEnabled(false);
    driver.Tap(MakePoint(30, 30));
    EXPECT_EQ(changes, 1);
}

TEST(SwitchTest, OnShowsTheTintOffShowsGrey)
{
    auto sw = CSwitch::Create();
    sw->SetOnTintColor(MakeColor(0, 0, 1));
    sw->SetOn(true);
    CImage on = SnapshotView(*sw);
    EXPECT_EQ(on.PixelAt(8, 15), (CColor255{0, 0, 255, 255}));      // track left of the knob
    EXPECT_EQ(on.PixelAt(36, 15), (CColor255{255, 255, 255, 255})); // knob at the right
    sw->SetOn(false);
    CImage off = SnapshotView(*sw);
    EXPECT_EQ(off.PixelAt(42, 15), (CColor255{229, 229, 229, 255}));
    EXPECT_EQ(off.PixelAt(15, 15), (CColor255{255, 255, 255, 255}));
}

} // namespace
}  // namespace ORVIA_UNITY_ID
