// The companion of a path unit: its edits and its Path element.
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "Engine/Base/NumberFormat.h"
#include "Engine/Render/Device/PathData.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

// WriteElementForm gets arc angles in radians, while CPathData::AddArc takes degrees; a quarter
// turn of pi / 2 becomes 90.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// A number of the abbreviated data: three decimals at most. A value that is
// no number is written as 0, so the path still reads back.
void AppendPathUnitElementNumber(std::wstring& out, double value)
{
    // Infinities and NaN are caught before any formatting, since their text would not read back as
    // a number.
    if (!std::isfinite(value)) {
        out += L'0';
        return;
    }
    wchar_t buffer[48];
    DoubleToWideText(value, buffer, static_cast<int>(std::size(buffer)), 3);
    // An empty buffer means that no text was made there, so the number is formatted again into a
    // string without the fixed size of 48 characters. This relies on the first call ending the
    // buffer at its start when it gives up.
    if (buffer[0] != 0) {
        out += buffer;
        return;
    }
    CWideString text;
    FormatDouble(value, text, 3);
    out += text.GetString();
}

// The table is positional: the letter for opcode n stands at index n, so 1 gives S and 9 gives E.
// A new opcode needs its letter at its own index. Zero, negative codes and codes past the table
// give 0.
char CommandLetter(int opcode)
{
    static constexpr char kLetters[] = {0, 'S', 'M', 'L', 'Q', 'B', 'A', 'C', 'R', 'E'};
    return opcode > 0 && opcode < static_cast<int>(std::size(kLetters)) ? kLetters[opcode] : 0;
}

// Writes one operation element of the element form.
int WriteOp(CXMLWriter& writer, const CXEKPathOp& op, int32_t profile, int32_t version)
{
    const wchar_t* name = op.GetElementName();
    // A failed start or end tag returns its own location code, while a failure inside the
    // operation goes through Propagate with kWriteOp. The end tag is written only after the
    // content succeeded.
    if (writer.StartElement(name) != EngineResult::kOk)
        return CXEKPathUnitElement::kWriteOpStart;
    if (const int result = op.WriteContent(&writer, profile, version); result != EngineResult::kOk)
        return EngineResult::Propagate(result, CXEKPathUnitElement::kWriteOp);
    return writer.EndElement(name) == EngineResult::kOk ? EngineResult::kOk : CXEKPathUnitElement::kWriteOpEnd;
}

// Serves the operations that consist of one point; Op must have a point member and the interface
// that WriteOp uses.
template <class Op>
int WritePointOp(CXMLWriter& writer, const CDoubleVector& point, int32_t profile, int32_t version)
{
    Op op;
    op.point = point;
    return WriteOp(writer, op, profile, version);
}

int WriteCubic(CXMLWriter& writer, const CDoubleVector& c1, const CDoubleVector& c2, const CDoubleVector& end,
               int32_t profile, int32_t version)
{
    // The first two points are held by pointer and the end point by value. Both allocations are
    // checked before WriteOp starts the element, so running out of memory leaves no open tag
    // behind.
    CXEKPathCubicBezier op;
    op.point1 = new (std::nothrow) CDoubleVector(c1);
    op.point2 = new (std::nothrow) CDoubleVector(c2);
    if (op.point1 == nullptr || op.point2 == nullptr)
        return EngineResult::kOutOfMemory;
    op.point3 = end;
    return WriteOp(writer, op, profile, version);
}

int WriteClose(CXMLWriter& writer, int32_t profile, int32_t version)
{
    CXEKPathClose op;
    op.close = true;
    return WriteOp(writer, op, profile, version);
}

// The curves of an arc of the device path's own approximation (the figure's
// move left out) as CubicBezier elements.
int WriteArcCurves(CXMLWriter& writer, const CDoubleRect& oval, double startDegrees, double sweepDegrees,
                   const CFloatMatrix& matrix, int32_t profile, int32_t version)
{
    // The oval is given in the arc's own coordinates, around the origin in both callers, and the
    // matrix then puts the result in its place on the page.
    CPathData arc;
    arc.AddArc(static_cast<float>(oval.left), static_cast<float>(oval.top), static_cast<float>(oval.right),
               static_cast<float>(oval.bottom), startDegrees, sweepDegrees);
    const std::vector<PathPoint>& pts = arc.Points();
    // Point 0 is the move; after it each curve takes three points: two controls and an end. With
    // 13 points the loop runs at p = 1, 4, 7 and 10 and writes four curves. Fewer than three
    // remaining points write nothing.
    for (size_t p = 1; p + 2 < pts.size(); p += 3) {
        CDoubleVector c1(pts[p].x, pts[p].y);
        CDoubleVector c2(pts[p + 1].x, pts[p + 1].y);
        CDoubleVector end(pts[p + 2].x, pts[p + 2].y);
        // Moving the control points is enough: an affine matrix applied to them gives the same
        // curve as applying it to every point of the curve.
        CFloatMatrix::TransformPoint(matrix, c1);
        CFloatMatrix::TransformPoint(matrix, c2);
        CFloatMatrix::TransformPoint(matrix, end);
        if (const int result = WriteCubic(writer, c1, c2, end, profile, version); result != EngineResult::kOk)
            return result;
    }
    return EngineResult::kOk;
}

} // namespace

