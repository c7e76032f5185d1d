/*
 * Walks a page's objects through an object iterator and copies what it finds into plain records.
 * The unit enumerators share one walk that stops only at units of their kind, and Next has to land
 * on an object before Fill has anything to read. A text unit hands out a second enumerator for its
 * runs, which maps each run's box and character edges through the object's matrix. Position and op
 * arrays belong to the record: Fill frees the old one first, so a record can be reused but must
 * start with null pointers.
 */
#include "Engine/VELM/Document/PageEnumerators.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace {

// A matrix this close to the identity leaves run boxes and positions as the
// run holds them.
constexpr double kIdentityTolerance = 1e-4;

// All six terms are compared by absolute difference, the translation too: a = 1.00005 passes,
// while e = 0.5 alone makes the matrix count as a real mapping.
bool NearlyIdentity(const CFloatMatrix& m)
{
    return std::fabs(m.a - 1.0) <= kIdentityTolerance && std::fabs(m.d - 1.0) <= kIdentityTolerance &&
           std::fabs(m.b) <= kIdentityTolerance && std::fabs(m.c) <= kIdentityTolerance &&
           std::fabs(m.e) <= kIdentityTolerance && std::fabs(m.f) <= kIdentityTolerance;
}

} // namespace

CXEKUnitWalk::CXEKUnitWalk(CXEKPageObjectIterator* iterator, int kind) : m_iterator(iterator), m_kind(kind) {}

CXEKUnitWalk::~CXEKUnitWalk() = default;

bool CXEKUnitWalk::Next()
{
    // Cleared before the search, so that once the walk has run out CurrentObject and CurrentUnit
    // answer null instead of the last match.
    m_object = nullptr;
    if (!m_iterator)
        return false;
    while (m_iterator->Next()) {
        CXEKPageObject* object = m_iterator->GetObject();
        const CXEKGraphicUnit* unit = object != nullptr ? object->GetUnit() : nullptr;
        // An object without a resolved unit is passed over like one of another kind. This check is
        // what lets the Fill methods downcast CurrentUnit without testing its type.
        if (unit != nullptr && unit->GetResourceKind() == m_kind) {
            m_object = object;
            return true;
        }
    }
    return false;
}

CXEKGraphicUnit* CXEKUnitWalk::CurrentUnit() const { return m_object != nullptr ? m_object->GetUnit() : nullptr; }

