// Writing actions: the "Actions" children of documents, pages, outline
// entries and units, one "Action" per action with its region and the
// operations the target's profile and version allow, and the "Dest" of
// go-to operations.
#include <cmath>
#include <cwchar>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Turns action objects into XML, with a status for each kind of failure. Control enters at
// XEKWriteActionsChild and passes down from the actions element to the action elements and from
// there to the operation elements, each level opening the tags of the level below.
// XEKActionOpWritable is the one filter behind the decision to open a tag, so nothing is opened
// for an operation the target cannot hold. Attributes have to be written before child elements,
// because an XML start tag cannot be extended later. The first failure ends the write and leaves
// the open tags as they are.
constexpr int kActionsWriteFile = EngineResult::LocationFile::kXEKActionsWrite;
// These codes tell a caller which step of the output failed. The numbers are identities, so a new
// step needs one not used here; two steps with the same number could not be told apart.
constexpr int kBadHighlightMode = Location(kActionsWriteFile, 205);
constexpr int kWriteHighlightMode = Location(kActionsWriteFile, 207);
constexpr int kNoActions = Location(kActionsWriteFile, 211);
constexpr int kWriteActionStart = Location(kActionsWriteFile, 220);
constexpr int kWriteActionContent = Location(kActionsWriteFile, 221);
constexpr int kWriteActionEnd = Location(kActionsWriteFile, 222);
constexpr int kBadEvent = Location(kActionsWriteFile, 611);
constexpr int kWriteEvent = Location(kActionsWriteFile, 614);
constexpr int kWriteRegionStart = Location(kActionsWriteFile, 620);
constexpr int kWriteAreaStart = Location(kActionsWriteFile, 627);
constexpr int kWriteAreaStartPoint = Location(kActionsWriteFile, 644);
constexpr int kWriteSegmentStart = Location(kActionsWriteFile, 675);
constexpr int kWriteSegmentContent = Location(kActionsWriteFile, 676);
constexpr int kWriteSegmentEnd = Location(kActionsWriteFile, 677);
constexpr int kWriteAreaEnd = Location(kActionsWriteFile, 682);
constexpr int kWriteRegionEnd = Location(kActionsWriteFile, 684);
constexpr int kNoOperations = Location(kActionsWriteFile, 688);
constexpr int kWriteOperationStart = Location(kActionsWriteFile, 700);
constexpr int kWriteOperationContent = Location(kActionsWriteFile, 701);
constexpr int kWriteOperationEnd = Location(kActionsWriteFile, 702);
constexpr int kNothingWritable = Location(kActionsWriteFile, 760);
constexpr int kWritePageID = Location(kActionsWriteFile, 794);
constexpr int kWritePageNum = Location(kActionsWriteFile, 800);
constexpr int kWriteAnchorName = Location(kActionsWriteFile, 805);
constexpr int kWriteFitType = Location(kActionsWriteFile, 811);
constexpr int kWriteFitHType = Location(kActionsWriteFile, 814);
constexpr int kWriteFitHTop = Location(kActionsWriteFile, 816);
constexpr int kWriteFitVType = Location(kActionsWriteFile, 819);
constexpr int kWriteFitVLeft = Location(kActionsWriteFile, 821);
constexpr int kWriteFitRType = Location(kActionsWriteFile, 824);
constexpr int kWriteFitRLeft = Location(kActionsWriteFile, 826);
constexpr int kWriteFitRRight = Location(kActionsWriteFile, 828);
constexpr int kWriteFitRTop = Location(kActionsWriteFile, 830);
constexpr int kWriteFitRBottom = Location(kActionsWriteFile, 832);
constexpr int kWriteXYZType = Location(kActionsWriteFile, 835);
constexpr int kWriteXYZTop = Location(kActionsWriteFile, 837);
constexpr int kWriteXYZLeft = Location(kActionsWriteFile, 839);
constexpr int kWriteXYZZoom = Location(kActionsWriteFile, 841);
constexpr int kBadDestType = Location(kActionsWriteFile, 844);
constexpr int kWriteGotoDestStart = Location(kActionsWriteFile, 901);
constexpr int kWriteGotoDest = Location(kActionsWriteFile, 902);
constexpr int kWriteGotoDestEnd = Location(kActionsWriteFile, 903);
constexpr int kWriteNewWindow = Location(kActionsWriteFile, 950);
constexpr int kWriteGotoRFile = Location(kActionsWriteFile, 952);
constexpr int kWriteGotoRDestStart = Location(kActionsWriteFile, 954);
constexpr int kWriteGotoRDest = Location(kActionsWriteFile, 955);
constexpr int kWriteGotoRDestEnd = Location(kActionsWriteFile, 956);
constexpr int kBadOSType = Location(kActionsWriteFile, 1026);
constexpr int kWriteOSType = Location(kActionsWriteFile, 1028);
constexpr int kWriteLaunchFile = Location(kActionsWriteFile, 1030);
constexpr int kWriteLaunchPart = Location(kActionsWriteFile, 1032);
constexpr int kWriteParameters = Location(kActionsWriteFile, 1034);
constexpr int kWriteURI = Location(kActionsWriteFile, 1060);
constexpr int kWriteBase = Location(kActionsWriteFile, 1062);
constexpr int kNoSound = Location(kActionsWriteFile, 1127);
constexpr int kWriteVolume = Location(kActionsWriteFile, 1130);
constexpr int kWriteRepeat = Location(kActionsWriteFile, 1132);
constexpr int kWriteSynchronous = Location(kActionsWriteFile, 1134);
constexpr int kWriteSound = Location(kActionsWriteFile, 1136);
constexpr int kNoMovie = Location(kActionsWriteFile, 1168);
constexpr int kWriteMovie = Location(kActionsWriteFile, 1170);
constexpr int kWriteOperator = Location(kActionsWriteFile, 1172);
constexpr int kBadSubmitType = Location(kActionsWriteFile, 1241);
constexpr int kWriteSubmitType = Location(kActionsWriteFile, 1243);
constexpr int kNoSubmitURI = Location(kActionsWriteFile, 1245);
constexpr int kWriteSubmitURI = Location(kActionsWriteFile, 1247);
constexpr int kWriteSubmitFields = Location(kActionsWriteFile, 1249);
constexpr int kWriteResetFields = Location(kActionsWriteFile, 1300);
constexpr int kWriteRefresh = Location(kActionsWriteFile, 1340);
constexpr int kWriteScript = Location(kActionsWriteFile, 1342);

