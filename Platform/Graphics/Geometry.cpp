/*
 * Makes float rectangles and derives new ones from them, leaving the arguments unchanged. Union,
 * intersection and containment work on edges from the Min and Max helpers, which absorb negative
 * sizes. Operations that derive a rectangle deal with null first, since arithmetic on an infinite
 * origin would give undefined sizes, and most compute in double before the result is rounded.
 */
#include "Platform/Graphics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pf {

CPoint MakePoint(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

CSize MakeSize(double width, double height) { return {static_cast<float>(width), static_cast<float>(height)}; }

CRect MakeRect(double x, double y, double width, double height) { return {MakePoint(x, y), MakeSize(width, height)}; }

CRect NullRect()
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{inf, inf}, {0, 0}};
}

// One infinite coordinate of either sign is enough, whatever the size; an undefined (NaN) origin
// does not count as null.
bool IsNull(const CRect& r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }

bool IsEmpty(const CRect& r) { return IsNull(r) || r.size.width == 0 || r.size.height == 0; }

// With origin 10 and width -4 the near edge is 6 and the far edge 10.
float MinX(const CRect& r) { return std::min(r.origin.x, r.origin.x + r.size.width); }
float MaxX(const CRect& r) { return std::max(r.origin.x, r.origin.x + r.size.width); }
float MinY(const CRect& r) { return std::min(r.origin.y, r.origin.y + r.size.height); }
float MaxY(const CRect& r) { return std::max(r.origin.y, r.origin.y + r.size.height); }
float MidX(const CRect& r) { return static_cast<float>(r.origin.x + r.size.width * 0.5); }
float MidY(const CRect& r) { return static_cast<float>(r.origin.y + r.size.height * 0.5); }
float Width(const CRect& r) { return std::fabs(r.size.width); }
float Height(const CRect& r) { return std::fabs(r.size.height); }

CRect Standardize(const CRect& r)
{
    if (IsNull(r)) {
        return NullRect();
    }
    return {{MinX(r), MinY(r)}, {Width(r), Height(r)}};
}

CRect Integral(const CRect& r)
{
    if (IsNull(r)) {
        return NullRect();
    }
    // Near edges go down and far edges up: x 1.2 with width 2.5 spans 1.2 to 3.7 and becomes 1 to
    // 4, width 3.
    const double x0 = std::floor(MinX(r)), y0 = std::floor(MinY(r));
    const double x1 = std::ceil(MaxX(r)), y1 = std::ceil(MaxY(r));
    return MakeRect(x0, y0, x1 - x0, y1 - y0);
}

CRect Union(const CRect& a, const CRect& b)
{
    if (IsNull(a)) {
        return Standardize(b);
    }
    if (IsNull(b)) {
        return Standardize(a);
    }
    const double x0 = std::min(MinX(a), MinX(b)), y0 = std::min(MinY(a), MinY(b));
    const double x1 = std::max(MaxX(a), MaxX(b)), y1 = std::max(MaxY(a), MaxY(b));
    return MakeRect(x0, y0, x1 - x0, y1 - y0);
}

CRect Intersection(const CRect& a, const CRect& b)
{
    if (IsNull(a) || IsNull(b)) {
        return NullRect();
    }
    const double x0 = std::max(MinX(a), MinX(b)), y0 = std::max(MinY(a), MinY(b));
    const double x1 = std::min(MaxX(a), MaxX(b)), y1 = std::min(MaxY(a), MaxY(b));
    // Negated comparisons, so that an undefined edge reaching this test also counts as no overlap.
    if (!(x0 < x1) || !(y0 < y1)) {
        return NullRect();
    }
    return MakeRect(x0, y0, x1 - x0, y1 - y0);
}

bool Intersects(const CRect& a, const CRect& b) { return !IsNull(Intersection(a, b)); }

bool Contains(const CRect& r, const CPoint& p)
{
    return !IsNull(r) && p.x >= MinX(r) && p.x < MaxX(r) && p.y >= MinY(r) && p.y < MaxY(r);
}

bool Contains(const CRect& outer, const CRect& inner)
{
    if (IsNull(outer) || IsNull(inner)) {
        return false;
    }
    return MinX(inner) >= MinX(outer) && MaxX(inner) <= MaxX(outer) && MinY(inner) >= MinY(outer) &&
           MaxY(inner) <= MaxY(outer);
}

CRect Offset(const CRect& r, double dx, double dy)
{
    if (IsNull(r)) {
        return NullRect();
    }
    // The signed size is kept; moving does not standardise.
    return MakeRect(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

CRect Inset(const CRect& r, double dx, double dy)
{
    if (IsNull(r)) {
        return NullRect();
    }
    const CRect s = Standardize(r);
    // Width 10 inset by 5 leaves a flat rectangle of width 0, which is kept; inset by 6 gives -2
    // and so null.
    const double width = s.size.width - 2 * dx, height = s.size.height - 2 * dy;
    if (width < 0 || height < 0) {
        return NullRect();
    }
    return MakeRect(s.origin.x + dx, s.origin.y + dy, width, height);
}

} // namespace pf
