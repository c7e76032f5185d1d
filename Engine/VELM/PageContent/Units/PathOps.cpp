/*
 * Turns path operations into two outputs: calls that build a path unit, and XML text or
 * attributes. Apply adds one operation to the unit and carries the current point along by
 * reference, so operations must be applied in document order, each starting where the one before
 * ended. The free functions answer the same questions for operations kept as an opcode with a flat
 * array of values, and do the arc and ellipse geometry for both forms. The writers stop at the
 * first failure and return a code that tells which item failed; attributes written before it stay
 * written.
 */
#include "Engine/VELM/PageContent/Units/PathOps.h"

#include <cmath>
#include <iterator>

#include "Engine/Base/GeometryText.h"
#include "Engine/Base/NumberFormat.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Indexed by opcode, so the order must follow the kXEKPathOp values; the entry at 0 also serves
// opcodes that carry nothing.
constexpr int kValueCounts[] = {0, 2, 2, 2, 4, 6, 7, 1, 4, 5};
// Radii grown for an arc too wide for them settle after one step; the
// bound keeps numbers at the ends of the double range from looping.
constexpr int kMaxRadiusGrowth = 16;

// Whole turns are removed before the multiplication, which keeps large angles accurate. The sign
// survives: -450 becomes -90, then -π/2.
double DegreesToRadiansReduced(double degrees) { return std::fmod(degrees, 360.0) * kPi / 180.0; }

// "x y", each with three decimals.
CWideString PointText(const CDoubleVector& p)
{
    CWideString text;
    CWideString y;
    FormatDouble(p.x, text, 3);
    FormatDouble(p.y, y, 3);
    text += L" ";
    text += y;
    return text;
}

// Replaces the writer's own error with the caller's location code, so a failed save names the
// attribute that stopped it. The two helpers below do the same.
int WritePathOpsPointAttribute(CXMLWriter& writer, const wchar_t* name, const CDoubleVector& p, int location)
{
    return WriteTextAttribute(writer, name, PointText(p)) == EngineResult::kOk ? EngineResult::kOk : location;
}

int WritePathOpsRealAttribute(CXMLWriter& writer, const wchar_t* name, double value, int location)
{
    return ::WriteRealAttribute(writer, name, value) == EngineResult::kOk ? EngineResult::kOk : location;
}

int WritePathOpsBoolAttribute(CXMLWriter& writer, const wchar_t* name, bool value, int location)
{
    return ::WriteBoolAttribute(writer, name, value) == EngineResult::kOk ? EngineResult::kOk : location;
}

} // namespace

int XEKPathValueCount(int opcode)
{
    return opcode > 0 && opcode < static_cast<int>(std::size(kValueCounts)) ? kValueCounts[opcode] : 0;
}

// Where the path stands after an operation. v must hold as many values as XEKPathValueCount gives
// for the opcode, since nothing is checked here. Curves end at their last pair, after the control
// points; a rectangle ends at its first corner. For Close and unknown opcodes the result is false
// and out is untouched.
bool XEKPathOpEndPoint(int opcode, const double* v, CDoubleVector& out)
{
    switch (opcode) {
    case kXEKPathOpStart:
    case kXEKPathOpCurrent:
    case kXEKPathOpLine:
    case kXEKPathOpRect:
        out = CDoubleVector(v[0], v[1]);
        return true;
    case kXEKPathOpQuadraticBezier:
        out = CDoubleVector(v[2], v[3]);
        return true;
    case kXEKPathOpCubicBezier:
        out = CDoubleVector(v[4], v[5]);
        return true;
    case kXEKPathOpArc:
        out = CDoubleVector(v[0], v[1]);
        return true;
    case kXEKPathOpEllipse: {
        XEKEllipseGeometry ellipse;
        // The end point depends on centre, radius and angle alone, so the eccentricity in v[3] has
        // no effect on the result.
        XEKComputeEllipseGeometry(v[0], v[1], v[2], v[3], v[4], ellipse);
        out = ellipse.endPoint;
        return true;
    }
    default:
        return false;
    }
}

// Compares each axis separately, so the points may lie a little further apart than the tolerance
// along a diagonal.
bool XEKArcEndsMeet(const CDoubleVector& from, const CDoubleVector& to)
{
    return std::fabs(from.x - to.x) < kXEKPathTolerance && std::fabs(from.y - to.y) < kXEKPathTolerance;
}

