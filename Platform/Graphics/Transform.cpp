/*
 * Builds, combines and applies affine transforms held as six numbers. Concat is the core:
 * Translate, Scale and Rotate pass their step as its first argument, so that step acts on a point
 * before the given transform does.
 */
#include "Platform/Graphics/Transform.h"

#include <algorithm>
#include <cmath>

namespace pf {

CAffineTransform IdentityTransform() { return {}; }

CAffineTransform MakeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

CAffineTransform MakeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

CAffineTransform MakeRotation(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}

CAffineTransform Concat(const CAffineTransform& t1, const CAffineTransform& t2)
{
    // Scaling by 2 and then moving by (10, 0) takes (1, 0) to (12, 0); the other order gives (22,
    // 0).
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CAffineTransform Translate(const CAffineTransform& t, double tx, double ty)
{
    return Concat(MakeTranslation(tx, ty), t);
}

CAffineTransform Scale(const CAffineTransform& t, double sx, double sy) { return Concat(MakeScale(sx, sy), t); }

CAffineTransform Rotate(const CAffineTransform& t, double angle) { return Concat(MakeRotation(angle), t); }

CAffineTransform Invert(const CAffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0 || !std::isfinite(det)) {
        return t;
    }
    // The last two numbers undo the move in the inverse's scale: scaling by 2 with tx = 10 has det
    // 4 and gives tx = -20 / 4 = -5.
    return {
        t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det, (t.b * t.tx - t.a * t.ty) / det};
}

bool IsIdentity(const CAffineTransform& t) { return t == CAffineTransform{}; }

CPoint Apply(const CAffineTransform& t, const CPoint& p)
{
    return MakePoint(t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty);
}

CSize Apply(const CAffineTransform& t, const CSize& s)
{
    return MakeSize(t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height);
}

CRect Apply(const CAffineTransform& t, const CRect& r)
{
    if (IsNull(r)) {
        return NullRect();
    }
    const double xs[2] = {MinX(r), MaxX(r)}, ys[2] = {MinY(r), MaxY(r)};
    // Reversed infinities let the first corner set all four bounds. Every corner is looked at, as
    // a turn can make any of them the outermost: a 4 x 2 rectangle turned by a quarter is 2 wide
    // and 4 high.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (double x : xs) {
        for (double y : ys) {
            const double u = t.a * x + t.c * y + t.tx, v = t.b * x + t.d * y + t.ty;
            x0 = std::min(x0, u);
            x1 = std::max(x1, u);
            y0 = std::min(y0, v);
            y1 = std::max(y1, v);
        }
    }
    return MakeRect(x0, y0, x1 - x0, y1 - y0);
}

} // namespace pf
