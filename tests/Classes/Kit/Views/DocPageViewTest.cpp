#include "Classes/Kit/Views/DocPageView.h"

#include "ReadingViewHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace ORVIA_UNITY_ID {

using kitviews::PageImage;

void ExpectRect(const pf::CRect& r, double x, double y, double w, double h, const std::string& what)
{
    EXPECT_FLOAT_EQ(r.origin.x, x) << what;
    EXPECT_FLOAT_EQ(r.origin.y, y) << what;
    EXPECT_FLOAT_EQ(r.size.width, w) << what;
    EXPECT_FLOAT_EQ(r.size.height, h) << what;
}

std::shared_ptr<CMKDocPageGroupView> MakeGroup(int layout, double w = 768, double h = 1024)
{
    auto group = CMKDocPageGroupView::initWithFrame(pf::MakeRect(0, 0, w, h));
    group->rcInitFrame = pf::MakeRect(0, 0, w, h);
    group->setLayout(layout);
    group->imageViewLeft()->setDocPageData(std::make_shared<CMKDocPageData>());
    if (group->imageViewRight())
        group->imageViewRight()->setDocPageData(std::make_shared<CMKDocPageData>());
    return group;
}

// Two pages split the view in halves; one page takes it whole and drops the
// right page view; coming back makes a right page view without a page.
TEST(DocPageViewTest, LayoutsMakeAndDropTheRightPage)
{
    auto group = MakeGroup(2);
    ExpectRect(group->imageViewLeft()->Frame(), 0, 0, 384, 1024, "left of two");
    ExpectRect(group->imageViewRight()->Frame(), 384, 0, 384, 1024, "right of two");
    EXPECT_TRUE(group->imageViewLeft()->ClipsToBounds());
    group->setLayout(1);
    EXPECT_EQ(group->imageViewRight(), nullptr);
    EXPECT_EQ(group->Subviews().size(), 1u);
    ExpectRect(group->imageViewLeft()->Frame(), 0, 0, 768, 1024, "one page");
    EXPECT_EQ(group->leftData()->nFitType(), 1);
    group->setLayout(3);
    ASSERT_NE(group->imageViewRight(), nullptr);
    EXPECT_EQ(group->rightData(), nullptr);
    EXPECT_EQ(group->leftData()->nFitType(), 0);
}

// Page sizes to the group's cell: centred on the taller page, a page without
// a usable size taking the other's (or half the view, or the view).
TEST(DocPageViewTest, BaseRectanglesFromPageSizes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int layout;
        pf::CSize left, right;
        pf::CRect bounds, leftFrame, rightFrame, cell;
    } cases[] = {
        {2, pf::MakeSize(300, 400), pf::MakeSize(300, 500), pf::MakeRect(0, 0, 600, 500), pf::MakeRect(0, 50, 300, 400),
         pf::MakeRect(300, 0, 300, 500), pf::MakeRect(84, 262, 600, 500)},
        {3, pf::MakeSize(0, 400), pf::MakeSize(300, 500), pf::MakeRect(0, 0, 600, 500), pf::MakeRect(0, 0, 300, 500),
         pf::MakeRect(300, 0, 300, 500), pf::MakeRect(84, 262, 600, 500)},
        {2, pf::MakeSize(300, 400), pf::MakeSize(nan, 500), pf::MakeRect(0, 0, 600, 400), pf::MakeRect(0, 0, 300, 400),
         pf::MakeRect(300, 0, 300, 400), pf::MakeRect(84, 312, 600, 400)},
        {2, pf::MakeSize(0, 0), pf::MakeSize(-3, 9), pf::MakeRect(0, 0, 768, 1024), pf::MakeRect(0, 0, 384, 1024),
         pf::MakeRect(384, 0, 384, 1024), pf::MakeRect(0, 0, 768, 1024)},
        {0, pf::MakeSize(500, 700), pf::CSize{}, pf::MakeRect(0, 0, 768, 1024), pf::MakeRect(0, 0, 500, 700),
         pf::CRect{}, pf::MakeRect(134, 162, 500, 700)},
        {0, pf::MakeSize(1000, 2000), pf::CSize{}, pf::MakeRect(0, 0, 768, 1024), pf::MakeRect(0, 0, 1000, 2000),
         pf::CRect{}, pf::MakeRect(0, 0, 1000, 2000)},
        {1, pf::MakeSize(-5, 100), pf::CSize{}, pf::MakeRect(0, 0, 768, 1024), pf::MakeRect(0, 0, 768, 1024),
         pf::CRect{}, pf::MakeRect(0, 0, 768, 1024)},
    };
    for (const auto& c : cases) {
        const std::string what = "layout " + std::to_string(c.layout) + " left " + std::to_string(c.left.width);
        auto group = MakeGroup(c.layout);
        group->setBaseRectfromSize(c.left, c.right);
        ExpectRect(group->Bounds(), c.bounds.origin.x, c.bounds.origin.y, c.bounds.size.width, c.bounds.size.height,
                   what + " bounds");
        ExpectRect(group->imageViewLeft()->Frame(), c.leftFrame.origin.x, c.leftFrame.origin.y,
                   c.leftFrame.size.width, c.leftFrame.size.height, what + " left");
        ExpectRect(group->leftData()->rcViewMinimumPage(), c.leftFrame.origin.x, c.leftFrame.origin.y,
                   c.leftFrame.size.width, c.leftFrame.size.height, what + " left base");
        if (group->imageViewRight())
            ExpectRect(group->imageViewRight()->Frame(), c.rightFrame.origin.x, c.rightFrame.origin.y,
                       c.rightFrame.size.width, c.rightFrame.size.height, what + " right");
        ExpectRect(group->rcCellOriginal(), c.cell.origin.x, c.cell.origin.y, c.cell.size.width, c.cell.size.height,
                   what + " cell");
    }
}

