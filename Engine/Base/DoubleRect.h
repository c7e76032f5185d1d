// Rectangle as left, top, right, bottom in doubles. Operations do not
// normalise unless they say so.
#pragma once

#include "Engine/Base/DoubleVector.h"

class CDoubleRect {
public:
    CDoubleRect() = default;
    CDoubleRect(double left, double top, double right, double bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }

    // Smaller left and top, larger right and bottom; nothing counts as empty.
    static void Union(CDoubleRect& out, const CDoubleRect& a, const CDoubleRect& b);
    // The overlap of a and b; all zero when they do not meet. Touching edges
    // give a rectangle of zero width or height.
    static void Intersect(CDoubleRect& out, const CDoubleRect& a, const CDoubleRect& b);
    // Swaps left/right and top/bottom where needed.
    void Normalize();

    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    bool operator==(const CDoubleRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }

    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// 0 inside or on the rectangle, else the Euclidean distance to it; the
// rectangle may be unnormalised.
double DistancePointToRect(const CDoubleVector& point, const CDoubleRect& rect);
