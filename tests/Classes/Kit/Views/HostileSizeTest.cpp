/*
 * Runs the fixed and reflow reading views on page sizes and zoom scales that are zero, negative,
 * not a number or huge, and on a page group that was given no page data. Each combination builds
 * its own harness, so no page, zoom or animation state carries over. Gestures go through the
 * harness and are followed by a wait on its clock, because turns commit only when their animation
 * ends. The checks then look for finite geometry and for no animation still counted.
 */
#include "Classes/Kit/Views/ReadingReflowDocView.h"

#include "ReadingViewHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ORVIA_UNITY_ID {

using kitviews::CReadingViewHarness;

// Tests all four numbers, since one NaN or infinity spoils later arithmetic; zero and negative
// sizes still pass.
bool IsFiniteRect(const pf::CRect& r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// Page sizes from a damaged book: the views lay out with finite frames and
// zoom limits, turn by tap, drag and curl, end every animation and take a
// snapshot, in every layout and in both views.
TEST(HostileSizeTest, DamagedPageSizesLayOutTurnAndSnapshot)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The last two are extreme in shape: scaled to a width of 768, a page of 1e9 by 10 would be
    // less than 0.00001 points high.
    const pf::CSize sizes[] = {
        pf::MakeSize(0, 0), pf::MakeSize(-100, 500), pf::MakeSize(nan, 800), pf::MakeSize(inf, 100),
        pf::MakeSize(1e9, 1e9), pf::MakeSize(1e9, 10), pf::MakeSize(0.001, 1e9),
    };
    int index = 0;
    for (const pf::CSize& size : sizes) {
        for (int layout = 0; layout <= 3; ++layout) {
            for (bool reflow : {false, true}) {
                const std::string what = "size " + std::to_string(index) + " layout " + std::to_string(layout) +
                                         (reflow ? " reflow" : " fixed");
                CReadingViewHarness h;
                h.controller->rawSizes = true;
                h.controller->defaultSize = pf::MakeSize(600, 800);
                // Every other page is damaged, so a spread mixes the two.
                for (int page = 1; page <= 20; page += 2)
                    h.controller->sizes[page] = size;
                // Opens on page 3, which is odd and so damaged, while its neighbours 2 and 4 keep
                // 600 by 800.
                h.Open(layout, 3, reflow);
                // Infinity is greater than 0, so the sign check alone would let it through.
                EXPECT_TRUE(std::isfinite(h.view->MinimumZoomScale()) && h.view->MinimumZoomScale() > 0) << what;
                EXPECT_TRUE(std::isfinite(h.view->MaximumZoomScale())) << what;
                EXPECT_GE(h.view->MaximumZoomScale(), h.view->MinimumZoomScale()) << what;
                // Two taps forward and one back; a second of waiting outlasts both the 0.2 s slide
                // and the 0.35 s curl.
                for (int area : {1, 1, 0}) {
                    h.Touch().Tap(h.Quarter(area));
                    h.Wait(1.0);
                }
                h.controller->animationType = 1;
                h.Touch().Tap(h.Quarter(1));
                h.Wait(1.0);
                // The drag moves 400 points left, well past a quarter of a 768-point view, and the
                // fling then goes the other way.
                h.Touch().Drag(pf::MakePoint(600, 500), pf::MakePoint(200, 500), 0.3);
                h.Wait(1.0);
                h.Touch().Fling(pf::MakePoint(200, 500), pf::MakePoint(400, 500), 0.05);
                h.Wait(1.0);
                EXPECT_EQ(h.view->getOffsestCount(), 0) << what;
                // A curl switches touches off while it runs, so this fails if its end was never
                // handled.
                EXPECT_TRUE(h.view->IsUserInteractionEnabled()) << what;
                CMKDocPageGroupView* group = h.view->getCurrentReadingPageView();
                ASSERT_NE(group, nullptr) << what;
                EXPECT_TRUE(IsFiniteRect(group->Frame())) << what;
                EXPECT_TRUE(IsFiniteRect(group->rcCellOriginal())) << what;
                EXPECT_TRUE(std::isfinite(h.view->ContentOffset().x)) << what;
                EXPECT_GT(h.controller->currentPage, 0) << what;
                EXPECT_TRUE(h.Snapshot("hostile").IsValid()) << what;
            }
        }
        ++index;
    }
}