// A zoom scales the cell and every base rectangle, and the scaled frame is
// the size the page is rendered at.
TEST(DocPageViewTest, ZoomScalesBaseRectangles)
{
    auto group = MakeGroup(2);
    group->setBaseRectfromSize(pf::MakeSize(300, 400), pf::MakeSize(300, 500));
    group->zoomToFitScale(2);
    ExpectRect(group->Bounds(), 0, 0, 1200, 1000, "bounds");
    ExpectRect(group->imageViewLeft()->Frame(), 0, 100, 600, 800, "left");
    ExpectRect(group->rightData()->rcPage(), 600, 0, 600, 1000, "right page");
    // Nothing usable as a scale keeps the pages as they are.
    group->zoomToFitScale(std::numeric_limits<double>::quiet_NaN());
    ExpectRect(group->Bounds(), 0, 0, 600, 500, "no scale");
}

// A second tile replaces the first and a new page image never hides it; a
// tile sent from another thread appears once the main loop runs, and not at
// all for a page view gone by then.
TEST(DocPageViewTest, SharpTileStaysInFront)
{
    pf::CVirtualClock clock;
    pf::CRunLoop loop(clock);
    pf::SetMainRunLoop(&loop);
    auto page = CMKDocPageView::initWithFrame(pf::MakeRect(0, 0, 400, 600));
    page->drawTitledLayerImageOnMainThread(PageImage(1, pf::MakeSize(10, 10)), pf::MakeRect(5, 6, 100, 50));
    page->drawTitledLayerImageOnMainThread(PageImage(2, pf::MakeSize(10, 10)), pf::MakeRect(10, 20, 200, 100));
    ASSERT_EQ(page->Subviews().size(), 1u);
    ExpectRect(page->viewVisible()->Frame(), 10, 20, 200, 100, "tile");
    ExpectRect(page->viewVisible()->Bounds(), 0, 0, 200, 100, "tile bounds");
    page->AddSubview(pf::CView::Create(pf::MakeRect(0, 0, 1, 1)));
    page->drawBackgroundImage(PageImage(3, pf::MakeSize(4, 4)));
    EXPECT_EQ(page->Subviews().back().get(), page->viewVisible());

    std::thread([&] { page->drawTitledLayerImage(PageImage(4, pf::MakeSize(8, 8)), pf::MakeRect(1, 2, 30, 40)); })
        .join();
    ExpectRect(page->viewVisible()->Frame(), 10, 20, 200, 100, "before the main loop");
    loop.RunOnce();
    ExpectRect(page->viewVisible()->Frame(), 1, 2, 30, 40, "after the main loop");

    std::weak_ptr<CMKDocPageView> weak = page;
    std::thread([&] { page->drawTitledLayerImage(PageImage(5, pf::MakeSize(8, 8)), pf::MakeRect(0, 0, 5, 5)); })
        .join();
    page.reset();
    EXPECT_TRUE(weak.expired());
    loop.RunOnce();
    pf::SetMainRunLoop(nullptr);
}

