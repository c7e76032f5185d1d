// The editing of each form-control kind through its companion: the input
// area's border, fill and box, the kind's flags and texts, the items of the
// lists and the radios of a group. Every change marks the control modified,
// so its resource part is written again on save.
#include <algorithm>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/FormControl.h"

namespace {

using EngineResult::kInvalidArgument;
using EngineResult::kOk;
using EngineResult::kOutOfMemory;

constexpr int kControlEditorsFile = EngineResult::LocationFile::kXEKFormControlWrite;
// The two codes for a missing list go to EngineResult::Propagate together with the failed result;
// kMoveItemNoItems is returned as it is.
constexpr int kMoveRadioNoList = EngineResult::Location(kControlEditorsFile, 524);
constexpr int kMoveItemNoItems = EngineResult::Location(kControlEditorsFile, 1098);
constexpr int kMoveItemNoList = EngineResult::Location(kControlEditorsFile, 1099);

// Brings a colour part into the byte range before it is stored: 300 becomes 255 and -5 becomes 0.
int Channel(int value) { return std::clamp(value, 0, 255); }

// The input area's border and fill of the kinds that have one: the field
// controls' UIBorder and UIBackground, the lists' input field.
CXEKTextAppearance** UIBorderOf(CXEKFormControl& control)
{
    // Gives the address of the member pointer, so that the caller can create or delete the border
    // in place. Only field controls are answered here; a list gets null, and its border goes
    // through EnsureInputFieldBorder and ClearInputFieldBorder.
    if (auto* field = dynamic_cast<CXEKFieldControl*>(&control))
        return &field->uiBorder;
    return nullptr;
}

// Like UIBorderOf, null for a list, whose fill is set through SetInputFieldBackgroundColor.
CXEKControlAppearance** UIFillOf(CXEKFormControl& control)
{
    if (auto* field = dynamic_cast<CXEKFieldControl*>(&control))
        return &field->uiBackground;
    return nullptr;
}

// Unlike border and fill, the input area's box is found for lists as well as for field controls.
CDoubleRect* UIBoundaryOf(CXEKFormControl& control)
{
    if (auto* field = dynamic_cast<CXEKFieldControl*>(&control))
        return &field->uiBoundary;
    if (auto* list = dynamic_cast<CXEKListControl*>(&control))
        return &list->uiBoundary;
    return nullptr;
}

// The address may lead to a null pointer, which means a control without a style yet. A null result
// means that the kind has no text style at all.
CXEKControlTextStyle** TextStyleOf(CXEKFormControl& control)
{
    if (auto* field = dynamic_cast<CXEKTextField*>(&control))
        return &field->textStyle;
    if (auto* list = dynamic_cast<CXEKListControl*>(&control))
        return &list->textStyle;
    return nullptr;
}

// Returns the border that is there, or makes one and ties it to the control. The flag tells the
// caller whether something new came into the model, so that merely asking for a border does not
// mark the control modified. Null means out of memory.
CXEKTextAppearance* MakeBorder(CXEKTextAppearance*& border, CXEKFormControl& control, bool* made)
{
    *made = false;
    if (border == nullptr) {
        border = new (std::nothrow) CXEKTextAppearance();
        if (border == nullptr)
            return nullptr;
        border->SetParent(&control);
        *made = true;
    }
    return border;
}

} // namespace

// Makes sure of two levels, the fill record and the colour inside it, because a record may exist
// without a colour. Each level marks the change as it is made. After a success the caller may use
// color.value without a test.
CXEKControlAppearance* CXEKFormControlElement::EnsureFill(CXEKControlAppearance*& fill)
{
    if (fill == nullptr) {
        fill = new (std::nothrow) CXEKControlAppearance();
        if (fill == nullptr)
            return nullptr;
        SetModified();
    }
    XEKColorEntry& color = fill->color;
    if (color.value == nullptr) {
        color.value = new (std::nothrow) CColorValue();
        if (color.value == nullptr)
            return nullptr;
        color.value->SetEmptyRGB();
        SetModified();
    }
    return fill;
}

// The fill is passed as a reference to the control's own pointer, so a record made here belongs to
// the control at once. The colour parts are clamped, not rejected.
int CXEKFormControlElement::SetFillColor(CXEKControlAppearance*& fill, const XEKARGBValue& color)
{
    if (EnsureFill(fill) == nullptr)
        return kOutOfMemory;
    fill->color.value->SetARGB(Channel(color.alpha), Channel(color.red), Channel(color.green), Channel(color.blue));
    SetModified();
    return kOk;
}

