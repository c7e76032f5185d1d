#include "Classes/Kit/Views/ReadingFixedDocView.h"

#include "ReadingViewGolden.h"
#include "ReadingViewHarness.h"

#include "Platform/Views/Animation.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using kitviews::CReadingViewHarness;
using kitviews::PageColor;
using kitviews::SameColor;

// Paging switches of a case.
enum class EPaging { kHorizontal, kVertical, kNone };

void SetPaging(CReadingViewHarness& h, EPaging paging)
{
    h.Settings().setBEnableHorizontalPage(paging == EPaging::kHorizontal);
    h.Settings().setBEnableVerticalPage(paging == EPaging::kVertical);
}

// A slide: the tap tiles the next page, the offset moves in 0.2 s, the end
// commits; the page left is cached behind and the next one rebuilt.
TEST(PageTurningTest, SlideTurnsOnTheClock)
{
    CReadingViewHarness h;
    h.controller->animationType = 2;
    h.Open(0, 3);
    CMKDocPageGroupView* before = h.view->getCurrentReadingPageView();
    h.Touch().Tap(h.Quarter(1));
    EXPECT_EQ(h.view->getOffsestCount(), 1);
    ASSERT_NE(h.view->getRightReadingPageView(), nullptr);
    EXPECT_EQ(h.controller->currentPage, 3);
    h.clock.Advance(0.19);
    EXPECT_EQ(h.controller->currentPage, 3);
    h.clock.Advance(0.02);
    EXPECT_EQ(h.view->getOffsestCount(), 0);
    EXPECT_EQ(h.controller->currentPage, 4);
    h.Wait(0.5);
    EXPECT_EQ(h.controller->currentPage, 4);
    EXPECT_EQ(h.view->getPreviousPageView().get(), before);
    ASSERT_NE(h.view->getNextPageView(), nullptr);
    EXPECT_EQ(h.view->getNextPageView()->leftData()->nPageNumber(), 5);
    EXPECT_EQ(h.view->ContentOffset().x, 0);
    EXPECT_EQ(h.view->Subviews().size(), 1u);
    const pf::CImage shot = h.Snapshot("slide-to-4");
    EXPECT_TRUE(SameColor(shot.PixelAt(384, 512), PageColor(4)));
    EXPECT_TRUE(kitviews::MatchesGolden(shot, "slide-to-4"));

    // And back: the page just left becomes the cached next page.
    CMKDocPageGroupView* four = h.view->getCurrentReadingPageView();
    h.Touch().Tap(h.Quarter(0));
    h.Wait(0.8);
    EXPECT_EQ(h.controller->currentPage, 3);
    EXPECT_EQ(h.view->getNextPageView().get(), four);
    EXPECT_EQ(h.view->getPreviousPageView()->leftData()->nPageNumber(), 2);
}

// Taps by paging and settings: which page results and whether the tap is
// passed on.
TEST(PageTurningTest, TapQuarters)
{
    const struct {
        EPaging paging;
        bool pageLeft;
        int layout, area, page;
        bool passedOn;
    } cases[] = {
        {EPaging::kHorizontal, false, 0, 1, 4, false}, {EPaging::kHorizontal, false, 0, 0, 2, false},
        {EPaging::kHorizontal, true, 0, 0, 4, false},  {EPaging::kHorizontal, true, 0, 1, 4, false},
        {EPaging::kHorizontal, false, 1, 0, 3, false}, {EPaging::kHorizontal, false, 0, 2, 3, true},
        {EPaging::kHorizontal, false, 0, 3, 3, true},  {EPaging::kVertical, false, 0, 3, 4, false},
        {EPaging::kVertical, false, 0, 2, 2, false},   {EPaging::kVertical, false, 0, 0, 3, true},
        {EPaging::kNone, false, 0, 1, 4, false},       {EPaging::kNone, false, 0, 0, 2, false},
        {EPaging::kNone, false, 0, 2, 3, false},
    };
    for (const auto& c : cases) {
        CReadingViewHarness h;
        SetPaging(h, c.paging);
        h.Settings().setBEnablePageLelf(c.pageLeft);
        h.controller->animationType = 2;
        h.Open(c.layout, 3);
        h.Touch().Tap(h.Quarter(c.area));
        if (c.paging == EPaging::kNone) { // no paging: turned at once
            EXPECT_EQ(h.controller->currentPage, c.page) << "area " << c.area;
        }
        h.Wait(1.0);
        EXPECT_EQ(h.controller->currentPage, c.page)
            << "paging " << int(c.paging) << " area " << c.area << " layout " << c.layout;
        ASSERT_EQ(h.tapAnswers.size(), 1u);
        EXPECT_EQ(h.tapAnswers[0], c.passedOn) << "area " << c.area;
        EXPECT_EQ(h.view->getOffsestCount(), 0);
    }
}

