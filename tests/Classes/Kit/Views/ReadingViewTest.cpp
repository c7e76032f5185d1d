#include "Classes/Kit/Views/ReadingReflowDocView.h"

#include "ReadingViewGolden.h"
#include "ReadingViewHarness.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using kitviews::CReadingViewHarness;
using kitviews::PageColor;
using kitviews::SameColor;

// The page numbers of a group's two sides by layout; a requested page 0 or
// below counts as page 1.
TEST(ReadingViewTest, SpreadsPerLayout)
{
    const struct {
        int layout, page, left, right, answer;
    } cases[] = {
        {0, 5, 5, 0, 5},   {1, -3, 1, 0, 1},  {2, 1, 1, 2, 1},   {2, 4, 3, 4, 3},   {2, 0, 1, 2, 1},
        {2, 7, 7, 8, 7},   {3, 1, -1, 1, 1},  {3, 0, -1, 1, 1},  {3, 2, 2, 3, 2},   {3, 3, 2, 3, 2},
        {3, 6, 6, 7, 6},
    };
    for (const auto& c : cases) {
        CReadingViewHarness h;
        h.Open(c.layout);
        EXPECT_EQ(h.view->setPageCustomLayoutPageNumber(c.page, pf::CRect{}), c.answer)
            << "layout " << c.layout << " page " << c.page;
        EXPECT_EQ(h.LeftPage(), c.left) << "layout " << c.layout << " page " << c.page;
        EXPECT_EQ(h.RightPage(), c.right) << "layout " << c.layout << " page " << c.page;
        if (h.view->getImageViewSecond()) {
            EXPECT_EQ(h.view->getImageViewSecond()->docPageData()->rcPage(), h.view->getImageViewSecondRect());
        }
    }
    // An unknown layout numbers no side.
    CReadingViewHarness h;
    h.Open(0);
    h.view->nViewLayout = 7;
    EXPECT_EQ(h.view->setPageCustomLayoutPageNumber(4, pf::CRect{}), 4);
    EXPECT_EQ(h.LeftPage(), -1);
}

// Zoom limits of a fixed page: the base zoom times 1024 points over the
// longer side (the width under layout 1), never zooming out past the view;
// the first-generation tablet alone gets base 2.
TEST(ReadingViewTest, FixedZoomLimits)
{
    const struct {
        const char* machine;
        int layout;
        pf::CSize page;
        bool raw;
        float minimum, maximum;
    } cases[] = {
        {"x86_64", 0, pf::MakeSize(400, 1000), false, 1, 4.0f},
        {"x86_64", 1, pf::MakeSize(400, 1000), false, 1, 4096.0f / 768},
        {"iPad1,1", 0, pf::MakeSize(400, 1000), false, 1, 2.0f},
        {"iPad2,1", 0, pf::MakeSize(400, 1000), false, 1, 4.0f},
        {"x86_64", 0, pf::MakeSize(1536, 1024), true, 0.5f, 4096.0f / 1536},
        {"x86_64", 1, pf::MakeSize(300, 4096), true, 1, 4096.0f / 300},
        {"x86_64", 0, pf::MakeSize(300, 4096), true, 0.25f, 1},
    };
    for (const auto& c : cases) {
        CReadingViewHarness h;
        pf::CDeviceFacts facts = pf::CurrentDevice();
        facts.machine = c.machine;
        pf::SetCurrentDevice(facts);
        h.controller->defaultSize = c.page;
        h.controller->rawSizes = c.raw;
        h.Open(c.layout);
        EXPECT_FLOAT_EQ(h.view->MinimumZoomScale(), c.minimum) << c.machine << " layout " << c.layout;
        EXPECT_FLOAT_EQ(h.view->MaximumZoomScale(), c.maximum) << c.machine << " layout " << c.layout;
        EXPECT_EQ(h.view->ZoomScale(), 1);
    }
}

