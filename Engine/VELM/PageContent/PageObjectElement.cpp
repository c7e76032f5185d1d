// The companion of a page object: its PageObject element and its edits.
#include <cmath>
#include <memory>
#include <new>

#include "Engine/Base/GeometryText.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

// Largest deviation per matrix entry that IsIdentity still accepts: an e of 0.00005 counts as
// zero, while an e of 0.001 makes the matrix count as a real transform.
constexpr double kPageObjectElementTolerance = 0.0001;
constexpr int32_t kPageObjectElementProfileA = 1;
constexpr int32_t kProfileFull = 16;

// Decides whether Write leaves out the CTM attribute, so deviations within the tolerance are
// dropped from the output. A NaN entry fails its comparison, which makes such a matrix count as
// not identity.
bool IsIdentity(const CFloatMatrix& m)
{
    return std::fabs(m.a - 1) <= kPageObjectElementTolerance && std::fabs(m.b) <= kPageObjectElementTolerance && std::fabs(m.c) <= kPageObjectElementTolerance &&
           std::fabs(m.d - 1) <= kPageObjectElementTolerance && std::fabs(m.e) <= kPageObjectElementTolerance && std::fabs(m.f) <= kPageObjectElementTolerance;
}

// The chain stops at the first writer call that does not return 0, so a failure may leave the
// attribute started but not ended. Write turns the false into the code of the attribute concerned.
bool WritePageObjectElementAttribute(CXMLWriter* writer, const wchar_t* name, const CWideString& text)
{
    return writer->StartAttribute(name) == 0 && writer->WriteString(text) == 0 && writer->EndAttribute() == 0;
}

bool WritePageObjectElementIntAttribute(CXMLWriter* writer, const wchar_t* name, int32_t value)
{
    return writer->StartAttribute(name) == 0 && writer->WriteInt(value) == 0 && writer->EndAttribute() == 0;
}

} // namespace

// The clips' elements get the context before the object's own, and the boundary is refreshed last,
// once clips, id and context are in place. Both branches end with the object marked modified.
void CXEKPageObjectElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKPageObject& object = Object();
    if (object.clips != nullptr)
        for (CXEKPageAreaList* clip : *object.clips)
            if (CXEKElement* element = clip->GetElement())
                element->SetContext(context, copy);
    if (object.id > 0) {
        // An object with a positive id takes the id-aware base path. One without draws a new id
        // from the context and calls CXEKElement's version directly, bypassing
        // CXEKIdObjectElement's. With a null context the id stays as it was.
        CXEKIdObjectElement::SetContext(context, copy);
    } else {
        if (context != nullptr)
            object.id = context->NewUnitID();
        SetModified();
        CXEKElement::SetContext(context, copy);
    }
    object.RefreshBoundary();
    SetModified();
}

void* CXEKPageObjectElement::QueryInterface(int interfaceId)
{
    // Id 43 yields the owner instead of this element. The result is a void pointer, so the caller
    // has to cast it to the type that belongs to the id it asked for.
    if (interfaceId == 43)
        return m_owner;
    if (interfaceId == kXEKIdElementInterfaceId || interfaceId == 121)
        return this;
    return CXEKIdObjectElement::QueryInterface(interfaceId);
}

