/*
 * Checks affine matrices with points small enough to work out by hand. One test covers composing,
 * setting and copying, one covers turns, skews and scalings about a chosen point, and a table
 * covers splitting a matrix into the offsets, scales, skew and rotation of an image mapping.
 * Coordinates are compared within a small tolerance, because trigonometry leaves rounding errors.
 */
#include "Engine/Base/AffineMatrix.h"
#include "Engine/Base/DoubleRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ORVIA_UNITY_ID {

namespace {

constexpr double kTol = 1e-9;

void ExpectNear(const CDoubleVector& got, const CDoubleVector& want)
{
    EXPECT_NEAR(got.x, want.x, kTol);
    EXPECT_NEAR(got.y, want.y, kTol);
}

TEST(AffineMatrixTest, ThenAppliesThisFirst)
{
    const CAffineMatrix translate(CLinearMatrix(), CDoubleOffset(10, 0));
    const CAffineMatrix scale(CLinearMatrix::Scaling(2, 3), CDoubleOffset(1, 1));
    // Order matters here: (1, 1) is first moved to (11, 1), then scaled and shifted to (2 * 11 +
    // 1, 3 * 1 + 1) = (23, 4). The other order gives (3, 4) and then (13, 4).
    ExpectNear(translate.Then(scale).Transform({1, 1}), {23, 4});
    ExpectNear(scale.Then(translate).Transform({1, 1}), {13, 4});

    CAffineMatrix m;
    m.Set(CLinearMatrix::Scaling(2, 2), CDoubleOffset(-1, 5));
    ExpectNear(m.Transform({0, 0}), {-1, 5});
    CAffineMatrix copy;
    copy = m;
    ExpectNear(copy.Transform({1, 1}), {1, 7});
}

TEST(AffineMatrixTest, TransformationsAboutAPointKeepItFixed)
{
    const CDoubleVector c(3, -2);
    const CAffineMatrix turns[] = {
        CAffineMatrix::RotationAbout(0.7, c),
        CAffineMatrix::SkewAbout(0.4, c),
        CAffineMatrix::ScalingAbout(2, 0.5, c),
    };
    for (const CAffineMatrix& m : turns)
        ExpectNear(m.Transform(c), c);

    // The angle is in radians, and a positive quarter turn carries the x direction onto the y
    // direction.
    ExpectNear(CAffineMatrix::RotationAbout(std::numbers::pi / 2, c).Transform(c + CDoubleVector(1, 0)),
               c + CDoubleVector(0, 1));
    ExpectNear(CAffineMatrix::ScalingAbout(2, 0.5, c).Transform(c + CDoubleVector(1, 1)), c + CDoubleVector(2, 0.5));
}

TEST(AffineMatrixTest, FromImageMapping)
{
    struct Case {
        const char* name;
        CDoubleRect rect;
        CAffineMatrix m;
        CImageMapping expected;
    };
    // The mapping reports angles in degrees, so the arc tangent is converted.
    const double skew = std::atan(0.5) * 180 / std::numbers::pi;
    // For the relative-offset row, the centre of the unit square goes to (1 + 5, 1.5 + 7) = (6,
    // 8.5). Less half the 2 by 3 rectangle that is (5, 7), and less its corner (10, 20) it is (-5,
    // -13).
    const Case cases[] = {
        {"zero matrix", {0, 0, 1, 1}, {CLinearMatrix(0, 0, 0, 0), CDoubleOffset(4, 4)}, {0, 0, 1, 1, 0, 0}},
        {"scale fits the rectangle",
         {0, 0, 2, 4},
         {CLinearMatrix::Scaling(2, 4), CDoubleOffset(3, 5)},
         {3, 5, 1, 1, 0, 0}},
        {"offset is relative to the rectangle",
         {10, 20, 12, 23},
         {CLinearMatrix::Scaling(2, 3), CDoubleOffset(5, 7)},
         {-5, -13, 1, 1, 0, 0}},
        {"quarter turn", {0, 0, 1, 1}, {CLinearMatrix(0, 1, -1, 0), CDoubleOffset()}, {-1, 0, 1, 1, 0, 270}},
        {"skew", {0, 0, 1, 1}, {CLinearMatrix(1, 0, 0.5, 1), CDoubleOffset()}, {0.25, 0, 1, 1, skew, 0}},
        {"zero width keeps the sign",
         {0, 0, 0, 1},
         {CLinearMatrix::Scaling(3, 2), CDoubleOffset()},
         {0, 0.5, 1, 2, 0, 0}},
        {"zero scale becomes small",
         {0, 0, 1, 1},
         {CLinearMatrix(0, 0, 0, 2), CDoubleOffset()},
         {0, 0.5, 0.001, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageMapping out;
        // A stale value shows that the offset is written even for the zero matrix.
        out.offsetX = 99;
        CAffineMatrix::FromImageMapping(out, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.m);
        EXPECT_NEAR(out.offsetX, c.expected.offsetX, kTol);
        EXPECT_NEAR(out.offsetY, c.expected.offsetY, kTol);
        EXPECT_NEAR(out.scaleX, c.expected.scaleX, kTol);
        EXPECT_NEAR(out.scaleY, c.expected.scaleY, kTol);
        EXPECT_NEAR(out.skew, c.expected.skew, kTol);
        EXPECT_NEAR(out.rotation, c.expected.rotation, kTol);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
