/*
 * Carries out what an interactive unit's actions need at run time: it resolves their destinations
 * and resources, fills the plain records callers read, and tests whether a point lies in an
 * action's region. Loading ends in FinishLoad, which checks each action; ResolveResources then
 * looks up what the operations refer to. A region path exists in two forms, a list of operation
 * objects or prepared opcodes with values, and the path methods use the prepared one only when
 * there is no list. Hit tests rebuild the path on a drawing device, turning arcs of the list form
 * into short lines.
 */
#include "Engine/VELM/Interactive/Actions.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>

#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/UnitParts.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kActionsFile = EngineResult::LocationFile::kXEKActions;
constexpr int kRegionNoPath = Location(kActionsFile, 108);
constexpr int kRegionTooShort = Location(kActionsFile, 109);
constexpr int kRegionStartFailed = Location(kActionsFile, 110);
constexpr int kSegmentNoPath = Location(kActionsFile, 136);
constexpr int kSegmentTooShort = Location(kActionsFile, 138);
constexpr int kSegmentReadFailed = Location(kActionsFile, 139);
constexpr int kResolveFailed = Location(kActionsFile, 197);
constexpr int kGotoBadType = Location(kActionsFile, 355);
constexpr int kGotoRBadType = Location(kActionsFile, 415);
constexpr int kSoundNotFound = Location(kActionsFile, 549);
constexpr int kScriptNotFound = Location(kActionsFile, 686);

constexpr int kNoOperation = 1090;
constexpr int kRegionWithoutArea = 1091;
constexpr int kSoundKind = 17;
constexpr int kScriptKind = 11;

constexpr double kActionsPi = 3.14159265358979323846;
// Straight pieces per full turn of an arc taken into a hit-test path.
constexpr int kArcPiecesPerTurn = 64;

// An elliptical arc from the current point to its end point, given by its
// radii, rotation and flags, as the short lines of its centre form.
void AddArcLines(CDrawPath& path, const CDoubleVector& from, const CXEKPathArc& arc)
{
    const CDoubleVector& to = arc.endPoint;
    double rx = 0;
    double ry = 0;
    arc.GetRadii(&rx, &ry);
    XEKArcGeometry geometry;
    // An arc whose ends meet, or for which no ellipse can be computed, becomes a straight line to
    // its end point, so the path stays connected.
    if (XEKArcEndsMeet(from, to) || !XEKComputeArcGeometry(from, to, rx, ry, arc.rotationAngle, arc.largeArc,
                                                            arc.sweepDirection, geometry)) {
        path.LineTo(to.x, to.y);
        return;
    }
    const double sweep = geometry.sweepAngle;
    // The number of lines grows with the sweep: a quarter turn gives 0.25 * 64 = 16 pieces, and a
    // very small arc still gets one. The absolute value is needed because the sweep is negative in
    // one direction.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * kActionsPi) * kArcPiecesPerTurn)));
    for (int i = 1; i < pieces; ++i) {
        // The angle runs on the unrotated ellipse around the origin; the matrix then brings the
        // point to its place on the page. With 16 pieces the loop adds the 15 inner points.
        const double t = geometry.startAngle + sweep * i / pieces;
        CDoubleVector point(geometry.radiusX * std::cos(t), geometry.radiusY * std::sin(t));
        CFloatMatrix::TransformPoint(geometry.matrix, point);
        path.LineTo(point.x, point.y);
    }
    // The last point is taken from the arc itself and not computed, so that rounding leaves no gap
    // before the next operation.
    path.LineTo(to.x, to.y);
}

} // namespace

// The count is in characters and includes the terminator. A longer text is cut, not refused: with
// a count of 5, a text of 9 characters leaves its first 4 and a zero. The field is terminated
// whenever it exists and has room for at least one character.
void XEKCopyInfoText(wchar_t* field, size_t count, const CWideString& text)
{
    if (field == nullptr || count == 0)
        return;
    const size_t length = std::min(static_cast<size_t>(text.GetLength()), count - 1);
    std::wmemcpy(field, text.GetString(), length);
    field[length] = 0;
}

// A stored page number wins over the page identifier, which is looked up only when the number is
// 0. Without a context an identifier cannot be resolved and the answer is 0, no page.
int32_t CXEKDest::GetPageIndex(const CXEKDocContext* context) const
{
    if (pageNum != 0)
        return pageNum;
    if (pageID >= 1 && context != nullptr)
        return static_cast<int32_t>(context->GetPageIndexOfId(pageID));
    return 0;
}

