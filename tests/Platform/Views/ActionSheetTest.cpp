/*
 * Checks how an action sheet numbers its buttons and what happens when one is chosen, either
 * through the touch driver or on the sheet itself. A valid choice calls the delegate three times,
 * then takes the sheet off the list of visible ones.
 */
#include "Platform/Views/ActionSheet.h"

#include "Platform/Views/TouchDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

struct CSheetLog : IActionSheetDelegate {
    std::vector<std::string> calls;
    void ClickedButtonAtIndex(CActionSheet&, int i) override { calls.push_back("clicked " + std::to_string(i)); }
    void WillDismissWithButtonIndex(CActionSheet&, int i) override { calls.push_back("will " + std::to_string(i)); }
    void DidDismissWithButtonIndex(CActionSheet&, int i) override { calls.push_back("did " + std::to_string(i)); }
};

TEST(ActionSheetTest, ButtonsRunDestructiveOthersThenCancel)
{
    // An empty title makes no button and gives index -1. With both titles set, Delete is 0, By
    // date 1, By title 2 and Cancel 3, so the count is 4 and the first other button is 1.
    const struct {
        const char16_t* cancel;
        const char16_t* destructive;
        int cancelIndex, destructiveIndex, firstOther, count;
    } cases[] = {
        {u"Cancel", u"", 2, -1, 0, 3},
        {u"Cancel", u"Delete", 3, 0, 1, 4},
        {u"", u"Delete", -1, 0, 1, 3},
    };
    for (const auto& c : cases) {
        auto sheet = CActionSheet::Create(u"", {}, c.cancel, c.destructive, {u"By date", u"By title"});
        EXPECT_EQ(sheet->CancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(sheet->DestructiveButtonIndex(), c.destructiveIndex);
        EXPECT_EQ(sheet->FirstOtherButtonIndex(), c.firstOther);
        EXPECT_EQ(sheet->NumberOfButtons(), c.count);
        EXPECT_EQ(sheet->ButtonTitleAt(c.firstOther), u"By date");
    }
}

TEST(ActionSheetTest, DriverChoosesTheNewestSheetOutOfRangeDoesNothing)
{
    CVirtualClock clock;
    auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
    CTouchDriver driver(*window, clock);
    EXPECT_FALSE(driver.ChooseActionSheetButton(0));
    auto log = std::make_shared<CSheetLog>();
    auto sheet = CActionSheet::Create(u"", log, u"Cancel", u"", {u"By date", u"By title"});
    sheet->ShowInView(*window);
    EXPECT_EQ(sheet->ShownFrom(), window.get());
    // Showing in a view is recorded as a rectangle of no height along the bottom edge: y is the
    // window's height, 480.
    EXPECT_EQ(sheet->ShownFromRect(), MakeRect(0, 480, 320, 0));
    ASSERT_EQ(CActionSheet::VisibleSheets().size(), 1u);
    // True says only that a sheet was up to receive the choice. Index 7 names no button, so the
    // sheet stays and the log gets nothing.
    EXPECT_TRUE(driver.ChooseActionSheetButton(7));
    EXPECT_TRUE(sheet->IsVisible());
    // With no destructive button the others take 0 and 1, which makes 2 Cancel.
    EXPECT_TRUE(driver.ChooseActionSheetButton(2));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"clicked 2", "will 2", "did 2"}));
    EXPECT_TRUE(CActionSheet::VisibleSheets().empty());
    // Its delegate gone, a chosen button still dismisses it.
    sheet->ShowFromRect(MakeRect(10, 10, 20, 20), *window, true);
    log.reset();
    sheet->ChooseButton(0);
    EXPECT_FALSE(sheet->IsVisible());
}

} // namespace
}  // namespace ORVIA_UNITY_ID
