// Double-precision 2x2 linear transformation on row vectors, and its
// decomposition into scale, skew and rotation.
#pragma once

#include "Engine/Base/DoubleVector.h"

// Scale x, scale y, skew angle, rotation angle (radians).
class CMatrixDecomposition {
public:
    CMatrixDecomposition() = default;
    CMatrixDecomposition(double scaleX, double scaleY, double skew, double rotation)
        : scaleX(scaleX), scaleY(scaleY), skew(skew), rotation(rotation)
    {
    }

    double scaleX = 0;
    double scaleY = 0;
    double skew = 0;
    double rotation = 0;
};

// A row vector p maps to p.x * row0 + p.y * row1. The product A * B maps by A
// first, then by B.
class CLinearMatrix {
public:
    CLinearMatrix() : row0(1, 0), row1(0, 1) {}
    CLinearMatrix(double m00, double m01, double m10, double m11) : row0(m00, m01), row1(m10, m11) {}
    CLinearMatrix(const CDoubleVector& r0, const CDoubleVector& r1) : row0(r0), row1(r1) {}
    ~CLinearMatrix() = default;

    static CLinearMatrix Scaling(double sx, double sy) { return {sx, 0, 0, sy}; }
    // Rows (1, 0), (tan angle, 1).
    static CLinearMatrix Skew(double angle);
    // Rows (cos, sin), (-sin, cos).
    static CLinearMatrix Rotation(double angle);
    // Scaling(scale x, scale y) * Skew(skew) * Rotation(rotation).
    static CLinearMatrix Compose(const CMatrixDecomposition& parts);

    CLinearMatrix operator*(const CLinearMatrix& other) const;
    CLinearMatrix& operator*=(const CLinearMatrix& other);
    CDoubleVector Transform(const CDoubleVector& p) const { return row0 * p.x + row1 * p.y; }
    double Determinant() const { return row0.Cross(row1); }
    // atan(dot(row0, row1) / determinant); pi/2 for a singular matrix.
    double SkewAngle() const;
    // Takes the matrix apart so that Compose gives it back; true when all four
    // parts are meaningful (neither scale is zero).
    bool Decompose(CMatrixDecomposition& out) const;

    CDoubleVector row0;
    CDoubleVector row1;
};
