/*
 * Holds one path in compact form, a list of operation codes beside a flat list of their numbers,
 * and measures, draws and hit-tests it from there. The source is either abbreviated text or a list
 * of operation objects; Prepare converts whichever is present, through the Add methods, and then
 * frees it. The Add methods call Prepare first in turn, so a deferred source is converted ahead of
 * a new operation. Readers walk both lists with a CXEKPathCursor, which finds each operation's
 * numbers by adding up the value counts before it, so codes and numbers must stay in step.
 */
#include "Engine/VELM/PageContent/Units/PathUnit.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/DrawParams.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"

namespace {

// The reservation for abbreviated data follows the count of command letters
// in the text; past this many the vectors grow as commands actually read.
constexpr size_t kMaxReservedOps = size_t{1} << 16;

// Must accept the same letters as CommandOpcode: a letter known to only one of the two ends the
// parse as unknown. Lower-case letters are not commands.
bool IsCommandLetter(char c)
{
    switch (c) {
    case 'A':
    case 'B':
    case 'C':
    case 'E':
    case 'L':
    case 'M':
    case 'Q':
    case 'R':
    case 'S':
        return true;
    default:
        return false;
    }
}

// The letters do not have their SVG meanings: S starts the path, C closes it and B is the cubic
// curve.
int CommandOpcode(char c)
{
    switch (c) {
    case 'S':
        return kXEKPathOpStart;
    case 'M':
        return kXEKPathOpCurrent;
    case 'L':
        return kXEKPathOpLine;
    case 'Q':
        return kXEKPathOpQuadraticBezier;
    case 'B':
        return kXEKPathOpCubicBezier;
    case 'A':
        return kXEKPathOpArc;
    case 'C':
        return kXEKPathOpClose;
    case 'R':
        return kXEKPathOpRect;
    case 'E':
        return kXEKPathOpEllipse;
    default:
        return kXEKPathOpNone;
    }
}

// The box is ordered left, top, right, bottom and must already hold a real point, since it only
// ever grows from what it contains.
void Extend(double* box, double x, double y)
{
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
}

// Two opposite corners are enough because Extend takes minimum and maximum on each axis.
void ExtendByRect(double* box, const CDoubleRect& r)
{
    Extend(box, r.left, r.top);
    Extend(box, r.right, r.bottom);
}

CDoubleVector Mapped(const CFloatMatrix& m, double x, double y)
{
    CDoubleVector p(x, y);
    CFloatMatrix::TransformPoint(m, p);
    return p;
}

} // namespace

CXEKPathUnit::~CXEKPathUnit() { XEKDeleteOwnedList(operations); }

// EnsureElement casts the result of this without a check, so whatever GetElement returns has to be
// a CXEKPathUnitElement.
CXEKElement* CXEKPathUnit::GetElement() { return EnsureCompanion<CXEKPathUnitElement>(); }

// Paths of another kind bring a companion of their own.
CXEKPathUnitElement* CXEKPathUnit::EnsureElement() { return static_cast<CXEKPathUnitElement*>(GetElement()); }

// The result is an untyped address: the companion for the element id, this object for the path and
// unit ids. A caller must cast it back to the type that belongs to the id it asked for.
void* CXEKPathUnit::QueryInterface(int interfaceId)
{
    if (interfaceId == kElementInterfaceId)
        return EnsureElement();
    if (interfaceId == kPathInterfaceId || interfaceId == kUnitInterfaceId)
        return this;
    return CXEKGraphicUnit::QueryInterface(interfaceId);
}

// Keeps the low byte of each character, which is enough for the ASCII letters and digits of the
// syntax. Null text leaves the data empty.
void CXEKPathUnit::SetAbbreviatedDataText(const wchar_t* text)
{
    abbreviatedData.clear();
    for (const wchar_t* p = text; p != nullptr && *p != 0; ++p)
        abbreviatedData.push_back(static_cast<char>(*p & 0xFF));
}