// Writes into an element that the caller has already started and must end itself. The attributes
// all come before the Clips children, because XML takes no attribute once element content has
// begun. Each failing step has its own result code, and output written up to that point stays in
// the writer.
int CXEKPageObjectElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKPageObject& object = Object();
    if (version > kXEKFormat10)
        if (const int result = WriteId(writer); result != EngineResult::kOk)
            return Propagate(result, kWriteId);
    // BaseRef refers to the unit by id, so a missing unit or an id of 0 leaves nothing to refer to
    // and ends the write.
    if (object.unit == nullptr || object.unit->id == 0)
        return kWriteNoUnit;
    if (!WritePageObjectElementIntAttribute(writer, L"BaseRef", object.unit->id))
        return kWriteBaseRef;
    if (!IsIdentity(object.ctm)) {
        CWideString text;
        FormatMatrixValues(object.ctm, text);
        if (!WritePageObjectElementAttribute(writer, L"CTM", text))
            return kWriteCTM;
    }
    // Formats up to kXEKFormat10 carry a Boundary on each object. Above that it is left out until
    // kXEKFormat12, where it returns just for units that have an annot.
    const bool boundary = version <= kXEKFormat10 || (version >= kXEKFormat12 && object.unit->annot != nullptr);
    if (boundary) {
        CWideString text;
        FormatDoubleRect(object.boundary, text);
        if (!WritePageObjectElementAttribute(writer, L"Boundary", text))
            return kWriteBoundary;
    }
    if (object.drawParam != nullptr && object.drawParam->id != 0)
        if (!WritePageObjectElementIntAttribute(writer, L"DrawParam", object.drawParam->id))
            return kWriteDrawParam;
    // Under kPageObjectElementProfileA the anchor name is skipped without an error, so the caller
    // gets no sign that it was left out.
    if (profile != kPageObjectElementProfileA && object.anchorName != nullptr && !object.anchorName->IsEmpty())
        if (!WritePageObjectElementAttribute(writer, L"AnchorName", *object.anchorName))
            return kWriteAnchorName;
    if (object.clips != nullptr) {
        for (CXEKPageAreaList* clip : *object.clips) {
            // A list without areas clips nothing, and a Clips element
            // without an Area would not read back.
            if (clip->GetAreaCount() == 0)
                continue;
            if (writer->StartElement(L"Clips") != 0)
                return kWriteClipsStart;
            if (const int result = clip->Write(writer, version); result != EngineResult::kOk)
                return Propagate(result, kWriteClip);
            if (writer->EndElement(L"Clips") != 0)
                return kWriteClipsEnd;
        }
    }
    return EngineResult::kOk;
}

// Null is ignored, so this cannot detach a unit. The unit is stored by pointer and the previous
// one is not deleted; baseRef is set along with it to keep the stored id in step with the pointer.
void CXEKPageObjectElement::SetUnit(CXEKGraphicUnit* unit)
{
    if (unit == nullptr)
        return;
    CXEKPageObject& object = Object();
    object.unit = unit;
    object.baseRef = unit->id;
    SetModified();
    object.Refresh();
}

void CXEKPageObjectElement::SetCTM(const CFloatMatrix& matrix)
{
    Object().SetCTM(matrix);
    SetModified();
}

void CXEKPageObjectElement::SetBoundary(const CDoubleRect& rect)
{
    Object().boundary = rect;
    SetModified();
}

// Null is accepted here, unlike in SetUnit: it clears the pointer and sets the id to 0, after
// which Write emits no DrawParam attribute.
void CXEKPageObjectElement::SetDrawParam(CXEKDrawParam* drawParam)
{
    CXEKPageObject& object = Object();
    object.drawParam = drawParam;
    object.drawParamId = drawParam != nullptr ? drawParam->id : 0;
    SetModified();
    object.Refresh();
}

// Null and the empty string both remove the name. Otherwise an existing string object is reused,
// so a pointer held to it stays valid but sees the new text.
void CXEKPageObjectElement::SetAnchorName(const wchar_t* name)
{
    CXEKPageObject& object = Object();
    if (name == nullptr || *name == 0)
        object.ClearAnchorName();
    else if (object.anchorName != nullptr)
        *object.anchorName = name;
    else
        object.anchorName = new (std::nothrow) CWideString(name);
    SetModified();
}

