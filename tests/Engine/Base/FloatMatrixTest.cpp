/*
 * Checks the 2D affine matrix helpers against values worked out by hand. A matrix {a, b, c, d, e,
 * f} maps (x, y) to (a*x + c*y + e, b*x + d*y + f), and a default-constructed one is the identity,
 * which several tests use as the expected value. Where a function writes through an output
 * parameter, some tests fill it with odd values first, so that an output left alone can be told
 * from one that was written.
 */
#include "Engine/Base/FloatMatrix.h"

#include <gtest/gtest.h>

#include <numbers>

namespace ORVIA_UNITY_ID {

namespace {

constexpr double kTol = 1e-5;

// The tolerance is absolute and applied to each component, which suits the small values used here.
// EXPECT rather than ASSERT lets one run report all the components that differ.
void ExpectMatrixNear(const CFloatMatrix& got, const CFloatMatrix& want)
{
    EXPECT_NEAR(got.a, want.a, kTol);
    EXPECT_NEAR(got.b, want.b, kTol);
    EXPECT_NEAR(got.c, want.c, kTol);
    EXPECT_NEAR(got.d, want.d, kTol);
    EXPECT_NEAR(got.e, want.e, kTol);
    EXPECT_NEAR(got.f, want.f, kTol);
}

TEST(FloatMatrixTest, InvertGivesTheInverseOrRefusesSingularMatrices)
{
    CFloatMatrix out;
    ASSERT_TRUE(CFloatMatrix::Invert({2, 0, 0, 2, 10, 10}, out));
    // The offset is undone in the scaled space: x' = 2x + 10 gives x = 0.5x' - 5.
    ExpectMatrixNear(out, {0.5f, 0, 0, 0.5f, -5, -5});

    // A general matrix times its inverse is the identity, also when the
    // inverse is written over its input.
    CFloatMatrix m{1, 2, 3, 4, 5, 6};
    // Invert(m, m) overwrites m, so the product below needs this copy.
    const CFloatMatrix original = m;
    ASSERT_TRUE(CFloatMatrix::Invert(m, m));
    CFloatMatrix product;
    CFloatMatrix::Concat(original, m, product);
    ExpectMatrixNear(product, CFloatMatrix());

    // The determinants are 1*4 - 2*2 = 0 and 0.005*0.005 = 0.000025, so a tiny nonzero determinant
    // counts as singular too. A refusal must leave the output as it was, which the nines reveal.
    const CFloatMatrix sentinel{9, 9, 9, 9, 9, 9};
    for (const CFloatMatrix& singular : {CFloatMatrix{1, 2, 2, 4, 0, 0}, CFloatMatrix{0.005f, 0, 0, 0.005f, 1, 1}}) {
        out = sentinel;
        EXPECT_FALSE(CFloatMatrix::Invert(singular, out));
        EXPECT_EQ(out, sentinel);
    }
}

TEST(FloatMatrixTest, HasRotationOrFlip)
{
    struct Case {
        CFloatMatrix m;
        bool expected;
    };
    // Off-diagonal values of 0.00005 pass as noise while 0.0001f already counts, so the limit lies
    // between them. A negative a or d is a flip even with b and c at zero, and the offset plays no
    // part.
    const Case cases[] = {
        {{1, 0, 0, 1, 5, 5}, false},      {{3, 0.00005f, -0.00005f, 2, 0, 0}, false},
        {{-1, 0, 0, 1, 0, 0}, true},      {{1, 0, 0, -1, 0, 0}, true},
        {{0, 1, -1, 0, 0, 0}, true},      {{1, 0.0001f, 0, 1, 0, 0}, true},
        {{1, 0, 0.0002f, 1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m.a << ' ' << c.m.b << ' ' << c.m.c << ' ' << c.m.d);
        EXPECT_EQ(CFloatMatrix::HasRotationOrFlip(c.m), c.expected);
    }
}

TEST(FloatMatrixTest, ConcatAppliesFirstThenSecond)
{
    const CFloatMatrix translate{1, 0, 0, 1, 10, 0};
    const CFloatMatrix scale{2, 0, 0, 2, 0, 0};
    CFloatMatrix m;
    CFloatMatrix::Concat(translate, scale, m);
    CDoubleVector p(1, 1);
    CFloatMatrix::TransformPoint(m, p);
    // (1, 1) moves to (11, 1) and then doubles to (22, 2).
    EXPECT_EQ(p, CDoubleVector(22, 2));

    CFloatMatrix::Concat(scale, translate, m);
    p = CDoubleVector(1, 1);
    CFloatMatrix::TransformPoint(m, p);
    // In the other order (1, 1) doubles to (2, 2) first and then moves to (12, 2).
    EXPECT_EQ(p, CDoubleVector(12, 2));

    // The output may be one of the inputs.
    CFloatMatrix aliased = translate;
    // Writing the output while the inputs are still being read would spoil later components. The
    // offset tells the two orders apart: 10 is doubled to 20 when the scale comes second, but
    // stays 10 when it comes first.
    CFloatMatrix::Concat(aliased, scale, aliased);
    EXPECT_EQ(aliased, (CFloatMatrix{2, 0, 0, 2, 20, 0}));
    aliased = translate;
    CFloatMatrix::Concat(scale, aliased, aliased);
    EXPECT_EQ(aliased, (CFloatMatrix{2, 0, 0, 2, 10, 0}));

    // Non-trivial linear parts: compare with mapping through both in turn.
    const CFloatMatrix m1{1, 2, 3, 4, 5, 6};
    const CFloatMatrix m2{0.5f, -1, 2, 0.25f, -3, 7};
    CFloatMatrix::Concat(m1, m2, m);
    // m1 takes (1.5, -2) to (0.5, 1), and m2 takes that to (-0.75, 6.75).
    CDoubleVector viaBoth(1.5, -2);
    CFloatMatrix::TransformPoint(m1, viaBoth);
    CFloatMatrix::TransformPoint(m2, viaBoth);
    CDoubleVector direct(1.5, -2);
    CFloatMatrix::TransformPoint(m, direct);
    EXPECT_NEAR(direct.x, viaBoth.x, kTol);
    EXPECT_NEAR(direct.y, viaBoth.y, kTol);
}

TEST(FloatMatrixTest, TransformRectGivesTheNormalisedBoundingBox)
{
    CFloatMatrix quarter;
    CFloatMatrix::FromRotation(90, quarter); // (x, y) -> (-y, x)
    CDoubleRect out;
    CFloatMatrix::TransformRect(out, quarter, CDoubleRect(0, 0, 10, 20));
    // The y range 0..20 turns into x values 0..-20, so left and right have to be put back in
    // order.
    EXPECT_NEAR(out.left, -20, kTol);
    EXPECT_NEAR(out.top, 0, kTol);
    EXPECT_NEAR(out.right, 0, kTol);
    EXPECT_NEAR(out.bottom, 10, kTol);

    CFloatMatrix::TransformRect(out, {2, 0, 0, -1, 5, 100}, CDoubleRect(1, 1, 3, 4));
    // 2x + 5 gives 7 and 11. 100 - y gives 99 for the top edge and 96 for the bottom one, so these
    // two must be swapped.
    EXPECT_EQ(out, CDoubleRect(7, 96, 11, 99));
}

TEST(FloatMatrixTest, FromRotationTurnsOnlyByQuarterTurns)
{
    struct Case {
        int degrees;
        CFloatMatrix expected;
    };
    // Angles are not reduced to one turn: -90 is not treated as 270, and like 45 and 360 it yields
    // the identity.
    const Case cases[] = {
        {90, {0, 1, -1, 0, 0, 0}},
        {180, {-1, 0, 0, -1, 0, 0}},
        {270, {0, -1, 1, 0, 0, 0}},
        {0, {}},
        {45, {}},
        {-90, {}},
        {360, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // Starting from sevens proves that the identity is really written for unsupported angles,
        // not just left over from construction.
        CFloatMatrix m{7, 7, 7, 7, 7, 7};
        CFloatMatrix::FromRotation(c.degrees, m);
        ExpectMatrixNear(m, c.expected);
    }
}

TEST(FloatMatrixTest, DegreesToRadiansKnowsOnlyQuarterTurns)
{
    EXPECT_DOUBLE_EQ(DegreesToRadians(90), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(DegreesToRadians(180), std::numbers::pi);
    EXPECT_DOUBLE_EQ(DegreesToRadians(270), 3 * std::numbers::pi / 2);
    // Zero is the answer for a zero angle and for an unsupported one alike, so the result alone
    // cannot tell them apart.
    for (int other : {0, 45, -90, 360, 450})
        EXPECT_EQ(DegreesToRadians(other), 0) << other;
}

TEST(FloatMatrixTest, ComposeAndDecomposeRoundTrip)
{
    CFloatMatrix m;
    CFloatMatrix::Compose(2, 3, 0.3, 1.0, 4, -5, m);
    double scaleX, rotation, skew, scaleY, e, f;
    // The two argument orders differ: Compose takes scaleX, scaleY, skew, rotation, while
    // Decompose gives scaleX, rotation, skew, scaleY. With doubles throughout, the compiler will
    // not catch a mix-up.
    CFloatMatrix::Decompose(m, scaleX, rotation, skew, scaleY, e, f);
    EXPECT_NEAR(scaleX, 2, kTol);
    EXPECT_NEAR(scaleY, 3, kTol);
    EXPECT_NEAR(skew, 0.3, kTol);
    EXPECT_NEAR(rotation, 1.0, kTol);
    EXPECT_EQ(e, 4);
    EXPECT_EQ(f, -5);
}

TEST(FloatMatrixTest, GetScale)
{
    struct Case {
        CFloatMatrix m;
        double sx, sy;
    };
    // The expectations fit sx = length of (a, b) and sy = determinant / sx. For the flip that is 2
    // and -6 / 2 = -3. The offsets of 9 must not matter.
    const Case cases[] = {
        {{2, 0, 0, 3, 0, 0}, 2, 3},   // read directly
        {{0, 2, -2, 0, 9, 9}, 2, 2},  // a quarter turn scaled by 2, through the decomposition
        {{-2, 0, 0, 3, 0, 0}, 2, -3}, // a flip shows as a negative second scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m.a << ' ' << c.m.b << ' ' << c.m.c << ' ' << c.m.d);
        double sx = 0, sy = 0;
        CFloatMatrix::GetScale(c.m, sx, sy);
        EXPECT_NEAR(sx, c.sx, kTol);
        EXPECT_NEAR(sy, c.sy, kTol);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
