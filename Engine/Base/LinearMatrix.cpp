/*
 * Builds matrices from scale, skew and rotation, and splits a matrix back into those parts.
 * Decompose relies on the multiplication order in Compose, so the two must change together.
 */
#include "Engine/Base/LinearMatrix.h"

#include <cmath>
#include <numbers>

CLinearMatrix CLinearMatrix::Skew(double angle) { return {1, 0, std::tan(angle), 1}; }

CLinearMatrix CLinearMatrix::Rotation(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c, s, -s, c};
}

CLinearMatrix CLinearMatrix::Compose(const CMatrixDecomposition& parts)
{
    return Scaling(parts.scaleX, parts.scaleY) * Skew(parts.skew) * Rotation(parts.rotation);
}

CLinearMatrix CLinearMatrix::operator*(const CLinearMatrix& other) const
{
    return {other.Transform(row0), other.Transform(row1)};
}

CLinearMatrix& CLinearMatrix::operator*=(const CLinearMatrix& other)
{
    *this = *this * other;
    return *this;
}

double CLinearMatrix::SkewAngle() const
{
    const double det = Determinant();
    if (det == 0)
        return std::numbers::pi / 2;
    // Rotation cancels out of this ratio: scales 2 and 3 with tan 1 give rows (2, 0) and (3, 3),
    // so 6 / 6 = 1.
    return std::atan(row0.Dot(row1) / det);
}

bool CLinearMatrix::Decompose(CMatrixDecomposition& out) const
{
    const double s = row0.Length();
    if (s == 0) {
        out = CMatrixDecomposition(0, 1, 0, row1.Angle() - std::numbers::pi / 2);
        return false;
    }
    out.rotation = row0.Angle();
    out.scaleX = s;
    // Skew and rotation have determinant 1, so dividing leaves scale y, negative for a mirrored
    // matrix.
    out.scaleY = Determinant() / s;
    if (out.scaleY == 0) {
        out.skew = 0;
        return false;
    }
    out.skew = SkewAngle();
    return true;
}
