#include "Platform/Views/Popover.h"

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/TouchDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

struct CPopLog : IPopoverControllerDelegate {
    std::vector<std::string> calls;
    bool allow = true;
    bool ShouldDismissPopover(CPopoverController&) override
    {
        calls.push_back("should dismiss");
        return allow;
    }
    void DidDismissPopover(CPopoverController&) override { calls.push_back("did dismiss"); }
};

class PopoverTest : public ::testing::Test {
protected:
    PopoverTest()
    {
        window = CWindow::Create(MakeRect(0, 0, 768, 1024));
        toolbarButton = CButton::Create(MakeRect(700, 10, 40, 30));
        window->AddSubview(toolbarButton);
        other = CButton::Create(MakeRect(10, 980, 60, 30));
        window->AddSubview(other);
        auto owner = std::make_shared<int>(0);
        keep = owner;
        other->AddTarget(owner, kControlEventTouchUpInside, [this](CControl&) { ++otherTaps; });
        content = std::make_shared<CViewController>();
        popover = CPopoverController::Create(content);
        popover->SetPopoverContentSize(MakeSize(320, 400));
        log = std::make_shared<CPopLog>();
        popover->SetDelegate(log);
    }
    CVirtualClock clock;
    std::shared_ptr<CWindow> window;
    std::shared_ptr<CButton> toolbarButton, other;
    std::shared_ptr<int> keep;
    std::shared_ptr<CViewController> content;
    std::shared_ptr<CPopoverController> popover;
    std::shared_ptr<CPopLog> log;
    int otherTaps = 0;
};

TEST_F(PopoverTest, ArrowUpPlacesThePanelUnderTheAnchorWithinTheWindow)
{
    popover->PresentFromRect(toolbarButton->Bounds(), *toolbarButton, kPopoverArrowUp, false);
    ASSERT_TRUE(popover->IsPopoverVisible());
    EXPECT_EQ(popover->ArrowDirection(), kPopoverArrowUp);
    // Centred under the button (x 720) would pass the right edge: pushed in.
    EXPECT_EQ(popover->PanelFrame(), MakeRect(768 - 320, 40 + CPopoverController::kArrowSize, 320, 400));
    EXPECT_EQ(content->View()->Frame().size, MakeSize(320, 400));
    // Up or down at the bottom edge: no room below, so above.
    popover->Dismiss(false);
    popover->PresentFromRect(other->Bounds(), *other, kPopoverArrowDown | kPopoverArrowUp, false);
    EXPECT_EQ(popover->ArrowDirection(), kPopoverArrowDown);
    EXPECT_EQ(popover->PanelFrame(), MakeRect(0, 980 - CPopoverController::kArrowSize - 400, 320, 400));
}

TEST_F(PopoverTest, OutsideTapAsksAndDismissesPassthroughViewsTakeTheirTouch)
{
    CTouchDriver driver(*window, clock);
    popover->SetPassthroughViews({other});
    popover->PresentFromRect(toolbarButton->Bounds(), *toolbarButton, kPopoverArrowAny, false);
    driver.Tap(MakePoint(40, 995)); // the passthrough button
    EXPECT_EQ(otherTaps, 1);
    EXPECT_TRUE(popover->IsPopoverVisible());
    driver.Tap(MakePoint(600, 200)); // in the panel
    EXPECT_TRUE(popover->IsPopoverVisible());
    log->allow = false;
    driver.Tap(MakePoint(100, 500));
    EXPECT_TRUE(popover->IsPopoverVisible());
    log->allow = true;
    driver.Tap(MakePoint(100, 500));
    EXPECT_FALSE(popover->IsPopoverVisible());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"should dismiss", "should dismiss", "did dismiss"}));
    EXPECT_EQ(window->Subviews().size(), 2u);
    // Dismissed in code: the delegate hears nothing.
    popover->PresentFromRect(toolbarButton->Bounds(), *toolbarButton, kPopoverArrowAny, false);
    log->calls.clear();
    popover->Dismiss(true);
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(PopoverTest, PopoverThatGoesTakesItsViewsWithIt)
{
    popover->PresentFromRect(toolbarButton->Bounds(), *toolbarButton, kPopoverArrowAny, false);
    EXPECT_EQ(window->Subviews().size(), 4u);
    popover.reset();
    EXPECT_EQ(window->Subviews().size(), 2u);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