// Converts an arc given by its two ends into centre form: radii, start angle, signed sweep and a
// placement matrix. For example, (10, 0) to (0, 10) with both radii 10, no rotation, a small arc
// and sweep set gives the centre (0, 0) and a quarter turn. On false, out is not written.
bool XEKComputeArcGeometry(const CDoubleVector& from, const CDoubleVector& to, double radiusX, double radiusY,
                           double rotationDegrees, bool largeArc, bool sweep, XEKArcGeometry& out)
{
    double rx = std::fabs(radiusX);
    double ry = std::fabs(radiusY);
    // Written as negated comparisons so that NaN radii are refused along with those too small to
    // divide by.
    if (!(rx >= kXEKPathTolerance) || !(ry >= kXEKPathTolerance))
        return false;
    const double phi = DegreesToRadiansReduced(rotationDegrees);
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes. The chord's midpoint becomes the origin,
    // so the start is (x1, y1) and the end is (-x1, -y1).
    const double dx = (from.x - to.x) / 2;
    const double dy = (from.y - to.y) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // A lambda above 1 means the ellipse cannot span the chord. Scaling both radii by its root
    // keeps their ratio and makes them just reach: a chord of 10 with radii 3 gives 25/9, a factor
    // of 5/3 and radii of 5.
    for (int i = 0; i < kMaxRadiusGrowth && lambda > 1 && std::fabs(lambda - 1) > kXEKPathTolerance; ++i) {
        const double grow = std::sqrt(lambda);
        rx *= grow;
        ry *= grow;
        lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double numerator = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    double k = 0;
    // After growth, rounding can leave the numerator slightly negative; k then stays 0 and the
    // centre falls on the chord's midpoint. Ends that coincide make the denominator 0, which is
    // caught before the division.
    if (numerator >= 0) {
        const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
        k = denominator > 0 ? std::sqrt(numerator / denominator) : 0;
    }
    // Two centres fit the same ends and radii, one on each side of the chord; the flags pick the
    // side. In the quarter-turn example k is 1 and gives (0, 0); with largeArc also set it is -1
    // and gives (10, 10).
    if (largeArc == sweep)
        k = -k;
    const double cx1 = k * rx * y1 / ry;
    const double cy1 = -k * ry * x1 / rx;
    const double ux = (x1 - cx1) / rx;
    const double uy = (y1 - cy1) / ry;
    const double vx = (-x1 - cx1) / rx;
    const double vy = (-y1 - cy1) / ry;
    double delta = VectorAngle(ux, uy, vx, vy);
    // The angle between the two radius vectors is brought to the direction asked for: with sweep
    // set, -90 degrees becomes 270.
    if (sweep && delta < 0)
        delta += 2 * kPi;
    else if (!sweep && delta > 0)
        delta -= 2 * kPi;
    out.radiusX = rx;
    out.radiusY = ry;
    out.startAngle = VectorAngle(1, 0, ux, uy);
    out.sweepAngle = delta;
    // The matrix only rotates and moves; the radii are not in it and must be applied separately.
    // The translation adds back the chord midpoint taken out above.
    out.matrix.a = static_cast<float>(cosPhi);
    out.matrix.b = static_cast<float>(sinPhi);
    out.matrix.c = static_cast<float>(-sinPhi);
    out.matrix.d = static_cast<float>(cosPhi);
    out.matrix.e = static_cast<float>(cosPhi * cx1 - sinPhi * cy1 + (from.x + to.x) / 2);
    out.matrix.f = static_cast<float>(sinPhi * cx1 + cosPhi * cy1 + (from.y + to.y) / 2);
    return true;
}

void XEKComputeEllipseGeometry(double cx, double cy, double radius, double eccentricity, double angleDegrees,
                               XEKEllipseGeometry& out)
{
    const double a = DegreesToRadiansReduced(angleDegrees);
    const double cosA = std::cos(a);
    const double sinA = std::sin(a);
    out.radius = radius;
    // Eccentricity 0 gives a circle and 1 a flat line; radius 10 with 0.25 gives 7.5 / 1.25 = 6.
    out.minor = radius * (1 - eccentricity) / (1 + eccentricity);
    out.matrix.a = static_cast<float>(cosA);
    out.matrix.b = static_cast<float>(sinA);
    out.matrix.c = static_cast<float>(-sinA);
    out.matrix.d = static_cast<float>(cosA);
    out.matrix.e = static_cast<float>(cx);
    out.matrix.f = static_cast<float>(cy);
    // The end point in doubles: the float matrix would round it.
    out.endPoint = CDoubleVector(cx + radius * cosA, cy + radius * sinA);
}

int CXEKPathOp::GetOpcode() const
{
    switch (GetKind()) {
    case kStart:
        return kXEKPathOpStart;
    case kCurrent:
        return kXEKPathOpCurrent;
    case kLine:
        return kXEKPathOpLine;
    case kQuadraticBezier:
        return kXEKPathOpQuadraticBezier;
    case kCubicBezier:
        return kXEKPathOpCubicBezier;
    case kArc:
        return kXEKPathOpArc;
    case kClose:
        return kXEKPathOpClose;
    case kRect:
        return kXEKPathOpRect;
    case kEllipse:
        return kXEKPathOpEllipse;
    default:
        return kXEKPathOpNone;
    }
}

// Null for a kind without an element, so the caller must check before using the name.
const wchar_t* CXEKPathOp::GetElementName() const
{
    switch (GetKind()) {
    case kStart:
        return L"Start";
    case kCurrent:
        return L"Current";
    case kLine:
        return L"Line";
    case kQuadraticBezier:
        return L"QuadraticBezier";
    case kCubicBezier:
        return L"CubicBezier";
    case kArc:
        return L"Arc";
    case kClose:
        return L"Close";
    case kRect:
        return L"Rect";
    case kEllipse:
        return L"Ellipse";
    default:
        return nullptr;
    }
}

// The plain form: the point becomes the element's text, not an attribute.
int CXEKPathOp::WriteContent(CXMLWriter* writer, int32_t, int32_t) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    return writer->WriteString(PointText(point)) == EngineResult::kOk ? EngineResult::kOk : kWritePoint;
}

