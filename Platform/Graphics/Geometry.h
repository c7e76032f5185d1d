// Points, sizes and rectangles of the drawing and view layers. Values are
// stored as float, as the application stores them; computations that chain
// several steps are done in double and stored once at the end.
//
// Rectangles may have negative sizes: every query reads the standardised
// rectangle. The null rectangle (infinite origin) is "no rectangle": the
// result of intersecting disjoint rectangles, ignored by a union, and apart
// from the zero rectangle, which is a place. A rectangle holds the points
// from its near edges up to but not including its far edges.
#pragma once

namespace pf {

struct CPoint {
    float x = 0, y = 0;

    bool operator==(const CPoint&) const = default;
};

struct CSize {
    float width = 0, height = 0;

    bool operator==(const CSize&) const = default;
};

struct CRect {
    CPoint origin;
    CSize size;

    bool operator==(const CRect&) const = default;
};

// Makers from doubles: each value is rounded to float once.
CPoint MakePoint(double x, double y);
CSize MakeSize(double width, double height);
CRect MakeRect(double x, double y, double width, double height);

CRect NullRect();
bool IsNull(const CRect& r);
// Null, or without area.
bool IsEmpty(const CRect& r);

// Edges and middles of the standardised rectangle, and its absolute width
// and height.
// clang-format off
float MinX(const CRect& r), MidX(const CRect& r), MaxX(const CRect& r);
float MinY(const CRect& r), MidY(const CRect& r), MaxY(const CRect& r);
float Width(const CRect& r), Height(const CRect& r);
// clang-format on

// The same rectangle with a positive size. Null stays null.
CRect Standardize(const CRect& r);
// The smallest rectangle of whole numbers that holds r. Null stays null.
CRect Integral(const CRect& r);
// The smallest rectangle that holds both; a null side is ignored.
CRect Union(const CRect& a, const CRect& b);
// The common part; null when either is null or when the rectangles share no
// area (rectangles that only touch do not intersect).
CRect Intersection(const CRect& a, const CRect& b);
bool Intersects(const CRect& a, const CRect& b);
// Near edges inside, far edges outside.
bool Contains(const CRect& r, const CPoint& p);
// Every point of inner lies in outer; a null inner is in no rectangle.
bool Contains(const CRect& outer, const CRect& inner);
// Moved; null stays null.
CRect Offset(const CRect& r, double dx, double dy);
// Shrunk by dx on the left and right and dy at the top and bottom (negative
// values grow it); null when it shrinks past nothing.
CRect Inset(const CRect& r, double dx, double dy);

} // namespace pf