// The mirror of GetPageIndex: here the stored identifier wins and the number is the fallback. A
// destination holding just one of the two still fills both fields of the record when the context
// knows the page.
int32_t CXEKDest::GetPageId(const CXEKDocContext* context) const
{
    if (pageID >= 1)
        return pageID;
    if (pageNum >= 1 && context != nullptr)
        return context->GetPageIdAt(static_cast<uint32_t>(pageNum));
    return 0;
}

// The caller passes the error code for a bad type, so that goto actions within the document and
// into other files report their own location.
int CXEKDest::FillRecord(const CXEKDocContext* context, XEKDestRecord* out, int location) const
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    out->pageID = GetPageId(context);
    out->pageIndex = GetPageIndex(context);
    out->left = left;
    out->top = top;
    out->right = right;
    out->bottom = bottom;
    out->zoom = static_cast<float>(zoom);
    out->anchorName = anchorName.GetStringOrNull();
    // The stored types 1 to 5 go out as 0 to 4, so a stored 3 becomes 2. For any other type the
    // record's type is left untouched, though the fields above are already filled.
    if (type < 1 || type > 5)
        return location;
    out->type = type - 1;
    return EngineResult::kOk;
}

int CXEKGotoAction::GetDest(XEKDestRecord* out) const { return dest.FillRecord(GetContext(), out, kGotoBadType); }

// The untyped pointer is trusted to be the record that belongs to the action's kind; nothing here
// can check it. The same holds for the other GetInfo methods, so the caller must ask for the kind
// first.
int CXEKGotoAction::GetInfo(void* out) const { return GetDest(static_cast<XEKDestRecord*>(out)); }

int CXEKGotoRAction::GetInfo(void* out) const
{
    auto* info = static_cast<XEKGotoRInfo*>(out);
    if (info == nullptr)
        return EngineResult::kInvalidArgument;
    info->newWindow = newWindow ? 1 : 0;
    XEKCopyInfoText(info->file, kXEKInfoPathText, file);
    // The result is kept and returned at the end, because the page index has to be reset even when
    // the destination's type is bad.
    const int result = dest.FillRecord(GetContext(), &info->dest, kGotoRBadType);
    // A page of another file has no index in this document.
    info->dest.pageIndex = 0;
    return result;
}

int CXEKLaunchAction::GetInfo(void* out) const
{
    auto* info = static_cast<XEKLaunchInfo*>(out);
    if (info == nullptr)
        return EngineResult::kInvalidArgument;
    info->osType = osType;
    XEKCopyInfoText(info->file, kXEKInfoPathText, file.GetPath());
    XEKCopyInfoText(info->parameters, kXEKInfoPathText, parameters);
    return EngineResult::kOk;
}

int CXEKURIAction::GetInfo(void* out) const
{
    auto* info = static_cast<XEKURIInfo*>(out);
    if (info == nullptr)
        return EngineResult::kInvalidArgument;
    XEKCopyInfoText(info->uri, kXEKInfoLongText, uri);
    XEKCopyInfoText(info->base, kXEKInfoLongText, base);
    return EngineResult::kOk;
}

int CXEKRunScriptAction::GetInfo(void* out) const
{
    auto* info = static_cast<XEKRunScriptInfo*>(out);
    if (info == nullptr)
        return EngineResult::kInvalidArgument;
    info->refresh = refresh ? 1 : 0;
    info->script = script;
    return EngineResult::kOk;
}

int CXEKSoundAction::ResolveResources(IXEKResourceFinder* finder)
{
    if (finder == nullptr)
        return EngineResult::kInvalidArgument;
    // An identifier of 0 means that none was given and skips the search; the answer then depends
    // on whether a resource is already held, and without one it is the not-found code.
    if (sound != 0)
        soundResource = finder->FindResourceInChain(kSoundKind, sound);
    return soundResource != nullptr ? EngineResult::kOk : kSoundNotFound;
}

int CXEKRunScriptAction::ResolveResources(IXEKResourceFinder* finder)
{
    if (finder == nullptr)
        return EngineResult::kInvalidArgument;
    if (script != 0) {
        scriptResource = finder->FindResourceInChain(kScriptKind, script);
        // Set also when the search found nothing, so that a script looked for in vain can be told
        // from one never looked for.
        lookedUp = true;
    }
    return scriptResource != nullptr ? EngineResult::kOk : kScriptNotFound;
}

