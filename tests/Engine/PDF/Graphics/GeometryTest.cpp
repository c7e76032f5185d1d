/*
 * Checks the geometry helpers used for PDF drawing: matrix products, inversion, composition and
 * decomposition, transformed points, rectangles and lengths, and rounding to device integers. It
 * also covers hexadecimal parsing, subset font names and the blend modes passed on to a draw
 * device. Most tests run a table of inputs through one helper, and many fill the outputs with a
 * marker value first to see whether a failing call writes them.
 */
#include "Engine/PDF/Graphics/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numbers>

#include "Engine/Render/Device/PDFDrawDevice.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr double kPi = std::numbers::pi;

// Elements come in the order a to f: x becomes a x + c y + e and y becomes b x + d y + f.
DPKMatrix M(double a, double b, double c, double d, double e, double f) { return {a, b, c, d, e, f}; }

// A tolerance of 0 asks for exact equality, which is used to show that a matrix was left
// untouched.
void ExpectMatrix(const DPKMatrix& m, const DPKMatrix& want, double tolerance = 1e-12)
{
    EXPECT_NEAR(m.a, want.a, tolerance);
    EXPECT_NEAR(m.b, want.b, tolerance);
    EXPECT_NEAR(m.c, want.c, tolerance);
    EXPECT_NEAR(m.d, want.d, tolerance);
    EXPECT_NEAR(m.e, want.e, tolerance);
    EXPECT_NEAR(m.f, want.f, tolerance);
}

TEST(GeometryTest, ProductAppliesTheFirstMatrixFirst)
{
    const DPKMatrix scale = M(2, 0, 0, 2, 0, 0);
    const DPKMatrix translate = M(1, 0, 0, 1, 10, 0);
    DPKMatrix out;
    double x = 0;
    double y = 0;
    // Scaling first gives 1 * 2 + 10 = 12; the opposite order gives (1 + 10) * 2 = 22.
    DPKMultiplyMatrix(scale, translate, out);
    DPKTransformPoint(1, 0, x, y, out);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 0);
    DPKMultiplyMatrix(translate, scale, out);
    DPKTransformPoint(1, 0, x, y, out);
    EXPECT_EQ(x, 22);

    // Every element of the general product.
    DPKMultiplyMatrix(M(1, 2, 3, 4, 5, 6), M(7, 8, 9, 10, 11, 12), out);
    // For example a = 1 * 7 + 2 * 9 = 25 and e = 5 * 7 + 6 * 9 + 11 = 100, where only the last row
    // adds the second translation.
    ExpectMatrix(out, M(25, 28, 57, 64, 100, 112));
}

TEST(GeometryTest, PointsAndVectors)
{
    const DPKMatrix m = M(1, 2, 3, 4, 5, 6);
    double x = 0;
    double y = 0;
    DPKTransformPoint(10, 100, x, y, m);
    EXPECT_EQ(x, 1 * 10 + 3 * 100 + 5);
    EXPECT_EQ(y, 2 * 10 + 4 * 100 + 6);
    // A vector skips the translation, so the results are smaller than the point's by exactly 5 and
    // 6.
    DPKTransformVector(m, 10, 100, x, y);
    EXPECT_EQ(x, 310);
    EXPECT_EQ(y, 420);
    // The outputs may be the inputs' own variables.
    x = 10;
    y = 100;
    // Both results must be computed before either is stored: with x already 315, y would come out
    // as 2 * 315 + 400 + 6 = 1036.
    DPKTransformPoint(x, y, x, y, m);
    EXPECT_EQ(x, 315);
    EXPECT_EQ(y, 426);
}

