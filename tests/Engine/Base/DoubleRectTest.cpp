/*
 * Checks the rectangle helpers with small tables of cases worked by hand, the edges given as left,
 * top, right, bottom. Rectangles that only touch still intersect, with no width or height, and
 * DistancePointToRect gives 0 for a point inside or on an edge.
 */
#include "Engine/Base/DoubleRect.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

TEST(DoubleRectTest, Intersect)
{
    struct Case {
        CDoubleRect a, b, expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}},   {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}}, // touching edge: zero width
        {{0, 0, 10, 10}, {0, 10, 10, 20}, {0, 10, 10, 10}}, {{0, 0, 10, 10}, {11, 0, 20, 10}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {0, -5, 10, -1}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starts at 7 so that a result left unwritten fails, above all where rectangles that do
        // not meet must give all zeros.
        CDoubleRect out(7, 7, 7, 7);
        CDoubleRect::Intersect(out, c.a, c.b);
        EXPECT_EQ(out, c.expected) << c.b.left << ' ' << c.b.top << ' ' << c.b.right << ' ' << c.b.bottom;
    }
}

TEST(DoubleRectTest, UnionAndNormalize)
{
    CDoubleRect out;
    // The outer edge wins on each side: top is min(0, -2) = -2 and bottom is max(1, 0) = 1.
    CDoubleRect::Union(out, {0, 0, 1, 1}, {5, -2, 6, 0});
    EXPECT_EQ(out, CDoubleRect(0, -2, 6, 1));
    // An empty operand still counts.
    CDoubleRect::Union(out, {0, 0, 0, 0}, {5, 5, 6, 6});
    EXPECT_EQ(out, CDoubleRect(0, 0, 6, 6));

    CDoubleRect r(10, 20, 0, 5);
    r.Normalize();
    EXPECT_EQ(r, CDoubleRect(0, 5, 10, 20));
    r.Normalize();
    EXPECT_EQ(r, CDoubleRect(0, 5, 10, 20));
}

TEST(DoubleRectTest, DistancePointToRect)
{
    struct Case {
        CDoubleVector p;
        CDoubleRect r;
        double expected;
    };
    // Past a corner both gaps count: (13, 14) is 3 and 4 away from (10, 10), so the distance is 5.
    const Case cases[] = {
        {{13, 14}, {0, 0, 10, 10}, 5}, {{5, 5}, {0, 0, 10, 10}, 0},  {{10, 0}, {0, 0, 10, 10}, 0},
        {{-3, 5}, {0, 0, 10, 10}, 3},  {{5, 12}, {0, 0, 10, 10}, 2}, {{13, 14}, {10, 10, 0, 0}, 5}, // unnormalised
        {{-3, -4}, {10, 10, 0, 0}, 5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DistancePointToRect(c.p, c.r), c.expected) << c.p.x << ',' << c.p.y;
}

} // namespace

}  // namespace ORVIA_UNITY_ID