// Both path forms need at least two operations, since a start alone encloses nothing. In the
// prepared form the first opcode must be a start, because the first two values are taken as its
// point; in the list form the first operation's point is taken whatever its kind.
int CXEKRegionPath::GetStartPoint(double* x, double* y) const
{
    if (operations == nullptr && GetOpCount() > 0) {
        if (GetOpCount() < 2)
            return kRegionTooShort;
        if (GetOpcodes().front() != kXEKPathOpStart || x == nullptr || y == nullptr)
            return kRegionStartFailed;
        *x = GetValues()[0];
        *y = GetValues()[1];
        return EngineResult::kOk;
    }
    if (operations == nullptr)
        return kRegionNoPath;
    if (operations->size() < 2)
        return kRegionTooShort;
    const CXEKPathOp* start = operations->front();
    if (start == nullptr || x == nullptr || y == nullptr)
        return kRegionStartFailed;
    *x = start->point.x;
    *y = start->point.y;
    return EngineResult::kOk;
}

// The start operation is not counted, so a path of 5 operations has 4 segments. GetSegment on the
// other hand takes operation indexes, where 0 is the start and 4 the last segment.
int CXEKRegionPath::GetSegmentCount() const
{
    if (operations == nullptr)
        return GetOpCount() > 0 ? GetOpCount() - 1 : 0;
    return !operations->empty() ? static_cast<int>(operations->size()) - 1 : 0;
}

int CXEKRegionPath::GetPreparedSegment(int index, XEKPathSegment* out) const
{
    if (GetOpCount() < 2)
        return kSegmentTooShort;
    CXEKPathOpRecord record;
    if (GetOp(index, &record) != EngineResult::kOk)
        return EngineResult::kInvalidArgument;
    if (out == nullptr)
        return kSegmentReadFailed;
    // The codes of the loaded form: start, line, quadratic, cubic, arc,
    // then the shapes an area does not use.
    static constexpr int kKinds[] = {0,
                                     CXEKPathOp::kStart,
                                     CXEKPathOp::kCurrent,
                                     CXEKPathOp::kLine,
                                     CXEKPathOp::kQuadraticBezier,
                                     CXEKPathOp::kCubicBezier,
                                     CXEKPathOp::kArc,
                                     CXEKPathOp::kClose,
                                     CXEKPathOp::kRect,
                                     CXEKPathOp::kEllipse};
    *out = XEKPathSegment();
    // Prepared opcodes are numbered differently from the kinds of the operation objects, so they
    // are translated here and callers see one numbering for both forms. Opcode 4, for example,
    // becomes the quadratic curve. A code outside 0 to 9 gives 0.
    out->op = record.opcode >= 0 && record.opcode <= 9 ? kKinds[record.opcode] : 0;
    // The number of values depends on the opcode, and only that many are copied; the rest of the
    // record stays as the reset above left it.
    out->valueCount = XEKPathValueCount(record.opcode);
    std::copy_n(record.values, out->valueCount, out->values);
    return EngineResult::kOk;
}

XEKRegion::~XEKRegion()
{
    // The list itself belongs to the region in either case. The flag decides only whether the
    // paths in it are deleted too or belong to someone else.
    if (ownsAreas)
        XEKDeleteOwnedList(area);
    else
        delete area;
}

CXEKAction::~CXEKAction()
{
    delete region;
    // As with a region's areas, the list is always deleted and the flag covers just the operations
    // in it.
    if (ownsOperations)
        XEKDeleteOwnedList(operations);
    else
        delete operations;
}

// An action without an operation is reported and refused. A region is optional, but one that is
// present must have at least one area.
int CXEKAction::FinishLoad()
{
    if (operations == nullptr || operations->empty()) {
        XEKReportModelError(this, kNoOperation);
        return kNoOperation;
    }
    if (region == nullptr)
        return EngineResult::kOk;
    if (region->area != nullptr) {
        // Areas serve hit testing, so whatever the file says about painting is overridden: outline
        // on, filling off. Contains does not look at these flags.
        for (CXEKRegionPath* area : *region->area) {
            area->stroke = true;
            area->fill = false;
        }
    }
    if (region->area == nullptr || region->area->empty()) {
        XEKReportModelError(this, kRegionWithoutArea);
        return kRegionWithoutArea;
    }
    return EngineResult::kOk;
}

