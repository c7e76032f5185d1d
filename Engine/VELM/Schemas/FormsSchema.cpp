// The schemas of the form controls of a Controls cluster and of the Forms
// part.
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"

namespace {

using S = CXEKSchema;

// Runs the graphic-unit step first and hands its result to the form-control step, so a control
// carries both groups before its own attributes go on. Each control kind here passes through it.
// The calls then nest outwards: Common, AddBinding, AddInputArea where the kind has one, and last
// the attributes of the kind itself.
template <class Kind>
CXEKElementDesc* Common(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    return XEKAddFormControlCommon<Kind>(set, XEKAddGraphicUnitCommon<Kind>(set, control));
}

// Binding is required wherever this is called. Button leaves it out, and so does Radio, whose
// group already carries one.
template <class Kind>
CXEKElementDesc* AddBinding(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    // &Kind::binding would still have the type of a pointer into the class that declares the
    // member, so template deduction would see the base. S::Of<Kind> turns it into a pointer on
    // Kind; the same wrapper stands at the other base-class data members below.
    return control->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Binding", kXEKUseRequired,
                                                                       S::Of<Kind>(&CXEKFormControl::binding)));
}

// UIBoundary, UIBorder and UIBackground of the controls with an input area.
template <class Kind>
CXEKElementDesc* AddInputArea(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    return control
        ->AddAttribute(XEKMemberAttribute<CXEKBoxConverter>(set, L"UIBoundary", kXEKUseRequired,
                                                            S::Of<Kind>(&CXEKFieldControl::uiBoundary)))
        ->AddChild(XEKBuildBorder(set, L"UIBorder", kXEKUseOptional, S::Of<Kind>(&CXEKFieldControl::uiBorder)))
        ->AddChild(
            XEKBuildBackground(set, L"UIBackground", kXEKUseOptional, S::Of<Kind>(&CXEKFieldControl::uiBackground)));
}

template <class Kind>
CXEKElementDesc* FillList(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    // The tree is built from the leaf up, since AddChild needs the child's pointer. An item must
    // give its ItemText, while ItemValue may be left out.
    CXEKElementDesc* item =
        S::BindChild<CXEKListItem>(XEKElement(set, L"Item", kXEKUseRequiredRepeatable), &CXEKListItems::item)
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"ItemText", kXEKUseRequired, &CXEKListItem::itemText))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"ItemValue", kXEKUseOptional, &CXEKListItem::itemValue));
    // ItemHeight belongs to Items and not to the single Item, so one height serves the entire
    // list. Item is required and repeatable, so a list with no entries does not satisfy the
    // schema.
    CXEKElementDesc* items =
        S::BindChild<CXEKListItems>(XEKElement(set, L"Items", kXEKUseRequired), S::Of<Kind>(&CXEKListControl::items))
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"ItemHeight", kXEKUseRequired,
                                                                   &CXEKListItems::itemHeight))
            ->AddChild(item);
    return AddBinding<Kind>(set, Common<Kind>(set, control))
        ->AddAttribute(XEKMemberAttribute<CXEKBoxConverter>(set, L"UIBoundary", kXEKUseRequired,
                                                            S::Of<Kind>(&CXEKListControl::uiBoundary)))
        ->AddChild(items)
        ->AddChild(
            XEKBuildBorder(set, L"InputFieldBorder", kXEKUseOptional, S::Of<Kind>(&CXEKListControl::inputFieldBorder)))
        ->AddChild(XEKBuildBackground(set, L"InputFieldBackground", kXEKUseOptional,
                                      S::Of<Kind>(&CXEKListControl::inputFieldBackground)))
        ->AddChild(XEKBuildControlTextStyle(set, kXEKUseOptional, S::Of<Kind>(&CXEKListControl::textStyle)));
}

