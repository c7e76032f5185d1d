/*
 * Combines and tidies rectangles and measures the distance from a point to one.
 */
#include "Engine/Base/DoubleRect.h"

#include <algorithm>
#include <cmath>
#include <utility>

void CDoubleRect::Union(CDoubleRect& out, const CDoubleRect& a, const CDoubleRect& b)
{
    // The new rectangle is complete before it is assigned, so out may be the same object as a or
    // b.
    out = CDoubleRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom));
}

void CDoubleRect::Intersect(CDoubleRect& out, const CDoubleRect& a, const CDoubleRect& b)
{
    // The comparisons include equality and expect ordered edges. Spans 0 to 10 and 10 to 20 meet
    // at 10 and give a width of 0.
    if (b.right >= a.left && b.left <= a.right && b.bottom >= a.top && b.top <= a.bottom) {
        out = CDoubleRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                          std::min(a.bottom, b.bottom));
    } else {
        out = CDoubleRect();
    }
}

void CDoubleRect::Normalize()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

namespace {

// Distance from v to the closed interval between the two edges.
double AxisDistance(double v, double edge1, double edge2)
{
    const double lo = std::min(edge1, edge2);
    const double hi = std::max(edge1, edge2);
    if (v < lo)
        return lo - v;
    if (v > hi)
        return v - hi;
    return 0;
}

} // namespace

double DistancePointToRect(const CDoubleVector& point, const CDoubleRect& rect)
{
    // Each axis adds only its overshoot: from (13, 14) to the square 0 to 10 that is 3 and 4, so
    // the distance is 5.
    return std::hypot(AxisDistance(point.x, rect.left, rect.right), AxisDistance(point.y, rect.top, rect.bottom));
}