void CXEKFormControlElement::SetWidth(double value)
{
    Control().width = value;
    SetModified();
    // Comes after the new width is stored, so that the bounds are worked out from it.
    UpdateBounds();
}

void CXEKFormControlElement::SetHeight(double value)
{
    Control().height = value;
    SetModified();
    UpdateBounds();
}

void CXEKFormControlElement::SetDisabled(bool value)
{
    Control().disabled = value;
    SetModified();
}

// Stores the value into the member of the kind K; 5 for another kind.
#define XEK_KIND_SET(Kind, member, value)                                                                              \
    do {                                                                                                               \
        auto* kind = dynamic_cast<Kind*>(&Control());                                                                  \
        if (kind == nullptr)                                                                                           \
            return kInvalidArgument;                                                                                   \
        kind->member = (value);                                                                                        \
        SetModified();                                                                                                 \
        return kOk;                                                                                                    \
    } while (0)

// The macro returns from the method on both of its ways, so a setter made of it alone needs no
// return of its own. A control of another kind stays unchanged and unmarked.
int CXEKFormControlElement::SetHighlighting(int value) { XEK_KIND_SET(CXEKButton, highlighting, value); }

int CXEKFormControlElement::SetUIBoundary(const CDoubleRect* box)
{
    // Both the kind and the pointer are tested before the write, so a refused call leaves the
    // control as it was.
    CDoubleRect* boundary = UIBoundaryOf(Control());
    if (boundary == nullptr || box == nullptr)
        return kInvalidArgument;
    *boundary = *box;
    SetModified();
    return kOk;
}

int CXEKFormControlElement::SetScaleToFit(bool value) { XEK_KIND_SET(CXEKImageField, scaleToFit, value); }
int CXEKFormControlElement::SetAnisotropic(bool value) { XEK_KIND_SET(CXEKImageField, anisotropic, value); }

int CXEKFormControlElement::SetShape(int value)
{
    // Radios and check boxes each have a shape of their own. The macro in the other branch returns
    // by itself, so the lines after it run for a radio only; they have to mark the change and
    // return the result for that case.
    if (auto* radio = dynamic_cast<CXEKRadio*>(&Control()))
        radio->shape = value;
    else
        XEK_KIND_SET(CXEKCheckBox, shape, value);
    SetModified();
    return kOk;
}

int CXEKFormControlElement::SetMark(int value)
{
    // Built like SetShape: the shared ending serves the radio, and the macro finishes the check
    // box.
    if (auto* radio = dynamic_cast<CXEKRadio*>(&Control()))
        radio->mark = value;
    else
        XEK_KIND_SET(CXEKCheckBox, mark, value);
    SetModified();
    return kOk;
}

int CXEKFormControlElement::SetAllowNeutral(bool value) { XEK_KIND_SET(CXEKCheckBox, allowNeutral, value); }
// A null text is stored as empty text, here and in the other text setters.
int CXEKFormControlElement::SetOnValue(const wchar_t* text) { XEK_KIND_SET(CXEKCheckBox, onValue, text != nullptr ? text : L""); }
int CXEKFormControlElement::SetOffValue(const wchar_t* text) { XEK_KIND_SET(CXEKCheckBox, offValue, text != nullptr ? text : L""); }
int CXEKFormControlElement::SetNeutralValue(const wchar_t* text)
{
    XEK_KIND_SET(CXEKCheckBox, neutralValue, text != nullptr ? text : L"");
}

int CXEKFormControlElement::SetPos(const CDoubleVector* point)
{
    // Tested ahead of the macro, which reads through the pointer.
    if (point == nullptr)
        return kInvalidArgument;
    XEK_KIND_SET(CXEKRadio, pos, *point);
}

int CXEKFormControlElement::SetValue(const wchar_t* text) { XEK_KIND_SET(CXEKRadio, value, text != nullptr ? text : L""); }

// Null has two meanings: the kind has no such border, or memory ran out. The control is marked
// only when a border was really made, so a repeated call hands out the same border without another
// mark.
CXEKTextAppearance* CXEKFormControlElement::EnsureUIBorder()
{
    CXEKTextAppearance** border = UIBorderOf(Control());
    if (border == nullptr)
        return nullptr;
    bool made = false;
    CXEKTextAppearance* result = MakeBorder(*border, Control(), &made);
    if (made)
        SetModified();
    return result;
}