CXEKElementDesc* Radio(CXEKSchemaSet* set)
{
    using R = CXEKRadio;
    // The start hook is typed with the radio and its parent group. Binding the element under
    // another class means changing the second template argument as well as the member pointer.
    CXEKElementDesc* radio = S::StartHook<R, CXEKRadioGroup>(
        S::BindChild<R>(XEKElement(set, L"Radio", kXEKUseRequiredRepeatable), &CXEKRadioGroup::radio),
        &CXEKNode::SetParentChecked);
    // The cast picks one signature, no arguments and an int result. That settles which FinishLoad
    // is meant if the name is overloaded, and makes the pointer one on CXEKRadio if the function
    // is inherited.
    S::EndHook<R>(radio, static_cast<int (R::*)()>(&R::FinishLoad));
    return AddInputArea<R>(set, Common<R>(set, radio))
        ->AddAttribute(XEKMemberAttribute<CXEKPointConverter>(set, L"Pos", kXEKUseRequired, &R::pos))
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Value", kXEKUseRequired, &R::value))
        ->AddAttribute(XEKMemberAttribute<CXEKRadioShapeConverter>(set, L"Shape", kXEKUseOptional, &R::shape))
        ->AddAttribute(XEKMemberAttribute<CXEKRadioMarkConverter>(set, L"Mark", kXEKUseOptional, &R::mark));
}

} // namespace

template <>
CXEKElementDesc* XEKFillControl<CXEKButton>(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    return Common<CXEKButton>(set, control)
        ->AddAttribute(XEKMemberAttribute<CXEKHighlightingConverter>(set, L"Highlighting", kXEKUseOptional,
                                                                     &CXEKButton::highlighting));
}

template <>
CXEKElementDesc* XEKFillControl<CXEKImageField>(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    using K = CXEKImageField;
    return AddInputArea<K>(set, AddBinding<K>(set, Common<K>(set, control)))
        ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"ScaleToFit", kXEKUseOptional, &K::scaleToFit))
        ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Anisotropic", kXEKUseOptional, &K::anisotropic));
}

template <>
CXEKElementDesc* XEKFillControl<CXEKCheckBox>(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    using K = CXEKCheckBox;
    // AllowNeutral and the three values are separate optional attributes. The schema does not link
    // them, so AllowNeutral may be set with no NeutralValue given, and code that reads the check
    // box has to expect that.
    return AddInputArea<K>(set, AddBinding<K>(set, Common<K>(set, control)))
        ->AddAttribute(XEKMemberAttribute<CXEKCheckBoxShapeConverter>(set, L"Shape", kXEKUseOptional, &K::shape))
        ->AddAttribute(XEKMemberAttribute<CXEKCheckBoxMarkConverter>(set, L"Mark", kXEKUseOptional, &K::mark))
        ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"AllowNeutral", kXEKUseOptional, &K::allowNeutral))
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"OnValue", kXEKUseOptional, &K::onValue))
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"OffValue", kXEKUseOptional, &K::offValue))
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"NeutralValue", kXEKUseOptional, &K::neutralValue));
}

template <>
CXEKElementDesc* XEKFillControl<CXEKRadioGroup>(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    // The group holds the Binding its choices share and takes no input area; UIBoundary, Pos and
    // Value belong to the single Radio elements.
    return AddBinding<CXEKRadioGroup>(set, Common<CXEKRadioGroup>(set, control))->AddChild(Radio(set));
}

template <>
CXEKElementDesc* XEKFillControl<CXEKTextField>(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    using K = CXEKTextField;
    // One row makes one optional Boolean attribute, so a new flag needs a row and no change to the
    // loop. The table is local, yet its names are string literals, which live as long as the
    // program, so the pointers stay valid after this function returns.
    const struct {
        const wchar_t* name;
        bool K::*member;
    } flags[] = {{L"EchoChar", &K::echoChar},         {L"ReadOnly", &K::readOnly}, {L"NumberOnly", &K::numberOnly},
                 {L"MultipleLine", &K::multipleLine}, {L"Vertical", &K::vertical}, {L"RightToLeft", &K::rightToLeft}};
    // The result is dropped because the helpers add to control in place; the loop and the return
    // below go on with the same pointer.
    AddInputArea<K>(set, AddBinding<K>(set, Common<K>(set, control)));
    for (const auto& flag : flags)
        control->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, flag.name, kXEKUseOptional, flag.member));
    return control
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"LineSpacing", kXEKUseOptional, &K::lineSpacing))
        ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"MaxChars", kXEKUseOptional, &K::maxChars))
        ->AddChild(XEKBuildControlTextStyle(set, kXEKUseOptional, &K::textStyle));
}

