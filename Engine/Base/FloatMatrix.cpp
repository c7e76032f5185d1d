/*
 * Builds, combines, inverts and applies affine matrices, and splits them back into scale, skew,
 * rotation and offset. The functions keep no shared state and hand matrices, points and boxes back
 * through reference parameters. Coefficients are floats, while points, boxes and decomposed parts
 * are doubles. Compose and Decompose leave the 2x2 part to CLinearMatrix and carry e and f across
 * themselves.
 */
#include "Engine/Base/FloatMatrix.h"

#include "Engine/Base/LinearMatrix.h"

#include <algorithm>
#include <numbers>

namespace {

bool NearZero(double v) { return v > -CFloatMatrix::kEpsilon && v < CFloatMatrix::kEpsilon; }

// The sign test matters for a half turn: b and c are 0 there, but a and d are -1, so it is not a
// plain scale.
bool IsPlainScale(const CFloatMatrix& m) { return NearZero(m.b) && NearZero(m.c) && m.a >= 0 && m.d >= 0; }

} // namespace

double DegreesToRadians(int degrees)
{
    switch (degrees) {
    case 90:
        return std::numbers::pi / 2;
    case 180:
        return std::numbers::pi;
    case 270:
        return 3 * std::numbers::pi / 2;
    default:
        return 0;
    }
}

bool CFloatMatrix::Invert(const CFloatMatrix& m, CFloatMatrix& out)
{
    const float det = m.a * m.d - m.b * m.c;
    if (NearZero(det))
        return false;
    // The copy lets out be the same object as m. For a scale of 2 with e = 10, det is 4, a becomes
    // 0.5 and e becomes -20 / 4 = -5.
    const CFloatMatrix src = m;
    out.a = src.d / det;
    out.b = -src.b / det;
    out.c = -src.c / det;
    out.d = src.a / det;
    out.e = (src.f * src.c - src.e * src.d) / det;
    out.f = (src.e * src.b - src.f * src.a) / det;
    return true;
}

bool CFloatMatrix::HasRotationOrFlip(const CFloatMatrix& m) { return !IsPlainScale(m); }

// Order matters: scaling by 2 and then moving by 10 takes x = 3 to 16, while the reverse order
// takes it to 26.
void CFloatMatrix::Concat(const CFloatMatrix& first, const CFloatMatrix& second, CFloatMatrix& out)
{
    const CFloatMatrix m1 = first;
    const CFloatMatrix m2 = second;
    out.a = m2.a * m1.a + m2.c * m1.b;
    out.b = m2.b * m1.a + m2.d * m1.b;
    out.c = m2.a * m1.c + m2.c * m1.d;
    out.d = m2.b * m1.c + m2.d * m1.d;
    out.e = m2.a * m1.e + m2.c * m1.f + m2.e;
    out.f = m2.b * m1.e + m2.d * m1.f + m2.f;
}

void CFloatMatrix::TransformPoint(const CFloatMatrix& m, CDoubleVector& point)
{
    // Both inputs are saved because point.x is overwritten before point.y is computed.
    const double x = point.x;
    const double y = point.y;
    point.x = m.a * x + m.c * y + m.e;
    point.y = m.b * x + m.d * y + m.f;
}

void CFloatMatrix::TransformRect(CDoubleRect& out, const CFloatMatrix& m, const CDoubleRect& rect)
{
    // The corners are mapped here rather than through TransformPoint: the
    // page pass maps a box per object and the call showed in its profile.
    CDoubleVector corners[4] = {
        {rect.left, rect.top}, {rect.right, rect.top}, {rect.left, rect.bottom}, {rect.right, rect.bottom}};
    for (CDoubleVector& p : corners) {
        const double x = p.x;
        const double y = p.y;
        p.x = m.a * x + m.c * y + m.e;
        p.y = m.b * x + m.d * y + m.f;
    }
    // Starting from a real corner, not from zero, keeps the origin out of boxes that do not
    // contain it.
    CDoubleRect box(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
    for (const CDoubleVector& p : corners) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    out = box;
}

void CFloatMatrix::Compose(double scaleX, double scaleY, double skew, double rotation, double e, double f,
                           CFloatMatrix& out)
{
    const CLinearMatrix l = CLinearMatrix::Compose(CMatrixDecomposition(scaleX, scaleY, skew, rotation));
    out.a = static_cast<float>(l.row0.x);
    out.b = static_cast<float>(l.row0.y);
    out.c = static_cast<float>(l.row1.x);
    out.d = static_cast<float>(l.row1.y);
    out.e = static_cast<float>(e);
    out.f = static_cast<float>(f);
}

void CFloatMatrix::FromRotation(int degrees, CFloatMatrix& out)
{
    Compose(1, 1, 0, DegreesToRadians(degrees), 0, 0, out);
}

// The outputs come in a different order from Compose's parameters. All are doubles, so the
// compiler will not catch a mix-up.
void CFloatMatrix::Decompose(const CFloatMatrix& m, double& scaleX, double& rotation, double& skew, double& scaleY,
                             double& e, double& f)
{
    CMatrixDecomposition parts;
    CLinearMatrix(m.a, m.b, m.c, m.d).Decompose(parts);
    scaleX = parts.scaleX;
    rotation = parts.rotation;
    skew = parts.skew;
    scaleY = parts.scaleY;
    e = m.e;
    f = m.f;
}

void CFloatMatrix::GetScale(const CFloatMatrix& m, double& scaleX, double& scaleY)
{
    // A plain scale gives a and d directly, ignoring b and c below kEpsilon; other matrices need
    // the full decomposition.
    if (IsPlainScale(m)) {
        scaleX = m.a;
        scaleY = m.d;
        return;
    }
    double rotation, skew, e, f;
    Decompose(m, scaleX, rotation, skew, scaleY, e, f);
}