// A determinant of magnitude 1e-4 or less counts as singular, as does NaN; the call then returns 0
// and leaves the output alone.
TEST(GeometryTest, InversionStopsAtTheSingularLimit)
{
    struct Case {
        DPKMatrix m;
        int result;
    };
    const Case cases[] = {
        {M(0.0001, 0, 0, 1, 3, 4), 0},  // det exactly 1e-4
        {M(0.00011, 0, 0, 1, 3, 4), 1}, // det 1.1e-4
        {M(-0.0001, 0, 0, 1, 3, 4), 0}, // |det| 1e-4
        {M(0, 0, 0, 0, 0, 0), 0},       {M(NAN, 0, 0, 1, 0, 0), 0}, {M(2, 1, 1, 3, 5, -7), 1},
    };
    for (const Case& c : cases) {
        DPKMatrix out = M(9, 9, 9, 9, 9, 9);
        EXPECT_EQ(DPKInvertMatrix(c.m, out), c.result) << c.m.a;
        if (c.result == 0) {
            ExpectMatrix(out, M(9, 9, 9, 9, 9, 9), 0);
            continue;
        }
        DPKMatrix product;
        // Rather than listing inverses, the test multiplies each one back and expects the
        // identity, which a default DPKMatrix is.
        DPKMultiplyMatrix(c.m, out, product);
        ExpectMatrix(product, DPKMatrix(), 1e-9);
    }
}

TEST(GeometryTest, TransformedRectangleRoundsOnlyALaterLeftEdge)
{
    DPKRect out;
    // Identity: the left edge comes from the first corner and stays
    // fractional.
    DPKTransformRect(DPKMatrix(), {1.25, 7.5, 3.75, 2.5}, out);
    EXPECT_EQ(out.left, 1.25);
    EXPECT_EQ(out.top, 7.5);
    EXPECT_EQ(out.right, 3.75);
    EXPECT_EQ(out.bottom, 2.5);

    // A quarter turn, (x, y) -> (-y, x): the corners (left, top) and (left,
    // bottom) map to (-2.3, 1.25) and (-7.7, 1.25), so the second one moves
    // the left edge, rounded to -8.
    const DPKMatrix quarter = M(0, 1, -1, 0, 0, 0);
    // The result is the box around the mapped corners, with top as the larger y: the y values 1.25
    // and 3.75 become bottom and top.
    DPKTransformRect(quarter, {1.25, 2.3, 3.75, 7.7}, out);
    EXPECT_EQ(out.left, -8);
    EXPECT_DOUBLE_EQ(out.right, -2.3);
    EXPECT_DOUBLE_EQ(out.top, 3.75);
    EXPECT_DOUBLE_EQ(out.bottom, 1.25);

    // Halves round away from zero.
    DPKTransformRect(M(1, 0, 0, 1, 0, 0), {5, 0, 2.5, 1}, out);
    EXPECT_EQ(out.left, 3); // 2.5 from the third corner
    DPKTransformRect(M(1, 0, 0, 1, 0, 0), {0, 0, -2.5, 1}, out);
    // The first corner sets left to 0, then the corner at -2.5 lies further left and is rounded to
    // -3.
    EXPECT_EQ(out.left, -3);
}

TEST(GeometryTest, UnitSquareCornersAndBox)
{
    DPKIntCorners corners;
    DPKIntBox box;
    DPKUnitSquareToDevice(M(10.5, 0, 0, -20.4, 100.5, 50.4), corners, box);
    // The corners run (0, 0), (0, 1), (1, 1), (1, 0). For (0, 1), x is 100.5, rounded to 101, and
    // y is 50.4 - 20.4 = 30.
    const int want[4][2] = {{101, 50}, {101, 30}, {111, 30}, {111, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners.points[i].x, want[i][0]) << i;
        EXPECT_EQ(corners.points[i].y, want[i][1]) << i;
    }
    // Bounds of the unrounded corners: x 100.5..111, y 30..50.4.
    EXPECT_EQ(box.minX, 101);
    EXPECT_EQ(box.maxX, 111);
    EXPECT_EQ(box.minY, 30);
    EXPECT_EQ(box.maxY, 50);

    // A hostile matrix cannot overflow the integer conversion.
    DPKUnitSquareToDevice(M(1e300, 0, 0, -1e300, NAN, 0), corners, box);
    // NaN becomes 0 and a value out of range stops at the nearest integer limit, so -1e300 gives
    // INT32_MIN.
    EXPECT_EQ(corners.points[0].x, 0);
    EXPECT_EQ(corners.points[2].y, INT32_MIN);
    EXPECT_EQ(box.maxY, 0);
}