template <>
CXEKElementDesc* XEKFillControl<CXEKRichTextField>(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    using K = CXEKRichTextField;
    return AddInputArea<K>(set, AddBinding<K>(set, Common<K>(set, control)))
        ->AddAttribute(
            XEKMemberAttribute<CXEKContentTypeConverter>(set, L"ContentType", kXEKUseOptional, &K::contentType))
        ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"ReadOnly", kXEKUseOptional, &K::readOnly))
        ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"MultipleLine", kXEKUseOptional, &K::multipleLine));
}

template <>
CXEKElementDesc* XEKFillControl<CXEKDropdownList>(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    return FillList<CXEKDropdownList>(set, control)
        ->AddAttribute(
            XEKMemberAttribute<CXEKBoolConverter>(set, L"ReadOnly", kXEKUseOptional, &CXEKDropdownList::readOnly));
}

template <>
CXEKElementDesc* XEKFillControl<CXEKListBox>(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    return FillList<CXEKListBox>(set, control)
        ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"MultipleSelection", kXEKUseOptional,
                                                             &CXEKListBox::multipleSelection));
}

CXEKElementDesc* XEKBuildFormsSchema(CXEKSchemaSet* set)
{
    CXEKElementDesc* root = XEKElement(set, L"Forms", kXEKUseRequired, kXEKSince11);
    // The root is tested with IsNull() and not against nullptr, because a null element is still an
    // object that can be called. Returning it here keeps the hooks and bindings below from being
    // made under a null root.
    if (root->IsNull())
        return root;
    // DefaultFormData is required and FormData is optional. The text of both becomes a part
    // reference: CXEKPartPathConverter stores a text value with SetPath and answers
    // kInvalidArgument for any other kind of value.
    CXEKElementDesc* form =
        XEKWithParentHook<CXEKForm, CXEKForms>(
            S::BindChild<CXEKForm>(XEKElement(set, L"Form", kXEKUseRequiredRepeatable), &CXEKForms::form))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, S::Of<CXEKForm>(&CXEKIdObject::id)))
            ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Name", kXEKUseRequired, &CXEKForm::name))
            // Kept as a place only: what a data schema holds is not read.
            ->AddChild(S::BindEmbedded(XEKElement(set, L"DataSchema", kXEKUseOptional), &CXEKForm::dataSchema))
            ->AddChild(XEKMemberElement<CXEKPartPathConverter>(set, L"DefaultFormData", kXEKUseRequired,
                                                               &CXEKForm::defaultFormData))
            ->AddChild(XEKMemberElement<CXEKPartPathConverter>(set, L"FormData", kXEKUseOptional, &CXEKForm::formData));
    S::EndHook<CXEKForm>(form, &CXEKForm::FinishLoad);
    using C = CXEKControlStyle;
    // ControlStyle itself may be absent or repeated, but a style that is present must be whole:
    // its name, both borders, both backgrounds and the text style are all required.
    CXEKElementDesc* style =
        XEKWithParentHook<C, CXEKForms>(
            S::BindChild<C>(XEKElement(set, L"ControlStyle", kXEKUseRepeatable), &CXEKForms::controlStyle))
            ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Name", kXEKUseRequired, &C::name))
            ->AddChild(XEKBuildBorder(set, L"Border", kXEKUseRequired, &C::border))
            ->AddChild(XEKBuildBackground(set, L"Background", kXEKUseRequired, &C::background))
            ->AddChild(XEKBuildBorder(set, L"UIBorder", kXEKUseRequired, &C::uiBorder))
            ->AddChild(XEKBuildBackground(set, L"UIBackground", kXEKUseRequired, &C::uiBackground))
            ->AddChild(XEKBuildControlTextStyle(set, kXEKUseRequired, &C::textStyle));
    return root->AddChild(form)->AddChild(style);
}
