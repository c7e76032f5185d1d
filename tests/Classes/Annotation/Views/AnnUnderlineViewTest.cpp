/*
 * Draws underlines and crosslines in the harness and compares pixels with the expected ink. The
 * underline test recomputes each dash pattern with DashOn and checks it along the line, while the
 * others sample a few chosen points. Rectangles beyond the page count towards the frame but get no
 * line. As in a real edit, colour and style are set by menu actions on the shown view, before the
 * snapshot is taken.
 */
#include "AnnotationViewsHarness.h"

#include "Classes/Annotation/Views/AnnCrosslineView.h"
#include "Classes/Annotation/Views/AnnUnderlineView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace ORVIA_UNITY_ID {

using namespace annviews;

// The limits leave room for blended edges, while white paper fails on green and blue and black
// text fails on red.
bool IsRed(const pf::CColor255& c) { return c.red > 200 && c.green < 120 && c.blue < 120; }

// Whether a line of the style covers the point at offset d from its start.
bool DashOn(const std::vector<double>& dashes, double d)
{
    // An empty list means a solid line, and leaving here also keeps fmod from dividing by a zero
    // period.
    if (dashes.empty())
        return true;
    double period = 0;
    for (double x : dashes)
        period += x;
    // With {8, 4, 2, 4} the period is 18. An offset of 13.5 loses 8 and then 4, leaving 1.5, which
    // is less than 2 at index 2; even entries are ink, so the point is covered.
    double at = std::fmod(d, period);
    for (size_t i = 0; i < dashes.size(); ++i) {
        if (at < dashes[i])
            return i % 2 == 0;
        at -= dashes[i];
    }
    return false;
}

// Each style draws its dashes in view points from the line's start.
TEST(AnnUnderlineView, DrawsTheStylesDashes)
{
    struct Case {
        const char* action;
        int32_t style;
        std::vector<double> dashes;
    } cases[] = {
        {"selectSolidMenuItem", kMKAnnLineStyleSolid, {}},
        {"selectDashMenuItem", kMKAnnLineStyleDash, {8, 4}},
        {"selectDotMenuItem", kMKAnnLineStyleDot, {2, 5}},
        {"selectDotDashMenuItem", kMKAnnLineStyleDotDash, {8, 4, 2, 4}},
    };
    for (const Case& c : cases) {
        CAnnotationViewsHarness h;
        auto object = TextMark<CMKAnnUnderlineObject>({pf::MakeRect(150, 300, 100, 20)});
        auto view = h.Show(object);
        ASSERT_TRUE(view);
        // Grown by the line width on each side.
        const double line = view->lineWidth2Pixel(1);
        EXPECT_NEAR(view->Frame().origin.x, 150 - line, 1e-3);
        EXPECT_NEAR(view->Frame().size.height, 20 + 2 * line, 1e-3);
        view->performMenuAction(c.action);
        EXPECT_EQ(object->style(), c.style);
        const pf::CImage shot = h.Snapshot(std::string("underline_") + c.action);
        // The line lies on the rectangle's bottom edge (y 320).
        int wrong = 0;
        // Row 319 is the last one above the edge at y 320. Each pixel is judged at its centre:
        // with {8, 4}, x 157 has offset 7.5 and is inked, while x 158 has 8.5 and falls in the
        // gap. The loop ends two pixels short of the line's end at 250.
        for (int x = 150; x < 248; ++x) {
            if (IsRed(shot.PixelAt(x, 319)) != DashOn(c.dashes, x + 0.5 - 150))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << c.action;
        EXPECT_FALSE(IsRed(shot.PixelAt(160, 310))) << "nothing above the line";
    }
}

TEST(AnnUnderlineView, DrawsOnlyRectanglesThatMeetThePage)
{
    CAnnotationViewsHarness h;
    // The second rectangle lies beyond the page (which ends at x 500).
    auto view =
        h.Show(TextMark<CMKAnnUnderlineObject>({pf::MakeRect(150, 300, 100, 20), pf::MakeRect(560, 300, 100, 20)}));
    const pf::CImage shot = h.Snapshot("underline_off_page");
    EXPECT_TRUE(IsRed(shot.PixelAt(200, 319)));
    EXPECT_FALSE(IsRed(shot.PixelAt(600, 319)));
}

TEST(AnnCrosslineView, DrawsThroughTheMiddleWithItsColourAndIsNotGrown)
{
    CAnnotationViewsHarness h;
    auto object = TextMark<CMKAnnCrosslineObject>({pf::MakeRect(150, 300, 100, 20), pf::MakeRect(560, 300, 60, 20)});
    auto view = h.Show(object);
    ASSERT_TRUE(view);
    // The frame spans both rectangles, 150 to 620, although the second one is not drawn.
    EXPECT_EQ(view->Frame(), pf::MakeRect(150, 300, 470, 20));
    view->performMenuAction("selectlineBlueItem");
    view->performMenuAction("selectDashMenuItem");
    EXPECT_EQ(object->style(), kMKAnnLineStyleDash);
    const pf::CImage shot = h.Snapshot("crossline_blue_dash");
    auto blue = [](const pf::CColor255& c) { return c.blue > 200 && c.red < 80; };
    // Row 309 is next to the middle of the rectangle, and offset 3.5 lies in the first dash of 8;
    // x 159 has offset 9.5, inside the gap of 4.
    EXPECT_TRUE(blue(shot.PixelAt(153, 309)));
    EXPECT_FALSE(blue(shot.PixelAt(159, 309))) << "the gap of the dash";
    EXPECT_FALSE(blue(shot.PixelAt(153, 319))) << "no underline";
    EXPECT_FALSE(blue(shot.PixelAt(580, 309))) << "the rectangle off the page";
    EXPECT_TRUE(view->isPicked(pf::MakePoint(10, 10)));
    // View x 200 is parent x 350, between the rectangles' ranges of 150 to 250 and 560 to 620.
    EXPECT_FALSE(view->isPicked(pf::MakePoint(200, 10)));
}

TEST(AnnUnderlineView, HostileRectanglesStayBounded)
{
    CAnnotationViewsHarness h;
    std::vector<pf::CRect> rects{pf::MakeRect(-1e9, 300, 2e9, 20), pf::CRect{{NAN, 10}, {10, 10}}};
    // These bottom edges lie between y 201 and 250, so the red pixel checked at row 319 can only
    // come from the first, huge rectangle, whose bottom is at 320.
    for (int i = 0; i < 10000; ++i)
        rects.push_back(pf::MakeRect(150, 200 + (i % 50), 1e9, 1));
    auto view = h.Show(TextMark<CMKAnnUnderlineObject>(rects));
    ASSERT_TRUE(view);
    const auto start = std::chrono::steady_clock::now();
    const pf::CImage shot = h.Snapshot("underline_hostile");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_TRUE(shot.IsValid());
    EXPECT_TRUE(IsRed(shot.PixelAt(300, 319)));
}

}  // namespace ORVIA_UNITY_ID
