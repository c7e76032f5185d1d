#include "Engine/VELM/Interactive/FormControl.h"

#include <algorithm>
#include <new>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Document/ResourcePart.h"
#include "Engine/VELM/Interactive/FormControlWrite.h"
#include "Engine/VELM/PageContent/PageContent.h"

namespace {

constexpr int kRadioGroupWithoutRadio = 1161;
constexpr int kDropdownWithoutItem = 1162;
constexpr int kListBoxWithoutItem = 1163;
constexpr int kNoBinding = 1164;
constexpr int kBadSize = 1165;
constexpr int kDropdownBadItemHeight = 1166;
constexpr int kListBoxBadItemHeight = 1167;

} // namespace

CXEKTextAppearance::~CXEKTextAppearance()
{
    delete top;
    delete bottom;
    delete left;
    delete right;
}

CXEKElement* CXEKTextAppearance::GetElement() { return EnsureElement(); }

CXEKTextAppearanceElement* CXEKTextAppearance::EnsureElement() { return EnsureCompanion<CXEKTextAppearanceElement>(); }

void* CXEKTextAppearance::QueryInterface(int interfaceId)
{
    if (interfaceId == 0 || interfaceId == kInterfaceId)
        return this;
    if (interfaceId == kEditorInterfaceId)
        return EnsureElement();
    return nullptr;
}

void CXEKTextAppearance::GetColor(int* a, int* r, int* g, int* b) const
{
    if (a != nullptr && r != nullptr && g != nullptr && b != nullptr)
        color.GetARGB(a, r, g, b);
}

int CXEKTextAppearance::GetSide(const XEKBorderSide* side, XEKBorderSideValue* out)
{
    if (side == nullptr || out == nullptr)
        return EngineResult::kFailed;
    out->lineWidth = side->lineWidth;
    side->color.GetARGB(&out->alpha, &out->red, &out->green, &out->blue);
    out->type = side->type;
    return EngineResult::kOk;
}

namespace {

int Channel(int value) { return std::clamp(value, 0, 255); }

} // namespace

void CXEKTextAppearanceElement::SetAppearance(int value)
{
    Border().appearance = value;
    SetModified();
}

void CXEKTextAppearanceElement::SetLineWidth(double value)
{
    Border().lineWidth = value;
    SetModified();
}

void CXEKTextAppearanceElement::SetColor(int a, int r, int g, int b)
{
    Border().color.SetARGB(Channel(a), Channel(r), Channel(g), Channel(b));
    SetModified();
}

void CXEKTextAppearanceElement::SetType(int value)
{
    Border().type = value;
    SetModified();
}

int CXEKTextAppearanceElement::SetSide(XEKBorderSide*& side, const XEKBorderSideValue* value)
{
    if (value == nullptr)
        return EngineResult::kInvalidArgument;
    if (side == nullptr) {
        side = new (std::nothrow) XEKBorderSide();
        if (side == nullptr)
            return EngineResult::kOutOfMemory;
    }
    side->lineWidth = value->lineWidth;
    side->color.SetARGB(Channel(value->alpha), Channel(value->red), Channel(value->green), Channel(value->blue));
    side->type = value->type;
    SetModified();
    return EngineResult::kOk;
}

CXEKObjectGroup::~CXEKObjectGroup() { XEKDeleteOwnedList(textObj); }

CXEKFormControl::~CXEKFormControl()
{
    delete border;
    delete background;
}

int CXEKFormControl::FinishLoad(CXEKNode* collection)
{
    // The Image and Shading of the backgrounds are looked up now, as the
    // resources read before the control are all there; otherwise they
    // would never be written back.
    const auto* cluster = dynamic_cast<const CXEKResourceCluster*>(collection);
    XEKResolveControlBackgrounds(*this, cluster != nullptr ? cluster->GetResourcePart() : nullptr);
    if (!(width > 0.0) || !(height > 0.0)) {
        XEKReportModelError(this, kBadSize, nullptr, id);
        return kBadSize;
    }
    const int kind = GetControlType();
    if (kind != kButton && kind != kRadio && binding.IsEmpty()) {
        XEKReportModelError(this, kNoBinding, nullptr, id);
        return kNoBinding;
    }
    return RegisterId(collection);
}

CXEKFieldControl::~CXEKFieldControl()
{
    delete uiBorder;
    delete uiBackground;
}

int CXEKRadio::RegisterInGroup(CXEKNode* collection)
{
    // The radio takes the document of the collection it was read in, but
    // its ID stays out of the table: two radios may share one.
    if (collection != nullptr && GetContext() == nullptr)
        SetContext(collection->GetContext());
    return EngineResult::kOk;
}

CXEKRadioGroup::~CXEKRadioGroup() { XEKDeleteOwnedList(radio); }

int CXEKRadioGroup::FinishLoad(CXEKNode* collection)
{
    if (radio == nullptr || radio->empty()) {
        XEKReportModelError(this, kRadioGroupWithoutRadio, nullptr, id);
        return kRadioGroupWithoutRadio;
    }
    for (CXEKRadio* entry : *radio) {
        const int result = entry->RegisterInGroup(collection);
        if (result != EngineResult::kOk)
            return result;
    }
    return CXEKFormControl::FinishLoad(collection);
}

CXEKTextField::~CXEKTextField() { delete textStyle; }

CXEKListControl::~CXEKListControl()
{
    delete items;
    delete inputFieldBorder;
    delete inputFieldBackground;
    delete textStyle;
}

int CXEKListControl::FinishLoad(CXEKNode* collection)
{
    const bool dropdown = GetControlType() == kDropdownList;
    if (items == nullptr || items->item == nullptr || items->item->empty()) {
        const int code = dropdown ? kDropdownWithoutItem : kListBoxWithoutItem;
        XEKReportModelError(this, code, nullptr, id);
        return code;
    }
    if (items->itemHeight < 0.0) {
        const int code = dropdown ? kDropdownBadItemHeight : kListBoxBadItemHeight;
        XEKReportModelError(this, code, nullptr, id);
        return code;
    }
    int position = 0;
    for (CXEKListItem* entry : *items->item) {
        ++position;
        if (entry->itemValue.IsEmpty())
            entry->itemValue = std::to_wstring(position).c_str();
    }
    return CXEKFormControl::FinishLoad(collection);
}
