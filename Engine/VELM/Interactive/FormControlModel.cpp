// The form-control base: its reading interface, the bound value, the caption
// check, and the end hook that keeps a control whose checks failed.
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"

#include "Engine/VELM/Interactive/FormControlWrite.h"
#include "Engine/VELM/Interactive/IXEKFormFields.h"
#include "Engine/VELM/PageContent/PageContent.h"

namespace {

// The codes of the controls' checks after loading, all logged where found.
constexpr int kFirstCheckCode = 1160;
constexpr int kLastCheckCode = 1167;

} // namespace

int XEKGetFillColor(const CXEKControlAppearance* fill, XEKARGBValue* out)
{
    if (fill == nullptr || fill->color.value == nullptr || out == nullptr)
        return EngineResult::kFailed;
    fill->color.value->GetARGB(&out->alpha, &out->red, &out->green, &out->blue);
    return EngineResult::kOk;
}

int XEKGetTextStyleInfo(const CXEKControlTextStyle* style, XEKTextStyleInfo* out)
{
    if (style == nullptr || out == nullptr)
        return EngineResult::kFailed;
    out->hAlign = style->hAlign;
    out->vAlign = style->vAlign;
    out->font = style->font;
    out->size = style->size;
    style->color.GetARGB(&out->color.alpha, &out->color.red, &out->color.green, &out->color.blue);
    return EngineResult::kOk;
}

CXEKElement* CXEKFormControl::GetElement() { return EnsureElement(); }

CXEKFormControlElement* CXEKFormControl::EnsureElement() { return EnsureCompanion<CXEKFormControlElement>(); }

void* CXEKFormControl::QueryInterface(int interfaceId)
{
    if (interfaceId == kInterfaceId || interfaceId == GetKindInterfaceId())
        return this;
    if (interfaceId == kEditorInterfaceId || interfaceId == GetKindEditorId())
        return EnsureElement();
    if (interfaceId == kXEKUnitInterfaceId)
        return this;
    return CXEKGraphicUnit::QueryInterface(interfaceId);
}

bool CXEKFormControl::ComputeBounds(const CXEKDrawParam*, double* out)
{
    if (out != nullptr) {
        out[0] = 0;
        out[1] = 0;
        out[2] = width;
        out[3] = height;
    }
    return true;
}

void CXEKFormControl::ResolveCaption(CXEKResourceContainer* resources)
{
    if (resources == nullptr || caption.textObj == nullptr)
        return;
    std::vector<CXEKPageObject*>& list = *caption.textObj;
    size_t kept = 0;
    for (CXEKPageObject* object : list) {
        // Only a Text unit is resolved: resolving any other unit resolves
        // its own resources, and a caption naming this control, or another
        // control whose caption names this one, would never end.
        const bool text = object != nullptr &&
                          FindResourceInChain(resources, object->baseRef, kXEKKindText) != nullptr &&
                          object->ResolveBaseRef(resources, 0) == EngineResult::kOk && object->GetUnit() != nullptr &&
                          object->GetUnit()->GetKind() == kXEKKindText;
        if (text) {
            // A caption is placed by the control: the object's own anchor
            // and clips mean nothing there.
            object->ClearAnchorName();
            object->ClearClips();
            list[kept++] = object;
        } else {
            delete object;
            XEKReportModelError(this, kInvalidCaption, nullptr, id);
        }
    }
    list.resize(kept);
    if (list.empty()) {
        delete caption.textObj;
        caption.textObj = nullptr;
    }
}

int CXEKFormControl::GetBoundValue(const wchar_t** out) const
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    *out = nullptr;
    CXEKDocContext* context = GetContext();
    IXEKFormFields* fields = context != nullptr ? context->formFields : nullptr;
    if (fields == nullptr || binding.IsEmpty())
        return kNoBoundValue;
    const wchar_t* text = nullptr;
    const int result = fields->GetFieldText(binding.GetString(), &text);
    if (result != EngineResult::kOk)
        return result;
    *out = text;
    return EngineResult::kOk;
}

int CXEKFormControl::GetCaptionCount() const
{
    return caption.textObj != nullptr ? static_cast<int>(caption.textObj->size()) : 0;
}

CXEKPageObject* CXEKFormControl::GetCaption(int index) const
{
    if (index < 0 || index >= GetCaptionCount())
        return nullptr;
    return (*caption.textObj)[static_cast<size_t>(index)];
}

CXEKResourcePart* CXEKFormControl::LoadingResources(CXEKNode* collection)
{
    const auto* cluster = dynamic_cast<const CXEKResourceCluster*>(collection);
    return cluster != nullptr ? cluster->GetResourcePart() : nullptr;
}

int CXEKFormControl::FinishLoadKeeping(CXEKNode* collection)
{
    // The Image and Shading of the backgrounds are looked up now, as the
    // resources read before the control are all there; otherwise they
    // would never be written back.
    XEKResolveControlBackgrounds(*this, LoadingResources(collection));
    const int result = FinishLoad(collection);
    // The check codes were logged with the control's ID; dropping the
    // control here would lose it from the book at the next save.
    if (result >= kFirstCheckCode && result <= kLastCheckCode) {
        loadCheck = result;
        return EngineResult::kOk;
    }
    return result;
}