// As in the other Apply methods, current moves to the operation's end even when the unit reports
// an error.
int CXEKPathStart::Apply(CXEKPathUnit& unit, CDoubleVector& current)
{
    current = point;
    return unit.AddStart(point.x, point.y);
}

int CXEKPathCurrent::Apply(CXEKPathUnit& unit, CDoubleVector& current)
{
    current = point;
    return unit.AddCurrent(point.x, point.y);
}

int CXEKPathLine::Apply(CXEKPathUnit& unit, CDoubleVector& current)
{
    current = point;
    return unit.AddLine(point.x, point.y);
}

int CXEKPathQuadraticBezier::Apply(CXEKPathUnit& unit, CDoubleVector& current)
{
    current = point2;
    return unit.AddQuadraticBezier(point1.x, point1.y, point2.x, point2.y);
}

int CXEKPathQuadraticBezier::WriteContent(CXMLWriter* writer, int32_t, int32_t) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (const int r = WritePathOpsPointAttribute(*writer, L"Point1", point1, kWritePoint1); r != EngineResult::kOk)
        return r;
    return WritePathOpsPointAttribute(*writer, L"Point2", point2, kWritePoint2);
}

// Both control points are owned by the operation; null means the control was not given.
CXEKPathCubicBezier::~CXEKPathCubicBezier()
{
    delete point1;
    delete point2;
}

int CXEKPathCubicBezier::Apply(CXEKPathUnit& unit, CDoubleVector& current)
{
    // A missing first control falls back to the start and a missing second one to the end. This
    // must be read before current is overwritten, or the first control would land on the end
    // point.
    const CDoubleVector c1 = point1 != nullptr ? *point1 : current;
    const CDoubleVector c2 = point2 != nullptr ? *point2 : point3;
    current = point3;
    return unit.AddCubicBezier(c1.x, c1.y, c2.x, c2.y, point3.x, point3.y);
}

int CXEKPathCubicBezier::WriteContent(CXMLWriter* writer, int32_t, int32_t) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // Stricter than Apply: no fallback is written for a missing control, and the check comes
    // before the first attribute.
    if (point1 == nullptr || point2 == nullptr)
        return kCubicWithoutControls;
    if (const int r = WritePathOpsPointAttribute(*writer, L"Point1", *point1, kWritePoint1); r != EngineResult::kOk)
        return r;
    if (const int r = WritePathOpsPointAttribute(*writer, L"Point2", *point2, kWritePoint2); r != EngineResult::kOk)
        return r;
    return WritePathOpsPointAttribute(*writer, L"Point3", point3, kWritePoint3);
}

// Takes the first two numbers of the list, without their signs, and skips items that are not
// numbers. One number serves both radii: "30" gives 30 and 30, "30 20" gives 30 and 20, and no
// number gives 0 and 0.
void CXEKPathArc::GetRadii(double* rx, double* ry) const
{
    *rx = 0;
    *ry = 0;
    int found = 0;
    for (int i = 0; i < ellipseSize.GetCount() && found < 2; ++i) {
        const wchar_t* text = ellipseSize.GetItem(i).GetText();
        const wchar_t* end = text;
        const double value = WideStringToDouble(text, &end);
        if (text == nullptr || end == text)
            continue;
        if (found++ == 0)
            *rx = *ry = std::fabs(value);
        else
            *ry = std::fabs(value);
    }
}

// from must be the point before the arc, which Apply overwrites with the end point. The radii come
// from the fields, not from the list, and geometry is valid only while computed is true.
void CXEKPathArc::ComputeCenter(const CDoubleVector& from)
{
    computed = XEKComputeArcGeometry(from, endPoint, radiusX, radiusY, rotationAngle, largeArc, sweepDirection,
                                     geometry);
}