// Statuses of operations that lack what they must name.
constexpr int kNoFile = 1092;
constexpr int kNoURI = 1093;
constexpr int kNoScript = 1094;

// Below this a coordinate or zoom is not given.
constexpr double kDestTolerance = 0.0001;

// Indexed by event code minus one, so the order is fixed: code 1 gives ME, code 10 gives WC and
// code 16 gives FDC.
const wchar_t* const kEventNames[] = {L"ME", L"MX", L"LMD", L"LMU", L"RMD", L"RMU", L"FO",  L"FL",
                                      L"DO", L"WC", L"WS",  L"DS",  L"WP",  L"DP",  L"FWC", L"FDC"};
// Indexed by operation kind minus one. The order must follow the kinds of CXEKActionOp, and a new
// kind needs an entry here as well as a case in XEKActionOpWritable.
const wchar_t* const kOperationNames[] = {L"Goto",  L"GotoR",  L"Launch", L"URI",      L"Sound",
                                          L"Movie", L"Submit", L"Reset",  L"RunScript"};

// The event name written for the code: what the profile cannot tell apart
// becomes a left mouse press.
const wchar_t* EventName(int32_t code, int32_t profile)
{
    // Profile A keeps codes 1 to 8 and profile M codes 1 to 12. Code 10 therefore gives LMD under
    // A but WC under M, and code 13 gives LMD under both.
    if ((profile == kXEKProfileA && code >= 9) || (profile == kXEKProfileM && code >= 13))
        return L"LMD";
    // A code outside 1 to 16 would read beyond the table. CXEKActionElement::Write refuses such
    // codes before it calls here, and a new caller has to do the same.
    return kEventNames[code - 1];
}

// Replaces a failed result by the location and so drops the inner status. Where a nested writer
// returns a status worth keeping, the callers use Propagate, which is given both values.
int WriteStep(int result, int location) { return result == EngineResult::kOk ? result : location; }

