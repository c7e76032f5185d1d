/*
 * Releases what the controls own, edits and reads their borders, and checks controls once they
 * have been loaded. Loading runs from the specific to the common: the radio group and the lists
 * test their own contents first, then hand over to the base FinishLoad, which tests size and
 * Binding, registers the unit and resolves its caption. The first failure ends the chain and its
 * code is returned.
 */
#include "Engine/VELM/Interactive/FormControl.h"

#include <algorithm>
#include <new>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/NumberFormat.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"

namespace {

// The group check's code for a null radio; the form-control kinds share this
// file number.
constexpr int kFormControlFile = EngineResult::LocationFile::kXEKFormControlKinds;
// Returned without being logged, unlike the numbers below, which are both reported and returned.
constexpr int kNullRadio = EngineResult::Location(kFormControlFile, 339);
constexpr int kFormControlRadioGroupWithoutRadio = 1161;
constexpr int kDropdownWithoutItem = 1162;
constexpr int kListBoxWithoutItem = 1163;
constexpr int kFormControlNoBinding = 1164;
constexpr int kFormControlBadSize = 1165;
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
    // All or nothing: a single null pointer leaves the other three outputs unwritten as well.
    if (a != nullptr && r != nullptr && g != nullptr && b != nullptr)
        color.GetARGB(a, r, g, b);
}

int CXEKTextAppearance::GetSide(const XEKBorderSide* side, XEKBorderSideValue* out)
{
    // A null out gives the same code as an absent side, so the code alone does not separate the
    // two.
    if (side == nullptr || out == nullptr)
        return EngineResult::kFailed;
    out->lineWidth = side->lineWidth;
    side->color.GetARGB(&out->alpha, &out->red, &out->green, &out->blue);
    out->type = side->type;
    return EngineResult::kOk;
}

namespace {

// Limits a channel to 8 bits before it is stored: 300 becomes 255 and -5 becomes 0.
int FormControlChannel(int value) { return std::clamp(value, 0, 255); }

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
    Border().color.SetARGB(FormControlChannel(a), FormControlChannel(r), FormControlChannel(g), FormControlChannel(b));
    SetModified();
}

void CXEKTextAppearanceElement::SetType(int value)
{
    Border().type = value;
    SetModified();
}

// The pointer is taken by reference so that a side made here lands in the border's own field, and
// the border's destructor frees it.
int CXEKTextAppearanceElement::SetSide(XEKBorderSide*& side, const XEKBorderSideValue* value)
{
    // Tested before anything is made, so a null value neither creates a side nor marks the border
    // modified.
    if (value == nullptr)
        return EngineResult::kInvalidArgument;
    if (side == nullptr) {
        side = new (std::nothrow) XEKBorderSide();
        if (side == nullptr)
            return EngineResult::kOutOfMemory;
    }
    side->lineWidth = value->lineWidth;
    side->color.SetARGB(FormControlChannel(value->alpha), FormControlChannel(value->red), FormControlChannel(value->green), FormControlChannel(value->blue));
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
    // Written as negated comparisons so that a NaN size is refused too; width <= 0.0 would let it
    // through.
    if (!(width > 0.0) || !(height > 0.0)) {
        XEKReportModelError(this, kFormControlBadSize, nullptr, id);
        return kFormControlBadSize;
    }
    const int kind = GetControlType();
    if (kind != kButton && kind != kRadio && binding.IsEmpty()) {
        XEKReportModelError(this, kFormControlNoBinding, nullptr, id);
        return kFormControlNoBinding;
    }
    // Registration waits for the checks above, so a control refused for its size or Binding is not
    // registered here.
    if (const int registered = CXEKGraphicUnit::RegisterId(this, collection); registered != EngineResult::kOk)
        return registered;
    ResolveCaption(LoadingResources(collection));
    return EngineResult::kOk;
}

CXEKFieldControl::~CXEKFieldControl()
{
    delete uiBorder;
    delete uiBackground;
}

int CXEKRadio::RegisterInGroup(CXEKNode* collection)
{
    // The radio's actions and segments are set up as the group's, but its
    // ID stays out of the table: two radios may share one.
    const CXEKResourcePart* resources = LoadingResources(collection);
    // Without a resource part the radio is left as it is, with no actions or segments set, and
    // this still counts as success.
    if (resources == nullptr)
        return EngineResult::kOk;
    RegisterActions();
    setSegment = resources->readSegment;
    partSegment = resources->segment;
    return EngineResult::kOk;
}

CXEKRadioGroup::~CXEKRadioGroup() { XEKDeleteOwnedList(radio); }

int CXEKRadioGroup::FinishLoad(CXEKNode* collection)
{
    if (radio == nullptr || radio->empty()) {
        XEKReportModelError(this, kFormControlRadioGroupWithoutRadio, nullptr, id);
        return kFormControlRadioGroupWithoutRadio;
    }
    CXEKResourcePart* resources = LoadingResources(collection);
    for (CXEKRadio* entry : *radio) {
        // A null entry stops the loop midway: with the second of three radios null, the first is
        // already set up, while the third and the group itself are not.
        if (entry == nullptr)
            return kNullRadio;
        // The result can be ignored because RegisterInGroup answers kOk on both of its paths.
        entry->RegisterInGroup(collection);
        entry->ResolveCaption(resources);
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
    // Has to come first: the code below dereferences items and items->item without a test, relying
    // on a non-zero count to mean both exist.
    if (GetItemCount() == 0) {
        const int code = dropdown ? kDropdownWithoutItem : kListBoxWithoutItem;
        XEKReportModelError(this, code, nullptr, id);
        return code;
    }
    // Zero is accepted; only a negative height is refused.
    if (items->itemHeight < 0.0) {
        const int code = dropdown ? kDropdownBadItemHeight : kListBoxBadItemHeight;
        XEKReportModelError(this, code, nullptr, id);
        return code;
    }
    // An item without a value stands for its position, counted over every
    // item, so a later item keeps its number when an earlier one has a
    // value of its own.
    int position = 0;
    for (CXEKListItem* entry : *items->item) {
        // Counted before the null and value tests, so skipped entries use up a number too: the
        // values empty, "b", empty become "1", "b", "3".
        ++position;
        if (entry != nullptr && entry->itemValue.IsEmpty())
            FormatInteger(position, entry->itemValue);
    }
    // Runs last, so the items already carry their filled-in positions even when the size or
    // Binding check then fails.
    return CXEKFormControl::FinishLoad(collection);
}
