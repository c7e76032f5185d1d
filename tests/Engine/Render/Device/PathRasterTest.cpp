/*
 * Checks how paths become pixel regions, both through RasterizePathToRegion with an optional
 * matrix and a limiting box, and through PathContainsPixel for one pixel. Simple figures are
 * compared box by box, while curves are judged by area and probe points because their exact edge
 * pixels are not fixed here. Some tests reuse one region for several calls, so they also rely on
 * each call replacing the earlier result.
 */
#include "Engine/Render/Device/PathRaster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ORVIA_UNITY_ID {

namespace {

const RegionBox kWide = {-1000, -1000, 1000, 1000};

// Boxes are half-open, so width times height counts pixels; the sum is right as long as boxes
// don't overlap. The cast makes the product 64-bit.
int64_t Area(const CRegion& r)
{
    int64_t area = 0;
    for (int i = 0; i < r.BoxCount(); ++i) {
        const RegionBox& b = r.Boxes()[i];
        area += int64_t(b.right - b.left) * (b.bottom - b.top);
    }
    return area;
}

CPathData Rect(float l, float t, float r, float b)
{
    CPathData p;
    p.AddRect(l, t, r, b);
    return p;
}

} // namespace

TEST(PathRasterTest, PixelCentresDecideCoverage)
{
    struct Case {
        float l, t, r, b;
        RegionBox expect;
    } cases[] = {
        {0, 0, 10, 10, {0, 0, 10, 10}},
        {0.5f, 0.5f, 2.5f, 2.5f, {0, 0, 2, 2}}, // a centre on the leading edge is inside
        {0.6f, 0.6f, 2.4f, 2.4f, {1, 1, 2, 2}},
        {-3.2f, -1, -0.6f, 1, {-3, -1, -1, 1}},
    };
    for (const Case& c : cases) {
        CRegion r;
        RasterizePathToRegion(Rect(c.l, c.t, c.r, c.b), nullptr, kWide, &r);
        // Bounds describes the whole result only if it is a single box, so this must hold first.
        ASSERT_TRUE(r.IsRect()) << c.l;
        RegionBox b = r.Bounds();
        EXPECT_EQ(b.left, c.expect.left);
        EXPECT_EQ(b.top, c.expect.top);
        EXPECT_EQ(b.right, c.expect.right);
        EXPECT_EQ(b.bottom, c.expect.bottom);
    }
    // Less than a pixel centre: nothing.
    CRegion r;
    RasterizePathToRegion(Rect(0.6f, 0.6f, 1.4f, 1.4f), nullptr, kWide, &r);
    EXPECT_TRUE(r.IsEmpty());
}

TEST(PathRasterTest, FillRulesDifferOnOverlaps)
{
    // Two nested squares drawn the same way round.
    CPathData nested = Rect(0, 0, 10, 10);
    nested.Append(Rect(3, 3, 7, 7));
    // A five-pointed star drawn in one stroke overlaps itself in the centre.
    CPathData star;
    for (int i = 0; i < 5; ++i) {
        // Each step turns 144 degrees, so five steps go round twice: the centre has winding number
        // 2, filled by the winding rule but not by even-odd.
        double a = -M_PI / 2 + i * 4 * M_PI / 5;
        float x = static_cast<float>(50 + 40 * std::cos(a)), y = static_cast<float>(50 + 40 * std::sin(a));
        if (i == 0)
            star.MoveTo(x, y);
        else
            star.LineTo(x, y);
    }
    star.Close();
    struct Case {
        CPathData* path;
        int x, y;
    } cases[] = {{&nested, 5, 5}, {&star, 50, 52}};
    for (const Case& c : cases) {
        c.path->SetFillRule(PathFillRule::kWinding);
        EXPECT_TRUE(PathContainsPixel(*c.path, c.x, c.y));
        c.path->SetFillRule(PathFillRule::kEvenOdd);
        EXPECT_FALSE(PathContainsPixel(*c.path, c.x, c.y));
    }
}

TEST(PathRasterTest, CurvesAndMatricesAreFollowed)
{
    CPathData circle;
    circle.AddOval(-50, -50, 50, 50);
    CRegion r;
    RasterizePathToRegion(circle, nullptr, kWide, &r);
    EXPECT_NEAR(static_cast<double>(Area(r)), M_PI * 2500, 60);
    EXPECT_TRUE(r.ContainsPoint(0, 0));
    EXPECT_FALSE(r.ContainsPoint(40, 40));

    // Scaled by 2 and moved by (100, 0): the same circle twice as wide.
    cairo_matrix_t m;
    // Only x is scaled: -50 and 50 map to 0 and 200, and the area doubles rather than quadruples.
    cairo_matrix_init(&m, 2, 0, 0, 1, 100, 0);
    RasterizePathToRegion(circle, &m, kWide, &r);
    RegionBox b = r.Bounds();
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 200);
    EXPECT_NEAR(static_cast<double>(Area(r)), 2 * M_PI * 2500, 120);
}

TEST(PathRasterTest, LimitAndHostileCoordinates)
{
    CRegion r;
    RasterizePathToRegion(Rect(-5, -5, 50, 50), nullptr, RegionBox{0, 0, 8, 4}, &r);
    EXPECT_TRUE(r == CRegion(0, 0, 8, 4));

    CPathData nan = Rect(0, 0, 10, 10);
    nan.LineTo(std::nanf(""), 3);
    // The region still holds the 8 by 4 box from above, so an empty result shows that one NaN
    // point discards the whole path and the old contents.
    RasterizePathToRegion(nan, nullptr, kWide, &r);
    EXPECT_TRUE(r.IsEmpty());

    // A vast slanted figure over the whole plane finishes and stays bounded.
    CPathData vast;
    vast.MoveTo(-1e12f, -1e12f);
    vast.LineTo(1e12f, -1e12f);
    vast.LineTo(-1e12f, 1e12f);
    vast.Close();
    RasterizePathToRegion(vast, nullptr, CRegion::Plane().Bounds(), &r);
    RegionBox b = r.Bounds();
    EXPECT_GE(b.left, -kRasterCoordinateLimit);
    EXPECT_LE(b.bottom, kRasterCoordinateLimit);
    // The slanted edge runs along x + y = 0, with the filled side where the sum is negative.
    EXPECT_TRUE(r.ContainsPoint(-10, -10));
    EXPECT_FALSE(r.ContainsPoint(10, 10));
}

}  // namespace ORVIA_UNITY_ID
