// Page objects: resolving their unit, keeping their box on the page, hit
// tests and drawing.
#include <cmath>
#include <memory>
#include <new>

#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/IXEKCancel.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"

namespace {

// An absolute tolerance, used both for telling two matrices equal and for recognising the (0, 0,
// -1, -1) mark of an empty box.
constexpr double kPageObjectTolerance = 0.0001;
constexpr int kPageObjectPageType = 23;

bool IsFinite(const CDoubleRect& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

bool IsFinite(const CFloatMatrix& m)
{
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.e) && std::isfinite(m.f);
}

// Touching edges count as overlap, so a box ending at x = 10 meets a clip starting at x = 10, and
// a box without width, such as a thin vertical line, can still overlap.
bool Overlap(const CDoubleRect& box, const CDoubleRect& clip)
{
    return box.right >= clip.left && box.left <= clip.right && box.bottom >= clip.top && box.top <= clip.bottom;
}

bool PageObjectNearlyEqual(const CFloatMatrix& a, const CFloatMatrix& b)
{
    return std::fabs(a.a - b.a) <= kPageObjectTolerance && std::fabs(a.b - b.b) <= kPageObjectTolerance &&
           std::fabs(a.c - b.c) <= kPageObjectTolerance && std::fabs(a.d - b.d) <= kPageObjectTolerance &&
           std::fabs(a.e - b.e) <= kPageObjectTolerance && std::fabs(a.f - b.f) <= kPageObjectTolerance;
}

// ResolveBaseRef accepts a resource as the object's unit only when its kind is listed here; a base
// reference to another kind is reported as missing.
bool IsDrawableKind(int kind)
{
    switch (kind) {
    case kXEKKindText:
    case kXEKKindPath:
    case kXEKKindImage:
    case kXEKKindAudio:
    case kXEKKindVideo:
    case kXEKKindComposite:
    case kXEKKindShading:
    case kXEKKindPattern:
    case kXEKKindFormControl:
    case kXEKKindTable:
        return true;
    default:
        return false;
    }
}

CDoubleRect BoundsRect(const double* bounds) { return CDoubleRect(bounds[0], bounds[1], bounds[2], bounds[3]); }

} // namespace

CXEKPageObject::CXEKPageObject() = default;

CXEKPageObject::~CXEKPageObject()
{
    // The object owns its anchor name and clip lists. The unit and draw parameter are found by ID
    // among the resources and are not deleted here.
    delete anchorName;
    XEKDeleteOwnedList(clips);
}

CXEKElement* CXEKPageObject::GetElement() { return EnsureElement(); }

CXEKPageObjectElement* CXEKPageObject::EnsureElement() { return EnsureCompanion<CXEKPageObjectElement>(); }

void* CXEKPageObject::QueryInterface(int interfaceId)
{
    if (interfaceId == 43 || interfaceId == kXEKResourceInterfaceId)
        return this;
    if (interfaceId == 121)
        return EnsureElement();
    return CXEKIdObject::QueryInterface(interfaceId);
}

// The boundary read from the part is in page space, while the unit keeps its bounds in its own
// space, so the inverse matrix carries one to the other.
int CXEKPageObject::FinishLoad()
{
    CXEKDocContext* context = GetContext();
    if (context != nullptr && context->GetFormatVersion() <= kXEKFormat10)
        id = context->NewUnitID();
    if (context != nullptr && context->GetFormatVersion() > kXEKFormat11 && unit != nullptr && unit->annot != nullptr) {
        // A box is refused as empty only when both its width and its height are zero; a flat one
        // still counts.
        if (boundary.right != boundary.left || boundary.bottom != boundary.top) {
            CFloatMatrix inverse;
            if (CFloatMatrix::Invert(ctm, inverse)) {
                CDoubleRect box;
                // With a matrix that scales by 2, a boundary of (10, 10, 30, 30) gives the unit
                // (5, 5, 15, 15).
                CFloatMatrix::TransformRect(box, inverse, boundary);
                unit->bounds[0] = box.left;
                unit->bounds[1] = box.top;
                unit->bounds[2] = box.right;
                unit->bounds[3] = box.bottom;
            }
            boundaryValid = true;
        } else {
            XEKReportModelError(this, kEmptyBoundary, nullptr, id);
        }
    }
    if (clips != nullptr)
        for (CXEKPageAreaList* clip : *clips)
            clip->SetParent(this);
    return EngineResult::kOk;
}

