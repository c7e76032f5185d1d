/*
 * Checks how a toolbar lays its items out and how a tap reaches an item's action. Layout is
 * compared as exact frames, with explicit widths so that no text measuring enters the sums. The
 * tap test keeps one item and changes its enabled state, target and action between taps, so the
 * running count tells which taps got through.
 */
#include "Platform/Views/Controls/Toolbar.h"

#include "Platform/Views/TouchDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

TEST(ToolbarTest, FlexibleSpacesShareWhatFixedItemsLeave)
{
    auto bar = CToolbar::Create(MakeRect(0, 0, 332, 0));
    EXPECT_EQ(bar->Frame().size.height, CToolbar::kHeight);
    auto a = CBarButtonItem::WithTitle(u"Contents");
    a->width = 60;
    auto gap = CBarButtonItem::WithSystemItem(EBarButtonSystemItem::kFixedSpace);
    gap->width = 20;
    auto custom = CView::Create(MakeRect(0, 0, 30, 20));
    auto b = CBarButtonItem::WithCustomView(custom);
    auto flex1 = CBarButtonItem::WithSystemItem(EBarButtonSystemItem::kFlexibleSpace);
    auto flex2 = CBarButtonItem::WithSystemItem(EBarButtonSystemItem::kFlexibleSpace);
    auto c = CBarButtonItem::WithTitle(u"Lock");
    c->width = 40;
    bar->SetItems({a, flex1, gap, b, flex2, c});
    // 320 inside the margins: 60 + 20 + 30 + 40 fixed, 170 shared by two.
    EXPECT_EQ(a->View()->Frame(), MakeRect(6, 0, 60, 44));
    // Half of the 170 spare is 85, so x is 171. The custom view keeps its height of 20 and is
    // centred in 44: (44 - 20) / 2 = 12.
    EXPECT_EQ(custom->Frame(), MakeRect(6 + 60 + 85 + 20, 12, 30, 20));
    EXPECT_EQ(c->View()->Frame(), MakeRect(6 + 320 - 40, 0, 40, 44));
    EXPECT_EQ(gap->View(), nullptr);
    // Wider, the spaces grow and the items keep their widths.
    bar->SetFrame(MakeRect(0, 0, 432, 44));
    bar->LayoutIfNeeded();
    // Now 420 inside the margins less 150 fixed leaves 270, or 135 for each flexible space.
    EXPECT_EQ(c->View()->Frame(), MakeRect(6 + 420 - 40, 0, 40, 44));
}

TEST(ToolbarTest, TappingAnItemRunsItsActionWhileTheTargetLives)
{
    CVirtualClock clock;
    auto window = CWindow::Create(MakeRect(0, 0, 320, 44));
    auto bar = CToolbar::Create(MakeRect(0, 0, 320, 44));
    window->AddSubview(bar);
    auto item = CBarButtonItem::WithSystemItem(EBarButtonSystemItem::kDone);
    item->width = 100;
    int taps = 0;
    auto target = std::make_shared<int>(0);
    item->SetAction(target, [&](CBarButtonItem&) { ++taps; });
    bar->SetItems({item});
    CTouchDriver driver(*window, clock);
    driver.Tap(MakePoint(50, 22));
    EXPECT_EQ(taps, 1);
    item->SetEnabled(false);
    driver.Tap(MakePoint(50, 22));
    EXPECT_EQ(taps, 1);
    item->SetEnabled(true);
    target.reset();
    driver.Tap(MakePoint(50, 22));
    EXPECT_EQ(taps, 1);
    // An item whose action replaces the bar's items is not cut short.
    item->SetAction({}, [&](CBarButtonItem&) {
        ++taps;
        bar->SetItems({});
    });
    driver.Tap(MakePoint(50, 22));
    EXPECT_EQ(taps, 2);
    EXPECT_TRUE(bar->Subviews().empty());
}

} // namespace
}  // namespace ORVIA_UNITY_ID