// For flags that are set. The callers test the flag first and leave the attribute out when it is
// false, so absence stands for false.
int WriteActionBoolTrue(CXMLWriter& writer, const wchar_t* name, int location)
{
    return WriteStep(WriteBoolAttribute(writer, name, true), location);
}

// The start point of an area: three decimals, always.
int WriteStartAttribute(CXMLWriter& writer, double x, double y)
{
    wchar_t text[96];
    std::swprintf(text, std::size(text), L"%.3f %.3f", x, y);
    // The calls stop at the first failure, and all three share one location because the attribute
    // counts as a single step.
    if (writer.StartAttribute(L"Start") != EngineResult::kOk || writer.WriteTextW(text, -1, 0) != EngineResult::kOk ||
        writer.EndAttribute() != EngineResult::kOk)
        return kWriteAreaStartPoint;
    return EngineResult::kOk;
}

// Writes one segment as an element whose name and content come from the segment itself, so this
// code does not need to know the kinds of segment. The name pointer is used again for the end tag
// and has to stay valid while the content is written.
int WriteSegment(CXMLWriter& writer, const CXEKPathOp& op, int32_t profile, int32_t version)
{
    const wchar_t* name = op.GetElementName();
    if (writer.StartElement(name) != EngineResult::kOk)
        return kWriteSegmentStart;
    if (const int result = op.WriteContent(&writer, profile, version); result != EngineResult::kOk)
        return Propagate(result, kWriteSegmentContent);
    return WriteStep(writer.EndElement(name), kWriteSegmentEnd);
}

// One area: its start as an attribute, then its lines and curves; arcs
// only where the format has them.
int WriteActionArea(CXMLWriter& writer, CXEKRegionPath& path, int32_t profile, int32_t version)
{
    // The operation count and the cursor both depend on the prepared path, so this call stays in
    // front of them.
    path.Prepare();
    // A path without operations leaves no Area element. The do loop below relies on this too,
    // since it reads an operation before it asks whether there is another.
    if (path.GetOpCount() == 0)
        return EngineResult::kOk;
    if (writer.StartElement(L"Area") != EngineResult::kOk)
        return kWriteAreaStart;
    // False only for kXEKFormat10 outside the full profile. A different version has arcs under
    // whatever profile, and the full profile has them in whatever version.
    const bool arcs = version != kXEKFormat10 || profile == kXEKProfileFull;
    CXEKPathCursor cursor(path);
    do {
        // Current points v at the raw numbers of the operation and may fill end with the point
        // where it finishes. How many entries of v can be read depends on the kind it returns, so
        // each case reads only its own.
        const double* v = nullptr;
        CDoubleVector end;
        int result = EngineResult::kOk;
        switch (cursor.Current(&v, &end)) {
        // Start becomes an attribute of the Area tag, so it has to come before the first segment
        // element.
        case kXEKPathOpStart:
            result = WriteStartAttribute(writer, v[0], v[1]);
            break;
        case kXEKPathOpLine: {
            CXEKPathLine line;
            line.point = end;
            result = WriteSegment(writer, line, profile, version);
            break;
        }
        // Four numbers make two points. With 0, 10, 20, 10 in v, point1 is (0, 10) and point2 is
        // (20, 10).
        case kXEKPathOpQuadraticBezier: {
            CXEKPathQuadraticBezier quad;
            quad.point1 = CDoubleVector(v[0], v[1]);
            quad.point2 = CDoubleVector(v[2], v[3]);
            result = WriteSegment(writer, quad, profile, version);
            break;
        }
        case kXEKPathOpCubicBezier: {
            CXEKPathCubicBezier cubic;
            // The first two points are held by pointer and allocated without exceptions. A failed
            // allocation shows up as null and becomes kOutOfMemory before a tag for the segment is
            // opened.
            cubic.point1 = new (std::nothrow) CDoubleVector(v[0], v[1]);
            cubic.point2 = new (std::nothrow) CDoubleVector(v[2], v[3]);
            cubic.point3 = CDoubleVector(v[4], v[5]);
            result = cubic.point1 != nullptr && cubic.point2 != nullptr ? WriteSegment(writer, cubic, profile, version)
                                                                        : EngineResult::kOutOfMemory;
            break;
        }
        case kXEKPathOpArc: {
            // Leaves the switch with result still kOk, so the arc is passed over and the walk goes
            // on with the next operation.
            if (!arcs)
                break;
            CXEKPathArc arc;
            arc.endPoint = end;
            // The sign of a radius is dropped: -5 and 5 both give 5. The two flags further down
            // arrive as numbers as well, and there a value other than zero means true.
            arc.radiusX = std::fabs(v[2]);
            arc.radiusY = std::fabs(v[3]);
            arc.rotationAngle = v[4];
            arc.largeArc = v[5] != 0;
            arc.sweepDirection = v[6] != 0;
            result = WriteSegment(writer, arc, profile, version);
            break;
        }
        default:
            // Moves, closes, rectangles and ellipses have no place in an
            // area.
            break;
        }
        // One check serves all the kinds. A kind that wrote nothing has left result at kOk, so
        // only a real failure ends the walk.
        if (result != EngineResult::kOk)
            return result;
    } while (cursor.Next());
    return WriteStep(writer.EndElement(L"Area"), kWriteAreaEnd);
}