// Reflowed pages zoom from 0.1 to 6 whatever their size.
TEST(ReadingViewTest, ReflowZoomLimits)
{
    CReadingViewHarness h;
    h.Open(0, 1, true);
    EXPECT_FLOAT_EQ(h.view->MinimumZoomScale(), 0.1f);
    EXPECT_FLOAT_EQ(h.view->MaximumZoomScale(), 6.0f);
    EXPECT_EQ(h.view->nDisOfTwoPage, 0);
}

// The neighbours are built off screen and filled by the preload: the next
// and previous spreads carry the right numbers and show their pages'
// colours; at the last page no next group is asked for.
TEST(ReadingViewTest, NeighboursArePreloaded)
{
    CReadingViewHarness h;
    h.Open(3, 4);
    EXPECT_EQ(h.LeftPage(), 4);
    EXPECT_EQ(h.RightPage(), 5);
    auto next = h.view->getNextPageView();
    auto previous = h.view->getPreviousPageView();
    ASSERT_TRUE(next && previous);
    EXPECT_EQ(next->leftData()->nPageNumber(), 6);
    EXPECT_EQ(next->rightData()->nPageNumber(), 7);
    EXPECT_EQ(previous->leftData()->nPageNumber(), 2);
    EXPECT_EQ(previous->rightData()->nPageNumber(), 3);
    EXPECT_EQ(next->Superview(), nullptr);
    ASSERT_TRUE(next->imageViewLeft()->Image().IsValid());
    EXPECT_TRUE(SameColor(next->imageViewLeft()->Image().PixelAt(2, 2), PageColor(6)));
    EXPECT_TRUE(SameColor(previous->imageViewRight()->Image().PixelAt(2, 2), PageColor(3)));
    EXPECT_EQ(h.controller->tags, (std::vector<std::string>{"Current", "Current", "Next", "Previous"}));

    CReadingViewHarness last;
    last.controller->pageCount = 9;
    last.Open(3, 8);
    EXPECT_EQ(last.view->getNextPageView(), nullptr);
    EXPECT_NE(last.view->getPreviousPageView(), nullptr);
}

// A fixed view flushes a backlog of four before queueing the fifth, the
// newest first; a reflow view keeps every request.
TEST(ReadingViewTest, PageLoadQueuePolicy)
{
    for (bool reflow : {false, true}) {
        CReadingViewHarness h;
        h.Open(0, 5, reflow);
        pf::COperationQueue* queue = h.view->getPageLoadingQueue();
        queue->SetSuspended(true);
        std::vector<std::shared_ptr<CMKDocPageGroupView>> groups;
        for (int i = 0; i < 4; ++i)
            groups.push_back(h.view->createNextPageView());
        EXPECT_EQ(queue->Count(), 4u);
        std::vector<std::shared_ptr<pf::COperation>> four = queue->Operations();
        groups.push_back(h.view->createNextPageView());
        const std::vector<std::shared_ptr<pf::COperation>> after = queue->Operations();
        if (!reflow) {
            for (const auto& op : four)
                EXPECT_TRUE(op->IsCancelled());
            // The flushed ones only wait to be dropped by the suspended
            // queue; the one left is the newest, at the top priority.
            ASSERT_EQ(after.size(), 5u);
            std::vector<std::shared_ptr<pf::COperation>> live;
            for (const auto& op : after) {
                if (!op->IsCancelled())
                    live.push_back(op);
            }
            ASSERT_EQ(live.size(), 1u);
            EXPECT_EQ(live[0]->Priority(), pf::kPriorityVeryHigh);
        } else {
            for (const auto& op : four)
                EXPECT_FALSE(op->IsCancelled());
            ASSERT_EQ(after.size(), 5u);
            EXPECT_EQ(after.back()->Priority(), pf::kPriorityNormal);
        }
        queue->SetSuspended(false);
        h.Settle();
    }
}

// Work not wanted any more (the book closing) leaves its group empty.
TEST(ReadingViewTest, UnwantedPreloadDoesNothing)
{
    CReadingViewHarness h;
    h.controller->loadingWanted = false;
    h.Open(0, 5);
    ASSERT_NE(h.view->getNextPageView(), nullptr);
    EXPECT_FALSE(h.view->getNextPageView()->imageViewLeft()->Image().IsValid());
    EXPECT_EQ(h.controller->renders.load(), 1);
}

