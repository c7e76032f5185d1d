/*
 * Checks selection in a segmented control, first by taps through a window and then by editing its
 * segments. Only a tap sends the value-changed event; setting the index in code is silent. When
 * segments are added or removed, the index moves so that the same segment stays selected.
 */
#include "Platform/Views/Controls/SegmentedControl.h"

#include "Platform/Views/TouchDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

TEST(SegmentedControlTest, TapSelectsASegmentAndSendsValueChangedOnce)
{
    CVirtualClock clock;
    auto window = CWindow::Create(MakeRect(0, 0, 300, 100));
    auto control = CSegmentedControl::Create({u"Colour", u"Picture"}, MakeRect(0, 0, 300, 40));
    window->AddSubview(control);
    std::vector<int> sent;
    auto owner = std::make_shared<int>(0);
    control->AddTarget(owner, kControlEventValueChanged,
                       [&](CControl& c) { sent.push_back(static_cast<CSegmentedControl&>(c).SelectedSegmentIndex()); });
    EXPECT_EQ(control->SelectedSegmentIndex(), CSegmentedControl::kNoSegment);
    control->SetSelectedSegmentIndex(1); // in code: no event
    EXPECT_TRUE(sent.empty());
    CTouchDriver driver(*window, clock);
    // Two segments share 300 points, so x = 50 lies in the first and 250 in the second.
    driver.Tap(MakePoint(50, 20));
    driver.Tap(MakePoint(60, 20)); // the selected one again: nothing
    EXPECT_EQ(sent, (std::vector<int>{0}));
    control->SetSegmentEnabled(false, 1);
    // A disabled segment ignores the tap, so neither the selection nor the list of sent values
    // changes.
    driver.Tap(MakePoint(250, 20));
    EXPECT_EQ(control->SelectedSegmentIndex(), 0);
    // Now a tap on the selected segment does send. The handler still reads index 0, and the
    // selection is cleared afterwards.
    control->momentary = true;
    driver.Tap(MakePoint(60, 20));
    EXPECT_EQ(sent, (std::vector<int>{0, 0}));
    EXPECT_EQ(control->SelectedSegmentIndex(), CSegmentedControl::kNoSegment);
}

TEST(SegmentedControlTest, EditingSegmentsKeepsTheSelectionOnItsSegment)
{
    auto control = CSegmentedControl::Create({u"a", u"b", u"c"}, MakeRect(0, 0, 300, 40));
    control->SetSelectedSegmentIndex(1);
    control->InsertSegment(u"z", 0);
    EXPECT_EQ(control->SelectedSegmentIndex(), 2);
    EXPECT_EQ(control->TitleForSegment(2), u"b");
    control->RemoveSegment(0);
    EXPECT_EQ(control->SelectedSegmentIndex(), 1);
    // Removing the selected segment leaves none selected; no neighbour takes over.
    control->RemoveSegment(1);
    EXPECT_EQ(control->SelectedSegmentIndex(), CSegmentedControl::kNoSegment);
    control->SetSelectedSegmentIndex(7);
    EXPECT_EQ(control->SelectedSegmentIndex(), CSegmentedControl::kNoSegment);
    control->RemoveSegment(9); // out of range: no effect
    EXPECT_EQ(control->NumberOfSegments(), 2);
    EXPECT_EQ(control->TitleForSegment(5), u"");
    // Two segments remain, each 300 / 2 = 150 wide, so the second starts at 150 and holds x = 200.
    EXPECT_NEAR(control->RectForSegment(1).origin.x, 150, 1e-4);
    EXPECT_EQ(control->SegmentAt(MakePoint(200, 10)), 1);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