// The curl: the neighbour folded under the current group, which is hidden
// under a 0.35 s "pageCurl" stopping at 0.99; from the right for the next
// page and from the left for the previous one under both pagings; the turn
// commits when it stops.
TEST(PageTurningTest, CurlsUnderBothPagings)
{
    const struct {
        EPaging paging;
        int area, page;
        const char* subtype;
    } cases[] = {
        {EPaging::kHorizontal, 1, 4, pf::kTransitionFromRight},
        {EPaging::kHorizontal, 0, 2, pf::kTransitionFromLeft},
        {EPaging::kVertical, 3, 4, pf::kTransitionFromRight},
        {EPaging::kVertical, 2, 2, pf::kTransitionFromLeft},
    };
    for (const auto& c : cases) {
        CReadingViewHarness h;
        SetPaging(h, c.paging);
        h.controller->animationType = 1;
        h.Open(0, 3);
        CMKDocPageGroupView* m = h.view->getCurrentReadingPageView();
        h.Touch().Tap(h.Quarter(c.area));
        const pf::CTransition curl = pf::RunningTransition(m);
        EXPECT_EQ(curl.type, "pageCurl");
        EXPECT_EQ(curl.subtype, c.subtype) << "area " << c.area;
        EXPECT_DOUBLE_EQ(curl.duration, 0.35);
        EXPECT_FLOAT_EQ(curl.endProgress, 0.99f);
        EXPECT_TRUE(m->IsHidden());
        EXPECT_FALSE(h.view->IsUserInteractionEnabled());
        EXPECT_EQ(h.view->getOffsestCount(), 1);
        // The neighbour lies right under the current group.
        ASSERT_EQ(h.view->Subviews().size(), 2u);
        EXPECT_EQ(h.view->Subviews()[1].get(), m);
        h.clock.Advance(0.34);
        EXPECT_EQ(h.controller->currentPage, 3);
        h.clock.Advance(0.02);
        h.Settle();
        EXPECT_EQ(h.controller->currentPage, c.page) << "area " << c.area;
        EXPECT_TRUE(h.view->IsUserInteractionEnabled());
        EXPECT_TRUE(h.view->scrollEnabled);
        EXPECT_EQ(h.view->getOffsestCount(), 0);
        EXPECT_FALSE(h.view->getCurrentReadingPageView()->IsHidden());
    }
}

// A curl whose values name no direction only gives the fingers back.
TEST(PageTurningTest, CurlWithoutADirection)
{
    CReadingViewHarness h;
    h.Open(0, 3);
    h.view->SetUserInteractionEnabled(false);
    h.view->scrollEnabled = false;
    h.view->animationDidStop({{"scrollHorizontalPage", "sideways"}}, true);
    h.view->animationDidStop({}, true);
    EXPECT_TRUE(h.view->IsUserInteractionEnabled());
    EXPECT_TRUE(h.view->scrollEnabled);
    EXPECT_EQ(h.controller->currentPage, 3);
    EXPECT_EQ(h.controller->updates, 1);
}

// The quarter rule: a drag showing exactly a quarter of the neighbour (a
// quarter of the view past the 10-point gap) snaps back, one point more
// turns; both ways, on both axes.
TEST(PageTurningTest, DragQuarterRule)
{
    const struct {
        EPaging paging;
        double dx, dy;
        int page;
    } cases[] = {
        {EPaging::kHorizontal, -202, 0, 3}, {EPaging::kHorizontal, -203, 0, 4}, {EPaging::kHorizontal, 202, 0, 3},
        {EPaging::kHorizontal, 203, 0, 2},  {EPaging::kHorizontal, -5, 0, 3},   {EPaging::kVertical, 0, -266, 3},
        {EPaging::kVertical, 0, -267, 4},   {EPaging::kVertical, 0, 266, 3},    {EPaging::kVertical, 0, 267, 2},
    };
    for (const auto& c : cases) {
        CReadingViewHarness h;
        SetPaging(h, c.paging);
        h.controller->defaultSize = pf::MakeSize(768, 1024);
        h.Open(0, 3);
        const pf::CPoint from = pf::MakePoint(400, c.dy < 0 ? 700 : 300);
        h.Touch().Drag(from, pf::MakePoint(from.x + c.dx, from.y + c.dy), 0.4);
        h.Wait(1.0);
        const std::string what = "drag " + std::to_string(c.dx) + "," + std::to_string(c.dy);
        EXPECT_EQ(h.controller->currentPage, c.page) << what;
        EXPECT_EQ(h.view->getOffsestCount(), 0);
        EXPECT_EQ(h.view->ContentOffset(), pf::MakePoint(0, 0)) << what;
        EXPECT_EQ(h.view->Subviews().size(), 1u) << what;
    }
}

