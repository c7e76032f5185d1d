/*
 * Checks where a popover puts its panel, content and arrow, which taps dismiss it, and that its
 * views leave the window with it. The fixture builds a 768 by 1024 window with one button near the
 * top right and one near the bottom left, and these serve as anchors that force the panel against
 * an edge. A delegate logs the dismissal calls and can refuse. Counting the window's subviews
 * shows whether anything was left behind: two means just the buttons.
 */
#include "Platform/Views/Popover.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/TouchDriver.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

struct CPopLog : IPopoverControllerDelegate {
    std::vector<std::string> calls;
    // Set to false to refuse a dismissal; the question is logged either way.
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
        // Holds the target's owner beyond this constructor, where the local pointer ends.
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
    // The button ends at 1010, which leaves 14 points below it for a panel 400 high.
    EXPECT_EQ(popover->ArrowDirection(), kPopoverArrowDown);
    // Centred on the button's middle, x 40, the panel would start at -120, so it is pushed in to
    // 0.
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
    // A tap in the panel asks the delegate nothing: the log below holds two questions, one for
    // each of the two outside taps.
    driver.Tap(MakePoint(600, 200)); // in the panel
    EXPECT_TRUE(popover->IsPopoverVisible());
    // The first outside tap is refused and the popover stays; the same tap is then allowed and
    // closes it.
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
    // The two buttons and two views that the popover adds.
    EXPECT_EQ(window->Subviews().size(), 4u);
    // No Dismiss here: giving up the fixture's pointer must be enough to remove the views.
    popover.reset();
    EXPECT_EQ(window->Subviews().size(), 2u);
}

TEST_F(PopoverTest, AppearanceFramesTheContentAndDrawsTheArrowPicture)
{
    // A bundle of its own with an 18 by 9 up-arrow picture; no down picture.
    const auto folder = std::filesystem::temp_directory_path() / ("popover-bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 18, 9);
    cairo_surface_write_to_png(png, (folder / "PopoverTestArrowUp.png").c_str());
    cairo_surface_destroy(png);
    // The main bundle is global, so an empty one is put back at the end, before the folder is
    // deleted.
    CBundle::SetMain(CBundle(folder.string()));

    CPopoverAppearance look;
    look.backgroundMargins = {6, 6, 6, 6};
    look.backgroundLeftCap = 17;
    // In the order top, left, bottom, right. The negative values let the content reach half a
    // point past the sheet at top and bottom.
    look.contentMargins = {-0.5f, 20, -0.5f, 0};
    look.upArrowImage = "PopoverTestArrowUp.png";
    look.downArrowImage = "PopoverTestArrowDown.png";
    popover->SetAppearance(look);
    popover->PresentFromRect(toolbarButton->Bounds(), *toolbarButton, kPopoverArrowUp, false);
    // 320 + 6 + 6 + 20 wide, 400 + 12 - 1 high, pushed in from the right.
    const CRect panel = popover->PanelFrame();
    EXPECT_EQ(panel.size, MakeSize(352, 411));
    EXPECT_EQ(MaxX(panel), 768);
    // The left edge is in by 6 + 20 = 26 and the top by 6 - 0.5 = 5.5.
    EXPECT_EQ(popover->ContentFrame(), MakeRect(MinX(panel) + 26, MinY(panel) + 5.5, 320, 400));
    // The sheet lies under the content from its left edge: no bare strip of
    // sheet in the left margin.
    EXPECT_EQ(popover->SheetFrame(), MakeRect(MinX(panel) + 26, MinY(panel) + 6, 320, 399));
    ASSERT_NE(popover->ArrowView(), nullptr);
    // Over the button's middle (x 720), its base on the sheet's top edge.
    const CRect arrow = popover->ArrowView()->Frame();
    EXPECT_EQ(arrow, MakeRect(720 - 9, MinY(panel) + 6 - 9, 18, 9));

    // Pointing down there is no picture: no arrow view is left behind.
    popover->PresentFromRect(other->Bounds(), *other, kPopoverArrowDown, false);
    EXPECT_EQ(popover->ArrowDirection(), kPopoverArrowDown);
    EXPECT_EQ(popover->ArrowView(), nullptr);
    popover->Dismiss(false);
    EXPECT_EQ(window->Subviews().size(), 2u);

    CBundle::SetMain(CBundle());
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace ORVIA_UNITY_ID
