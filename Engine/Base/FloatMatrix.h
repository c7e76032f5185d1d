// The engine's single-precision affine matrix, as stored in documents: a point
// (x, y) maps to (a*x + c*y + e, b*x + d*y + f).
#pragma once

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/DoubleVector.h"

// pi/2, pi and 3pi/2 for 90, 180 and 270; 0 for any other angle.
double DegreesToRadians(int degrees);

class CFloatMatrix {
public:
    // Coefficients and determinants strictly within this of zero count as zero.
    static constexpr float kEpsilon = 0.0001f;

    // Writes the inverse into out and returns true; returns false and leaves
    // out alone when the determinant is within kEpsilon of zero.
    static bool Invert(const CFloatMatrix& m, CFloatMatrix& out);
    // False only for a matrix that just scales (by non-negative factors) and
    // translates.
    static bool HasRotationOrFlip(const CFloatMatrix& m);
    // The matrix that applies first, then second; out may alias either input.
    static void Concat(const CFloatMatrix& first, const CFloatMatrix& second, CFloatMatrix& out);
    static void TransformPoint(const CFloatMatrix& m, CDoubleVector& point);
    // Bounding box (normalised) of the four mapped corners of rect.
    static void TransformRect(CDoubleRect& out, const CFloatMatrix& m, const CDoubleRect& rect);
    // Linear part from scale, skew and rotation (radians), then the offset.
    static void Compose(double scaleX, double scaleY, double skew, double rotation, double e, double f,
                        CFloatMatrix& out);
    // Rotation by a quarter turn (90, 180, 270 degrees); any other angle gives
    // the identity.
    static void FromRotation(int degrees, CFloatMatrix& out);
    static void Decompose(const CFloatMatrix& m, double& scaleX, double& rotation, double& skew, double& scaleY,
                          double& e, double& f);
    static void GetScale(const CFloatMatrix& m, double& scaleX, double& scaleY);

    bool operator==(const CFloatMatrix& o) const
    {
        return a == o.a && b == o.b && c == o.c && d == o.d && e == o.e && f == o.f;
    }

    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float e = 0;
    float f = 0;
};