// Intersects the boxes of the clips, since each clip narrows the ones before it. A clip without a
// box is skipped and narrows nothing. Clips of (0, 0, 10, 10) and (5, 5, 20, 20) give (5, 5, 10,
// 10); clips that do not meet, or none with a box, give (0, 0, -1, -1).
void CXEKPageObject::GetClipBounds(CDoubleRect& out) const
{
    const CDoubleRect empty(0, 0, -1, -1);
    out = empty;
    if (clips == nullptr)
        return;
    bool first = true;
    for (const CXEKPageAreaList* clip : *clips) {
        CDoubleRect box;
        clip->GetBoundingBox(box);
        const bool isEmpty = std::fabs(box.left - empty.left) <= kPageObjectTolerance &&
                             std::fabs(box.top - empty.top) <= kPageObjectTolerance &&
                             std::fabs(box.right - empty.right) <= kPageObjectTolerance &&
                             std::fabs(box.bottom - empty.bottom) <= kPageObjectTolerance;
        if (isEmpty)
            continue;
        if (first) {
            out = box;
            first = false;
            continue;
        }
        if (!Overlap(box, out)) {
            // Once two clips are apart nothing can be left, so later clips must not be looked at:
            // they could only intersect with the empty mark.
            out = empty;
            return;
        }
        CDoubleRect::Intersect(out, out, box);
    }
}

// Asks the unit for its bounds first and maps them to the page; when the unit cannot tell, the
// clips supply the box and the unit's bounds are worked back from it. Without a unit nothing
// changes and the boundary stays invalid if it was.
void CXEKPageObject::UpdateBoundary()
{
    if (unit == nullptr)
        return;
    boundaryValid = unit->ComputeBounds(drawParam, unit->bounds);
    if (boundaryValid) {
        CFloatMatrix::TransformRect(boundary, ctm, BoundsRect(unit->bounds));
        boundaryFromClips = false;
        return;
    }
    GetClipBounds(boundary);
    CFloatMatrix inverse;
    // Going back to unit space needs an invertible matrix and a box with real extent. Without
    // clips the box is (0, 0, -1, -1), whose width is -1, so the other branch runs.
    if (CFloatMatrix::Invert(ctm, inverse) && boundary.Width() > 0 && boundary.Height() > 0) {
        CDoubleRect box;
        CFloatMatrix::TransformRect(box, inverse, boundary);
        unit->bounds[0] = box.left;
        unit->bounds[1] = box.top;
        unit->bounds[2] = box.right;
        unit->bounds[3] = box.bottom;
    } else {
        // The unit keeps only the boundary's far corner.
        unit->bounds[0] = 0;
        unit->bounds[1] = 0;
        unit->bounds[2] = boundary.right;
        unit->bounds[3] = boundary.bottom;
        boundary = CDoubleRect();
    }
    // The fallback counts as valid too, so it is not worked out again on each request. The second
    // flag remembers its source, because such a box has to be redone when the clips or the matrix
    // change.
    boundaryValid = true;
    boundaryFromClips = true;
}

void CXEKPageObject::Refresh()
{
    // A boundary not made yet is left for the next request to make, so changes to an unmeasured
    // object cost nothing.
    if (!boundaryValid)
        return;
    boundaryValid = false;
    UpdateBoundary();
}

void CXEKPageObject::RefreshIfFromClips()
{
    if (boundaryFromClips)
        Refresh();
}

// For a change of matrix alone. Bounds computed by the unit do not depend on the matrix and are
// just mapped again, whereas bounds derived from clips went through the inverse of the old matrix
// and must be rebuilt.
void CXEKPageObject::RefreshBoundary()
{
    if (!boundaryValid)
        return;
    if (boundaryFromClips) {
        boundaryValid = false;
        UpdateBoundary();
        return;
    }
    if (unit != nullptr)
        CFloatMatrix::TransformRect(boundary, ctm, BoundsRect(unit->bounds));
}