// The operation list goes first so that the text is the one source left. An allocation failure
// while copying becomes a result code instead of leaving as an exception.
int CXEKPathUnit::SetAbbreviatedData(const wchar_t* text)
{
    XEKDeleteOwnedList(operations);
    try {
        SetAbbreviatedDataText(text);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::Propagate(Prepare(), kAbbreviatedAlloc);
}

// Swapping with an empty string gives the buffer back, where clear() could keep its capacity for
// the life of the path.
void CXEKPathUnit::FreeSourceData()
{
    std::string().swap(abbreviatedData);
    XEKDeleteOwnedList(operations);
}

// Both lists are emptied together, since the numbers have no meaning without the codes that say
// how many belong to each operation.
void CXEKPathUnit::ClearOps()
{
    m_opcodes.clear();
    m_values.clear();
}

// Stricter than Prepare: the list must begin with a start point and hold no second one, while
// Prepare also takes a rectangle or ellipse as the first operation.
int CXEKPathUnit::FinishOperations()
{
    if (operations == nullptr || operations->empty() || operations->front()->GetKind() != CXEKPathOp::kStart)
        return EngineResult::kFailed;
    for (size_t i = 1; i < operations->size(); ++i) {
        if ((*operations)[i]->GetKind() == CXEKPathOp::kStart)
            return EngineResult::kFailed;
    }
    return EngineResult::kOk;
}

// Text wins over operation objects when both were loaded. Text is converted now only if the
// context asks for it; otherwise, or without a context, it waits for the first use. A path made of
// operation objects is converted at once. The id is registered only after any conversion due here
// has succeeded.
int CXEKPathUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    bool prepareNow = true;
    if (!abbreviatedData.empty()) {
        XEKDeleteOwnedList(operations);
        const CXEKDocContext* context = GetContext();
        prepareNow = context != nullptr && (context->GetWriteAll() || context->GetPrepareAtOnce());
    }
    if (prepareNow)
        if (const int result = Prepare(); result != EngineResult::kOk)
            return EngineResult::Propagate(result, kPrepareFailed);
    return RegisterId(collection);
}