// Puts a Dest element around XEKWriteDest for both go-to operations. The three locations come from
// the caller so that each operation reports its own failure points.
int WriteDestElement(CXEKActionOp& op, CXMLWriter& writer, int32_t profile, int32_t version, const CXEKDest& dest,
                     bool byID, int startLocation, int destLocation, int endLocation)
{
    if (writer.StartElement(L"Dest") != EngineResult::kOk)
        return startLocation;
    if (const int result = XEKWriteDest(op.GetContext(), &writer, profile, version, dest, byID);
        result != EngineResult::kOk)
        return Propagate(result, destLocation);
    return WriteStep(writer.EndElement(L"Dest"), endLocation);
}

// Writes one Fields element for each non-empty name, in list order. A list that is empty or holds
// only empty names writes nothing and still succeeds.
int WriteFields(CXMLWriter& writer, const std::vector<CWideString>& fields, int location)
{
    for (const CWideString& field : fields)
        if (!field.IsEmpty() && WriteTextElement(writer, L"Fields", field) != EngineResult::kOk)
            return location;
    return EngineResult::kOk;
}

// A file name as the part's writer sees it: relative to its folder.
int WriteFileElement(CXMLWriter& writer, const CWideString& file, int location)
{
    // MakeRelative changes the string it is given, so it gets a copy and the operation keeps its
    // own path.
    CWideString relative = file;
    writer.MakeRelative(relative);
    return WriteStep(WriteTextElement(writer, L"File", relative), location);
}

} // namespace

// Decides which kinds of operation the target can hold. HasWritableOperation asks it whether an
// action is worth opening, and CXEKActionElement::Write asks it again for each operation. Both
// must get the same answer for the same target, or an action could be opened with nothing to put
// in it.
bool XEKActionOpWritable(int kind, int32_t profile, int32_t version)
{
    switch (kind) {
    case CXEKActionOp::kGoto:
        return true;
    case CXEKActionOp::kGotoR:
    case CXEKActionOp::kLaunch:
    case CXEKActionOp::kURI:
    case CXEKActionOp::kSound:
    case CXEKActionOp::kMovie:
        return profile != kXEKProfileA;
    case CXEKActionOp::kSubmit:
    case CXEKActionOp::kReset:
        return profile != kXEKProfileA && profile != kXEKProfileM;
    case CXEKActionOp::kRunScript:
        // Scripts depend on version and profile together: from kXEKFormat12 on, profiles other
        // than A and M have them, and older versions have none under any profile.
        return version >= kXEKFormat12 && profile != kXEKProfileA && profile != kXEKProfileM;
    // Refusing unknown kinds also keeps them away from the operation name table, which is indexed
    // by kind without a further check.
    default:
        return false;
    }
}

namespace {

// Stops at the first operation that passes. Null entries are skipped, and an action with a count
// of zero gives false.
bool HasWritableOperation(const CXEKAction& action, int32_t profile, int32_t version)
{
    for (int n = 0; n < action.GetOperationCount(); ++n) {
        const CXEKActionOp* op = action.GetOperation(n);
        if (op != nullptr && XEKActionOpWritable(op->GetKind(), profile, version))
            return true;
    }
    return false;
}

} // namespace