void CXEKPageObject::SetCTM(const CFloatMatrix& matrix)
{
    // Writing ctm directly would leave a valid boundary describing the old placement.
    ctm = matrix;
    RefreshBoundary();
}

// The reference is to the member itself, so its values change with the next refresh.
const CDoubleRect& CXEKPageObject::GetBoundary()
{
    if (!boundaryValid)
        UpdateBoundary();
    return boundary;
}

const double* CXEKPageObject::GetUnitBounds()
{
    if (unit == nullptr)
        return nullptr;
    if (!boundaryValid)
        UpdateBoundary();
    return unit->GetBounds();
}

const wchar_t* CXEKPageObject::GetAnchorName() const
{
    return anchorName != nullptr ? anchorName->GetStringOrNull() : nullptr;
}

CXEKPageAreaList* CXEKPageObject::GetClip(int index) const
{
    return index >= 0 && index < GetClipCount() ? (*clips)[static_cast<size_t>(index)] : nullptr;
}

// Lists are compared pairwise in order, so the same clips in another order are unequal. A null
// list equals only another null list.
bool CXEKPageObject::ClipsEqual(const CXEKPageObject* other) const
{
    if (other == nullptr)
        return false;
    if (clips == nullptr)
        return other->clips == nullptr;
    if (other->clips == nullptr || clips->size() != other->clips->size())
        return false;
    for (size_t i = 0; i < clips->size(); ++i)
        if (!(*clips)[i]->IsEqual(*(*other->clips)[i]))
            return false;
    return true;
}

int32_t CXEKPageObject::GetSegmentId() const
{
    const CXEKNode* ancestor = this;
    // For an object held directly by a layer's block, the four steps are block, layer, content and
    // page. When the node reached is not a page, an ID object there answers with its own part
    // segment, and anything else gives 0.
    for (int level = 0; level < 4 && ancestor != nullptr; ++level)
        ancestor = ancestor->GetParent();
    if (ancestor == nullptr)
        return 0;
    if (ancestor->GetTypeCode() == kPageObjectPageType) {
        const CXEKDocContext* context = GetContext();
        return context != nullptr ? context->GetSegmentOfPage(ancestor) : 0;
    }
    const auto* object = dynamic_cast<const CXEKIdObject*>(ancestor);
    return object != nullptr ? object->partSegment : 0;
}

void CXEKPageObject::ClearClips() { XEKDeleteOwnedList(clips); }

void CXEKPageObject::ClearAnchorName()
{
    delete anchorName;
    anchorName = nullptr;
}

void CXEKPageObject::Draw(IDrawDevice* device, const CFloatMatrix& matrix, CXEKDrawContext* context,
                          IXEKCancel* cancel)
{
    if (unit == nullptr)
        return;
    if (cancel != nullptr && cancel->IsCancelled())
        return;
    const int unitKind = unit->GetKind();
    const bool composite = unitKind == kXEKKindComposite;
    const CXEKDocContext* docContext = GetContext();
    const bool secured = docContext != nullptr && docContext->GetSecurityPart() != nullptr;
    // Only a secured book and composite units need the segment; a plain
    // page skips the walk up to the page for every object.
    const int32_t segmentId = secured || composite ? GetSegmentId() : 0;
    if (secured && docContext->IsComponentEncrypted(segmentId, unitKind) == 0)
        return;
    if (device == nullptr) {
        if (!boundaryValid)
            UpdateBoundary();
        return;
    }
    if (context != nullptr)
        context->ApplyClips(this);
    CFloatMatrix m = matrix;
    if (offset[0] != 0 || offset[1] != 0) {
        // The offset is applied after the object's own matrix and before the caller's, so it is
        // measured in page units: an offset of (5, 0) under a zoom of 2 moves the drawing by 10 on
        // the device.
        const CFloatMatrix shift{1, 0, 0, 1, static_cast<float>(offset[0]), static_cast<float>(offset[1])};
        CFloatMatrix::Concat(shift, matrix, m);
    }
    if (boundaryValid) {
        CDoubleRect box;
        CFloatMatrix::TransformRect(box, m, boundary);
        CDoubleRect clip;
        device->GetClipBounds(&clip);
        // A box that is not a number never overlaps: such an object is
        // not drawn.
        if (!IsFinite(box) || !Overlap(box, clip))
            return;
    } else {
        // No box exists yet to compare with the clip, so this draw goes ahead without that check
        // and leaves the box for later ones.
        UpdateBoundary();
    }
    CFloatMatrix full;
    CFloatMatrix::Concat(ctm, m, full);
    if (!IsFinite(full))
        return;
    if (composite)
        unit->SetSegment(segmentId);
    CXEKGraphicUnit::DrawUnit(unit, device, full, drawParam);
    if (composite)
        unit->SetSegment(0);
}