int CXEKPathUnitElement::BuildAbbreviatedData(CWideString& out)
{
    const CXEKPathUnit& unit = Path();
    std::wstring text;
    // The result is assigned only after the whole text stands, so an allocation that fails while
    // the text grows leaves out as it was.
    try {
        // Only an estimate, six characters per number and two per operation; longer text still
        // grows past it.
        text.reserve(unit.GetValues().size() * 6 + unit.GetOpcodes().size() * 2);
        size_t value = 0;
        for (const uint8_t opcode : unit.GetOpcodes()) {
            const double* v = unit.GetValues().data() + value;
            // The position moves on before the Close branch below leaves the loop body, so the
            // following operation finds its own values whatever count a Close has.
            value += static_cast<size_t>(XEKPathValueCount(opcode));
            if (!text.empty())
                text += L' ';
            text += static_cast<wchar_t>(CommandLetter(opcode));
            if (opcode == kXEKPathOpClose)
                continue;
            // An arc is read radii first, so it is written that way.
            static constexpr int kArcOrder[] = {2, 3, 4, 5, 6, 0, 1};
            const int count = XEKPathValueCount(opcode);
            for (int i = 0; i < count; ++i) {
                text += L' ';
                // Arc values are stored end point first. Stored 50 60 10 20 0 1 0 is written as 10
                // 20 0 1 0 50 60: radii, rotation, the two flags, then the end point.
                AppendPathUnitElementNumber(text, v[opcode == kXEKPathOpArc ? kArcOrder[i] : i]);
            }
        }
        out = CWideString(text.c_str());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

int CXEKPathUnitElement::WriteElementForm(CXMLWriter* writer, int32_t profile, int32_t version)
{
    CXEKPathUnit& unit = Path();
    // Arcs have an element of their own only in the full profile of 1.0.
    const bool arcElements = version != 0x100 || profile == 16;
    CXEKPathCursor cursor(unit);
    // The point reached before the operation at hand. An arc stores only its end, so its start has
    // to come from here.
    CDoubleVector current;
    do {
        const double* v = nullptr;
        CDoubleVector end;
        const int opcode = cursor.Current(&v, &end);
        int result = EngineResult::kOk;
        switch (opcode) {
        case kXEKPathOpStart:
            result = WritePointOp<CXEKPathStart>(*writer, end, profile, version);
            break;
        case kXEKPathOpCurrent:
            result = WritePointOp<CXEKPathCurrent>(*writer, end, profile, version);
            break;
        case kXEKPathOpLine:
            result = WritePointOp<CXEKPathLine>(*writer, end, profile, version);
            break;
        case kXEKPathOpQuadraticBezier: {
            CXEKPathQuadraticBezier op;
            op.point1 = CDoubleVector(v[0], v[1]);
            op.point2 = CDoubleVector(v[2], v[3]);
            result = WriteOp(*writer, op, profile, version);
            break;
        }
        case kXEKPathOpCubicBezier:
            result = WriteCubic(*writer, CDoubleVector(v[0], v[1]), CDoubleVector(v[2], v[3]), end, profile, version);
            break;
        case kXEKPathOpArc: {
            if (arcElements) {
                CXEKPathArc op;
                op.endPoint = end;
                // The radii are stored as they were given, sign included; the element gets their
                // size only.
                op.radiusX = std::fabs(v[2]);
                op.radiusY = std::fabs(v[3]);
                op.rotationAngle = v[4];
                op.largeArc = v[5] != 0;
                op.sweepDirection = v[6] != 0;
                result = WriteOp(*writer, op, profile, version);
                break;
            }
            // An arc that ends where it starts adds no element. The break leaves only the switch,
            // so the current point is still updated below.
            if (XEKArcEndsMeet(current, end))
                break;
            XEKArcGeometry arc;
            // When the radii and end points give no usable arc, a straight line to the end point
            // stands in, so the figure stays connected.
            if (!XEKComputeArcGeometry(current, end, v[2], v[3], v[4], v[5] != 0, v[6] != 0, arc)) {
                result = WritePointOp<CXEKPathLine>(*writer, end, profile, version);
                break;
            }
            // The oval is centred on the origin with the radii from the computed geometry, not the
            // stored ones, and arc.matrix turns and moves it into place.
            result = WriteArcCurves(*writer, CDoubleRect(-arc.radiusX, -arc.radiusY, arc.radiusX, arc.radiusY),
                                    arc.startAngle * kDegreesPerRadian, arc.sweepAngle * kDegreesPerRadian,
                                    arc.matrix, profile, version);
            break;
        }
        case kXEKPathOpClose:
            result = WriteClose(*writer, profile, version);
            break;
        case kXEKPathOpRect: {
            // A figure of four lines, closed.
            const double corners[4][2] = {
                {v[0], v[1]}, {v[0] + v[2], v[1]}, {v[0] + v[2], v[1] + v[3]}, {v[0], v[1] + v[3]}};
            // For x 10, y 20, width 30 and height 40 the corners are (10,20), (40,20), (40,60) and
            // (10,60). The start and three lines reach the last corner, and the Close draws the
            // fourth side.
            result = WritePointOp<CXEKPathStart>(*writer, CDoubleVector(corners[0][0], corners[0][1]), profile,
                                                 version);
            for (int i = 1; i < 4 && result == EngineResult::kOk; ++i)
                result = WritePointOp<CXEKPathLine>(*writer, CDoubleVector(corners[i][0], corners[i][1]), profile,
                                                    version);
            if (result == EngineResult::kOk)
                result = WriteClose(*writer, profile, version);
            break;
        }
        case kXEKPathOpEllipse: {
            // A figure of curves from the ellipse's end point round, closed.
            XEKEllipseGeometry ellipse;
            XEKComputeEllipseGeometry(v[0], v[1], v[2], v[3], v[4], ellipse);
            // WriteArcCurves leaves out the arc's own move, so this start has to supply the point
            // at angle 0 from which the full turn begins.
            result = WritePointOp<CXEKPathStart>(*writer, ellipse.endPoint, profile, version);
            if (result == EngineResult::kOk)
                result = WriteArcCurves(*writer,
                                        CDoubleRect(-ellipse.radius, -ellipse.minor, ellipse.radius, ellipse.minor),
                                        0, 360, ellipse.matrix, profile, version);
            if (result == EngineResult::kOk)
                result = WriteClose(*writer, profile, version);
            break;
        }
        default:
            break;
        }
        if (result != EngineResult::kOk)
            return result;
        // Done for every operation, also those that wrote nothing or several elements, so that a
        // following arc starts from the point the cursor reports.
        current = end;
    } while (cursor.Next());
    return EngineResult::kOk;
}

int CXEKPathUnitElement::Save(CXMLWriter* writer, int32_t profile, int32_t version)
{
    CXEKPathUnit& unit = Path();
    const bool wasPrepared = unit.IsPrepared();
    // A failure counts only when this call did the preparing. A unit prepared earlier is written
    // with the operations it holds, and an empty one is caught by the count check below.
    // Preparation comes before the writer check, so even a call with a null writer leaves the unit
    // prepared.
    if (const int result = unit.Prepare(); result != EngineResult::kOk && !wasPrepared)
        return EngineResult::Propagate(result, kPrepareFailed);
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return EngineResult::Propagate(result, kWriteCommon);
    // Only departures from the defaults are written: stroke is on, fill is off and the rule is 1
    // unless stated. The rule matters only to a filled path, so a rule of 2 without fill is not
    // written.
    if (!unit.stroke && WriteTextAttribute(*writer, L"Stroke", CWideString(L"false")) != EngineResult::kOk)
        return kWriteStroke;
    if (unit.fill) {
        if (WriteTextAttribute(*writer, L"Fill", CWideString(L"true")) != EngineResult::kOk)
            return kWriteFill;
        if (unit.rule == 2 && WriteTextAttribute(*writer, L"Rule", CWideString(L"Even-Odd")) != EngineResult::kOk)
            return kWriteRule;
    }
    if (const int result = WriteCommonChildren(writer, profile, version); result != EngineResult::kOk)
        return EngineResult::Propagate(result, kWriteChildren);
    // From here on an error comes with attributes and common children already in the writer.
    if (unit.GetOpCount() == 0)
        return kNoOperations;
    if (version < 0x101) {
        if (const int result = WriteElementForm(writer, profile, version); result != EngineResult::kOk)
            return result;
    } else {
        CWideString text;
        // The text is complete before its element starts, so a lack of memory cannot leave
        // AbbreviatedData open.
        if (const int result = BuildAbbreviatedData(text); result != EngineResult::kOk)
            return EngineResult::Propagate(result, kDataStream);
        if (writer->StartElement(L"AbbreviatedData") != EngineResult::kOk)
            return kWriteDataStart;
        if (writer->WriteString(text) != EngineResult::kOk)
            return kWriteData;
        if (writer->EndElement(L"AbbreviatedData") != EngineResult::kOk)
            return kWriteDataEnd;
    }
    // The source goes only after everything was written; an error above keeps it. From now on the
    // compact form is the only copy of the path.
    unit.FreeSourceData();
    return EngineResult::kOk;
}

int CXEKPathUnitElement::AfterEdit(int result)
{
    // A failed edit neither recomputes the bounds nor marks the unit as modified.
    if (result != EngineResult::kOk)
        return EngineResult::Propagate(result, kEditFailed);
    // During an open update the bounds stay as they were until EndUpdate, which saves a pass over
    // the path per edit; the modified mark is still set each time.
    if (!m_updating)
        UpdateBounds();
    SetModified();
    return EngineResult::kOk;
}

void CXEKPathUnitElement::EndUpdate()
{
    // The state is a flag, not a counter: the first EndUpdate closes the update however often
    // BeginUpdate was called. No modified mark is needed here, as the edits set it themselves.
    m_updating = false;
    UpdateBounds();
}

void CXEKPathUnitElement::SetFill(bool value)
{
    Path().fill = value;
    SetModified();
}

void CXEKPathUnitElement::SetStroke(bool value)
{
    Path().stroke = value;
    SetModified();
}

// Any value is taken. Save writes Even-Odd for 2 and leaves the attribute out for others.
void CXEKPathUnitElement::SetRule(int32_t value)
{
    Path().rule = value;
    SetModified();
}

void CXEKPathUnitElement::Clear()
{
    // A prepared unit keeps its prepared flag, so the next add begins with an empty list instead
    // of reading the source again. Saving before then ends with kNoOperations.
    Path().ClearOps();
    AfterEdit(EngineResult::kOk);
}

// The pattern of the adders: the unit prepares itself, checks and appends, and its code then
// passes through AfterEdit, which turns success into new bounds and a modified mark.
int CXEKPathUnitElement::AddStart(double x, double y) { return AfterEdit(Path().AddStart(x, y)); }

int CXEKPathUnitElement::AddCurrent(double x, double y) { return AfterEdit(Path().AddCurrent(x, y)); }

int CXEKPathUnitElement::AddClose(bool flag) { return AfterEdit(Path().AddClose(flag)); }

int CXEKPathUnitElement::AddLine(double x, double y) { return AfterEdit(Path().AddLine(x, y)); }

int CXEKPathUnitElement::AddQuadraticBezier(double x1, double y1, double x2, double y2)
{
    return AfterEdit(Path().AddQuadraticBezier(x1, y1, x2, y2));
}

int CXEKPathUnitElement::AddCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return AfterEdit(Path().AddCubicBezier(x1, y1, x2, y2, x3, y3));
}

int CXEKPathUnitElement::AddArc(double radiusX, double radiusY, double rotation, bool largeArc, bool sweep,
                                double endX, double endY)
{
    return AfterEdit(Path().AddArc(radiusX, radiusY, rotation, largeArc, sweep, endX, endY));
}

int CXEKPathUnitElement::AddRect(double left, double top, double right, double bottom)
{
    // The unit stores a corner and a size, not two corners: 10, 20, 40, 60 becomes x 10, y 20,
    // width 30, height 40.
    return AfterEdit(Path().AddRect(left, top, std::fabs(right - left), std::fabs(bottom - top)));
}

int CXEKPathUnitElement::AddEllipse(double cx, double cy, double radius, double eccentricity, double angle)
{
    return AfterEdit(Path().AddEllipse(cx, cy, radius, eccentricity, angle));
}

int CXEKPathUnitElement::SetStartPoint(double x, double y) { return AfterEdit(Path().SetStartPoint(x, y)); }