int CXEKPathArc::Apply(CXEKPathUnit& unit, CDoubleVector& current)
{
    // Refreshes the stored radii from the list, so later use of the fields agrees with what the
    // unit receives.
    GetRadii(&radiusX, &radiusY);
    current = endPoint;
    return unit.AddArc(radiusX, radiusY, rotationAngle, largeArc, sweepDirection, endPoint.x, endPoint.y);
}

int CXEKPathArc::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (profile == 1 && version < 0x101)
        return kArcInBasicProfile;
    if (const int r = WritePathOpsPointAttribute(*writer, L"EndPoint", endPoint, kWriteEndPoint); r != EngineResult::kOk)
        return r;
    CWideString size;
    // The list is preferred over the stored radii. Without one, radii equal within the tolerance
    // are written as a single number, which GetRadii reads back as both.
    if (ellipseSize.GetCount() > 0) {
        FormatBracketList(ellipseSize, size);
    } else {
        CWideString rx;
        FormatDouble(radiusX, rx, 3);
        size = L"[";
        size += rx;
        if (std::fabs(radiusX - radiusY) > kXEKPathTolerance) {
            CWideString ry;
            FormatDouble(radiusY, ry, 3);
            size += L" ";
            size += ry;
        }
        size += L"]";
    }
    if (WriteTextAttribute(*writer, L"EllipseSize", size) != EngineResult::kOk)
        return kWriteEllipseSize;
    if (const int r = WritePathOpsRealAttribute(*writer, L"RotationAngle", rotationAngle, kWriteRotation);
        r != EngineResult::kOk)
        return r;
    if (const int r = WritePathOpsBoolAttribute(*writer, L"LargeArc", largeArc, kWriteLargeArc); r != EngineResult::kOk)
        return r;
    return WritePathOpsBoolAttribute(*writer, L"SweepDirection", sweepDirection, kWriteSweep);
}

int CXEKPathClose::Apply(CXEKPathUnit& unit, CDoubleVector& current)
{
    // A Close that does not close opens a new figure where the path stands.
    return close ? unit.AddClose(true) : unit.AddStart(current.x, current.y);
}

int CXEKPathClose::WriteContent(CXMLWriter* writer, int32_t, int32_t) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    return writer->WriteString(CWideString(close ? L"true" : L"false")) == EngineResult::kOk ? EngineResult::kOk
                                                                                            : kWriteClose;
}

// The corners become an origin and a size: (2, 3) to (12, 8) is added as 10 by 5 at (2, 3). The
// current point matches what XEKPathOpEndPoint gives for a rectangle.
int CXEKPathRect::Apply(CXEKPathUnit& unit, CDoubleVector& current)
{
    current = CDoubleVector(rect.left, rect.top);
    return unit.AddRect(rect.left, rect.top, std::fabs(rect.right - rect.left), std::fabs(rect.bottom - rect.top));
}

int CXEKPathRect::WriteContent(CXMLWriter* writer, int32_t, int32_t) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CWideString text;
    FormatDoubleRect(rect, text);
    return writer->WriteString(text) == EngineResult::kOk ? EngineResult::kOk : kWriteRect;
}

int CXEKPathEllipse::Apply(CXEKPathUnit& unit, CDoubleVector& current)
{
    const int result = unit.AddEllipse(center.x, center.y, radius, eccentricity, angle);
    XEKEllipseGeometry ellipse;
    // An eccentricity outside 0 to 1 counts as a circle here, while the unit is given the raw
    // value. Only the end point is used: centre (10, 10), radius 5 and angle 90 leave the path at
    // (10, 15).
    XEKComputeEllipseGeometry(center.x, center.y, radius, eccentricity < 0 || eccentricity > 1 ? 0 : eccentricity,
                              angle, ellipse);
    current = ellipse.endPoint;
    return result;
}

int CXEKPathEllipse::WriteContent(CXMLWriter* writer, int32_t, int32_t) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CWideString text;
    FormatPointPair(center, text);
    if (WriteTextAttribute(*writer, L"Center", text) != EngineResult::kOk)
        return kWriteCenter;
    if (const int r = WritePathOpsRealAttribute(*writer, L"Radius", radius, kWriteRadius); r != EngineResult::kOk)
        return r;
    // Left out when 0 or out of range, the values that Apply's geometry treats as a circle. An
    // angle close to 0 is omitted below in the same way.
    if (eccentricity > 0 && eccentricity <= 1)
        if (const int r = WritePathOpsRealAttribute(*writer, L"Eccentricity", eccentricity, kWriteEccentricity);
            r != EngineResult::kOk)
            return r;
    if (std::fabs(angle) >= kXEKPathTolerance)
        return WritePathOpsRealAttribute(*writer, L"Angle", angle, kWriteAngle);
    return EngineResult::kOk;
}