// Without loading ahead, either view draws the page shown and renders no
// neighbour; turned back on, the next open loads them again.
TEST(ReadingViewTest, NoNeighboursLoadedAheadWhenTurnedOff)
{
    for (bool reflow : {false, true}) {
        SCOPED_TRACE(reflow ? "reflow" : "fixed");
        CMKReadingFixedDocView::setLoadsNeighboursAhead(false);
        CReadingViewHarness h;
        h.Open(0, 3, reflow);
        CMKReadingFixedDocView::setLoadsNeighboursAhead(true);
        EXPECT_EQ(h.controller->renders.load(), 1);
        ASSERT_NE(h.view->getCurrentReadingPageView(), nullptr);
        EXPECT_TRUE(h.view->getCurrentReadingPageView()->imageViewLeft()->Image().IsValid());
        if (const auto next = h.view->getNextPageView()) {
            EXPECT_FALSE(next->imageViewLeft()->Image().IsValid());
        }
        EXPECT_EQ(h.view->getPageLoadingQueue()->Count(), 0u);

        CReadingViewHarness again;
        again.Open(0, 3, reflow);
        EXPECT_EQ(again.controller->renders.load(), 3);
    }
}

// The reflow view computes its neighbours' descriptors in the preload; on
// its last page it shows the settings' background and no separator.
TEST(ReadingViewTest, ReflowNeighboursAndLastPage)
{
    CReadingViewHarness h;
    h.controller->pageCount = 6;
    h.Settings().setBackgroundColor(pf::MakeColor(0.1, 0.2, 0.3));
    h.Open(2, 3, true);
    auto next = h.view->getNextPageView();
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->leftData());
    EXPECT_EQ(next->leftData()->nPageNumber(), 5);
    EXPECT_EQ(next->rightData()->nPageNumber(), 6);
    EXPECT_NE(next->seperatedImageView(), nullptr);
    EXPECT_NE(h.view->getCurrentReadingPageView()->seperatedImageView(), nullptr);
    h.controller->DrawPage(5);
    EXPECT_EQ(h.view->getCurrentReadingPageView()->seperatedImageView(), nullptr);
    EXPECT_EQ(h.view->BackgroundColor(), pf::MakeColor(0.1, 0.2, 0.3));
}

// The reflow view's background: the reader's colour first, else its
// picture repeated, else clear; a fixed view stays clear either way.
TEST(ReadingViewTest, ReflowBackgroundFromColourOrPicture)
{
    auto* pixels = new uint32_t[4]{0xff102030u, 0xff102030u, 0xff102030u, 0xff102030u};
    const pf::CImage picture =
        pf::CImage::Adopt(reinterpret_cast<uint8_t*>(pixels), 2, 2, 8, pf::EPixelFormat::kPremultipliedARGB, 1,
                          [](uint8_t* p) { delete[] reinterpret_cast<uint32_t*>(p); });
    const pf::CColor colour = pf::MakeColor(0.5, 0.25, 0);
    const struct {
        bool reflow, withColour, withPicture;
        bool expectColour, expectPattern;
    } cases[] = {
        {true, true, true, true, false},   {true, false, true, false, true}, {true, false, false, false, false},
        {false, false, true, false, false}, {false, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reflow << c.withColour << c.withPicture);
        CReadingViewHarness h;
        h.Settings().setBackgroundColor(c.withColour ? std::optional<pf::CColor>(colour) : std::nullopt);
        h.Settings().setBackgroundImage(c.withPicture ? picture : pf::CImage());
        h.Open(0, 1, c.reflow);
        EXPECT_EQ(h.view->BackgroundPattern().IsValid(), c.expectPattern);
        EXPECT_EQ(h.view->BackgroundColor(), c.expectColour ? std::optional<pf::CColor>(colour)
                                                            : (c.expectPattern ? std::nullopt
                                                                               : std::optional(pf::ClearColor())));
        h.Settings().setBackgroundColor(std::nullopt);
        h.Settings().setBackgroundImage(pf::CImage());
    }
}

