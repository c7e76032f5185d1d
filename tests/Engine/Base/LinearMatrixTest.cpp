/*
 * Tests 2D linear matrices through points with known images and through a round trip between a
 * matrix and its parts. The order of factors is pinned down first, then parts are composed,
 * decomposed and composed again. Degenerate matrices get a table of their own, since Decompose
 * reports false for them yet still fills its output.
 */
#include "Engine/Base/LinearMatrix.h"

#include <gtest/gtest.h>

#include <numbers>

namespace ORVIA_UNITY_ID {

namespace {

constexpr double kTol = 1e-12;

TEST(LinearMatrixTest, ProductMapsByTheLeftFactorFirst)
{
    // (1, 0) is scaled to (2, 0) and then turned a quarter to (0, 2); the other order would give
    // (0, 1).
    const CLinearMatrix scaleThenTurn = CLinearMatrix::Scaling(2, 1) * CLinearMatrix::Rotation(std::numbers::pi / 2);
    const CDoubleVector p = scaleThenTurn.Transform({1, 0});
    EXPECT_NEAR(p.x, 0, kTol);
    EXPECT_NEAR(p.y, 2, kTol);

    CLinearMatrix inPlace = CLinearMatrix::Rotation(std::numbers::pi / 2);
    // In-place multiplication also puts the new factor last: (1, 0) turns to (0, 1), which scaling
    // x leaves alone.
    inPlace *= CLinearMatrix::Scaling(2, 1);
    const CDoubleVector q = inPlace.Transform({1, 0});
    EXPECT_NEAR(q.x, 0, kTol);
    EXPECT_NEAR(q.y, 1, kTol);

    const CLinearMatrix identity;
    EXPECT_EQ(identity.Transform({3, -4}), CDoubleVector(3, -4));
}

TEST(LinearMatrixTest, DecomposeThenComposeGivesTheMatrixBack)
{
    const CMatrixDecomposition parts(2, 3, 0.3, 1.0);
    const CLinearMatrix m = CLinearMatrix::Compose(parts);
    // Only the two scales enter the determinant: 2 * 3 = 6, whatever the skew and rotation.
    EXPECT_NEAR(m.Determinant(), 6, 1e-9);

    CMatrixDecomposition back;
    ASSERT_TRUE(m.Decompose(back));
    EXPECT_NEAR(back.scaleX, 2, 1e-9);
    EXPECT_NEAR(back.scaleY, 3, 1e-9);
    EXPECT_NEAR(back.skew, 0.3, 1e-9);
    EXPECT_NEAR(back.rotation, 1.0, 1e-9);

    const CLinearMatrix again = CLinearMatrix::Compose(back);
    EXPECT_NEAR(again.row0.x, m.row0.x, 1e-9);
    EXPECT_NEAR(again.row0.y, m.row0.y, 1e-9);
    EXPECT_NEAR(again.row1.x, m.row1.x, 1e-9);
    EXPECT_NEAR(again.row1.y, m.row1.y, 1e-9);
}

TEST(LinearMatrixTest, DecomposeOfDegenerateMatrices)
{
    struct Case {
        const char* name;
        CLinearMatrix m;
        CMatrixDecomposition expected;
    };
    const Case cases[] = {
        {"zero first row", {0, 0, 0, 3}, {0, 1, 0, 0}},
        {"zero first row, second row along -x", {0, 0, -3, 0}, {0, 1, 0, std::numbers::pi / 2}},
        {"parallel rows", {2, 0, 5, 0}, {2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The nines must all be overwritten, so a failed decomposition leaves no field with its
        // earlier value.
        CMatrixDecomposition out(9, 9, 9, 9);
        EXPECT_FALSE(c.m.Decompose(out));
        EXPECT_NEAR(out.scaleX, c.expected.scaleX, kTol);
        EXPECT_NEAR(out.scaleY, c.expected.scaleY, kTol);
        EXPECT_NEAR(out.skew, c.expected.skew, kTol);
        EXPECT_NEAR(out.rotation, c.expected.rotation, kTol);
    }
}

TEST(LinearMatrixTest, SkewAngle)
{
    EXPECT_NEAR(CLinearMatrix::Skew(0.4).SkewAngle(), 0.4, kTol);
    // Both rows lie along x, the extreme case, and the skew comes out as a quarter turn.
    EXPECT_NEAR(CLinearMatrix(1, 0, 2, 0).SkewAngle(), std::numbers::pi / 2, kTol);
    EXPECT_NEAR(CLinearMatrix().SkewAngle(), 0, kTol);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