// The conversion is defined for every case here: large values stop at the 32-bit limits and NaN
// gives 0.
TEST(GeometryTest, RoundingHalvesAwayFromZero)
{
    const struct {
        double x;
        int32_t want;
    } cases[] = {{0.5, 1},
                 {0.49, 0},
                 {-0.5, -1},
                 {-0.49, 0},
                 {2.5, 3},
                 {-2.5, -3},
                 {1e20, INT32_MAX},
                 {-1e20, INT32_MIN},
                 {NAN, 0},
                 {2147483647.2, INT32_MAX},
                 {-2147483648.4, INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(DPKRoundHalfAway(c.x), c.want) << c.x;
}

// The round trip works because each scale x is positive and each rotation lies within a half turn
// either way; a reflection shows up as a negative scale y, as in the case with -4.
TEST(GeometryTest, ComposeAndDecomposeRoundTrip)
{
    const struct {
        double scaleX, rotation, skew, scaleY;
    } cases[] = {{2, 0.3, 0.2, 3}, {1, -2.5, -0.7, 0.5}, {0.25, kPi / 2, 0, -4}, {5, 0, 0, 5}};
    for (const auto& c : cases) {
        DPKMatrix m;
        DPKComposeMatrix(c.scaleX, c.rotation, c.skew, c.scaleY, 7, -8, m);
        double sx = 0, rot = 0, skew = 0, sy = 0, e = 0, f = 0;
        DPKDecomposeMatrix(m, sx, rot, skew, sy, e, f);
        EXPECT_NEAR(sx, c.scaleX, 1e-12);
        EXPECT_NEAR(rot, c.rotation, 1e-12);
        EXPECT_NEAR(skew, c.skew, 1e-12);
        EXPECT_NEAR(sy, c.scaleY, 1e-12);
        EXPECT_EQ(e, 7);
        EXPECT_EQ(f, -8);
    }
    // The first row of a composed matrix is scale x (cos, sin).
    DPKMatrix m;
    DPKComposeMatrix(2, kPi / 6, 0.4, 3, 0, 0, m);
    EXPECT_NEAR(m.a, 2 * std::cos(kPi / 6), 1e-12);
    EXPECT_NEAR(m.b, 2 * std::sin(kPi / 6), 1e-12);
}

TEST(GeometryTest, DecomposeDegenerateMatrices)
{
    // Starting from -1 shows that the degenerate cases still write the outputs.
    double sx = -1, rot = -1, skew = -1, sy = -1, e = -1, f = -1;
    // First row zero: scale x 0, scale y 1, skew 0, rotation from the second
    // row less a quarter turn.
    DPKDecomposeMatrix(M(0, 0, 0, 2, 4, 5), sx, rot, skew, sy, e, f);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 1);
    EXPECT_EQ(skew, 0);
    EXPECT_NEAR(rot, 0, 1e-15);
    EXPECT_EQ(e, 4);
    EXPECT_EQ(f, 5);
    // Both rows zero: atan2(0, 0) counts as 0.
    DPKDecomposeMatrix(M(0, 0, 0, 0, 0, 0), sx, rot, skew, sy, e, f);
    EXPECT_NEAR(rot, -kPi / 2, 1e-15);
    // Determinant 0: scale y 0 and skew 0, the rotation kept.
    DPKDecomposeMatrix(M(0, 3, 0, 6, 0, 0), sx, rot, skew, sy, e, f);
    EXPECT_EQ(sx, 3);
    EXPECT_NEAR(rot, kPi / 2, 1e-15);
    EXPECT_EQ(sy, 0);
    EXPECT_EQ(skew, 0);
}

// The translation of 100 has no influence on lengths. DPKScaleLength uses the image of (1, 1),
// here (9, 12), divided by the square root of 2, so that the identity leaves a length unchanged.
TEST(GeometryTest, Lengths)
{
    const DPKMatrix m = M(3, 4, 6, 8, 100, 100);
    EXPECT_DOUBLE_EQ(DPKTransformedLengthX(m, 2), 10);
    EXPECT_DOUBLE_EQ(DPKTransformedLengthY(m, 0.5), 5);
    EXPECT_DOUBLE_EQ(DPKScaleLength(m, 2), 2 * std::sqrt((81.0 + 144.0) / 2));
    EXPECT_DOUBLE_EQ(DPKScaleLength(DPKMatrix(), 3), 3);
}

// Parsing stops at the first character that is no hex digit, so "1aZ" gives 0x1A = 26. Beyond
// eight digits the highest are shifted out, and ffffffff fills all 32 bits and reads as -1.
TEST(GeometryTest, HexadecimalCodes)
{
    const struct {
        const char* text;
        int result;
        int32_t value;
    } cases[] = {{"1aZ", 1, 26},      {"", 0, 0},          {"FFFF", 1, 0xFFFF},
                 {"g1", 0, 0},        {"0041 x", 1, 0x41}, {"123456789", 1, 0x23456789},
                 {"ffffffff", 1, -1}, {nullptr, 0, 0}};
    for (const auto& c : cases) {
        // A value of 77 beforehand shows that a failed parse stores 0.
        int32_t value = 77;
        EXPECT_EQ(DPKParseHex(c.text, value), c.result) << (c.text ? c.text : "(null)");
        EXPECT_EQ(value, c.value) << (c.text ? c.text : "(null)");
    }
}

// A subset name has exactly six letters A to Z and then a plus sign; nothing needs to follow. The
// characters @ and [ sit directly before A and after Z, so they test both ends of the range.
TEST(GeometryTest, SubsetFontTags)
{
    const struct {
        const wchar_t* text;
        int result;
    } cases[] = {{L"ABCDEF+Times", 1}, {L"ABCDEf+Times", 0}, {L"ABCDE+Times", 0}, {L"ABCDEFG+", 0}, {L"ABCDEF+", 1},
                 {L"ABC", 0},          {L"@BCDEF+X", 0},     {L"ABCDE[+X", 0},    {L"", 0},         {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DPKIsSubsetFontName(c.text), c.result);
}

// Rectangles that merely share an edge count as disjoint; an overlap of 0.1, as with the left edge
// at 9.9, does not.
TEST(GeometryTest, DisjointRectangles)
{
    const DPKRect a{0, 10, 10, 0};
    const struct {
        DPKRect b;
        int result;
    } cases[] = {{{10, 10, 20, 0}, 1}, {{-10, 10, 0, 0}, 1}, {{0, 20, 10, 10}, 1}, {{0, 0, 10, -5}, 1},
                 {{5, 15, 15, 5}, 0},  {{2, 8, 8, 2}, 0},    {{9.9, 10, 20, 0}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DPKRectsDisjoint(a, c.b), c.result) << c.b.left << " " << c.b.top;
}

// Mode 1 and modes outside the known range reach the device as 0, while the tested modes from 2 to
// 16 pass through unchanged.
TEST(GeometryTest, BlendModesReachingTheDevice)
{
    CPDFDrawDevice device;
    const struct {
        int mode;
        int device;
    } cases[] = {{0, 0},   {1, 0},   {2, 2},   {7, 7},  {12, 12}, {13, 13},
                 {14, 14}, {15, 15}, {16, 16}, {17, 0}, {-3, 0},  {40, 0}};
    for (const auto& c : cases) {
        DPKSetDeviceBlendMode(c.mode, &device);
        EXPECT_EQ(device.BlendMode(), c.device) << c.mode;
        // Resetting after each case keeps one mode from carrying over into the next.
        DPKResetDeviceBlendMode(&device);
        EXPECT_EQ(device.BlendMode(), 0);
    }
    // A null device must be tolerated; there is nothing to compare, so the check is that the call
    // returns.
    DPKSetDeviceBlendMode(5, nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
