// The companion base of the form controls: the editing every kind shares,
// the bound value written back into the forms and the Binding's fix-up when
// a merge renames forms.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/Interactive/IXEKFormFields.h"
#include "Engine/VELM/PageContent/PageContent.h"

namespace {

constexpr int kFormControlElementFile = EngineResult::LocationFile::kXEKFormControlElement;
constexpr int kBadBinding = EngineResult::Location(kFormControlElementFile, 77);
// An empty Binding gives this code too, so it does not prove that the document has no forms.
constexpr int kNoFormsToSet = EngineResult::Location(kFormControlElementFile, 267);
constexpr int kFieldNotSet = EngineResult::Location(kFormControlElementFile, 269);

// The forms' answer for a field that cannot be set.
constexpr int kFieldRefused = 1;

} // namespace

void CXEKFormControlElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKFormControl& control = Control();
    if (control.caption.textObj != nullptr)
        for (CXEKPageObject* object : *control.caption.textObj)
            if (CXEKElement* element = object != nullptr ? object->GetElement() : nullptr)
                element->SetContext(context, copy);
    // A group's radios move with it, each through its own companion.
    if (auto* group = dynamic_cast<CXEKRadioGroup*>(&control); group != nullptr && group->radio != nullptr) {
        for (CXEKRadio* radio : *group->radio)
            if (CXEKFormControlElement* element = radio != nullptr ? radio->EnsureElement() : nullptr)
                element->SetContext(context, copy);
        SetModified();
    }
    // A Binding that cannot be split stays as it is; the copy goes on.
    if (!control.binding.IsEmpty() && copy != nullptr && copy->forms != nullptr)
        RenameBinding(copy->forms);
    // The base class gets the new context last, after the captions, the radios and the Binding
    // have been dealt with.
    CXEKGraphicUnitElement::SetContext(context, copy);
}

void* CXEKFormControlElement::QueryInterface(int interfaceId)
{
    CXEKFormControl& control = Control();
    // The control answers for the model interfaces and this companion for the editor ones.
    // CXEKFormControl::QueryInterface is the mirror of this, so a caller holding either object can
    // reach the other. The result is an untyped pointer, and the caller has to cast it to the type
    // that goes with the ID.
    if (interfaceId == CXEKFormControl::kInterfaceId || interfaceId == control.GetKindInterfaceId())
        return &control;
    if (interfaceId == kXEKUnitElementInterfaceId || interfaceId == CXEKFormControl::kEditorInterfaceId ||
        interfaceId == control.GetKindEditorId())
        return this;
    return CXEKGraphicUnitElement::QueryInterface(interfaceId);
}

void CXEKFormControlElement::SetBinding(const CXEKForm* form, const wchar_t* fieldName)
{
    // With no form or no field name the old Binding stays and the control is not marked modified.
    if (form == nullptr || fieldName == nullptr || *fieldName == 0)
        return;
    // Form "Order" and field "Total" give "Order:Total", the shape RenameBinding takes apart
    // again.
    CWideString binding = form->name;
    binding += L':';
    binding += fieldName;
    Control().binding = binding;
    SetModified();
}

int CXEKFormControlElement::SetBoundValue(const wchar_t* text)
{
    CXEKFormControl& control = Control();
    // Buttons and single radios report success and change nothing. A radio group goes on and sets
    // the field for its radios.
    const int kind = control.GetControlType();
    if (kind == CXEKFormControl::kButton || kind == CXEKFormControl::kRadio)
        return EngineResult::kOk;
    CXEKDocContext* context = control.GetContext();
    IXEKFormFields* fields = context != nullptr ? context->formFields : nullptr;
    if (fields == nullptr || control.binding.IsEmpty())
        return kNoFormsToSet;
    // The value goes into the forms and not into the control, so the control is not marked
    // modified. Only the refusal code is translated; other results reach the caller as they are.
    const int result = fields->SetFieldValue(control.binding.GetString(), text);
    return result == kFieldRefused ? kFieldNotSet : result;
}

void CXEKFormControlElement::SetStyleName(const wchar_t* text)
{
    Control().styleName = text != nullptr ? text : L"";
    SetModified();
}

void CXEKFormControlElement::SetPromptText(const wchar_t* text)
{
    Control().promptText = text != nullptr ? text : L"";
    SetModified();
}

int CXEKFormControlElement::AddCaptionText(CXEKPageObject** out)
{
    // Cleared first, so that a caller never finds a stale pointer after a failure.
    if (out != nullptr)
        *out = nullptr;
    CXEKFormControl& control = Control();
    try {
        if (control.caption.textObj == nullptr)
            control.caption.textObj = new std::vector<CXEKPageObject*>();
        // The pointer owns the object until the list has it: if push_back throws, the object is
        // freed and the list is unchanged. Releasing it before push_back would leak it on that
        // path.
        auto object = std::unique_ptr<CXEKPageObject>(new CXEKPageObject());
        object->SetParent(&control);
        if (CXEKDocContext* context = control.GetContext())
            object->id = context->NewUnitID();
        control.caption.textObj->push_back(object.get());
        CXEKPageObject* added = object.release();
        if (out != nullptr)
            *out = added;
    } catch (const std::bad_alloc&) {
        // A list made for this object stays: an empty list is an empty
        // caption.
        return EngineResult::kOutOfMemory;
    }
    SetModified();
    return EngineResult::kOk;
}

// Marks the control modified only when a border is made. Changes made later through the returned
// pointer are not recorded here. Null means memory ran out.
CXEKTextAppearance* CXEKFormControlElement::EnsureBorder()
{
    CXEKFormControl& control = Control();
    if (control.border == nullptr) {
        control.border = new (std::nothrow) CXEKTextAppearance();
        if (control.border == nullptr)
            return nullptr;
        control.border->SetParent(&control);
        SetModified();
    }
    return control.border;
}

void CXEKFormControlElement::ClearBorder()
{
    CXEKFormControl& control = Control();
    if (control.border == nullptr)
        return;
    // Pointers handed out earlier by EnsureBorder are dead from here on.
    delete control.border;
    control.border = nullptr;
    SetModified();
}

CXEKControlAppearance* CXEKFormControlElement::EnsureBackground() { return EnsureFill(Control().background); }

void CXEKFormControlElement::SetBackgroundColor(const XEKARGBValue& color) { SetFillColor(Control().background, color); }

int CXEKFormControlElement::RenameBinding(const XEKFormRename* map)
{
    CWideString& binding = Control().binding;
    if (binding.IsEmpty())
        return EngineResult::kOk;
    // Both sides of the colon must be non-empty. "Order:Total" passes with the colon at 5 and a
    // length of 11; "Order:" fails because 5 is its last index, ":Total" fails at 0, and a text
    // with no colon fails as well.
    const int colon = binding.FindChar(L':');
    if (colon <= 0 || colon == binding.GetLength() - 1)
        return kBadBinding;
    // This comes after the shape check, so a malformed Binding is reported even without a map.
    if (map == nullptr)
        return EngineResult::kOk;
    const wchar_t* text = binding.GetString();
    const auto found = map->names.find(std::wstring(text, static_cast<size_t>(colon)));
    if (found == map->names.end())
        return EngineResult::kOk;
    CWideString renamed = found->second.c_str();
    // The tail starts at the colon itself, so none is added: with "Order" mapped to "Order2",
    // "Order2" plus ":Total" gives "Order2:Total".
    renamed += text + colon;
    // The tail was read from the Binding's own buffer, which is why the new text is completed
    // before the Binding is overwritten.
    binding = renamed;
    SetModified();
    return EngineResult::kOk;
}
