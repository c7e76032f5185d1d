/*
 * Maps points, vectors and rectangles through affine matrices, and builds, combines, inverts and
 * splits those matrices. Results bound for integer device coordinates pass through
 * DPKRoundHalfAway, which relies on DPKTruncateToInt32 for saturation. The functions keep no state
 * between calls and write results through reference parameters, so aliasing between inputs and
 * outputs matters where a function writes out directly. The text, rectangle and blend mode helpers
 * at the end are independent of the matrix code.
 */
#include "Engine/PDF/Graphics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Base/LinearMatrix.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"

namespace {

// The limit applies to the absolute determinant, not one relative to the matrix's size: a plain
// scale by 0.005 has determinant 0.000025 and counts as singular.
constexpr double kSingularDeterminant = 1e-4;
constexpr int kFirstBlendMode = 2; // Multiply
constexpr int kLastBlendMode = 16; // Luminosity

} // namespace

int32_t DPKRoundHalfAway(double x) { return DPKTruncateToInt32(x >= 0 ? x + 0.5 : x - 0.5); }

int32_t DPKTruncateToInt32(double x)
{
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    // NaN must be caught first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(x))
        return 0;
    if (x >= kMax)
        return std::numeric_limits<int32_t>::max();
    if (x <= kMin)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

void DPKMultiplyMatrix(const DPKMatrix& m1, const DPKMatrix& m2, DPKMatrix& out)
{
    // Each field is written while the operands are still being read, so an out that aliased m1 or
    // m2 would feed new values into later lines.
    out.a = m1.a * m2.a + m1.b * m2.c;
    out.b = m1.a * m2.b + m1.b * m2.d;
    out.c = m1.c * m2.a + m1.d * m2.c;
    out.d = m1.c * m2.b + m1.d * m2.d;
    out.e = m1.e * m2.a + m1.f * m2.c + m2.e;
    out.f = m1.e * m2.b + m1.f * m2.d + m2.f;
}

void DPKTransformPoint(double x, double y, double& outX, double& outY, const DPKMatrix& m)
{
    // Both results are computed before either is stored, so the outputs may be fields of m itself.
    const double tx = m.a * x + m.c * y + m.e;
    const double ty = m.b * x + m.d * y + m.f;
    outX = tx;
    outY = ty;
}

void DPKTransformVector(const DPKMatrix& m, double dx, double dy, double& outDx, double& outDy)
{
    const double tx = m.a * dx + m.c * dy;
    const double ty = m.b * dx + m.d * dy;
    outDx = tx;
    outDy = ty;
}

void DPKTransformRect(const DPKMatrix& m, const DPKRect& in, DPKRect& out)
{
    const double corners[4][2] = {{in.left, in.top}, {in.left, in.bottom}, {in.right, in.bottom}, {in.right, in.top}};
    DPKRect r;
    DPKTransformPoint(corners[0][0], corners[0][1], r.left, r.top, m);
    // The first mapped corner seeds all four edges. Starting from zeros would stretch the
    // rectangle to the origin.
    r.right = r.left;
    r.bottom = r.top;
    for (int i = 1; i < 4; ++i) {
        double x = 0;
        double y = 0;
        DPKTransformPoint(corners[i][0], corners[i][1], x, y, m);
        if (x < r.left)
            r.left = DPKRoundHalfAway(x);
        if (x > r.right)
            r.right = x;
        if (y > r.top)
            r.top = y;
        if (y < r.bottom)
            r.bottom = y;
    }
    out = r;
}

int DPKInvertMatrix(const DPKMatrix& m, DPKMatrix& out)
{
    const double det = m.a * m.d - m.b * m.c;
    // Also refuses a NaN determinant, which no inverse could come from.
    if (!(std::fabs(det) > kSingularDeterminant))
        return 0;
    const double r = 1 / det;
    DPKMatrix inverse;
    // A matrix scaling by 2 and moving by (10, 20) has determinant 4, so r is 0.25: a and d become
    // 0.5, e is -20 * 0.25 = -5 and f is -40 * 0.25 = -10. Building in a local lets out be the
    // same object as m.
    inverse.a = m.d * r;
    inverse.b = -m.b * r;
    inverse.c = -m.c * r;
    inverse.d = m.a * r;
    inverse.e = (m.c * m.f - m.d * m.e) * r;
    inverse.f = (m.b * m.e - m.a * m.f) * r;
    out = inverse;
    return 1;
}

void DPKIdentityMatrix(DPKMatrix& m) { m = DPKMatrix(); }

void DPKUnitSquareToDevice(const DPKMatrix& m, DPKIntCorners& corners, DPKIntBox& box)
{
    const double unit[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    for (int i = 0; i < 4; ++i) {
        double x = 0;
        double y = 0;
        DPKTransformPoint(unit[i][0], unit[i][1], x, y, m);
        corners.points[i].x = DPKRoundHalfAway(x);
        corners.points[i].y = DPKRoundHalfAway(y);
        if (i == 0) {
            minX = maxX = x;
            minY = maxY = y;
            continue;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Bounds are gathered from exact coordinates and rounded once here.
    box.minX = DPKRoundHalfAway(minX);
    box.minY = DPKRoundHalfAway(minY);
    box.maxX = DPKRoundHalfAway(maxX);
    box.maxY = DPKRoundHalfAway(maxY);
}

void DPKComposeMatrix(double scaleX, double rotation, double skew, double scaleY, double e, double f, DPKMatrix& out)
{
    // The argument order changes here: CMatrixDecomposition takes both scales first, then skew,
    // then rotation.
    const CLinearMatrix linear = CLinearMatrix::Compose(CMatrixDecomposition(scaleX, scaleY, skew, rotation));
    out.a = linear.row0.x;
    out.b = linear.row0.y;
    out.c = linear.row1.x;
    out.d = linear.row1.y;
    out.e = e;
    out.f = f;
}

void DPKDecomposeMatrix(const DPKMatrix& m, double& scaleX, double& rotation, double& skew, double& scaleY, double& e,
                        double& f)
{
    CMatrixDecomposition parts;
    // A degenerate matrix still gets its documented parts; the flag only says
    // which case applied.
    (void)CLinearMatrix(m.a, m.b, m.c, m.d).Decompose(parts);
    scaleX = parts.scaleX;
    rotation = parts.rotation;
    skew = parts.skew;
    scaleY = parts.scaleY;
    // The translation is copied straight through, matching DPKComposeMatrix, which sets e and f
    // apart from the linear part.
    e = m.e;
    f = m.f;
}

double DPKTransformedLengthX(const DPKMatrix& m, double len)
{
    // With a = 3, b = 4 and len = 2 the vector is (6, 8) and the result 10. A negative len gives
    // the same positive length.
    const double x = m.a * len;
    const double y = m.b * len;
    return std::sqrt(x * x + y * y);
}

double DPKTransformedLengthY(const DPKMatrix& m, double len)
{
    const double x = m.c * len;
    const double y = m.d * len;
    return std::sqrt(x * x + y * y);
}

double DPKScaleLength(const DPKMatrix& m, double len)
{
    // This is the image of (1, 1), whose own length is the square root of 2, hence the division by
    // 2. A uniform scale of 2 gives (4 + 4) / 2 = 4 and so a factor of 2. Unlike the two functions
    // above, the sign of len is kept.
    const double x = m.a + m.c;
    const double y = m.b + m.d;
    return len * std::sqrt((x * x + y * y) / 2);
}

int DPKParseHex(const char* text, int32_t& value)
{
    uint32_t v = 0;
    int digits = 0;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (!IsHexDigit(*p))
            break;
        // Unsigned arithmetic makes overflow wrap, so only the last eight digits count:
        // "123456789" yields 0x23456789. Null or a non-hex first character yields 0 and a return
        // of 0.
        v = v * 16 + uint32_t(HexDigitValue(*p));
        ++digits;
    }
    value = static_cast<int32_t>(v);
    return digits > 0 ? 1 : 0;
}

int DPKIsSubsetFontName(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    for (int i = 0; i < 6; ++i) {
        // A terminator lies below 'A' and ends the scan, so a short string is never read past its
        // end.
        if (text[i] < L'A' || text[i] > L'Z')
            return 0;
    }
    return text[6] == L'+' ? 1 : 0;
}

int DPKRectsDisjoint(const DPKRect& r1, const DPKRect& r2)
{
    // The test needs top to be at least bottom, as in page space; with y downwards the vertical
    // comparisons would misjudge overlap.
    return (r1.right <= r2.left || r1.left >= r2.right || r1.bottom >= r2.top || r1.top <= r2.bottom) ? 1 : 0;
}

void DPKSetDeviceBlendMode(int mode, IPDFDrawDevice* device)
{
    if (device == nullptr)
        return;
    // The limits match the numbers CDPKGState::SetBlendMode assigns: Multiply is 2 and Luminosity
    // 16, while Normal (1) and an unknown name (0) both reach the device as 0.
    const bool blends = mode >= kFirstBlendMode && mode <= kLastBlendMode;
    device->SetBlendMode(blends ? mode : 0);
}

void DPKResetDeviceBlendMode(IPDFDrawDevice* device)
{
    if (device != nullptr)
        device->SetBlendMode(0);
}