// Writes attributes only, into an element the caller has already opened, in the order page, anchor
// name, type and coordinates. The type is checked after the page and the anchor, so a destination
// with an unknown type fails when those may already be in the output.
int XEKWriteDest(CXEKDocContext* context, CXMLWriter* writer, int32_t profile, int32_t version, const CXEKDest& dest,
                 bool byID)
{
    if (writer == nullptr || context == nullptr)
        return EngineResult::kInvalidArgument;
    // A page is named by ID only when the version allows it and the caller asks for it. GotoR
    // passes false, so its page goes out as a number even in kXEKFormat12.
    if (version >= kXEKFormat12 && byID) {
        const int32_t id = dest.GetPageId(context);
        // An ID below 1 writes no page attribute and is not an error; the page number is not tried
        // in its place.
        if (id >= 1 && (writer->StartAttribute(L"PageID") != EngineResult::kOk ||
                        writer->WriteLong(id) != EngineResult::kOk || writer->EndAttribute() != EngineResult::kOk))
            return kWritePageID;
    } else {
        const int32_t number = dest.GetPageIndex(context);
        // A number of zero is left out. Other values are written as they are, without a range
        // check.
        if (number != 0 && WriteIntAttribute(*writer, L"PageNum", number) != EngineResult::kOk)
            return kWritePageNum;
    }
    // Under profile A the anchor name is dropped without an error, and the page and the type still
    // go out.
    if (!dest.anchorName.IsEmpty() && profile != kXEKProfileA &&
        WriteTextAttribute(*writer, L"AnchorName", dest.anchorName) != EngineResult::kOk)
        return kWriteAnchorName;
    // Leaves out a value whose magnitude is below the tolerance and counts that as success:
    // 0.00005 and -0.00005 write nothing, while -5 is written. The cast gives both returns the
    // type int, which a lambda without a declared return type requires.
    const auto real = [writer](const wchar_t* name, double value, int location) {
        if (std::fabs(value) < kDestTolerance)
            return static_cast<int>(EngineResult::kOk);
        return WriteStep(WriteRealAttribute(*writer, name, value), location);
    };
    const auto type = [writer](const wchar_t* name, int location) {
        return WriteStep(WriteTextAttribute(*writer, L"Type", CWideString(name)), location);
    };
    int result = EngineResult::kOk;
    // Each known type writes Type first and then only the coordinates it uses, stopping at the
    // first failure. FitR with left 0, right 200, top 300 and bottom 100 writes Right, Top and
    // Bottom but no Left.
    switch (dest.type) {
    case 1:
        // Zoom is compared by value and not by magnitude, so a negative zoom is left out although
        // a negative Top or Left is written. When zoom is left out, result is still kOk from the
        // step before.
        if ((result = type(L"XYZ", kWriteXYZType)) == EngineResult::kOk &&
            (result = real(L"Top", dest.top, kWriteXYZTop)) == EngineResult::kOk &&
            (result = real(L"Left", dest.left, kWriteXYZLeft)) == EngineResult::kOk && dest.zoom >= kDestTolerance)
            result = WriteStep(WriteRealAttribute(*writer, L"Zoom", dest.zoom), kWriteXYZZoom);
        return result;
    case 2:
        return type(L"Fit", kWriteFitType);
    case 3:
        if ((result = type(L"FitH", kWriteFitHType)) == EngineResult::kOk)
            result = real(L"Top", dest.top, kWriteFitHTop);
        return result;
    case 4:
        if ((result = type(L"FitV", kWriteFitVType)) == EngineResult::kOk)
            result = real(L"Left", dest.left, kWriteFitVLeft);
        return result;
    case 5:
        if ((result = type(L"FitR", kWriteFitRType)) == EngineResult::kOk &&
            (result = real(L"Left", dest.left, kWriteFitRLeft)) == EngineResult::kOk &&
            (result = real(L"Right", dest.right, kWriteFitRRight)) == EngineResult::kOk &&
            (result = real(L"Top", dest.top, kWriteFitRTop)) == EngineResult::kOk)
            result = real(L"Bottom", dest.bottom, kWriteFitRBottom);
        return result;
    default:
        return kBadDestType;
    }
}

