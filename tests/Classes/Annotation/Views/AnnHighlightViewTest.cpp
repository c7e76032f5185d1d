/*
 * Paints highlight marks over the harness page and reads single pixels back to check colour,
 * extent and picking. A test builds a mark from line rectangles in the parent's coordinates, has
 * the harness show it, and then inspects the frame, a snapshot or the pick result. Colour changes
 * go through the view's menu action and must come before the snapshot that is to show them. The
 * last tests feed in damaged rectangles and no rectangles at all.
 */
#include "AnnotationViewsHarness.h"

#include "Classes/Annotation/Views/AnnHighlightView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace ORVIA_UNITY_ID {

using namespace annviews;

// The paper under a highlight takes its colour; the text stays black.
TEST(AnnHighlightView, DarkensThePaperAndKeepsTheTextBlack)
{
    CAnnotationViewsHarness h;
    // Over the first two glyph blocks of the page (page origin 100, 100).
    auto view = h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 115, 50, 25)}));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Frame(), pf::MakeRect(115, 115, 50, 25));
    const pf::CImage shot = h.Snapshot("highlight_yellow");
    EXPECT_TRUE(Near(shot.PixelAt(125, 125), 0, 0, 0)) << "glyph under the highlight";
    EXPECT_TRUE(Near(shot.PixelAt(118, 118), 255, 239, 113)) << "paper under the highlight";
    // Two points above the rectangle's bottom edge (115 + 25 = 140), so the colour has to fill the
    // whole height.
    EXPECT_TRUE(Near(shot.PixelAt(135, 138), 255, 239, 113));
    EXPECT_TRUE(Near(shot.PixelAt(110, 110), 255, 255, 255)) << "paper beside it";
    EXPECT_TRUE(Near(shot.PixelAt(125, 165), 0, 0, 0)) << "a glyph beside it";
}

TEST(AnnHighlightView, TakesTheChosenColourOnEveryLineRectangle)
{
    CAnnotationViewsHarness h;
    // The first line covers x 115 to 165 and y 115 to 140, the shorter second one x 115 to 145 and
    // y 155 to 180.
    auto object = TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 115, 50, 25), pf::MakeRect(115, 155, 30, 25)});
    auto view = h.Show(object);
    view->performMenuAction("selectGreenItem");
    const pf::CImage shot = h.Snapshot("highlight_green");
    EXPECT_TRUE(Near(shot.PixelAt(118, 118), 185, 233, 78));
    EXPECT_TRUE(Near(shot.PixelAt(118, 170), 185, 233, 78));
    EXPECT_TRUE(Near(shot.PixelAt(125, 165), 0, 0, 0));
    // Between the two line rectangles the paper stays white.
    EXPECT_TRUE(Near(shot.PixelAt(150, 147), 255, 255, 255));
    // x 155 is past the second line's end at 145 but within the first line's width, so filling the
    // frame instead of each rectangle would fail here.
    EXPECT_TRUE(Near(shot.PixelAt(155, 170), 255, 255, 255)) << "right of the shorter second line";
}

TEST(AnnHighlightView, PicksOnlyInsideItsLineRectangles)
{
    CAnnotationViewsHarness h;
    auto view =
        h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 115, 200, 20), pf::MakeRect(115, 145, 100, 20)}));
    // In the view's coordinates: the frame starts at (115, 115).
    EXPECT_TRUE(view->isPicked(pf::MakePoint(10, 10)));
    EXPECT_TRUE(view->isPicked(pf::MakePoint(10, 40)));
    // In view coordinates the lines cover y 0 to 20 and y 30 to 50, which leaves 25 in the gap
    // although it is inside the frame.
    EXPECT_FALSE(view->isPicked(pf::MakePoint(10, 25))) << "between the two lines";
    EXPECT_FALSE(view->isPicked(pf::MakePoint(150, 40))) << "right of the shorter line";
    EXPECT_FALSE(view->isPicked(pf::MakePoint(0, 10))) << "on the edge";
    // A tap between the lines shows no menu.
    h.driver->Tap(pf::MakePoint(130, 140));
    // This must be checked before the next tap, which hits the second line at view point (15, 35)
    // and brings the menu up.
    EXPECT_FALSE(pf::CEditMenu::Shared().IsMenuVisible());
    h.driver->Tap(pf::MakePoint(130, 150));
    EXPECT_TRUE(pf::CEditMenu::Shared().IsMenuVisible());
}

// Rectangles from damaged stores: not finite ones are left out, huge ones
// draw only within the view, and nothing takes long.
TEST(AnnHighlightView, HostileRectanglesDrawBoundedOrNotAtAll)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<pf::CRect> rects;
    } cases[] = {
        {"nan", {pf::CRect{{nan, 10}, {20, 20}}, pf::CRect{{10, 10}, {inf, 20}}}},
        {"huge", {pf::MakeRect(-1e9, -1e9, 2e9, 2e9)}},
        {"mixed", {pf::CRect{{nan, nan}, {nan, nan}}, pf::MakeRect(115, 115, 50, 25)}},
    };
    for (const Case& c : cases) {
        // A new harness for each case keeps the colour of one mark out of the next snapshot.
        CAnnotationViewsHarness h;
        auto view = h.Show(TextMark<CMKAnnHighlightObject>(c.rects));
        ASSERT_TRUE(view) << c.name;
        const pf::CRect f = view->Frame();
        EXPECT_TRUE(std::isfinite(f.origin.x) && std::isfinite(f.size.width)) << c.name;
        // The timer starts after the view is shown, so the limit covers the snapshot alone.
        const auto start = std::chrono::steady_clock::now();
        const pf::CImage shot = h.Snapshot(std::string("highlight_hostile_") + c.name);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
        ASSERT_TRUE(shot.IsValid());
        EXPECT_TRUE(Near(shot.PixelAt(125, 125), 0, 0, 0)) << c.name;
        // Both rectangles of the "nan" case hold a value that is not finite, so the paper stays
        // white; the other cases each have one usable rectangle over this pixel. The std::string
        // makes this a comparison of text and not of pointers.
        if (std::string(c.name) == "nan")
            EXPECT_TRUE(Near(shot.PixelAt(118, 118), 255, 255, 255)) << "nothing drawn";
        else
            EXPECT_TRUE(Near(shot.PixelAt(118, 118), 255, 239, 113)) << c.name;
    }
}

TEST(AnnHighlightView, WithoutGeometryCoversTheParentAndDrawsNothing)
{
    CAnnotationViewsHarness h;
    auto view = h.Show(TextMark<CMKAnnHighlightObject>({}));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Frame(), h.parent->Bounds());
    const pf::CImage shot = h.Snapshot("highlight_empty");
    // The frame covers this point, so white paper shows that the fallback frame itself is not
    // filled.
    EXPECT_TRUE(Near(shot.PixelAt(118, 118), 255, 255, 255));
}

}  // namespace ORVIA_UNITY_ID