CXEKActions::CXEKActions() { XEKRegisterUnitParts(); }

// The list and the actions in it are owned here, so pointers from GetAction or GetFirstGoto are
// valid only as long as this object.
CXEKActions::~CXEKActions() { XEKDeleteOwnedList(action); }

CXEKElement* CXEKActions::GetElement() { return EnsureElement(); }

CXEKActionsElement* CXEKActions::EnsureElement() { return EnsureCompanion<CXEKActionsElement>(); }

int CXEKActions::ResolveResources(IXEKResourceFinder* finder)
{
    if (finder == nullptr)
        return EngineResult::kInvalidArgument;
    if (action == nullptr)
        return EngineResult::kOk;
    // Every operation looks for its resources, also after one failed: a
    // missing sound must not leave the script of a later operation unfound.
    // The first failure is the answer.
    int first = EngineResult::kOk;
    for (CXEKAction* one : *action) {
        for (int n = 0; n < one->GetOperationCount(); ++n) {
            const int result = one->GetOperation(n)->ResolveResources(finder);
            if (result != EngineResult::kOk && first == EngineResult::kOk)
                first = Propagate(result, kResolveFailed);
        }
    }
    return first;
}

// First in stored order, action by action and within each by operation. A jump into another file
// has a kind of its own and is passed over. Null means there is no jump within the document.
const CXEKGotoAction* CXEKActions::GetFirstGoto() const
{
    for (int a = 0; a < GetActionCount(); ++a) {
        const CXEKAction* one = GetAction(a);
        for (int n = 0; n < one->GetOperationCount(); ++n) {
            if (const CXEKActionOp* op = one->GetOperation(n); op->GetKind() == CXEKActionOp::kGoto)
                return static_cast<const CXEKGotoAction*>(op);
        }
    }
    return nullptr;
}

CXEKNode* CXEKContainerFinder::FindResourceInChain(int kind, int32_t id)
{
    // The leading colons are needed: without them the name would find this method instead of the
    // free function. Note that the free function takes the identifier before the kind.
    return ::FindResourceInChain(m_container, id, kind);
}

// Each answer is cast to the exact base before it becomes an untyped pointer, because the bases of
// the object lie at different addresses. The caller must cast back to the same type. Identifiers
// not common to all operations go on to the kind's own QueryOwn.
void* CXEKActionOp::QueryInterface(int id)
{
    if (id == 0)
        return static_cast<CXEKNode*>(this);
    if (id == kXEKIIDActionOperation)
        return static_cast<IXEKActionOperation*>(this);
    return QueryOwn(id);
}

// The second number is the one identifier under which the calling kind hands out its editing
// companion, 83 for a goto action and 92 for a URI action. Any other identifier ends the search
// with null.
void* CXEKActionOp::QueryCompanion(int id, int companionID) { return id == companionID ? GetElement() : nullptr; }

void* CXEKGotoAction::QueryOwn(int id)
{
    return id == kXEKIIDGotoAction ? static_cast<IXEKGotoAction*>(this) : QueryCompanion(id, 83);
}

void* CXEKGotoRAction::QueryOwn(int id)
{
    return id == kXEKIIDGotoRAction ? static_cast<IXEKGotoRAction*>(this) : QueryCompanion(id, 84);
}

void* CXEKLaunchAction::QueryOwn(int id)
{
    return id == kXEKIIDLaunchAction ? static_cast<IXEKLaunchAction*>(this) : QueryCompanion(id, 85);
}

void* CXEKMovieAction::QueryOwn(int id)
{
    return id == kXEKIIDMovieAction ? static_cast<IXEKMovieAction*>(this) : QueryCompanion(id, 86);
}

void* CXEKResetAction::QueryOwn(int id)
{
    return id == kXEKIIDResetAction ? static_cast<IXEKResetAction*>(this) : QueryCompanion(id, 87);
}

void* CXEKRunScriptAction::QueryOwn(int id)
{
    return id == kXEKIIDRunScriptAction ? static_cast<IXEKRunScriptAction*>(this) : QueryCompanion(id, 88);
}