// The locations belong to the caller, so the status shows whose actions failed. A null actions
// pointer, or actions the target cannot hold, count as success with nothing written.
int XEKWriteActionsChild(CXMLWriter* writer, CXEKActions* actions, int32_t profile, int32_t version, int startLocation,
                         int contentLocation, int endLocation)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (actions == nullptr)
        return EngineResult::kOk;
    CXEKActionsElement* element = actions->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    // This has to be asked before the start tag is written: a tag cannot be taken back, and Write
    // would then leave an Actions element without a single Action.
    if (!element->HasWritableActions(profile, version))
        return EngineResult::kOk;
    if (writer->StartElement(L"Actions") != EngineResult::kOk)
        return startLocation;
    if (const int result = element->Write(writer, profile, version); result != EngineResult::kOk)
        return Propagate(result, contentLocation);
    return WriteStep(writer->EndElement(L"Actions"), endLocation);
}

// Applies the same test as the loop in Write, so for the same profile and version true means that
// Write will open at least one Action. Null entries are passed over, and a missing list gives
// false.
bool CXEKActionsElement::HasWritableActions(int32_t profile, int32_t version) const
{
    const CXEKActions& owner = Owner();
    if (owner.action == nullptr)
        return false;
    for (const CXEKAction* action : *owner.action)
        if (action != nullptr && HasWritableOperation(*action, profile, version))
            return true;
    return false;
}

int CXEKActionsElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKActions& owner = Owner();
    // Mode 0 writes nothing, 1 gives InvertContent and 2 gives InvertBorder. The range is checked
    // first because the choice below takes whatever is neither 0 nor 1 for InvertBorder.
    if (owner.highlightMode < 0 || owner.highlightMode > 2)
        return kBadHighlightMode;
    if (owner.highlightMode != 0 &&
        WriteTextElement(*writer, L"HighlightMode",
                         CWideString(owner.highlightMode == 1 ? L"InvertContent" : L"InvertBorder")) !=
            EngineResult::kOk)
        return kWriteHighlightMode;
    // Here a missing or empty list is an error, while XEKWriteActionsChild has already returned
    // success for it. The check therefore concerns callers that come in directly.
    if (owner.action == nullptr || owner.action->empty())
        return kNoActions;
    for (CXEKAction* action : *owner.action) {
        // An action the target cannot hold is passed over before a tag is opened for it, and the
        // write still succeeds.
        if (action == nullptr || !HasWritableOperation(*action, profile, version))
            continue;
        CXEKActionElement* element = action->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (writer->StartElement(L"Action") != EngineResult::kOk)
            return kWriteActionStart;
        if (const int result = element->Write(writer, profile, version); result != EngineResult::kOk)
            return Propagate(result, kWriteActionContent);
        if (writer->EndElement(L"Action") != EngineResult::kOk)
            return kWriteActionEnd;
    }
    return EngineResult::kOk;
}

// Writes an Area for each path that has operations. An action without a region or without areas
// gets no Region tag. The failures already carry their locations, so Write hands them on
// unchanged.
int CXEKActionElement::WriteRegion(CXMLWriter* writer, int32_t profile, int32_t version)
{
    const CXEKAction& action = Owner();
    if (action.region == nullptr || action.region->area == nullptr || action.region->area->empty())
        return EngineResult::kOk;
    if (writer->StartElement(L"Region") != EngineResult::kOk)
        return kWriteRegionStart;
    for (CXEKRegionPath* path : *action.region->area) {
        // A null path and a companion that cannot be had both end the write as out of memory,
        // before the Area tag of that path is opened.
        if (path == nullptr || path->EnsureRegionElement() == nullptr)
            return EngineResult::kOutOfMemory;
        if (const int result = WriteActionArea(*writer, *path, profile, version); result != EngineResult::kOk)
            return result;
    }
    return WriteStep(writer->EndElement(L"Region"), kWriteRegionEnd);
}

