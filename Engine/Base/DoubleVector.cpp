/*
 * Computes lengths, distances and angles of plane vectors.
 */
#include "Engine/Base/DoubleVector.h"

#include <algorithm>
#include <cmath>

double CDoubleVector::Angle() const
{
    // Needed because atan2 can return pi for zeros when x is negative zero.
    if (x == 0 && y == 0)
        return 0;
    return std::atan2(y, x);
}

double CDoubleVector::Length() const { return std::hypot(x, y); }

double DistancePointToPoint(const CDoubleVector& p, const CDoubleVector& q) { return std::hypot(p.x - q.x, p.y - q.y); }

double VectorAngle(double ax, double ay, double bx, double by)
{
    const double cosine = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
    // Rounding can push the quotient a hair past 1 for parallel vectors.
    const double angle = std::acos(std::clamp(cosine, -1.0, 1.0));
    // acos gives only 0 to pi, so the cross product supplies the sign: from (0, 1) to (1, 0) it is
    // -1, giving -pi/2.
    return ax * by - ay * bx < 0 ? -angle : angle;
}
