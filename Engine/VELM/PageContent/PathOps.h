// The operations of a path: a start point and the segments that follow it,
// each a small model object kept in the path's one list in document order.
#pragma once

#include "Engine/Base/BracketList.h"
#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKPathOp : public CXEKNode {
public:
    int GetTypeCode() const override { return 32; }
    enum Kind { kStart = 1, kLine, kQuadraticBezier, kCubicBezier, kArc, kCurrent, kClose, kRect, kEllipse };
    virtual int GetKind() const = 0;
    void SetPoint(const CDoubleVector& point) { this->point = point; }

    // The op's own point: the start point, or the end of a line.
    CDoubleVector point;
};

class CXEKPathStart final : public CXEKPathOp {
public:
    int GetKind() const override { return kStart; }
};

class CXEKPathLine final : public CXEKPathOp {
public:
    int GetKind() const override { return kLine; }
};

class CXEKPathQuadraticBezier final : public CXEKPathOp {
public:
    int GetKind() const override { return kQuadraticBezier; }
    CDoubleVector point1;
    CDoubleVector point2;
};

class CXEKPathCubicBezier final : public CXEKPathOp {
public:
    ~CXEKPathCubicBezier() override;
    int GetKind() const override { return kCubicBezier; }
    // The two control points are optional and made only when written.
    CDoubleVector* point1 = nullptr;
    CDoubleVector* point2 = nullptr;
    CDoubleVector point3;
};

class CXEKPathArc final : public CXEKPathOp {
public:
    int GetKind() const override { return kArc; }
    CDoubleVector endPoint;
    CBracketList ellipseSize;
    double rotationAngle = 0;
    bool largeArc = false;
    bool sweepDirection = false;
};

// Moves the current point without drawing.
class CXEKPathCurrent final : public CXEKPathOp {
public:
    int GetKind() const override { return kCurrent; }
};

class CXEKPathClose final : public CXEKPathOp {
public:
    int GetKind() const override { return kClose; }
    bool close = false;
};

class CXEKPathRect final : public CXEKPathOp {
public:
    int GetKind() const override { return kRect; }
    CDoubleRect rect;
};

class CXEKPathEllipse final : public CXEKPathOp {
public:
    int GetKind() const override { return kEllipse; }
    CDoubleVector center;
    double radius = 0.0;
    double eccentricity = 0.0;
    double angle = 0.0;
};