// A throw turns as soon as any of the neighbour shows.
TEST(PageTurningTest, FlingTurnsOnASliver)
{
    const struct {
        double dx;
        int page;
    } cases[] = {{-24, 4}, {24, 2}};
    for (const auto& c : cases) {
        CReadingViewHarness h;
        h.controller->defaultSize = pf::MakeSize(768, 1024);
        h.Open(0, 3);
        h.Touch().Fling(pf::MakePoint(400, 500), pf::MakePoint(400 + c.dx, 500), 0.05);
        h.Wait(1.0);
        EXPECT_EQ(h.controller->currentPage, c.page) << "fling " << c.dx;
        EXPECT_EQ(h.view->getOffsestCount(), 0);
        EXPECT_EQ(h.view->ContentOffset().x, 0);
    }
}

// Taps step through a zoomed page before one turns it; with the reversed
// direction sideways taps neither step nor turn nor pass on.
TEST(PageTurningTest, TapsScrollThroughAZoomedPage)
{
    for (bool reverse : {false, true}) {
        CReadingViewHarness h;
        h.Settings().setBDirectionReverse(reverse);
        h.controller->rawSizes = true;
        h.controller->defaultSize = pf::MakeSize(1536, 1024);
        h.Open(0, 3);
        std::vector<float> offsets;
        for (int i = 0; i < 3; ++i) {
            h.Touch().Tap(h.Quarter(1));
            h.Wait(0.8);
            offsets.push_back(h.view->ContentOffset().x);
        }
        if (!reverse) {
            EXPECT_EQ(offsets, (std::vector<float>{384, 768, 0}));
            EXPECT_EQ(h.controller->currentPage, 4);
        } else {
            EXPECT_EQ(offsets, (std::vector<float>{0, 0, 0}));
            EXPECT_EQ(h.controller->currentPage, 3);
            EXPECT_EQ(h.tapAnswers, (std::vector<bool>{false, false, false}));
        }
    }
}

// A slide to the previous page of a page narrower than the view ends at
// x = 0, never below.
TEST(PageTurningTest, SlideToANarrowPreviousPage)
{
    CReadingViewHarness h;
    h.controller->defaultSize = pf::MakeSize(400, 1000);
    h.Open(0, 3);
    float lowest = 0;
    h.Touch().Tap(h.Quarter(0));
    for (int i = 0; i < 10; ++i) {
        h.clock.Advance(0.05);
        lowest = std::min(lowest, h.view->ContentOffset().x);
    }
    h.Settle();
    EXPECT_EQ(h.controller->currentPage, 2);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(h.view->ContentOffset().x, 0);
    const pf::CImage shot = h.Snapshot("narrow-previous-2");
    EXPECT_TRUE(SameColor(shot.PixelAt(384, 512), PageColor(2)));
    EXPECT_TRUE(SameColor(shot.PixelAt(100, 512), pf::CColor255{0, 0, 0, 0}));
    EXPECT_TRUE(kitviews::MatchesGolden(shot, "narrow-previous-2"));
}

// At the ends nothing moves and the controller hears of the edge.
TEST(PageTurningTest, FirstAndLastPage)
{
    for (int animation : {0, 1, 2}) {
        CReadingViewHarness h;
        h.controller->pageCount = 5;
        h.controller->animationType = animation;
        h.Open(0, 1);
        h.Touch().Tap(h.Quarter(0));
        h.Wait(1.0);
        EXPECT_EQ(h.controller->currentPage, 1);
        EXPECT_GE(h.controller->firstPageReports, 1);
        h.controller->DrawPage(5);
        h.Settle();
        h.Touch().Tap(h.Quarter(1));
        h.Wait(1.0);
        EXPECT_EQ(h.controller->currentPage, 5) << "animation " << animation;
        EXPECT_GE(h.controller->lastPageReports, 1);
        EXPECT_EQ(h.view->getOffsestCount(), 0);
        EXPECT_EQ(h.view->Subviews().size(), 1u);
    }
}

}  // namespace ORVIA_UNITY_ID