void CXEKFormControlElement::ClearUIBorder()
{
    CXEKTextAppearance** border = UIBorderOf(Control());
    // With no border to remove the control is not marked, and clearing twice does no harm.
    if (border == nullptr || *border == nullptr)
        return;
    // The member has to be null afterwards: drawing and EnsureUIBorder both take a null pointer to
    // mean that there is no border.
    delete *border;
    *border = nullptr;
    SetModified();
}

void CXEKFormControlElement::SetUIBackgroundColor(const XEKARGBValue* color)
{
    CXEKControlAppearance** fill = UIFillOf(Control());
    // A kind without this fill, or a null colour, is passed over without a word, as the method has
    // no result to report it with.
    if (fill != nullptr && color != nullptr)
        SetFillColor(*fill, *color);
}

int CXEKFormControlElement::SetEchoChar(bool value) { XEK_KIND_SET(CXEKTextField, echoChar, value); }

int CXEKFormControlElement::SetReadOnly(bool value)
{
    // Three kinds each hold a readOnly of their own. Rich text field and drop-down list go on to
    // the shared ending, while the macro settles the text field or refuses another kind.
    if (auto* rich = dynamic_cast<CXEKRichTextField*>(&Control()))
        rich->readOnly = value;
    else if (auto* list = dynamic_cast<CXEKDropdownList*>(&Control()))
        list->readOnly = value;
    else
        XEK_KIND_SET(CXEKTextField, readOnly, value);
    SetModified();
    return kOk;
}

int CXEKFormControlElement::SetNumberOnly(bool value) { XEK_KIND_SET(CXEKTextField, numberOnly, value); }

int CXEKFormControlElement::SetMultipleLine(bool value)
{
    // Same pattern as SetReadOnly, with two kinds.
    if (auto* rich = dynamic_cast<CXEKRichTextField*>(&Control()))
        rich->multipleLine = value;
    else
        XEK_KIND_SET(CXEKTextField, multipleLine, value);
    SetModified();
    return kOk;
}

int CXEKFormControlElement::SetVertical(bool value) { XEK_KIND_SET(CXEKTextField, vertical, value); }
int CXEKFormControlElement::SetRightToLeft(bool value) { XEK_KIND_SET(CXEKTextField, rightToLeft, value); }
int CXEKFormControlElement::SetLineSpacing(double value) { XEK_KIND_SET(CXEKTextField, lineSpacing, value); }
int CXEKFormControlElement::SetMaxChars(int value) { XEK_KIND_SET(CXEKTextField, maxChars, value); }

int CXEKFormControlElement::SetTextStyle(const XEKTextStyleInfo* info)
{
    CXEKControlTextStyle** style = TextStyleOf(Control());
    // Refuses before it creates anything, so a bad call never leaves a fresh default style behind.
    if (style == nullptr || info == nullptr)
        return kInvalidArgument;
    if (*style == nullptr) {
        *style = new (std::nothrow) CXEKControlTextStyle();
        if (*style == nullptr)
            return kOutOfMemory;
    }
    // All five settings are replaced together; a caller who wants to change one has to pass the
    // present values of the others. The size is narrowed to float.
    CXEKControlTextStyle& target = **style;
    target.hAlign = info->hAlign;
    target.vAlign = info->vAlign;
    target.font = info->font;
    target.size = static_cast<float>(info->size);
    target.color.SetARGB(Channel(info->color.alpha), Channel(info->color.red), Channel(info->color.green),
                         Channel(info->color.blue));
    SetModified();
    return kOk;
}