// Converts the source once. Later calls return kOk even if the first one failed, so users such as
// Draw and ComputeBounds test whether there are any codes rather than rely on this result.
int CXEKPathUnit::Prepare()
{
    if (m_prepared)
        return EngineResult::kOk;
    // Set before the work starts because the Add methods used below call Prepare again; with the
    // flag still false they would recurse without end.
    m_prepared = true;
    if (!abbreviatedData.empty()) {
        if (const int result = ParseAbbreviatedData(); result != EngineResult::kOk) {
            XEKReportModelError(this, kInvalidData, nullptr, id, kXEKDiagError);
            return kInvalidData;
        }
    } else if (operations != nullptr && !operations->empty()) {
        // A rectangle or an ellipse may come first because each opens its own figure in
        // BuildDevicePath; lines, curves and arcs need a point to go on from.
        const int first = operations->front()->GetKind();
        if (first != CXEKPathOp::kStart && first != CXEKPathOp::kRect && first != CXEKPathOp::kEllipse) {
            XEKReportModelError(this, kNoStart, nullptr, id, kXEKDiagError);
            return kNoStart;
        }
        try {
            // Counting first lets both lists be reserved in one step, so adding the operations
            // need not reallocate them.
            size_t values = 0;
            for (const CXEKPathOp* op : *operations)
                values += static_cast<size_t>(XEKPathValueCount(op->GetOpcode()));
            m_opcodes.reserve(operations->size());
            m_values.reserve(values);
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
        CDoubleVector current;
        // A failing operation leaves its diagnostic and is skipped.
        for (CXEKPathOp* op : *operations)
            op->Apply(*this, current);
    }
    // Reached with nothing stored when there was no source, when the text held only spaces, or
    // when no operation could be added.
    if (m_opcodes.empty()) {
        XEKReportModelError(this, kNoData, nullptr, id, kXEKDiagError);
        return kNoData;
    }
    // Only a successful conversion frees the source; from here on the compact form is the path's
    // one representation.
    FreeSourceData();
    return EngineResult::kOk;
}

// Reads a command letter and then its fixed number of values, with spaces skipped between them. "S
// 0 0 L 10 0 C" gives the codes 1, 3, 7 and the numbers 0, 0, 10, 0, 1. Text of spaces alone
// succeeds with no operations, which Prepare then reports as missing data. On a failure the
// operations read so far stay stored.
int CXEKPathUnit::ParseAbbreviatedData()
{
    ClearOps();
    const std::string& text = abbreviatedData;
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return EngineResult::kOk;
    if (text[first] != 'E' && text[first] != 'R' && text[first] != 'S') {
        XEKReportModelError(this, kNoStart, nullptr, id, kXEKDiagError);
        return kNoStart;
    }
    try {
        size_t codes = 0;
        size_t values = 0;
        for (char c : text)
            if (IsCommandLetter(c)) {
                ++codes;
                values += static_cast<size_t>(XEKPathValueCount(CommandOpcode(c)));
            }
        m_opcodes.reserve(std::min(codes, kMaxReservedOps));
        m_values.reserve(std::min(values, kMaxReservedOps * 7));
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    const char* p = text.c_str();
    const auto skipSpaces = [&p] {
        while (*p == ' ')
            ++p;
    };
    // Seven is the largest count, that of an arc.
    double v[7];
    for (;;) {
        skipSpaces();
        if (*p == 0)
            return EngineResult::kOk;
        const char command = *p++;
        const int opcode = IsCommandLetter(command) ? CommandOpcode(command) : kXEKPathOpNone;
        if (opcode == kXEKPathOpNone)
            return kParseFailed;
        // A close is stored with one value, but its letter has no number after it in the text;
        // reading one would swallow the start of the next command.
        const int count = opcode == kXEKPathOpClose ? 0 : XEKPathValueCount(opcode);
        // Text that ends inside an operation fails, as in "L 10". A missing number before another
        // letter does not: in "L 10 C" the y value reads as 0, the position stays at C, and C is
        // then taken as the next command.
        for (int i = 0; i < count; ++i) {
            skipSpaces();
            if (*p == 0)
                return kParseFailed;
            const char* end = p;
            v[i] = StringToDouble(p, &end);
            // A number without digits reads as 0 and leaves the text where
            // it was.
            if (std::none_of(p, end, [](char c) { return c >= '0' && c <= '9'; }))
                end = p;
            p = end;
        }
        int result = EngineResult::kOk;
        switch (opcode) {
        case kXEKPathOpStart:
            result = AddStart(v[0], v[1]);
            break;
        case kXEKPathOpCurrent:
            result = AddCurrent(v[0], v[1]);
            break;
        case kXEKPathOpLine:
            result = AddLine(v[0], v[1]);
            break;
        case kXEKPathOpQuadraticBezier:
            result = AddQuadraticBezier(v[0], v[1], v[2], v[3]);
            break;
        case kXEKPathOpCubicBezier:
            result = AddCubicBezier(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case kXEKPathOpArc:
            // The text gives the radii, rotation and flags before the end point; AddArc stores the
            // end point first.
            result = AddArc(v[0], v[1], v[2], v[3] != 0, v[4] != 0, v[5], v[6]);
            break;
        case kXEKPathOpClose:
            result = AddClose(true);
            break;
        case kXEKPathOpRect:
            result = AddRect(v[0], v[1], v[2], v[3]);
            break;
        default:
            result = AddEllipse(v[0], v[1], v[2], v[3], v[4]);
            break;
        }
        if (result != EngineResult::kOk)
            return EngineResult::Propagate(result, kParseFailed);
    }
}

// The number of values passed must equal XEKPathValueCount for the code, or the numbers of every
// later operation would be read from the wrong place.
int CXEKPathUnit::Append(XEKPathOpcode opcode, std::initializer_list<double> values)
{
    if (const int result = Prepare(); result != EngineResult::kOk)
        return result;
    const size_t codes = m_opcodes.size();
    const size_t count = m_values.size();
    try {
        m_opcodes.push_back(opcode);
        m_values.insert(m_values.end(), values.begin(), values.end());
    } catch (const std::bad_alloc&) {
        // The code may have been added before the numbers failed to fit, so both lists go back to
        // their old lengths and stay in step. Shrinking them needs no memory.
        m_opcodes.resize(codes);
        m_values.resize(count);
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// A start right after a start replaces it: "S 0 0 S 5 5" keeps one start at 5, 5. The last two
// numbers can be overwritten directly because they belong to the last operation.
int CXEKPathUnit::AddStart(double x, double y)
{
    if (const int result = Prepare(); result != EngineResult::kOk)
        return result;
    if (LastOpcode() == kXEKPathOpStart) {
        m_values[m_values.size() - 2] = x;
        m_values[m_values.size() - 1] = y;
        return EngineResult::kOk;
    }
    return Append(kXEKPathOpStart, {x, y});
}

// Moves in a row collapse in the same way as starts, since only the last one has an effect.
int CXEKPathUnit::AddCurrent(double x, double y)
{
    if (const int result = Prepare(); result != EngineResult::kOk)
        return result;
    if (LastOpcode() == kXEKPathOpCurrent) {
        m_values[m_values.size() - 2] = x;
        m_values[m_values.size() - 1] = y;
        return EngineResult::kOk;
    }
    return Append(kXEKPathOpCurrent, {x, y});
}

int CXEKPathUnit::AddLine(double x, double y) { return Append(kXEKPathOpLine, {x, y}); }

int CXEKPathUnit::AddQuadraticBezier(double x1, double y1, double x2, double y2)
{
    return Append(kXEKPathOpQuadraticBezier, {x1, y1, x2, y2});
}

int CXEKPathUnit::AddCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return Append(kXEKPathOpCubicBezier, {x1, y1, x2, y2, x3, y3});
}

int CXEKPathUnit::AddArc(double radiusX, double radiusY, double rotation, bool largeArc, bool sweep, double endX,
                         double endY)
{
    // The flags are kept as 1.0 or 0.0 so that the number list stays uniform; readers test them
    // against zero.
    return Append(kXEKPathOpArc, {endX, endY, radiusX, radiusY, rotation, largeArc ? 1.0 : 0.0, sweep ? 1.0 : 0.0});
}

// Stores a close only after a line, curve or arc. A false flag, a close straight after a start or
// a second close in a row is accepted with kOk and leaves the path unchanged.
int CXEKPathUnit::AddClose(bool flag)
{
    if (const int result = Prepare(); result != EngineResult::kOk)
        return result;
    const int last = LastOpcode();
    if (!flag || (last != kXEKPathOpLine && last != kXEKPathOpQuadraticBezier && last != kXEKPathOpCubicBezier &&
                  last != kXEKPathOpArc))
        return EngineResult::kOk;
    return Append(kXEKPathOpClose, {1.0});
}

int CXEKPathUnit::AddRect(double x, double y, double width, double height)
{
    if (const int result = Prepare(); result != EngineResult::kOk)
        return result;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(height > 0)) {
        XEKReportModelError(this, kInvalidRect, nullptr, id, kXEKDiagError);
        return kInvalidRect;
    }
    return Append(kXEKPathOpRect, {x, y, width, height});
}

int CXEKPathUnit::AddEllipse(double cx, double cy, double radius, double eccentricity, double angle)
{
    if (const int result = Prepare(); result != EngineResult::kOk)
        return result;
    if (!(radius > 0)) {
        XEKReportModelError(this, kInvalidRadius, nullptr, id, kXEKDiagError);
        return kInvalidRadius;
    }
    // Unlike a bad radius, this does not reject the ellipse: the problem is reported and the
    // ellipse is stored with eccentricity 0, that of a circle. NaN also fails this range test.
    if (!(eccentricity >= 0 && eccentricity <= 1)) {
        XEKReportModelError(this, kInvalidEccentricity, nullptr, id, kXEKDiagError);
        eccentricity = 0;
    }
    return Append(kXEKPathOpEllipse, {cx, cy, radius, eccentricity, angle});
}

int CXEKPathUnit::SetStartPoint(double x, double y)
{
    if (const int result = Prepare(); result != EngineResult::kOk)
        return result;
    if (m_opcodes.empty())
        return Append(kXEKPathOpStart, {x, y});
    if (m_opcodes.front() != kXEKPathOpStart)
        return kStartNotFirst;
    // The start is the first operation here, so its x and y are the first two numbers of the list.
    m_values[0] = x;
    m_values[1] = y;
    return EngineResult::kOk;
}

// Adds up the counts of all earlier operations to find the numbers: for the third operation after
// a start and a line the offset is 2 + 2 = 4. The cost grows with n, so ExportOps suits reading
// the whole path better.
int CXEKPathUnit::GetOp(int n, CXEKPathOpRecord* out) const
{
    if (out == nullptr || n < 0 || n >= GetOpCount())
        return EngineResult::kInvalidArgument;
    size_t value = 0;
    for (int i = 0; i < n; ++i)
        value += static_cast<size_t>(XEKPathValueCount(m_opcodes[static_cast<size_t>(i)]));
    const int opcode = m_opcodes[static_cast<size_t>(n)];
    *out = CXEKPathOpRecord();
    out->opcode = opcode;
    std::copy_n(m_values.begin() + static_cast<ptrdiff_t>(value), XEKPathValueCount(opcode), out->values);
    return EngineResult::kOk;
}

// The caller supplies at least GetOpCount records. Only the values an operation has are written;
// the rest of each record keeps its former content, whereas GetOp resets the record first.
int CXEKPathUnit::ExportOps(CXEKPathOpRecord* out) const
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    size_t value = 0;
    for (size_t i = 0; i < m_opcodes.size(); ++i) {
        const int count = XEKPathValueCount(m_opcodes[i]);
        out[i].opcode = m_opcodes[i];
        std::copy_n(m_values.begin() + static_cast<ptrdiff_t>(value), count, out[i].values);
        value += static_cast<size_t>(count);
    }
    return EngineResult::kOk;
}

// Gives a box that encloses the path but may be larger than what is drawn: curves count their
// control points, and an arc counts the whole oval it is cut from.
bool CXEKPathUnit::ComputeBounds(const CXEKDrawParam* drawParam, double* out)
{
    Prepare();
    if (m_opcodes.empty() || out == nullptr)
        return false;
    // Starts from the path's own first two numbers, not from 0, 0, which would pull the origin
    // into the box. For a leading ellipse they are its centre, which lies inside its box anyway.
    double box[4] = {m_values[0], m_values[1], m_values[0], m_values[1]};
    CXEKPathCursor cursor(*this);
    // The point before the operation, which an arc needs as its start; it takes the value of end
    // only after the operation has been handled.
    CDoubleVector current;
    do {
        const double* v = nullptr;
        CDoubleVector end;
        const int opcode = cursor.Current(&v, &end);
        switch (opcode) {
        case kXEKPathOpStart:
        case kXEKPathOpCurrent:
        case kXEKPathOpLine:
            Extend(box, v[0], v[1]);
            break;
        case kXEKPathOpQuadraticBezier:
            Extend(box, v[0], v[1]);
            Extend(box, v[2], v[3]);
            break;
        case kXEKPathOpCubicBezier:
            Extend(box, v[0], v[1]);
            Extend(box, v[2], v[3]);
            Extend(box, v[4], v[5]);
            break;
        case kXEKPathOpRect:
            Extend(box, v[0], v[1]);
            Extend(box, v[0] + v[2], v[1] + v[3]);
            break;
        case kXEKPathOpArc: {
            XEKArcGeometry arc;
            if (XEKArcEndsMeet(current, end))
                break;
            if (!XEKComputeArcGeometry(current, end, v[2], v[3], v[4], v[5] != 0, v[6] != 0, arc)) {
                // The arc has become a straight line, whose start is already in the box, so only
                // its end is added.
                Extend(box, end.x, end.y);
                break;
            }
            CDoubleRect r;
            CFloatMatrix::TransformRect(r, arc.matrix,
                                        CDoubleRect(-arc.radiusX, -arc.radiusY, arc.radiusX, arc.radiusY));
            ExtendByRect(box, r);
            break;
        }
        case kXEKPathOpEllipse: {
            XEKEllipseGeometry ellipse;
            XEKComputeEllipseGeometry(v[0], v[1], v[2], v[3], v[4], ellipse);
            CDoubleRect r;
            CFloatMatrix::TransformRect(r, ellipse.matrix,
                                        CDoubleRect(-ellipse.radius, -ellipse.minor, ellipse.radius, ellipse.minor));
            ExtendByRect(box, r);
            break;
        }
        default:
            break;
        }
        current = end;
    } while (cursor.Next());
    if (drawParam != nullptr) {
        // A stroke runs along the middle of the outline, so half its width lies outside: a line
        // width of 2 moves each side by 1.
        const double half = drawParam->GetLineWidth() / 2;
        box[0] -= half;
        box[1] -= half;
        box[2] += half;
        box[3] += half;
    }
    std::copy_n(box, 4, out);
    return true;
}

// Replays the operations into the device path with each point taken through m. A null path or one
// without operations fails before anything is added.
int CXEKPathUnit::BuildDevicePath(CDrawPath* path, const CFloatMatrix& m)
{
    Prepare();
    if (path == nullptr || m_opcodes.empty())
        return EngineResult::kFailed;
    CXEKPathCursor cursor(*this);
    CDoubleVector current;
    do {
        const double* v = nullptr;
        CDoubleVector end;
        const int opcode = cursor.Current(&v, &end);
        switch (opcode) {
        case kXEKPathOpStart: {
            path->BeginFigure();
            const CDoubleVector p = Mapped(m, v[0], v[1]);
            path->MoveTo(p.x, p.y);
            break;
        }
        case kXEKPathOpCurrent: {
            const CDoubleVector p = Mapped(m, v[0], v[1]);
            path->MoveTo(p.x, p.y);
            break;
        }
        case kXEKPathOpLine: {
            const CDoubleVector p = Mapped(m, v[0], v[1]);
            path->LineTo(p.x, p.y);
            break;
        }
        case kXEKPathOpQuadraticBezier: {
            const CDoubleVector c = Mapped(m, v[0], v[1]);
            const CDoubleVector e = Mapped(m, v[2], v[3]);
            path->QuadTo(&c, &e);
            break;
        }
        case kXEKPathOpCubicBezier: {
            const CDoubleVector c1 = Mapped(m, v[0], v[1]);
            const CDoubleVector c2 = Mapped(m, v[2], v[3]);
            const CDoubleVector e = Mapped(m, v[4], v[5]);
            path->CubicTo(&c1, &c2, &e);
            break;
        }
        case kXEKPathOpArc: {
            // An arc whose ends coincide adds nothing, and this is tested first so that it does
            // not fall through to the line below.
            if (XEKArcEndsMeet(current, end))
                break;
            XEKArcGeometry arc;
            if (!XEKComputeArcGeometry(current, end, v[2], v[3], v[4], v[5] != 0, v[6] != 0, arc)) {
                const CDoubleVector p = Mapped(m, end.x, end.y);
                path->LineTo(p.x, p.y);
                break;
            }
            // The arc goes on from the point the figure has reached, so an
            // outline of lines and arcs stays one figure and closes whole.
            CFloatMatrix matrix;
            // The arc's own rotation and centre are joined with m, and the oval is passed
            // untransformed, so a skewing m also bends the arc correctly.
            CFloatMatrix::Concat(arc.matrix, m, matrix);
            const CDoubleRect oval(-arc.radiusX, -arc.radiusY, arc.radiusX, arc.radiusY);
            // The geometry holds radians while the device path is given degrees: a sweep of pi / 2
            // is passed as 90.
            constexpr double kDegrees = 180.0 / 3.14159265358979323846;
            path->ContinueArc(&oval, arc.startAngle * kDegrees, arc.sweepAngle * kDegrees, &matrix);
            break;
        }
        case kXEKPathOpClose:
            path->Close();
            break;
        case kXEKPathOpRect: {
            path->BeginFigure();
            // All four corners are mapped one by one, because under a rotation or skew the result
            // is no longer an upright rectangle. Values 10, 20, 30, 40 give the corners (10, 20),
            // (40, 20), (40, 60) and (10, 60).
            const CDoubleVector p0 = Mapped(m, v[0], v[1]);
            const CDoubleVector p1 = Mapped(m, v[0] + v[2], v[1]);
            const CDoubleVector p2 = Mapped(m, v[0] + v[2], v[1] + v[3]);
            const CDoubleVector p3 = Mapped(m, v[0], v[1] + v[3]);
            path->MoveTo(p0.x, p0.y);
            path->LineTo(p1.x, p1.y);
            path->LineTo(p2.x, p2.y);
            path->LineTo(p3.x, p3.y);
            path->Close();
            break;
        }
        case kXEKPathOpEllipse: {
            XEKEllipseGeometry ellipse;
            XEKComputeEllipseGeometry(v[0], v[1], v[2], v[3], v[4], ellipse);
            path->BeginFigure();
            const CDoubleVector p = Mapped(m, ellipse.endPoint.x, ellipse.endPoint.y);
            path->MoveTo(p.x, p.y);
            CFloatMatrix matrix;
            CFloatMatrix::Concat(ellipse.matrix, m, matrix);
            const CDoubleRect oval(-ellipse.radius, -ellipse.minor, ellipse.radius, ellipse.minor);
            path->AddArc(&oval, 0, 360, &matrix);
            path->Close();
            break;
        }
        default:
            break;
        }
        current = end;
    } while (cursor.Next());
    // Any other value of rule leaves the fill rule of the device path as it was.
    if (rule == 2)
        path->SetFillRule(0);
    else if (rule == 1)
        path->SetFillRule(1);
    return EngineResult::kOk;
}

// Draws nothing for an invisible or empty path. Once the device path exists, each way out must
// release it through the device.
void CXEKPathUnit::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam)
{
    if (device == nullptr || invisible)
        return;
    Prepare();
    if (m_opcodes.empty())
        return;
    CDrawPath* path = device->CreatePath(nullptr);
    if (path == nullptr)
        return;
    if (BuildDevicePath(path, matrix) != EngineResult::kOk) {
        device->ReleaseObject(path);
        return;
    }
    // Must precede the fill and stroke calls, which draw with the state set on the device. The
    // fill comes before the stroke so that the outline lies on top of it.
    XEKApplyDrawParam(drawParam, device, alpha, matrix);
    // A draw parameter without a colour leaves that half undrawn.
    const bool hasFill = drawParam == nullptr || drawParam->GetFillColor() != nullptr;
    const bool hasStroke = drawParam == nullptr || drawParam->GetStrokeColor() != nullptr;
    if (fill && hasFill) {
        path->SnapToPixelRect();
        device->FillPath(path);
    }
    if (stroke && hasStroke)
        device->StrokePath(path);
    device->ReleaseObject(path);
}

// The path is built with a default matrix instead of the one used by Draw, so x and y are expected
// in the coordinates of the path's own numbers.
bool CXEKPathUnit::HitTest(double x, double y, IDrawDevice* device, const CXEKDrawParam* drawParam)
{
    if (device == nullptr)
        return false;
    CDrawPath* path = device->CreatePath(nullptr);
    if (path == nullptr)
        return false;
    if (BuildDevicePath(path, CFloatMatrix()) != EngineResult::kOk) {
        device->ReleaseObject(path);
        return false;
    }
    bool hit = false;
    // A path that neither fills nor strokes is tested as filled.
    if (fill || !stroke) {
        path->SnapToPixelRect();
        hit = path->HitTest(x, y);
    }
    // The outline is tested only when the filled area was missed. The pen is one wider than the
    // line, so a width of 2 is tested as 3, half a unit more on either side; without a draw
    // parameter the width is 2.
    if (!hit && stroke) {
        IDrawPen* pen = device->GetPen();
        if (pen != nullptr) {
            if (drawParam != nullptr) {
                CColorValue none;
                none.SetARGB(0, 0, 0, 0);
                ApplyDrawParams(nullptr, pen, &none, &none, 1.0f, 1.0, drawParam->GetLineWidth() + 1,
                                drawParam->GetLineJoin(), drawParam->GetDash(), drawParam->GetLineCap(),
                                drawParam->GetMiterLimit());
            } else {
                pen->SetWidth(2.0);
            }
            hit = path->HitTestStroke(x, y, pen);
        }
    }
    device->ReleaseObject(path);
    return hit;
}

CXEKPathCursor::CXEKPathCursor(const CXEKPathUnit& unit) : m_unit(unit) {}

// Besides reading, this records the operation's end in m_point, so it has to be called on each
// operation before Next; a skipped one would leave later operations with an old point. The values
// pointer leads into the unit's number list and may dangle once operations are added.
int CXEKPathCursor::Current(const double** values, CDoubleVector* point)
{
    const std::vector<uint8_t>& codes = m_unit.GetOpcodes();
    if (m_code >= codes.size())
        return kXEKPathOpNone;
    const int opcode = codes[m_code];
    const double* v = m_unit.GetValues().data() + m_value;
    if (values != nullptr)
        *values = v;
    CDoubleVector end;
    // A close has no end point, so m_point keeps the end of the operation before it.
    if (XEKPathOpEndPoint(opcode, v, end))
        m_point = end;
    if (point != nullptr)
        *point = m_point;
    return opcode;
}

bool CXEKPathCursor::Next()
{
    const std::vector<uint8_t>& codes = m_unit.GetOpcodes();
    if (m_code >= codes.size())
        return false;
    // The count must be taken from the current code before the index moves on, or the offset would
    // advance by the next operation's count.
    m_value += static_cast<size_t>(XEKPathValueCount(codes[m_code]));
    ++m_code;
    return m_code < codes.size();
}
