// The operations of a path: a start point and the segments that follow it,
// each a small model object kept in the path's one list in document order.
// A path unit turns them into its compact form (one opcode per operation
// and its numbers back to back) when first used; the element form is built
// again from that compact form when a path is written for a format without
// abbreviated data.
#pragma once

#include <cstdint>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKPathUnit;
class CXMLWriter;

// The compact operation codes, and the number of values each one stores.
enum XEKPathOpcode : uint8_t {
    kXEKPathOpNone = 0,
    kXEKPathOpStart = 1,
    kXEKPathOpCurrent = 2,
    kXEKPathOpLine = 3,
    kXEKPathOpQuadraticBezier = 4,
    kXEKPathOpCubicBezier = 5,
    kXEKPathOpArc = 6,
    kXEKPathOpClose = 7,
    kXEKPathOpRect = 8,
    kXEKPathOpEllipse = 9,
};
// Values stored per code; 0 for codes outside 1..9.
int XEKPathValueCount(int opcode);
// The end point of an operation of the compact form (Close: none, false).
bool XEKPathOpEndPoint(int opcode, const double* values, CDoubleVector& out);

// Below this a radius, or the distance of an arc's two ends, is nothing.
constexpr double kXEKPathTolerance = 1e-4;

// An elliptical arc from its two end points in centre form: the oval
// (-rx, -ry, rx, ry) under the matrix (rotation, then the centre), swept
// from startAngle over sweepAngle (radians).
struct XEKArcGeometry {
    double radiusX = 0;
    double radiusY = 0;
    double startAngle = 0;
    double sweepAngle = 0;
    CFloatMatrix matrix;
};
// False when a radius is below the tolerance (the arc is then a line).
// Radii too small to reach from one end to the other grow until they do.
bool XEKComputeArcGeometry(const CDoubleVector& from, const CDoubleVector& to, double radiusX, double radiusY,
                           double rotationDegrees, bool largeArc, bool sweep, XEKArcGeometry& out);
// Whether an arc between the two points draws nothing at all.
bool XEKArcEndsMeet(const CDoubleVector& from, const CDoubleVector& to);

// An ellipse of a path: the oval (-radius, -minor, radius, minor) under the
// matrix (rotation by the angle, then the centre).
struct XEKEllipseGeometry {
    double radius = 0;
    double minor = 0;
    CFloatMatrix matrix;
    CDoubleVector endPoint;
};
void XEKComputeEllipseGeometry(double cx, double cy, double radius, double eccentricity, double angleDegrees,
                               XEKEllipseGeometry& out);

class CXEKPathOp : public CXEKNode {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKPathOpWrite;
    static constexpr int kWritePoint = EngineResult::Location(kFile, 1);
    static constexpr int kWritePoint1 = EngineResult::Location(kFile, 2);
    static constexpr int kWritePoint2 = EngineResult::Location(kFile, 3);
    static constexpr int kWritePoint3 = EngineResult::Location(kFile, 4);
    static constexpr int kCubicWithoutControls = EngineResult::Location(kFile, 5);
    static constexpr int kArcInBasicProfile = EngineResult::Location(kFile, 6);
    static constexpr int kWriteEndPoint = EngineResult::Location(kFile, 7);
    static constexpr int kWriteEllipseSize = EngineResult::Location(kFile, 8);
    static constexpr int kWriteRotation = EngineResult::Location(kFile, 9);
    static constexpr int kWriteLargeArc = EngineResult::Location(kFile, 10);
    static constexpr int kWriteSweep = EngineResult::Location(kFile, 11);
    static constexpr int kWriteClose = EngineResult::Location(kFile, 12);
    static constexpr int kWriteRect = EngineResult::Location(kFile, 13);
    static constexpr int kWriteCenter = EngineResult::Location(kFile, 14);
    static constexpr int kWriteRadius = EngineResult::Location(kFile, 15);
    static constexpr int kWriteEccentricity = EngineResult::Location(kFile, 16);
    static constexpr int kWriteAngle = EngineResult::Location(kFile, 17);