// Reads m_object and its unit unchecked, so a caller has to establish first that CurrentUnit is
// not null. The text and path enumerators ask for the unit's ID, the image enumerator for the page
// object's.
void CXEKUnitWalk::FillPlacement(XEKUnitPlacement* out, bool objectId) const
{
    out->id = objectId ? m_object->id : m_object->GetUnit()->id;
    const CDoubleRect& boundary = m_object->GetBoundary();
    out->boundary[0] = boundary.left;
    out->boundary[1] = boundary.top;
    out->boundary[2] = boundary.right;
    out->boundary[3] = boundary.bottom;
    const CFloatMatrix& m = m_object->GetCTM();
    const float ctm[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    std::copy(ctm, ctm + 6, out->ctm);
    CDoubleRect clip;
    m_object->GetClipBounds(clip);
    out->clipBox[0] = clip.left;
    out->clipBox[1] = clip.top;
    out->clipBox[2] = clip.right;
    out->clipBox[3] = clip.bottom;
}

CXEKTextRunEnumerator::CXEKTextRunEnumerator(const CXEKTextUnit* unit, const CFloatMatrix& matrix) : m_matrix(matrix)
{
    m_cursor.Init(unit != nullptr ? unit->firstTextCode : nullptr);
}

int CXEKTextRunEnumerator::Fill(XEKTextRunInfo* out) const
{
    const CXEKTextCode* run = m_cursor.Current();
    if (run == nullptr || out == nullptr)
        return EngineResult::kInvalidArgument;
    // The start point is handed over in the run's own coordinates; the matrix is applied to the
    // box and the character positions only.
    out->x = run->x;
    out->y = run->y;
    out->text = run->text.GetString();
    out->hasCharDistance = run->charDistance != nullptr ? 1 : 0;
    out->charDistance = run->charDistance != nullptr ? *run->charDistance : 0.0;
    out->charSpace = run->charSpace;
    out->wordSpace = run->wordSpace;
    out->underLine = run->underLine ? 1 : 0;
    out->deleteLine = run->deleteLine ? 1 : 0;
    // Frees the array of the previous Fill, so on entry the pointer must be null or come from
    // new[]. Nulling it here leaves nothing stale on the early returns below.
    delete[] out->positions;
    out->positions = nullptr;

    const bool identity = NearlyIdentity(m_matrix);
    if (identity) {
        std::copy(run->box, run->box + 4, out->box);
    } else {
        CDoubleRect mapped;
        CFloatMatrix::TransformRect(mapped, m_matrix, CDoubleRect(run->box[0], run->box[1], run->box[2], run->box[3]));
        out->box[0] = mapped.left;
        out->box[1] = mapped.top;
        out->box[2] = mapped.right;
        out->box[3] = mapped.bottom;
    }
    // The edges are laid out one per character; a run not laid out, or one
    // without characters, has no positions to hand out.
    const int count = run->GetLength();
    if (run->charEdges == nullptr || count < 1)
        return EngineResult::kOk;
    auto* positions = new (std::nothrow) double[static_cast<size_t>(count)];
    if (positions == nullptr)
        return EngineResult::kOutOfMemory;
    // Mapping x also needs a y when the matrix has a c term, and the middle of the box serves for
    // the whole run. With a = 2, c = 0.5, e = 10 and a box whose y runs from 0 to 8, the edge x =
    // 5 becomes 2 * 5 + 0.5 * 4 + 10 = 22.
    const double middle = (run->box[1] + run->box[3]) / 2;
    for (int i = 0; i < count; ++i) {
        const double x = run->charEdges[i];
        positions[i] = identity ? x : m_matrix.a * x + m_matrix.c * middle + m_matrix.e;
    }
    out->positions = positions;
    return EngineResult::kOk;
}

CXEKTextUnitEnumerator::CXEKTextUnitEnumerator(CXEKPageObjectIterator* iterator)
    : CXEKUnitWalk(iterator, kXEKKindText)
{
}

int CXEKTextUnitEnumerator::Fill(XEKTextUnitInfo* out) const
{
    const auto* unit = static_cast<const CXEKTextUnit*>(CurrentUnit());
    if (unit == nullptr || out == nullptr)
        return EngineResult::kInvalidArgument;
    FillPlacement(&out->placement, false);
    out->font.ident[0] = unit->font;
    out->font.ident[1] = unit->fontInfo.key;
    out->font.ident[2] = unit->fontInfo.style;
    out->font.ident[3] = unit->fontInfo.italicAngle;
    out->font.ident[4] = 0;
    out->font.weight = unit->fontInfo.weight;
    out->font.size = unit->GetSize();
    out->font.flags[0] = unit->fontInfo.hasEmbeddedFont ? 1 : 0;
    out->font.flags[1] = unit->fontInfo.hasFontFile ? 1 : 0;
    out->font.encoding = unit->fontInfo.encoding;
    out->size = unit->GetSize();
    out->stroke = unit->GetStroke() ? 1 : 0;
    out->fill = unit->GetFill() ? 1 : 0;
    out->strokeColor = 0;
    out->fillColor = 0;
    if (const CXEKDrawParam* param = CurrentObject()->GetDrawParam()) {
        out->strokeColor = param->GetStrokeColorOrDefault().GetColorWord();
        out->fillColor = param->GetFillColorOrDefault().GetColorWord();
    }
    out->readDirection = unit->GetReadDirection();
    out->charDirection = unit->GetCharDirection();
    return EngineResult::kOk;
}

// Null means either no current unit or no memory, so a caller that needs to tell them apart checks
// CurrentUnit first. The caller owns the result.
CXEKTextRunEnumerator* CXEKTextUnitEnumerator::CreateRunEnumerator() const
{
    const auto* unit = static_cast<const CXEKTextUnit*>(CurrentUnit());
    if (unit == nullptr)
        return nullptr;
    return new (std::nothrow) CXEKTextRunEnumerator(unit, CurrentObject()->GetCTM());
}

CXEKPathUnitEnumerator::CXEKPathUnitEnumerator(CXEKPageObjectIterator* iterator)
    : CXEKUnitWalk(iterator, kXEKKindPath)
{
}

int CXEKPathUnitEnumerator::Fill(XEKPathUnitInfo* out) const
{
    auto* unit = static_cast<CXEKPathUnit*>(CurrentUnit());
    if (unit == nullptr || out == nullptr)
        return EngineResult::kInvalidArgument;
    FillPlacement(&out->placement, false);
    out->lineWidth = 1.0;
    out->fillColor = 0;
    out->strokeColor = 0;
    out->join = 0;
    out->cap = 0;
    if (const CXEKDrawParam* param = CurrentObject()->GetDrawParam()) {
        out->lineWidth = param->GetLineWidth();
        out->fillColor = param->GetFillColorOrDefault().GetColorWord();
        out->strokeColor = param->GetStrokeColorOrDefault().GetColorWord();
        out->join = param->GetLineJoin();
        out->cap = param->GetLineCap();
    }
    out->fill = unit->GetFill() ? 1 : 0;
    out->stroke = unit->GetStroke() ? 1 : 0;
    out->fillRule = unit->GetRule() == 1 ? 1 : 2;
    ReleaseOps(out);
    unit->Prepare();
    // The count is read after Prepare and sizes the array; ExportOps gets no length, so the two
    // have to agree. The record receives pointer and count together and only on success, so a
    // failed allocation leaves it empty.
    const int count = unit->GetOpCount();
    if (count < 1)
        return EngineResult::kOk;
    auto* ops = new (std::nothrow) XEKPathOpInfo[static_cast<size_t>(count)];
    if (ops == nullptr)
        return EngineResult::kOutOfMemory;
    unit->ExportOps(ops);
    out->ops = ops;
    out->opCount = count;
    return EngineResult::kOk;
}

// Resetting pointer and count makes a second call harmless, and lets Fill use this to empty a
// record before refilling it.
void CXEKPathUnitEnumerator::ReleaseOps(XEKPathUnitInfo* record)
{
    if (record == nullptr)
        return;
    delete[] record->ops;
    record->ops = nullptr;
    record->opCount = 0;
}

CXEKImageUnitEnumerator::CXEKImageUnitEnumerator(CXEKPageObjectIterator* iterator)
    : CXEKUnitWalk(iterator, kXEKKindImage)
{
}

int CXEKImageUnitEnumerator::Fill(XEKImageUnitInfo* out) const
{
    auto* unit = static_cast<CXEKImageUnit*>(CurrentUnit());
    if (unit == nullptr || out == nullptr)
        return EngineResult::kInvalidArgument;
    FillPlacement(&out->placement, true);
    out->unitWidth = unit->GetUnitWidth();
    out->unitHeight = unit->GetUnitHeight();
    out->embedded = unit->filePath.IsEmpty() ? 1 : 0;
    ReleaseData(out);
    // Whatever a failed read left in the block is released, and the call still succeeds: placement
    // and size are usable without the picture.
    if (unit->GetImageData(&out->data) != EngineResult::kOk)
        ReleaseData(out);
    return EngineResult::kOk;
}

void CXEKImageUnitEnumerator::ReleaseData(XEKImageUnitInfo* record)
{
    if (record != nullptr)
        record->data.Release();
}

CXEKPageObjectEnumerator::CXEKPageObjectEnumerator(CXEKPageObjectIterator* iterator, bool annotated, bool customData)
    : m_iterator(iterator), m_annotated(annotated), m_customData(customData)
{
}

CXEKPageObjectEnumerator::~CXEKPageObjectEnumerator() = default;

bool CXEKPageObjectEnumerator::Passes(const CXEKPageObject* object) const
{
    const CXEKGraphicUnit* unit = object != nullptr ? object->GetUnit() : nullptr;
    if (unit == nullptr)
        return false;
    const bool custom = unit->GetCustomObjectCount() > 0;
    // With both flags the custom data widens the filter: a unit with custom objects but no
    // annotation passes, though it would fail with the annotated flag alone.
    if (m_annotated)
        return unit->GetAnnot() != nullptr || (m_customData && custom);
    if (m_customData)
        return custom;
    return true;
}

bool CXEKPageObjectEnumerator::Next()
{
    m_object = nullptr;
    if (!m_iterator)
        return false;
    while (m_iterator->Next()) {
        CXEKPageObject* object = m_iterator->GetObject();
        if (Passes(object)) {
            m_object = object;
            return true;
        }
    }
    return false;
}

CFloatMatrix CXEKPageObjectEnumerator::GetTransform() const
{
    // m_object is set only by a successful Next, so testing it also proves that the iterator
    // exists.
    return m_object != nullptr ? m_iterator->GetTransform() : CFloatMatrix();
}

bool CXEKPageObjectEnumerator::IsRunMode() const { return m_iterator && m_iterator->IsRunMode(); }

void CXEKPageObjectEnumerator::SetRunMode(bool value)
{
    if (m_iterator)
        m_iterator->SetRunMode(value);
}
