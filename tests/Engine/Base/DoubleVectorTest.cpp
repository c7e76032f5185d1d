/*
 * Checks vector arithmetic, lengths and angles with values worked by hand; results that involve pi
 * are compared within a tolerance.
 */
#include "Engine/Base/DoubleVector.h"

#include <gtest/gtest.h>

#include <numbers>

namespace ORVIA_UNITY_ID {

namespace {

TEST(DoubleVectorTest, Arithmetic)
{
    const CDoubleVector a(3, 4);
    const CDoubleVector b(-1, 2);
    EXPECT_EQ(a + b, CDoubleVector(2, 6));
    EXPECT_EQ(a - b, CDoubleVector(4, 2));
    EXPECT_EQ(a.Scaled(2, -1), CDoubleVector(6, -4));
    // Dot is 3 * -1 + 4 * 2 = 5 and Cross is 3 * 2 - 4 * -1 = 10.
    EXPECT_EQ(a.Dot(b), 5);
    EXPECT_EQ(a.Cross(b), 10);
    EXPECT_EQ(a.Length(), 5);
    EXPECT_NE(a, b);
    EXPECT_EQ(CDoubleVector(), CDoubleVector(0, 0));
    EXPECT_EQ(CDoubleVector().Angle(), 0);
    EXPECT_DOUBLE_EQ(CDoubleVector(0, -2).Angle(), -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(DistancePointToPoint({1, 1}, {4, 5}), 5);
}

TEST(DoubleVectorTest, VectorAngleIsSigned)
{
    struct Case {
        double ax, ay, bx, by, expected;
    };
    // The angle runs from the first vector to the second: turning from x to y is positive, the way
    // back negative. Opposite vectors give +pi here, not -pi.
    const Case cases[] = {
        {1, 0, 0, 1, std::numbers::pi / 2},
        {0, 1, 1, 0, -std::numbers::pi / 2},
        {2, 0, 5, 0, 0},
        {1, 0, -3, 0, std::numbers::pi},
        {1, 1, 1, 0, -std::numbers::pi / 4},
        {3, 3, 3, 3, 0}, // rounding must not push acos out of its domain
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VectorAngle(c.ax, c.ay, c.bx, c.by), c.expected, 1e-12)
            << c.ax << ',' << c.ay << " -> " << c.bx << ',' << c.by;
}

} // namespace

}  // namespace ORVIA_UNITY_ID
