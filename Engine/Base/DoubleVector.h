// A point or a direction in the plane, in doubles, and the distance and angle
// functions over plain coordinates.
#pragma once

class CDoubleVector {
public:
    CDoubleVector() = default;
    CDoubleVector(double x, double y) : x(x), y(y) {}

    CDoubleVector operator+(const CDoubleVector& o) const { return {x + o.x, y + o.y}; }
    CDoubleVector operator-(const CDoubleVector& o) const { return {x - o.x, y - o.y}; }
    // x by the first factor, y by the second.
    CDoubleVector Scaled(double fx, double fy) const { return {x * fx, y * fy}; }
    CDoubleVector operator*(double f) const { return {x * f, y * f}; }
    bool operator==(const CDoubleVector& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CDoubleVector& o) const { return !(*this == o); }

    double Dot(const CDoubleVector& o) const { return x * o.x + y * o.y; }
    double Cross(const CDoubleVector& o) const { return x * o.y - y * o.x; }
    // atan2(y, x); 0 for the zero vector.
    double Angle() const;
    double Length() const;

    double x = 0;
    double y = 0;
};

double DistancePointToPoint(const CDoubleVector& p, const CDoubleVector& q);
// The signed angle from a to b in -pi..pi (positive counter-clockwise in a
// y-up frame, i.e. when ax*by - ay*bx is positive).
double VectorAngle(double ax, double ay, double bx, double by);
