#include "Classes/Settings/RoundedView.h"

#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Views/Snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace ORVIA_UNITY_ID {

const pf::CColor kRed = pf::MakeColor(1, 0, 0, 1);
const pf::CColor kBlue = pf::MakeColor(0, 0, 1, 1);

// The view drawn at 1x into 100 x 60 with a 4-point border, red inside a
// blue rim.
pf::CImage DrawRounded(unsigned corners, unsigned sides, bool colours = true)
{
    auto view = colours ? std::make_shared<RoundedView>(pf::MakeRect(0, 0, 100, 60), kRed, kBlue)
                        : std::make_shared<RoundedView>(pf::MakeRect(0, 0, 100, 60));
    view->setBorderWidth(4);
    view->setRoundedCorners(corners);
    view->setDrawnBordersSides(sides);
    return pf::SnapshotView(*view, 1);
}

// 'r' red fill, 'b' blue border, '.' nothing painted.
char Paint(const pf::CImage& image, int x, int y)
{
    const pf::CColor255 p = image.PixelAt(x, y);
    if (p.alpha < 200)
        return '.';
    if (p.red > 200 && p.blue < 60)
        return 'r';
    if (p.blue > 200 && p.red < 60)
        return 'b';
    return '?';
}

TEST(RoundedView, BothCreationsShareTheSetUp)
{
    const RoundedView coloured(pf::MakeRect(0, 0, 10, 10), kRed, kBlue), plain(pf::MakeRect(0, 0, 10, 10));
    for (const RoundedView* view : {&coloured, &plain}) {
        EXPECT_EQ(view->cornerRadius(), 15);
        EXPECT_EQ(view->borderWidth(), 1);
        EXPECT_EQ(view->roundedCorners(), 15u);
        EXPECT_EQ(view->drawnBordersSides(), 15u);
        EXPECT_EQ(view->ContentMode(), pf::EContentMode::kRedraw);
        EXPECT_FALSE(view->BackgroundColor().has_value());
    }
    EXPECT_TRUE(coloured.fillColor() && coloured.borderColor());
    EXPECT_FALSE(plain.fillColor() || plain.borderColor());
}

TEST(RoundedView, EachShapeSetterRedraws)
{
    const std::function<void(RoundedView&)> setters[] = {
        [](RoundedView& v) { v.setRoundedCorners(6); }, [](RoundedView& v) { v.setDrawnBordersSides(3); },
        [](RoundedView& v) { v.setBorderWidth(5); }, [](RoundedView& v) { v.setCornerRadius(5); }};
    for (const auto& set : setters) {
        auto view = std::make_shared<RoundedView>(pf::MakeRect(0, 0, 40, 40), kRed, kBlue);
        pf::SnapshotView(*view);
        ASSERT_FALSE(view->NeedsDisplay());
        set(*view);
        EXPECT_TRUE(view->NeedsDisplay());
    }
}

// Half the border width comes off each drawn side, so the border lies
// inside the bounds; an undrawn side gives no room.
TEST(RoundedView, ShapeIsInsetOnDrawnSides)
{
    const struct {
        unsigned sides;
        double x, y, width, height;
    } cases[] = {{15, 2, 2, 96, 56}, {0, 0, 0, 100, 60}, {2, 2, 0, 98, 60},   {1, 0, 0, 98, 60},
                 {4, 0, 2, 100, 58}, {8, 0, 0, 100, 58}, {12, 0, 2, 100, 56}, {3, 2, 0, 96, 60}};
    RoundedView view(pf::MakeRect(0, 0, 100, 60), kRed, kBlue);
    view.setBorderWidth(4);
    for (const auto& c : cases) {
        view.setDrawnBordersSides(c.sides);
        EXPECT_EQ(view.ShapeRect(view.Bounds()), pf::MakeRect(c.x, c.y, c.width, c.height)) << c.sides;
    }
}

// What lands on the left, top, right and bottom edges, on the top-left
// corner pixel and inside, by corner and side masks. With every corner
// rounded the whole outline is stroked whatever the sides say; square
// corners leave the undrawn sides' lines out, the fill reaching the edge
// there, and the outline still ends on the left side's middle rather than
// closing back across the shape.
TEST(RoundedView, CornersAndSidesPaint)
{
    const struct {
        unsigned corners, sides;
        const char* paint; // left, top, right, bottom, top-left corner, inside
    } cases[] = {
        {15, 15, "bbbb.r"}, // all round: rim on four sides, the corner left out
        {15, 0, "bbbb.r"},  // sides only move the shape
        {0, 15, "bbbbbr"},  // square: the corner painted
        {0, 12, "rbrbbr"},  // top and bottom only
        {0, 2, "brrrbr"},   // left only: the corner is the left line's end
        {0, 11, "brbbbr"},  // all but the top: no line back across the shape
        {0, 0, "rrrrrr"},   // no border at all
        {9, 0, "bbbr.r"},   // top corners round: their arcs carry the sides next to them
        {6, 0, "rrrbrr"},   // bottom corners round, the top ones square on undrawn sides
        {1, 0, "rbbrrr"},   // only the top right: the top runs into its arc from the middle
    };
    for (const auto& c : cases) {
        const pf::CImage image = DrawRounded(c.corners, c.sides);
        const char got[] = {Paint(image, 0, 20),
                            Paint(image, 50, 0),
                            Paint(image, 99, 20),
                            Paint(image, 50, 59),
                            Paint(image, 0, 0),
                            Paint(image, 50, 14),
                            0};
        EXPECT_STREQ(got, c.paint) << c.corners << "/" << c.sides;
    }
}

TEST(RoundedView, WithoutColoursNothingIsPainted)
{
    const pf::CImage image = DrawRounded(15, 15, false);
    for (const auto& [x, y] : {std::pair{0, 30}, {50, 30}, {50, 0}})
        EXPECT_EQ(image.PixelAt(x, y).alpha, 0);
}

} // namespace ORVIA_UNITY_ID
