#include "Engine/VELM/Interactive/FormControl.h"

#include <string>

#include "Engine/Base/EngineResult.h"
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

CXEKObjectGroup::~CXEKObjectGroup() { XEKDeleteOwnedList(textObj); }

CXEKFormControl::~CXEKFormControl()
{
    delete border;
    delete background;
}

int CXEKFormControl::FinishLoad(CXEKNode* collection)
{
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