    int GetTypeCode() const override { return 32; }
    enum Kind { kStart = 1, kLine, kQuadraticBezier, kCubicBezier, kArc, kCurrent, kClose, kRect, kEllipse };
    virtual int GetKind() const = 0;
    // The operation's compact code.
    int GetOpcode() const;
    void SetPoint(const CDoubleVector& point) { this->point = point; }

    // Adds the operation to the unit through its adder; current is the
    // point the path has reached and becomes the operation's end.
    virtual int Apply(CXEKPathUnit& unit, CDoubleVector& current) = 0;
    // The attributes or text of the operation's element, between its start
    // and end tags: 5 without a writer.
    virtual int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) const;
    // The element name of the operation.
    const wchar_t* GetElementName() const;

    // The op's own point: the start point, or the end of a line.
    CDoubleVector point;
};

class CXEKPathStart final : public CXEKPathOp {
public:
    int GetKind() const override { return kStart; }
    int Apply(CXEKPathUnit& unit, CDoubleVector& current) override;
};

class CXEKPathLine final : public CXEKPathOp {
public:
    int GetKind() const override { return kLine; }
    int Apply(CXEKPathUnit& unit, CDoubleVector& current) override;
};

class CXEKPathQuadraticBezier final : public CXEKPathOp {
public:
    int GetKind() const override { return kQuadraticBezier; }
    int Apply(CXEKPathUnit& unit, CDoubleVector& current) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) const override;
    CDoubleVector point1;
    CDoubleVector point2;
};

class CXEKPathCubicBezier final : public CXEKPathOp {
public:
    ~CXEKPathCubicBezier() override;
    int GetKind() const override { return kCubicBezier; }
    int Apply(CXEKPathUnit& unit, CDoubleVector& current) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) const override;
    // The two control points are optional and made only when written.
    CDoubleVector* point1 = nullptr;
    CDoubleVector* point2 = nullptr;
    CDoubleVector point3;
};

class CXEKPathArc final : public CXEKPathOp {
public:
    int GetKind() const override { return kArc; }
    int Apply(CXEKPathUnit& unit, CDoubleVector& current) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) const override;
    // The radii of EllipseSize: its first number gives both, a second one
    // the y radius; each the magnitude of its number, 0 when missing.
    void GetRadii(double* rx, double* ry) const;
    // The centre form of the arc from the point before it; computed stays
    // false when a radius is below the tolerance.
    void ComputeCenter(const CDoubleVector& from);

    CDoubleVector endPoint;
    CBracketList ellipseSize;
    double rotationAngle = 0;
    bool largeArc = false;
    bool sweepDirection = true;

    // The radii as used, and the centre form after ComputeCenter.
    double radiusX = 0;
    double radiusY = 0;
    bool computed = false;
    XEKArcGeometry geometry;
};

// Moves the current point without drawing.
class CXEKPathCurrent final : public CXEKPathOp {
public:
    int GetKind() const override { return kCurrent; }
    int Apply(CXEKPathUnit& unit, CDoubleVector& current) override;
};

class CXEKPathClose final : public CXEKPathOp {
public:
    int GetKind() const override { return kClose; }
    int Apply(CXEKPathUnit& unit, CDoubleVector& current) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) const override;
    bool close = false;
};

class CXEKPathRect final : public CXEKPathOp {
public:
    int GetKind() const override { return kRect; }
    int Apply(CXEKPathUnit& unit, CDoubleVector& current) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) const override;
    CDoubleRect rect;
};

class CXEKPathEllipse final : public CXEKPathOp {
public:
    int GetKind() const override { return kEllipse; }
    int Apply(CXEKPathUnit& unit, CDoubleVector& current) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) const override;
    CDoubleVector center;
    double radius = 0.0;
    double eccentricity = 0.0;
    double angle = 0.0;
};