// Runs inside the Action tag opened by CXEKActionsElement::Write. Event goes first because it is
// an attribute of that tag; the region and then the operations follow as children. Operations keep
// the order of the list.
int CXEKActionElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKAction& action = Owner();
    if (action.event < 1 || action.event > 16)
        return kBadEvent;
    if (WriteTextAttribute(*writer, L"Event", CWideString(EventName(action.event, profile))) != EngineResult::kOk)
        return kWriteEvent;
    if (const int result = WriteRegion(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (action.operations == nullptr || action.operations->empty())
        return kNoOperations;
    // Tells an action that wrote an operation from one whose operations were all skipped.
    // CXEKActionsElement::Write rules out the second case beforehand, so kNothingWritable is for
    // direct callers.
    bool written = false;
    for (CXEKActionOp* op : *action.operations) {
        if (op == nullptr || !XEKActionOpWritable(op->GetKind(), profile, version))
            continue;
        CXEKActionOpElement* element = op->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        // The filter above has let through only known kinds, so kind minus one is a valid index.
        // The same name serves the start and the end tag.
        const wchar_t* name = kOperationNames[op->GetKind() - 1];
        if (writer->StartElement(name) != EngineResult::kOk)
            return kWriteOperationStart;
        if (const int result = element->Write(writer, profile, version); result != EngineResult::kOk)
            return Propagate(result, kWriteOperationContent);
        if (writer->EndElement(name) != EngineResult::kOk)
            return kWriteOperationEnd;
        written = true;
    }
    return written ? EngineResult::kOk : kNothingWritable;
}

int CXEKGotoActionElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // The cast is unchecked and relies on this element belonging to a CXEKGotoAction. The other
    // operation elements depend on their owners in the same way.
    auto& op = *static_cast<CXEKGotoAction*>(m_owner);
    return WriteDestElement(op, *writer, profile, version, op.dest, true, kWriteGotoDestStart, kWriteGotoDest,
                            kWriteGotoDestEnd);
}

int CXEKGotoRActionElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    auto& op = *static_cast<CXEKGotoRAction*>(m_owner);
    // Only false is written, so a missing NewWindow stands for true. As an attribute it has to
    // come before the File element.
    if (!op.newWindow && WriteBoolAttribute(*writer, L"NewWindow", false) != EngineResult::kOk)
        return kWriteNewWindow;
    if (op.file.IsEmpty())
        return kNoFile;
    if (const int result = WriteFileElement(*writer, op.file, kWriteGotoRFile); result != EngineResult::kOk)
        return result;
    return WriteDestElement(op, *writer, profile, version, op.dest, false, kWriteGotoRDestStart, kWriteGotoRDest,
                            kWriteGotoRDestEnd);
}

// Names the file and also has the part behind it written. The order is the OSType attribute, the
// File element, the part and last the optional parameters; neither profile nor version changes the
// output.
int CXEKLaunchActionElement::Write(CXMLWriter* writer, int32_t, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKLaunchAction& op = Op();
    // Code 0 writes no OSType, 1 gives Mac and 2 gives Unix. Other codes fail here, since the
    // choice below would turn them into Unix.
    if (op.osType < 0 || op.osType > 2)
        return kBadOSType;
    if (op.osType != 0 &&
        WriteTextAttribute(*writer, L"OSType", CWideString(op.osType == 1 ? L"Mac" : L"Unix")) != EngineResult::kOk)
        return kWriteOSType;
    if (op.file.GetPath().IsEmpty())
        return kNoFile;
    if (const int result = WriteFileElement(*writer, op.file.GetPath(), kWriteLaunchFile); result != EngineResult::kOk)
        return result;
    CXEKPartRefData* data = op.file.EnsureElement();
    if (data == nullptr)
        return EngineResult::kOutOfMemory;
    const CXEKDocContext* context = op.GetContext();
    // Without a context a default key is used, so the operation can be written outside a document.
    // The one key fills both arguments of WritePart.
    const CXEKPartKey key = context != nullptr ? context->GetBaseKey() : CXEKPartKey();
    if (const int result = data->WritePart(key, key); result != EngineResult::kOk)
        return Propagate(result, kWriteLaunchPart);
    if (!op.parameters.IsEmpty() && WriteTextElement(*writer, L"Parameters", op.parameters) != EngineResult::kOk)
        return kWriteParameters;
    return EngineResult::kOk;
}

// The address is required and the base is optional. Both are attributes here, whereas the submit
// operation writes its URI as a child element.
int CXEKURIActionElement::Write(CXMLWriter* writer, int32_t, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const auto& op = *static_cast<CXEKURIAction*>(m_owner);
    if (op.uri.IsEmpty())
        return kNoURI;
    if (WriteTextAttribute(*writer, L"URI", op.uri) != EngineResult::kOk)
        return kWriteURI;
    if (!op.base.IsEmpty() && WriteTextAttribute(*writer, L"Base", op.base) != EngineResult::kOk)
        return kWriteBase;
    return EngineResult::kOk;
}