// Tests run from cheap to costly: the box, the unit's own bounds, the unit's outline, then the
// clips. The boundary is not made here, so an object not yet measured or resolved is not hit.
bool CXEKPageObject::HitTest(double x, double y, const CFloatMatrix& matrix)
{
    if (!boundaryValid || unit == nullptr)
        return false;
    if (!IsFinite(matrix) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    CDoubleRect box;
    // HitTestAt passes the object's own ctm, which the address comparison recognises at once; the
    // stored boundary then saves a transform.
    if (&matrix == &ctm || PageObjectNearlyEqual(matrix, ctm))
        box = boundary;
    else
        CFloatMatrix::TransformRect(box, matrix, BoundsRect(unit->bounds));
    if (!IsFinite(box) || x < box.left || x > box.right || y < box.top || y > box.bottom)
        return false;
    CFloatMatrix inverse;
    if (!CFloatMatrix::Invert(matrix, inverse))
        return true;
    // Takes the point into the unit's space. For a scale of 2 with a shift of 10 in x, the point
    // (30, 20) becomes (10, 10).
    const double ux = inverse.a * x + inverse.c * y + inverse.e;
    const double uy = inverse.b * x + inverse.d * y + inverse.f;
    if (ux < unit->bounds[0] || ux > unit->bounds[2] || uy < unit->bounds[1] || uy > unit->bounds[3])
        return false;
    std::unique_ptr<CDrawDevice> device(CreateDrawDeviceDefault());
    if (device == nullptr)
        return false;
    if (!unit->HitTest(ux, uy, device.get(), drawParam))
        return false;
    if (clips != nullptr)
        for (const CXEKPageAreaList* clip : *clips)
            if (!clip->HitTest(x, y))
                return false;
    return true;
}

bool CXEKPageObject::HitTestAt(CXEKPageObject* object, double x, double y)
{
    return object != nullptr && object->HitTest(x, y, object->ctm);
}

// A missing unit or draw parameter is logged and left null, and the call still succeeds; Draw and
// HitTest then pass over an object without a unit.
int CXEKPageObject::ResolveBaseRef(CXEKResourceContainer* container, int32_t inheritedDrawParam)
{
    if (container == nullptr)
        return EngineResult::kInvalidArgument;
    unit = nullptr;
    CXEKIdObject* found = FindResourceInChain(container, baseRef, kXEKKindNone);
    // The lookup is not limited to one kind, so both checks must hold before the cast below.
    if (found != nullptr && IsDrawableKind(found->GetKind()) && found->IsGraphicUnit()) {
        unit = static_cast<CXEKGraphicUnit*>(found);
        unit->ResolveResources(container);
    } else {
        XEKReportModelError(this, kMissingBaseRef, nullptr, baseRef);
    }
    drawParam = nullptr;
    // The object's own draw parameter wins over the inherited one: 0 with an inherited 7 looks up
    // 7, and 3 with 7 looks up 3.
    const int32_t wanted = drawParamId != 0 ? drawParamId : inheritedDrawParam;
    if (wanted != 0) {
        // Only draw parameters answer kind 8.
        drawParam = static_cast<CXEKDrawParam*>(FindResourceInChain(container, wanted, kXEKKindDrawParam));
        if (drawParam == nullptr)
            XEKReportModelError(this, kMissingDrawParam, nullptr, wanted);
    }
    // Comes after the lookup above because the clips are handed the draw parameter just found.
    if (clips != nullptr)
        for (CXEKPageAreaList* clip : *clips)
            clip->ResolveObjects(container, drawParam);
    // Unit, draw parameter and clips may all differ now, so the next request or draw measures
    // again.
    boundaryValid = false;
    boundaryFromClips = false;
    return EngineResult::kOk;
}
