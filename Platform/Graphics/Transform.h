// Affine transforms of the drawing layer: a point (x, y) maps to
// (a x + c y + tx, b x + d y + ty). Angles are radians, counter-clockwise in
// a space whose y axis points up.
#pragma once

#include "Platform/Graphics/Geometry.h"

namespace pf {

struct CAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    bool operator==(const CAffineTransform&) const = default;
};

CAffineTransform IdentityTransform();
CAffineTransform MakeTranslation(double tx, double ty);
CAffineTransform MakeScale(double sx, double sy);
CAffineTransform MakeRotation(double angle);

// first applied to a point, then second.
CAffineTransform Concat(const CAffineTransform& first, const CAffineTransform& second);
// The step applied before t: Translate(t, ...) maps p to t(p + (tx, ty)).
CAffineTransform Translate(const CAffineTransform& t, double tx, double ty);
CAffineTransform Scale(const CAffineTransform& t, double sx, double sy);
CAffineTransform Rotate(const CAffineTransform& t, double angle);
// The inverse; t itself when it has none (its determinant is 0).
CAffineTransform Invert(const CAffineTransform& t);
bool IsIdentity(const CAffineTransform& t);

CPoint Apply(const CAffineTransform& t, const CPoint& p);
// Sizes move as vectors: no translation.
CSize Apply(const CAffineTransform& t, const CSize& s);
// The bounds of the transformed corners; null stays null.
CRect Apply(const CAffineTransform& t, const CRect& r);

} // namespace pf