int CXEKSoundActionElement::Write(CXMLWriter* writer, int32_t, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const auto& op = *static_cast<CXEKSoundAction*>(m_owner);
    // An ID of 0 means that no sound is named. It is refused before an attribute is written.
    if (op.sound == 0)
        return kNoSound;
    // Full volume is the default.
    if (op.volume <= 99 && WriteIntAttribute(*writer, L"Volume", op.volume < 0 ? 0 : op.volume) != EngineResult::kOk)
        return kWriteVolume;
    // Repeat wins over Synchronous: a sound with both flags set gets only Repeat.
    if (op.repeat) {
        if (const int result = WriteActionBoolTrue(*writer, L"Repeat", kWriteRepeat); result != EngineResult::kOk)
            return result;
    } else if (op.synchronous) {
        if (const int result = WriteActionBoolTrue(*writer, L"Synchronous", kWriteSynchronous); result != EngineResult::kOk)
            return result;
    }
    CWideString id;
    id.Format(L"%d", op.sound);
    return WriteStep(WriteTextElement(*writer, L"Sound", id), kWriteSound);
}

int CXEKMovieActionElement::Write(CXMLWriter* writer, int32_t, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const auto& op = *static_cast<CXEKMovieAction*>(m_owner);
    if (op.movie == 0)
        return kNoMovie;
    CWideString id;
    id.Format(L"%d", op.movie);
    if (WriteTextElement(*writer, L"Movie", id) != EngineResult::kOk)
        return kWriteMovie;
    // Slot 0 is null so that the code can index the table directly. A code outside 1 to 3 writes
    // no Operator and is not an error, unlike a submit type out of range.
    static const wchar_t* const kOperators[] = {nullptr, L"Stop", L"Pause", L"Resume"};
    if (op.operatorCode >= 1 && op.operatorCode <= 3 &&
        WriteTextElement(*writer, L"Operator", CWideString(kOperators[op.operatorCode])) != EngineResult::kOk)
        return kWriteOperator;
    return EngineResult::kOk;
}

int CXEKSubmitActionElement::Write(CXMLWriter* writer, int32_t, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const auto& op = *static_cast<CXEKSubmitAction*>(m_owner);
    // Keeps the type inside the table below, where 1 gives Http, 2 gives Mail and 3 gives
    // WebService; slot 0 is null and must not be reached.
    if (op.type < 1 || op.type > 3)
        return kBadSubmitType;
    static const wchar_t* const kTypes[] = {nullptr, L"Http", L"Mail", L"WebService"};
    if (WriteTextAttribute(*writer, L"Type", CWideString(kTypes[op.type])) != EngineResult::kOk)
        return kWriteSubmitType;
    // Found only after Type has gone out, so this failure leaves an attribute already written.
    if (op.uri.IsEmpty())
        return kNoSubmitURI;
    if (WriteTextElement(*writer, L"URI", op.uri) != EngineResult::kOk)
        return kWriteSubmitURI;
    return WriteFields(*writer, op.fields, kWriteSubmitFields);
}

// Having no field names is accepted: the Reset element is then written without children.
int CXEKResetActionElement::Write(CXMLWriter* writer, int32_t, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    return WriteFields(*writer, static_cast<CXEKResetAction*>(m_owner)->fields, kWriteResetFields);
}

int CXEKRunScriptActionElement::Write(CXMLWriter* writer, int32_t, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const auto& op = *static_cast<CXEKRunScriptAction*>(m_owner);
    // A script looked for in the resources and not found fails the write:
    // its ID would go into the book as a link to nothing. An operation whose
    // owner never looks its resources up keeps the ID it was read with.
    if (op.scriptResource == nullptr && (op.script == 0 || op.lookedUp))
        return kNoScript;
    if (op.refresh && WriteActionBoolTrue(*writer, L"Refresh", kWriteRefresh) != EngineResult::kOk)
        return kWriteRefresh;
    // With script 12, no resource and no lookup made, 12 is written as it was read. After a lookup
    // that found nothing, the check above has already returned kNoScript.
    CWideString id;
    id.Format(L"%d", op.script);
    return WriteStep(WriteTextElement(*writer, L"Script", id), kWriteScript);
}
