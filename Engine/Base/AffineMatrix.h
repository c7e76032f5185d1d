// Double-precision affine transformation: a linear part followed by an offset,
// p -> p * linear + offset. Composing a from a fixed point and taking apart how
// a matrix maps an image rectangle.
#pragma once

#include "Engine/Base/LinearMatrix.h"

class CDoubleOffset {
public:
    CDoubleOffset() = default;
    CDoubleOffset(double dx, double dy) : dx(dx), dy(dy) {}

    double dx = 0;
    double dy = 0;
};

// How a matrix places an image rectangle: offset, scale, skew and rotation,
// the two angles in degrees.
struct CImageMapping {
    double offsetX = 0;
    double offsetY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double skew = 0;
    double rotation = 0;
};

class CAffineMatrix {
public:
    CAffineMatrix() = default;
    CAffineMatrix(const CLinearMatrix& linear, const CDoubleOffset& offset) : linear(linear), offset(offset) {}
    CAffineMatrix(const CAffineMatrix&) = default;
    CAffineMatrix& operator=(const CAffineMatrix&) = default;
    ~CAffineMatrix() = default;

    void Set(const CLinearMatrix& l, const CDoubleOffset& o)
    {
        linear = l;
        offset = o;
    }

    // This transformation first, then the other one.
    CAffineMatrix Then(const CAffineMatrix& other) const;
    CDoubleVector Transform(const CDoubleVector& p) const;

    // Transformations that keep the point c fixed: linear part L, offset c - c * L.
    static CAffineMatrix RotationAbout(double angle, const CDoubleVector& c);
    static CAffineMatrix SkewAbout(double angle, const CDoubleVector& c);
    static CAffineMatrix ScalingAbout(double sx, double sy, const CDoubleVector& c);
    static CAffineMatrix AboutPoint(const CLinearMatrix& l, const CDoubleVector& c);

    // How m maps the rectangle (left, top, right, bottom), as offset, scale,
    // skew and rotation.
    static void FromImageMapping(CImageMapping& out, double left, double top, double right, double bottom,
                                 const CAffineMatrix& m);

    CLinearMatrix linear;
    CDoubleOffset offset;
};
