/*
 * Checks the rectangle, affine transform and colour helpers against values worked out by hand. The
 * null rectangle stands for no place at all and is kept apart from empty rectangles, which still
 * have a position. Rectangles with negative sizes count as the area they span. Concat applies its
 * first transform first, so the order of its arguments changes where a point lands.
 */
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pf {

// Rectangles in failure messages.
std::ostream& operator<<(std::ostream& out, const CRect& r)
{
    // Defined in pf itself and not in the unnamed namespace below, so that gtest can find it by
    // argument-dependent lookup when it prints a CRect.
    return out << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}

namespace {

TEST(Geometry, NullIsNotZero)
{
    EXPECT_TRUE(IsNull(NullRect()));
    EXPECT_TRUE(IsEmpty(NullRect()));
    EXPECT_FALSE(IsNull(CRect{}));
    EXPECT_TRUE(IsEmpty(CRect{}));
    EXPECT_NE(NullRect(), CRect{});
    // The zero rectangle is a place: a union takes it in, null is ignored.
    EXPECT_EQ(Union(CRect{}, MakeRect(5, 5, 5, 5)), MakeRect(0, 0, 10, 10));
    EXPECT_EQ(Union(NullRect(), MakeRect(5, 5, 5, 5)), MakeRect(5, 5, 5, 5));
    EXPECT_TRUE(IsNull(Union(NullRect(), NullRect())));
}

TEST(Geometry, TableOfRectangleOperations)
{
    struct Case {
        const char* what;
        CRect a, b;
        CRect intersection, unionRect;
    };
    const CRect null = NullRect();
    // Rectangles that only touch share no area, so their intersection is null and not a strip of
    // zero width. A size of (-10, -10) at (10, 10) spans 0 to 10 both ways. A zero-width rectangle
    // intersects nothing but still counts in a union.
    const Case cases[] = {
        {"overlap", MakeRect(0, 0, 10, 10), MakeRect(5, 5, 10, 10), MakeRect(5, 5, 5, 5), MakeRect(0, 0, 15, 15)},
        {"inside", MakeRect(0, 0, 10, 10), MakeRect(2, 3, 4, 5), MakeRect(2, 3, 4, 5), MakeRect(0, 0, 10, 10)},
        {"touching edges", MakeRect(0, 0, 10, 10), MakeRect(10, 0, 5, 10), null, MakeRect(0, 0, 15, 10)},
        {"apart", MakeRect(0, 0, 1, 1), MakeRect(3, 3, 1, 1), null, MakeRect(0, 0, 4, 4)},
        {"negative size", MakeRect(10, 10, -10, -10), MakeRect(5, 5, 10, 10), MakeRect(5, 5, 5, 5),
         MakeRect(0, 0, 15, 15)},
        {"null side", null, MakeRect(1, 2, 3, 4), null, MakeRect(1, 2, 3, 4)},
        {"zero width", MakeRect(5, 0, 0, 10), MakeRect(0, 0, 10, 10), null, MakeRect(0, 0, 10, 10)},
    };
    for (const Case& c : cases) {
        const CRect i = Intersection(c.a, c.b);
        // Null results are compared through IsNull alone; coordinates are compared only where
        // there is a real area.
        EXPECT_EQ(IsNull(i), IsNull(c.intersection)) << c.what;
        if (!IsNull(c.intersection)) {
            EXPECT_EQ(i, c.intersection) << c.what;
        }
        EXPECT_EQ(Intersects(c.a, c.b), !IsNull(c.intersection)) << c.what;
        EXPECT_EQ(Union(c.a, c.b), c.unionRect) << c.what;
        EXPECT_EQ(Union(c.b, c.a), c.unionRect) << c.what;
    }
}

TEST(Geometry, EdgesStandardiseAndContainment)
{
    const CRect r = MakeRect(10, 20, -4, -6); // spans 6..10, 14..20
    EXPECT_EQ(MinX(r), 6);
    EXPECT_EQ(MaxX(r), 10);
    EXPECT_EQ(MinY(r), 14);
    EXPECT_EQ(MaxY(r), 20);
    EXPECT_EQ(MidX(r), 8);
    EXPECT_EQ(Width(r), 4);
    EXPECT_EQ(Standardize(r), MakeRect(6, 14, 4, 6));

    struct PointCase {
        float x, y;
        bool inside;
    };
    // The low edges belong to the rectangle and the high edges do not: x = 6 is inside and x = 10
    // is outside. Two rectangles side by side therefore do not both claim the edge they share.
    const PointCase points[] = {
        {6, 14, true}, {9.99f, 19.99f, true}, {10, 15, false}, {7, 20, false}, {5.99f, 15, false}};
    for (const PointCase& p : points) {
        EXPECT_EQ(Contains(r, CPoint{p.x, p.y}), p.inside) << p.x << "," << p.y;
    }
    EXPECT_FALSE(Contains(NullRect(), CPoint{}));
    EXPECT_TRUE(Contains(MakeRect(0, 0, 10, 10), MakeRect(0, 0, 10, 10)));
    // The second rectangle reaches x = 11, one past the right edge.
    EXPECT_FALSE(Contains(MakeRect(0, 0, 10, 10), MakeRect(1, 1, 10, 1)));
    EXPECT_FALSE(Contains(MakeRect(0, 0, 10, 10), NullRect()));
}

TEST(Geometry, IntegralOffsetInset)
{
    // Low edges round down and high edges round up, and the size follows from them. In y, 1.2 +
    // 2.9 = 4.1 goes up to 5, so the height is 5 - 1 = 4; rounding 2.9 by itself would give 3 and
    // cut off the end.
    EXPECT_EQ(Integral(MakeRect(0.5, 1.2, 2.0, 2.9)), MakeRect(0, 1, 3, 4));
    EXPECT_EQ(Integral(MakeRect(-0.5, -0.5, 1, 1)), MakeRect(-1, -1, 2, 2));
    // The negative width is resolved first: the span 1.5 to 3 becomes 1 to 3.
    EXPECT_EQ(Integral(MakeRect(3, 3, -1.5, 1)), MakeRect(1, 3, 2, 1));
    EXPECT_TRUE(IsNull(Integral(NullRect())));
    EXPECT_EQ(Offset(MakeRect(1, 2, 3, 4), 10, -2), MakeRect(11, 0, 3, 4));
    EXPECT_EQ(Inset(MakeRect(0, 0, 10, 10), 2, 3), MakeRect(2, 3, 6, 4));
    EXPECT_EQ(Inset(MakeRect(0, 0, 10, 10), -1, -1), MakeRect(-1, -1, 12, 12));
    // Taking 3 from both sides of a width of 4 leaves -2, which gives null and not a rectangle
    // turned inside out.
    EXPECT_TRUE(IsNull(Inset(MakeRect(0, 0, 4, 4), 3, 0)));
}

TEST(Geometry, ComputedInDoubleStoredAsFloat)
{
    // 1/3 scaled by 3 is exactly 1 when the product is taken before rounding.
    const CRect r = MakeRect(0, 0, 1.0 / 3.0 * 3.0, 0.1 + 0.2);
    EXPECT_EQ(r.size.width, 1.0f);
    EXPECT_EQ(r.size.height, static_cast<float>(0.1 + 0.2));
}

TEST(Transform, ComposedInTheOrderGiven)
{
    // Rotate by pi, then translate by (w, h): the top-left corner of a w x h
    // picture lands on the opposite corner.
    const double w = 40, h = 20;
    // The rotation takes (40, 20) to (-40, -20) and the translation brings it to (0, 0). The float
    // value of pi is not exact, hence the tolerances.
    const CAffineTransform t = Concat(MakeRotation(3.1415927f), MakeTranslation(w, h));
    const CPoint p = Apply(t, CPoint{0, 0});
    EXPECT_NEAR(p.x, 40, 1e-4);
    EXPECT_NEAR(p.y, 20, 1e-4);
    const CPoint q = Apply(t, CPoint{40, 20});
    EXPECT_NEAR(q.x, 0, 1e-4);
    EXPECT_NEAR(q.y, 0, 1e-4);
    // Scale (-1, 1) then translate (w, 0): a mirror.
    const CAffineTransform mirror = Concat(MakeScale(-1, 1), MakeTranslation(w, 0));
    EXPECT_EQ(Apply(mirror, CPoint{0, 5}), (CPoint{40, 5}));
    EXPECT_EQ(Apply(mirror, CPoint{40, 5}), (CPoint{0, 5}));
    // Translate(t, ...) moves before t.
    const CAffineTransform scaled = Translate(MakeScale(2, 2), 1, 0);
    // The origin moves to (1, 0) first and is then doubled to (2, 0); the other order would give
    // (1, 0).
    EXPECT_EQ(Apply(scaled, CPoint{0, 0}), (CPoint{2, 0}));
    // A quarter turn counter-clockwise takes x to y.
    const CPoint turned = Apply(MakeRotation(M_PI / 2), CPoint{1, 0});
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_NEAR(turned.y, 1, 1e-6);
}

TEST(Transform, InvertAndRectangles)
{
    const CAffineTransform t = Concat(Concat(MakeScale(2, 3), MakeRotation(0.3)), MakeTranslation(5, -7));
    const CAffineTransform back = Concat(t, Invert(t));
    EXPECT_NEAR(back.a, 1, 1e-12);
    EXPECT_NEAR(back.b, 0, 1e-12);
    EXPECT_NEAR(back.tx, 0, 1e-12);
    EXPECT_NEAR(back.ty, 0, 1e-12);
    const CAffineTransform singular = MakeScale(0, 1);
    // A scale of 0 has no inverse, and Invert then returns its argument unchanged, so callers get
    // no error from the call itself.
    EXPECT_EQ(Invert(singular), singular);
    // The span y 1 to 3 becomes -1 to -3, and the result is given with its low edge, -3, and a
    // positive height.
    EXPECT_EQ(Apply(MakeScale(2, -1), MakeRect(1, 1, 2, 2)), MakeRect(2, -3, 4, 2));
    EXPECT_TRUE(IsNull(Apply(MakeScale(2, 2), NullRect())));
    EXPECT_TRUE(IsIdentity(IdentityTransform()));
}

TEST(Color, BothForms)
{
    EXPECT_EQ(ToBytes(MakeColor255(255, 239, 113)), (CColor255{255, 239, 113, 255}));
    // Bytes are rounded, not cut off: 0.69 * 255 = 175.95 becomes 176.
    EXPECT_EQ(ToBytes(MakeColor(0.69, 0.58, 0.49, 0.6)), (CColor255{176, 148, 125, 153}));
    // Components are clamped to 0..1, and one that is not a number becomes 0.
    EXPECT_EQ(MakeColor(2, -1, NAN, 0.5), MakeColor(1, 0, 0, 0.5));
    EXPECT_EQ(FromBytes(CColor255{0, 0, 0, 0}), ClearColor());
    EXPECT_FLOAT_EQ(MakeColor255(122, 83, 45).red, 122 / 255.0f);
}

} // namespace
} // namespace pf