void* CXEKSoundAction::QueryOwn(int id)
{
    return id == kXEKIIDSoundAction ? static_cast<IXEKSoundAction*>(this) : QueryCompanion(id, 90);
}

void* CXEKSubmitAction::QueryOwn(int id)
{
    return id == kXEKIIDSubmitAction ? static_cast<IXEKSubmitAction*>(this) : QueryCompanion(id, 91);
}

void* CXEKURIAction::QueryOwn(int id)
{
    return id == kXEKIIDURIAction ? static_cast<IXEKURIAction*>(this) : QueryCompanion(id, 92);
}

int CXEKLaunchAction::ReadFileData(XEKFileData* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKDocContext* context = GetContext();
    // A protected package hands out the deciphered bytes.
    return file.ReadPart(context != nullptr ? context->GetBaseKey() : CXEKPartKey(), out);
}

void CXEKLaunchAction::FreeFileData(XEKFileData* data)
{
    if (data != nullptr)
        data->Release();
}

void* CXEKRegionPath::QueryInterface(int id)
{
    if (id == 0)
        return static_cast<CXEKNode*>(this);
    if (id == kXEKIIDActionRegion)
        return static_cast<IXEKActionRegion*>(this);
    if (id == kXEKIIDRegionPathElement)
        return GetElement();
    return nullptr;
}

int CXEKRegionPath::GetSegment(int index, XEKPathSegment* out) const
{
    // Prepared operations are used only while no operation list exists. Once there is a list, it
    // alone counts, and the rest of this method reads from it.
    if (operations == nullptr && GetOpCount() > 0)
        return GetPreparedSegment(index, out);
    if (operations == nullptr)
        return kSegmentNoPath;
    if (operations->size() < 2)
        return kSegmentTooShort;
    if (index < 0 || static_cast<size_t>(index) >= operations->size())
        return EngineResult::kInvalidArgument;
    const CXEKPathOp* op = (*operations)[static_cast<size_t>(index)];
    if (op == nullptr || out == nullptr)
        return kSegmentReadFailed;
    *out = XEKPathSegment();
    out->op = op->GetKind();
    // Appends a value and counts it in one step, so it relies on the record having been reset just
    // above. The order of the calls below is the order in which callers find the values.
    const auto put = [out](double value) { out->values[out->valueCount++] = value; };
    switch (op->GetKind()) {
    case CXEKPathOp::kQuadraticBezier: {
        const auto* quad = static_cast<const CXEKPathQuadraticBezier*>(op);
        put(quad->point1.x);
        put(quad->point1.y);
        put(quad->point2.x);
        put(quad->point2.y);
        break;
    }
    case CXEKPathOp::kCubicBezier: {
        const auto* cubic = static_cast<const CXEKPathCubicBezier*>(op);
        const CDoubleVector& first = cubic->point1 != nullptr ? *cubic->point1 : cubic->point3;
        const CDoubleVector& second = cubic->point2 != nullptr ? *cubic->point2 : cubic->point3;
        put(first.x);
        put(first.y);
        put(second.x);
        put(second.y);
        put(cubic->point3.x);
        put(cubic->point3.y);
        break;
    }
    case CXEKPathOp::kArc: {
        const auto* arc = static_cast<const CXEKPathArc*>(op);
        double rx = 0;
        double ry = 0;
        arc->GetRadii(&rx, &ry);
        put(arc->endPoint.x);
        put(arc->endPoint.y);
        put(rx);
        put(ry);
        put(arc->rotationAngle);
        // The two flags travel as 1 or 0 in the list of numbers, which makes 7 values for an arc:
        // end point, radii, rotation, large arc, sweep direction.
        put(arc->largeArc ? 1 : 0);
        put(arc->sweepDirection ? 1 : 0);
        break;
    }
    default:
        put(op->point.x);
        put(op->point.y);
        break;
    }
    return EngineResult::kOk;
}