// A zoom of nothing, none at all or a negative one is never divided by:
// the view keeps laying out at a usable scale, and a pinch stays within
// the limits.
TEST(HostileSizeTest, ZoomOutsideTheLimits)
{
    for (double scale : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), 1e12}) {
        CReadingViewHarness h;
        h.Open(0, 3);
        const pf::CRect before = h.view->getCurrentReadingPageView()->Frame();
        h.view->setViewScale(scale);
        h.view->dScale = scale;
        h.view->setEdgeViewImage();
        h.view->resetZoomScale();
        const pf::CRect after = h.view->getCurrentReadingPageView()->Frame();
        EXPECT_TRUE(IsFiniteRect(after)) << scale;
        // Written as !(scale > 0) because NaN fails every comparison and scale <= 0 would miss it.
        // 1e12 skips the equality and needs only a finite frame.
        if (!(scale > 0) || !std::isfinite(scale)) {
            EXPECT_EQ(after, before) << scale;
        }
        h.view->dScale = 1;
        h.view->setEdgeViewImage();
        h.Touch().Pinch(pf::MakePoint(384, 512), 100, 900, 0.3);
        h.Wait(1.0);
        // The small tolerance on both limits absorbs float rounding.
        EXPECT_LE(h.view->ZoomScale(), h.view->MaximumZoomScale() + 1e-4f);
        EXPECT_GE(h.view->ZoomScale(), h.view->MinimumZoomScale() - 1e-4f);
        h.Touch().Tap(h.Quarter(1));
        h.Wait(1.0);
        EXPECT_EQ(h.view->getOffsestCount(), 0) << scale;
    }
}

// A page group with no descriptors: nothing to number, no neighbours to
// build, taps answered without a turn.
TEST(HostileSizeTest, GroupWithoutDescriptors)
{
    for (bool reflow : {false, true}) {
        CReadingViewHarness h;
        const pf::CRect frame = pf::MakeRect(0, 0, 768, 1024);
        // The view is wired up by hand instead of through Open, so its group never receives page
        // descriptors.
        h.window = pf::CWindow::Create(frame);
        h.view = reflow ? std::static_pointer_cast<CMKReadingFixedDocView>(CMKReadingReflowDocView::initWithFrame(frame))
                        : CMKReadingFixedDocView::initWithFrame(frame);
        h.controller->view = h.view;
        h.view->readingDocDelegate = h.controller;
        h.view->SetDelegate(h.controller);
        h.window->AddSubview(h.view);
        h.AddTapAreas();
        h.view->rcInitFrame = frame;
        h.view->setLayout(2);
        // The page number comes back unchanged even with no descriptor to store it in.
        EXPECT_EQ(h.view->setPageCustomLayoutPageNumber(3, frame), 3);
        h.view->setImageViewImage(pf::CImage{}, pf::CImage{});
        h.view->setEdgeViewImage();
        h.Settle();
        EXPECT_EQ(h.view->getNextPageView(), nullptr);
        EXPECT_EQ(h.view->getPreviousPageView(), nullptr);
        h.Touch().Tap(h.Quarter(1));
        h.Wait(1.0);
        h.Touch().Drag(pf::MakePoint(600, 500), pf::MakePoint(100, 500), 0.3);
        h.Wait(1.0);
        EXPECT_EQ(h.view->getOffsestCount(), 0);
        EXPECT_TRUE(h.Snapshot("no-descriptors").IsValid());
    }
}

}  // namespace ORVIA_UNITY_ID