// The returned list belongs to the page object; callers fill it but must not delete it. Write
// skips it for as long as it has no areas. Null means memory ran out.
CXEKPageAreaList* CXEKPageObjectElement::AddClip()
{
    CXEKPageObject& object = Object();
    try {
        if (object.clips == nullptr)
            object.clips = new std::vector<CXEKPageAreaList*>();
        std::unique_ptr<CXEKPageAreaList> clip(new CXEKPageAreaList());
        clip->SetParent(&object);
        // The unique_ptr keeps ownership while the vector grows: if push_back throws, the new list
        // is freed on the way out instead of leaking.
        object.clips->push_back(clip.get());
        SetModified();
        return clip.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Valid indexes run from 0 to GetClipCount() - 1. The list is destroyed here, so a pointer AddClip
// returned for it becomes invalid, and later clips move down by one index.
int CXEKPageObjectElement::RemoveClip(int index)
{
    CXEKPageObject& object = Object();
    if (index < 0 || index >= object.GetClipCount())
        return EngineResult::kInvalidArgument;
    delete (*object.clips)[static_cast<size_t>(index)];
    object.clips->erase(object.clips->begin() + index);
    SetModified();
    // Runs after the erase, so that the refresh sees the remaining clips.
    object.RefreshIfFromClips();
    return EngineResult::kOk;
}

void CXEKPageObjectElement::RemoveAllClips()
{
    CXEKPageObject& object = Object();
    object.ClearClips();
    SetModified();
    object.RefreshIfFromClips();
}

// Without a unit there is no kind to judge, so the answer is false. For example, profile 1 refuses
// audio, video, form controls and tables; profile 2 above kXEKFormat10 takes tables but not form
// controls, which need profile 16.
bool CXEKPageObjectElement::IsAllowedInProfile(int32_t profile, int32_t version) const
{
    const CXEKPageObject& object = Object();
    if (object.unit == nullptr)
        return false;
    switch (object.unit->GetKind()) {
    case kXEKKindAudio:
    case kXEKKindVideo:
        return profile != kPageObjectElementProfileA;
    case kXEKKindFormControl:
        return profile == kProfileFull && version > kXEKFormat10;
    case kXEKKindTable:
        return profile != kPageObjectElementProfileA && version > kXEKFormat10;
    default:
        return true;
    }
}

// The copy shares the unit and draw parameter with the source by pointer, but gets its own anchor
// name and clip lists. The id is not assigned here. The caller owns the result; null means that an
// allocation or the cloning of a clip failed, and the partial copy is then destroyed.
CXEKPageObject* CXEKPageObjectElement::Clone() const
{
    const CXEKPageObject& object = Object();
    std::unique_ptr<CXEKPageObject> copy(new (std::nothrow) CXEKPageObject());
    if (copy == nullptr)
        return nullptr;
    copy->SetContext(object.GetContext());
    copy->baseRef = object.baseRef;
    copy->drawParamId = object.drawParamId;
    copy->ctm = object.ctm;
    copy->boundary = object.boundary;
    copy->boundaryValid = object.boundaryValid;
    copy->drawParam = object.drawParam;
    copy->unit = object.unit;
    try {
        if (object.anchorName != nullptr)
            copy->anchorName = new CWideString(*object.anchorName);
        if (object.clips != nullptr) {
            copy->clips = new std::vector<CXEKPageAreaList*>();
            for (const CXEKPageAreaList* clip : *object.clips) {
                std::unique_ptr<CXEKPageAreaList> made(clip->Clone());
                if (made == nullptr)
                    return nullptr;
                // Reparents the cloned list to the new object, so that it does not refer back to
                // the source.
                made->SetParent(copy.get());
                copy->clips->push_back(made.get());
                made.release();
            }
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return copy.release();
}

// Applies the matrix after the existing ctm, and to the boundary and clips as well, so that all
// three stay aligned.
int CXEKPageObjectElement::Transform(const CFloatMatrix& matrix)
{
    CXEKPageObject& object = Object();
    CFloatMatrix::Concat(object.ctm, matrix, object.ctm);
    // The source rectangle is a temporary copy because object.boundary is also the destination and
    // would otherwise be read while being overwritten.
    CFloatMatrix::TransformRect(object.boundary, matrix, CDoubleRect(object.boundary));
    if (object.clips != nullptr)
        for (CXEKPageAreaList* clip : *object.clips)
            clip->Transform(matrix);
    object.RefreshBoundary();
    SetModified();
    return EngineResult::kOk;
}

// Moves the object after its ctm, so the offset is not scaled: with a = 2 and e = 5, a dx of 3
// gives e = 8, not 11.
int CXEKPageObjectElement::Translate(double dx, double dy)
{
    CXEKPageObject& object = Object();
    // Narrowed once up front so that matrix, boundary and clips all shift by exactly the same
    // rounded amount.
    const float fx = static_cast<float>(dx);
    const float fy = static_cast<float>(dy);
    object.ctm.e += fx;
    object.ctm.f += fy;
    object.boundary.left += fx;
    object.boundary.right += fx;
    object.boundary.top += fy;
    object.boundary.bottom += fy;
    if (object.clips != nullptr)
        for (CXEKPageAreaList* clip : *object.clips)
            clip->Offset(fx, fy);
    object.RefreshBoundary();
    SetModified();
    return EngineResult::kOk;
}