// The path is built anew for each test and released through the device that created it. Without a
// device, a path or any operation the answer is false, so a region that cannot be built catches no
// point.
bool CXEKRegionPath::Contains(double x, double y, CDrawDevice* device) const
{
    if (device == nullptr)
        return false;
    if (operations == nullptr && GetOpCount() > 0) {
        CDrawPath* path = device->CreatePath(nullptr);
        if (path == nullptr)
            return false;
        // Building the device path of prepared operations reads them only.
        bool inside = false;
        if (const_cast<CXEKRegionPath*>(this)->BuildDevicePath(path, CFloatMatrix()) == EngineResult::kOk) {
            path->Close();
            path->SetFillRule(rule == 0 ? 0 : 1);
            inside = path->HitTest(x, y);
        }
        // Reached after a failed build as well, so the path goes back to the device either way.
        device->ReleaseObject(path);
        return inside;
    }
    if (operations == nullptr || operations->empty())
        return false;
    CDrawPath* path = device->CreatePath(nullptr);
    if (path == nullptr)
        return false;
    // The end of the last operation, kept by hand because arcs and shortened cubic curves are
    // given relative to it. Every case below must update it, or the next arc would start in the
    // wrong place.
    CDoubleVector current;
    for (const CXEKPathOp* op : *operations) {
        if (op == nullptr)
            continue;
        switch (op->GetKind()) {
        case CXEKPathOp::kStart:
            path->MoveTo(op->point.x, op->point.y);
            current = op->point;
            break;
        case CXEKPathOp::kQuadraticBezier: {
            const auto* quad = static_cast<const CXEKPathQuadraticBezier*>(op);
            path->QuadTo(&quad->point1, &quad->point2);
            current = quad->point2;
            break;
        }
        case CXEKPathOp::kCubicBezier: {
            const auto* cubic = static_cast<const CXEKPathCubicBezier*>(op);
            // Either control point may be missing: the first then falls together with the current
            // point, the second with the end point. They are copied so that the device gets
            // addresses of local values.
            const CDoubleVector first = cubic->point1 != nullptr ? *cubic->point1 : current;
            const CDoubleVector second = cubic->point2 != nullptr ? *cubic->point2 : cubic->point3;
            path->CubicTo(&first, &second, &cubic->point3);
            current = cubic->point3;
            break;
        }
        case CXEKPathOp::kArc: {
            const auto* arc = static_cast<const CXEKPathArc*>(op);
            // The arc is fed in as lines, up to 64 for a full turn, which is close enough for
            // deciding whether a point lies inside.
            AddArcLines(*path, current, *arc);
            current = arc->endPoint;
            break;
        }
        default:
            path->LineTo(op->point.x, op->point.y);
            current = op->point;
            break;
        }
    }
    // The area is closed back to its start before the test, since the file need not end it there.
    // Any rule other than 0 is passed on as 1.
    path->Close();
    path->SetFillRule(rule == 0 ? 0 : 1);
    const bool inside = path->HitTest(x, y);
    device->ReleaseObject(path);
    return inside;
}

void* CXEKAction::QueryInterface(int id)
{
    if (id == 0)
        return static_cast<CXEKNode*>(this);
    if (id == kXEKIIDAction)
        return static_cast<IXEKAction*>(this);
    if (id == kXEKIIDActionElement)
        return GetElement();
    return nullptr;
}

int CXEKAction::GetRegionCount() const
{
    // A missing region and a region without a list both count as none, which is what lets
    // GetRegion index the list after a single range check.
    return region != nullptr && region->area != nullptr ? static_cast<int>(region->area->size()) : 0;
}

CXEKRegionPath* CXEKAction::GetRegion(int n) const
{
    return n >= 0 && n < GetRegionCount() ? (*region->area)[static_cast<size_t>(n)] : nullptr;
}

// An action without a region applies everywhere, so every point hits. With a region, one area
// containing the point is enough, and an empty list of areas hits nowhere.
int CXEKAction::HitTest(double x, double y) const
{
    if (region == nullptr || region->area == nullptr)
        return 1;
    // One device serves all areas of this test and is freed on return. When none can be made the
    // answer is no hit, so the action does not fire by mistake.
    std::unique_ptr<CDrawDevice> device(CreateDrawDeviceDefault());
    if (device == nullptr)
        return 0;
    for (const CXEKRegionPath* area : *region->area)
        if (area != nullptr && area->Contains(x, y, device.get()))
            return 1;
    return 0;
}

void* CXEKActions::QueryInterface(int id)
{
    if (id == 0)
        return static_cast<CXEKNode*>(this);
    if (id == kXEKIIDActions)
        return static_cast<IXEKActions*>(this);
    // The companion is made on the first request and kept, so asking for this identifier may
    // allocate, unlike the two above.
    if (id == kXEKIIDActionsElement)
        return EnsureElement();
    return nullptr;
}