// The separator: only under layout 2, centred, replaced when its colour
// changes; the kit bundle's two pictures differ.
TEST(DocPageViewTest, ColumnSeparator)
{
    KitScope kit;
    auto group = MakeGroup(3);
    group->setSperatedImage(false);
    EXPECT_EQ(group->seperatedImageView(), nullptr);
    group = MakeGroup(2, 1024, 900);
    group->setSperatedImage(false);
    ASSERT_NE(group->seperatedImageView(), nullptr);
    ExpectRect(group->seperatedImageView()->Frame(), 510.5, 66, 3, 768, "separator");
    const pf::CImage dark = group->seperatedImageView()->Image();
    ASSERT_TRUE(dark.IsValid());
    EXPECT_EQ(dark.PixelWidth(), 3);
    group->setSperatedImage(true);
    ASSERT_NE(group->seperatedImageView(), nullptr);
    const pf::CImage white = group->seperatedImageView()->Image();
    ASSERT_TRUE(white.IsValid());
    EXPECT_FALSE(kitviews::SameColor(dark.PixelAt(1, 384), white.PixelAt(1, 384)));
    EXPECT_EQ(group->Subviews().back().get(), group->seperatedImageView());
    group->setLayout(0);
    group->setSperatedImage(true);
    EXPECT_EQ(group->seperatedImageView(), nullptr);
}

// The steps through a zoomed page: the room itself when less than a window,
// equal steps under a window otherwise (two half steps for exactly one),
// nothing under one point of room.
TEST(DocPageViewTest, StepsThroughAZoomedPage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const pf::CRect window = pf::MakeRect(0, 0, 768, 1024);
    const struct {
        pf::CRect page;
        int area;
        pf::CPoint offset;
        pf::CRect window;
        pf::CRect expected;
    } cases[] = {
        {pf::MakeRect(0, 0, 1536, 2048), 1, pf::MakePoint(0, 0), window, pf::MakeRect(384, 0, 384, 1024)},
        {pf::MakeRect(0, 0, 1536, 2048), 1, pf::MakePoint(767.5, 0), window, pf::CRect{}},
        {pf::MakeRect(0, 0, 1268, 2048), 1, pf::MakePoint(0, 0), window, pf::MakeRect(500, 0, 500, 1024)},
        {pf::MakeRect(0, 0, 1536, 2048), 0, pf::MakePoint(300, 10), window, pf::MakeRect(0, 10, 300, 1024)},
        {pf::MakeRect(0, 0, 1536, 4096), 2, pf::MakePoint(0, 2000), window, pf::MakeRect(0, 1000, 768, 1000)},
        {pf::MakeRect(0, 0, 1536, 3000), 3, pf::MakePoint(0, 0), window, pf::MakeRect(0, 988, 768, 988)},
        {pf::MakeRect(0, 0, 1536, 3000), 4, pf::MakePoint(0, 0), window, pf::CRect{}},
        {pf::MakeRect(0, 0, 1536, 3000), 3, pf::MakePoint(0, 0), pf::CRect{}, pf::CRect{}},
        {pf::MakeRect(0, 0, nan, 3000), 1, pf::MakePoint(0, 0), window, pf::CRect{}},
    };
    for (const auto& c : cases) {
        const pf::CRect r = ScrollToNextRectObject::getNextRect(c.page, c.area, c.offset, c.window);
        ExpectRect(r, c.expected.origin.x, c.expected.origin.y, c.expected.size.width, c.expected.size.height,
                   "area " + std::to_string(c.area) + " page " + std::to_string(c.page.size.width));
    }
}

}  // namespace ORVIA_UNITY_ID
