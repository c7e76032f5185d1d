#include "AnnotationViewsHarness.h"

#include "Classes/Annotation/Views/AnnPencilView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace ORVIA_UNITY_ID {

using namespace annviews;

bool IsRed(const pf::CColor255& c) { return c.red > 200 && c.green < 120 && c.blue < 120; }

// A stroke drawn with the finger: points off the page are not collected,
// the end fits the view to the stroke and tells the controller's delegate.
TEST(AnnPencilView, CollectsAStrokeOnThePageAndFitsItWhenDone)
{
    CAnnotationViewsHarness h;
    auto object = Pencil({}, false);
    auto view = std::static_pointer_cast<AnnPencilView>(h.Show(object));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Frame(), h.parent->Bounds()) << "over the whole parent while drawing";
    EXPECT_FALSE(view->bDone);
    // From the page (x 100..500) to beyond its right edge.
    h.driver->Drag(pf::MakePoint(200, 300), pf::MakePoint(700, 300), 0.5);
    const auto points = AnnotationView::pointsOf(object.get());
    ASSERT_GE(points.size(), 2u);
    EXPECT_TRUE(view->bDone);
    EXPECT_TRUE(object->bDone());
    EXPECT_EQ(h.owner->Count("doneAnnOjectWithView"), 1u);
    EXPECT_EQ(h.owner->Count("cancelEditMenu:1"), 1u);
    // Fitted: the collected stroke (x 200 up to the page's edge) grown by the line.
    const double line = view->lineWidth2Pixel(1);
    const pf::CRect f = view->Frame();
    EXPECT_NEAR(f.origin.x, 200 - line, 1e-3);
    EXPECT_NEAR(f.origin.y, 300 - line, 1e-3);
    EXPECT_LE(f.origin.x + f.size.width, 500 + line + 1e-3);
    for (const auto& p : points) {
        // Relative to the new frame.
        EXPECT_GE(p.x, line - 1e-3);
        EXPECT_LT(double(p.x) + f.origin.x, 500);
    }
}

TEST(AnnPencilView, ASinglePointStrokeGetsAFrameOfTheLineWidth)
{
    CAnnotationViewsHarness h;
    auto object = Pencil({pf::MakePoint(150, 160)});
    auto view = h.Show(object);
    const double line = view->lineWidth2Pixel(1);
    EXPECT_NEAR(view->Frame().origin.x, 150 - line, 1e-3);
    EXPECT_NEAR(view->Frame().size.width, 1 + 2 * line, 1e-3);
    EXPECT_NEAR(view->Frame().size.height, 1 + 2 * line, 1e-3);
}

TEST(AnnPencilView, DraggingAFinishedDrawingStopsAtThePageEdge)
{
    CAnnotationViewsHarness h;
    auto view =
        std::static_pointer_cast<AnnPencilView>(h.Show(Pencil({pf::MakePoint(200, 200), pf::MakePoint(240, 230)})));
    ASSERT_TRUE(view && view->bDone);
    const pf::CSize size = view->Frame().size;
    h.driver->Drag(pf::MakePoint(220, 215), pf::MakePoint(740, 1000), 0.5);
    const pf::CRect f = view->Frame();
    EXPECT_NEAR(f.origin.x + f.size.width, 500, 1e-3);
    EXPECT_NEAR(f.origin.y + f.size.height, 600, 1e-3);
    EXPECT_EQ(f.size, size);
    EXPECT_EQ(h.owner->Count("touchPencilBegan"), 1u);
    EXPECT_EQ(h.owner->Count("touchPencilEnd"), 1u);
    // The drag's end shows the pencil's menu, aimed at its frame.
    EXPECT_TRUE(pf::CEditMenu::Shared().IsMenuVisible());
    h.driver->Drag(pf::MakePoint(480, 590), pf::MakePoint(0, 0), 0.5);
    EXPECT_NEAR(view->Frame().origin.x, 100, 1e-3);
    EXPECT_NEAR(view->Frame().origin.y, 100, 1e-3);
}

TEST(AnnPencilView, SegmentsWithAnEndOffThePageAreNotDrawn)
{
    CAnnotationViewsHarness h;
    auto object = Pencil({pf::MakePoint(150, 150), pf::MakePoint(200, 200), pf::MakePoint(550, 250)});
    object->setWidth(2);
    auto view = h.Show(object);
    const pf::CImage shot = h.Snapshot("pencil_page_edge");
    EXPECT_TRUE(IsRed(shot.PixelAt(175, 175)));
    // On the second segment, still over the page.
    EXPECT_FALSE(IsRed(shot.PixelAt(400, 228)));
    EXPECT_FALSE(IsRed(shot.PixelAt(300, 214)));
}

TEST(AnnPencilView, RecolouredStrokeDrawsInTheNewColour)
{
    CAnnotationViewsHarness h;
    auto object = Pencil({pf::MakePoint(150, 300), pf::MakePoint(300, 300)});
    auto view = h.Show(object);
    view->performMenuAction("selectlineOrangeItem");
    view->performMenuAction("selectFivePixelMenuItem");
    const pf::CImage shot = h.Snapshot("pencil_orange_5");
    EXPECT_TRUE(Near(shot.PixelAt(200, 300), 255, 114, 0, 8));
    // Five points on a tablet are about 9 view points: 3 off the middle is
    // still inked, 6 off it is not.
    EXPECT_TRUE(Near(shot.PixelAt(200, 303), 255, 114, 0, 8));
    EXPECT_TRUE(Near(shot.PixelAt(200, 306), 255, 255, 255, 8));
}

// A million points from a damaged store: drawn in bounded time; points that
// are not numbers are left out.
TEST(AnnPencilView, AMillionPointStrokeDrawsInBoundedTime)
{
    CAnnotationViewsHarness h;
    std::vector<pf::CPoint> points;
    points.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        points.push_back(i % 1000 == 7 ? pf::CPoint{NAN, 5} : pf::MakePoint(150 + (i % 300), 150 + (i / 3000)));
    const auto start = std::chrono::steady_clock::now();
    auto view = h.Show(Pencil(points));
    ASSERT_TRUE(view);
    EXPECT_TRUE(std::isfinite(view->Frame().size.width));
    const pf::CImage shot = h.Snapshot("pencil_million");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(shot.IsValid());
    EXPECT_EQ(AnnotationView::pointsOf(view->dataObject().get()).size(), 999000u);
}

}  // namespace ORVIA_UNITY_ID