// Needs a group whose radio list exists already; AddRadio is the one that makes it. The new radio
// belongs to the unique_ptr until it stands in the list, so a failure on the way frees it again.
CXEKRadio* CXEKFormControlElement::InsertRadio(int index)
{
    auto* group = dynamic_cast<CXEKRadioGroup*>(&Control());
    if (group == nullptr || group->radio == nullptr)
        return nullptr;
    auto made = std::unique_ptr<CXEKRadio>(new (std::nothrow) CXEKRadio());
    if (made == nullptr)
        return nullptr;
    made->SetParent(group);
    CXEKDocContext* context = group->GetContext();
    // The number comes from the document's own counter. A group without a context gives its radios
    // 0, so they can't be told apart by id.
    made->id = context != nullptr ? context->NextUnitID() : 0;
    try {
        const int count = group->GetRadioCount();
        // An index outside the list appends instead of failing. With three radios, index 1 inserts
        // before the second, while 3 and -1 both go to the end.
        group->radio->insert(index >= 0 && index < count ? group->radio->begin() + index : group->radio->end(),
                             made.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    SetModified();
    // The list holds a plain pointer and owns the radio from here on. The caller gets it for
    // further setting up and must not delete it.
    return made.release();
}

CXEKRadio* CXEKFormControlElement::AddRadio()
{
    auto* group = dynamic_cast<CXEKRadioGroup*>(&Control());
    if (group == nullptr)
        return nullptr;
    if (group->radio == nullptr) {
        group->radio = new (std::nothrow) std::vector<CXEKRadio*>();
        if (group->radio == nullptr)
            return nullptr;
    }
    // The count as an index lies just past the last radio, which InsertRadio takes as the end.
    return InsertRadio(group->GetRadioCount());
}

int CXEKFormControlElement::RemoveRadio(int index)
{
    auto* group = dynamic_cast<CXEKRadioGroup*>(&Control());
    if (group == nullptr || index < 0 || index >= group->GetRadioCount())
        return kInvalidArgument;
    // The list owns its radios, so the object is deleted before its slot goes; erasing first would
    // lose the pointer. Pointers to this radio that callers still hold are invalid afterwards.
    delete (*group->radio)[static_cast<size_t>(index)];
    group->radio->erase(group->radio->begin() + index);
    SetModified();
    return kOk;
}

int CXEKFormControlElement::MoveRadio(int from, int to)
{
    auto* group = dynamic_cast<CXEKRadioGroup*>(&Control());
    if (group == nullptr)
        return kInvalidArgument;
    const int result = MovePointerInVector(group->radio, from, to);
    if (result != kOk)
        return EngineResult::Propagate(result, kMoveRadioNoList);
    // Reached only when the radio was moved; a failed move returns above and leaves the control
    // unmarked.
    SetModified();
    return kOk;
}

int CXEKFormControlElement::SetMultipleSelection(bool value) { XEK_KIND_SET(CXEKListBox, multipleSelection, value); }

namespace {

// The item set and its vector of a list, made when missing; null out of
// memory.
std::vector<CXEKListItem*>* EnsureItems(CXEKListControl& list)
{
    // The item set comes first, because the vector hangs on it. Nothing is marked modified here;
    // the setters that call this do it after their own change.
    if (list.items == nullptr) {
        list.items = new (std::nothrow) CXEKListItems();
        if (list.items == nullptr)
            return nullptr;
    }
    if (list.items->item == nullptr)
        list.items->item = new (std::nothrow) std::vector<CXEKListItem*>();
    return list.items->item;
}

} // namespace

int CXEKFormControlElement::SetItemHeight(double value)
{
    auto* list = dynamic_cast<CXEKListControl*>(&Control());
    if (list == nullptr)
        return kInvalidArgument;
    // The row height is kept in the item set, so a list without items gets an empty set just to
    // hold it. The list box draws with this height only when it is above 0, and otherwise with the
    // height of one text line.
    if (EnsureItems(*list) == nullptr)
        return kOutOfMemory;
    list->items->itemHeight = value;
    SetModified();
    return kOk;
}

int CXEKFormControlElement::SetItem(int index, const wchar_t* itemText, const wchar_t* itemValue)
{
    auto* list = dynamic_cast<CXEKListControl*>(&Control());
    // Whatever GetItemAt answers with null is refused, and so is a control that is no list. Text
    // and value are both replaced, so neither can be left out to keep the old one.
    CXEKListItem* item = list != nullptr ? list->GetItemAt(index) : nullptr;
    if (item == nullptr)
        return kInvalidArgument;
    item->itemText = itemText != nullptr ? itemText : L"";
    item->itemValue = itemValue != nullptr ? itemValue : L"";
    SetModified();
    return kOk;
}

int CXEKFormControlElement::InsertItem(int index, const wchar_t* itemText, const wchar_t* itemValue)
{
    auto* list = dynamic_cast<CXEKListControl*>(&Control());
    if (list == nullptr)
        return kInvalidArgument;
    std::vector<CXEKListItem*>* items = EnsureItems(*list);
    if (items == nullptr)
        return kOutOfMemory;
    // The item is filled and owned here until it stands in the list, so a failed insert frees it
    // and the list keeps its old items.
    auto item = std::unique_ptr<CXEKListItem>(new (std::nothrow) CXEKListItem());
    if (item == nullptr)
        return kOutOfMemory;
    item->itemText = itemText != nullptr ? itemText : L"";
    item->itemValue = itemValue != nullptr ? itemValue : L"";
    try {
        const int count = static_cast<int>(items->size());
        // Takes an index as InsertRadio does: outside the list it means the end.
        items->insert(index >= 0 && index < count ? items->begin() + index : items->end(), item.get());
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    // Gives up ownership only after the insert has succeeded; releasing earlier would lose the
    // item if the insert failed.
    item.release();
    SetModified();
    return kOk;
}

int CXEKFormControlElement::AddItem(int* index, const wchar_t* itemText, const wchar_t* itemValue)
{
    auto* list = dynamic_cast<CXEKListControl*>(&Control());
    if (list == nullptr)
        return kInvalidArgument;
    // Read before the insert, when the count equals the place the new item will get: with four
    // items it is 4. The index is written before the outcome is known, so it names an item only if
    // the result is kOk.
    const int count = list->GetItemCount();
    if (index != nullptr)
        *index = count;
    return InsertItem(count, itemText, itemValue);
}

int CXEKFormControlElement::RemoveItem(int index)
{
    auto* list = dynamic_cast<CXEKListControl*>(&Control());
    // This test also covers the lines below, which follow items and item without tests of their
    // own.
    if (list == nullptr || list->GetItemAt(index) == nullptr)
        return kInvalidArgument;
    delete (*list->items->item)[static_cast<size_t>(index)];
    list->items->item->erase(list->items->item->begin() + index);
    SetModified();
    return kOk;
}

int CXEKFormControlElement::RemoveAllItems()
{
    auto* list = dynamic_cast<CXEKListControl*>(&Control());
    if (list == nullptr)
        return kInvalidArgument;
    // Goes from the last item to the first, so that a removal never shifts the items still to
    // come.
    for (int i = list->GetItemCount() - 1; i >= 0; --i)
        RemoveItem(i);
    // Marks the control even when the list was empty already.
    SetModified();
    return kOk;
}

int CXEKFormControlElement::MoveItem(int from, int to)
{
    // Only a list box can reorder its items; a drop-down list is refused, though the other item
    // methods take both.
    auto* list = dynamic_cast<CXEKListBox*>(&Control());
    if (list == nullptr)
        return kInvalidArgument;
    // Without an item set there is no vector to hand on, so this case has a code of its own and
    // ends here.
    if (list->items == nullptr)
        return kMoveItemNoItems;
    const int result = MovePointerInVector(list->items->item, from, to);
    if (result != kOk)
        return EngineResult::Propagate(result, kMoveItemNoList);
    SetModified();
    return kOk;
}

CXEKTextAppearance* CXEKFormControlElement::EnsureInputFieldBorder()
{
    auto* list = dynamic_cast<CXEKListControl*>(&Control());
    if (list == nullptr)
        return nullptr;
    bool made = false;
    // The lists' counterpart to EnsureUIBorder, with the same rule: marked only when the border is
    // new, and null for another kind or when memory runs out.
    CXEKTextAppearance* result = MakeBorder(list->inputFieldBorder, *list, &made);
    if (made)
        SetModified();
    return result;
}

int CXEKFormControlElement::ClearInputFieldBorder()
{
    auto* list = dynamic_cast<CXEKListControl*>(&Control());
    if (list == nullptr)
        return kInvalidArgument;
    // A list without a border counts as done and gives kOk, but is not marked, since nothing
    // changed.
    if (list->inputFieldBorder != nullptr) {
        delete list->inputFieldBorder;
        list->inputFieldBorder = nullptr;
        SetModified();
    }
    return kOk;
}

int CXEKFormControlElement::SetInputFieldBackgroundColor(const XEKARGBValue* color)
{
    auto* list = dynamic_cast<CXEKListControl*>(&Control());
    if (list == nullptr || color == nullptr)
        return kInvalidArgument;
    // SetFillColor creates the fill when it is missing, clamps the colour and marks the control;
    // its out of memory result goes straight to the caller.
    return SetFillColor(list->inputFieldBackground, *color);
}

#undef XEK_KIND_SET