// Two-page spreads on screen: each half shows its page's colour; under
// layout 3 page 1 stands alone on the right and the left slot stays empty.
TEST(ReadingViewTest, SpreadSnapshot)
{
    const struct {
        int layout, page, left, right;
        const char* name;
    } cases[] = {
        {2, 3, 3, 4, "spread-3-4"},
        {3, 1, 0, 1, "spread-first-page-alone"},
        {3, 3, 2, 3, "spread-2-3"},
    };
    for (const auto& c : cases) {
        CReadingViewHarness h;
        h.Open(c.layout, c.page);
        const pf::CImage shot = h.Snapshot(c.name);
        ASSERT_TRUE(shot.IsValid());
        const pf::CRect left =
            h.view->getImageViewFirst()->ConvertRectTo(h.view->getImageViewFirst()->Bounds(), nullptr);
        const pf::CRect right =
            h.view->getImageViewSecond()->ConvertRectTo(h.view->getImageViewSecond()->Bounds(), nullptr);
        const pf::CColor255 l = shot.PixelAt(int(pf::MidX(left)), int(pf::MidY(left)));
        const pf::CColor255 r = shot.PixelAt(int(pf::MidX(right)), int(pf::MidY(right)));
        if (c.left == 0) {
            EXPECT_EQ(l.alpha, 0) << c.name;
        } else {
            EXPECT_TRUE(SameColor(l, PageColor(c.left))) << c.name;
        }
        EXPECT_TRUE(SameColor(r, PageColor(c.right))) << c.name;
        EXPECT_TRUE(kitviews::MatchesGolden(shot, c.name));
    }
}

// The scale at the end of a pinch: the pages and the group grow by it and
// the pages are to be rendered at their new frames; an empty cache drops
// the neighbours.
TEST(ReadingViewTest, ViewScaleAndClearedCache)
{
    CReadingViewHarness h;
    h.Open(2, 3);
    const pf::CRect left = h.view->getImageViewFirstRect();
    const pf::CRect group = h.view->getCurrentReadingPageView()->Frame();
    h.view->setViewScale(2);
    EXPECT_EQ(h.view->getImageViewFirstRect(), pf::Integral(pf::MakeRect(left.origin.x * 2, left.origin.y * 2,
                                                                         left.size.width * 2, left.size.height * 2)));
    EXPECT_EQ(h.view->getImageViewFirst()->docPageData()->rcPage(), h.view->getImageViewFirstRect());
    EXPECT_EQ(h.view->getCurrentReadingPageView()->Frame(),
              pf::MakeRect(0, 0, group.size.width * 2, group.size.height * 2));
    EXPECT_EQ(h.view->ContentSize(), pf::MakeSize(group.size.width * 2, group.size.height * 2));
    ASSERT_TRUE(h.view->getNextPageView() && h.view->getPreviousPageView());
    h.view->clearCachePages();
    EXPECT_EQ(h.view->getNextPageView(), nullptr);
    EXPECT_EQ(h.view->getPreviousPageView(), nullptr);
    EXPECT_EQ(h.view->Subviews().size(), 1u);
}

// With the reversed direction the page cannot be dragged sideways before a
// turn is committed.
TEST(ReadingViewTest, ReversedDirectionLocksSidewaysDragging)
{
    const struct {
        bool reverse, draggedEnd;
        float x;
    } cases[] = {{true, false, 0}, {true, true, 50}, {false, false, 50}};
    for (const auto& c : cases) {
        CReadingViewHarness h;
        h.Settings().setBDirectionReverse(c.reverse);
        h.controller->rawSizes = true;
        h.controller->defaultSize = pf::MakeSize(1536, 2048);
        h.Open(0, 3);
        h.view->setLockedPosition();
        h.view->SetContentOffset(pf::MakePoint(50, 7));
        h.view->bDraggedEnd = c.draggedEnd;
        h.view->disableHorizontalDragging();
        EXPECT_EQ(h.view->ContentOffset(), pf::MakePoint(c.x, 7));
    }
}

}  // namespace ORVIA_UNITY_ID
