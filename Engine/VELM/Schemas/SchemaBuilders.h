// The builders of the part schemas and shared groups; each runs under the
// schema build lock and answers the new root (or group element).
#pragma once

#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/Schema.h"
#include "Engine/VELM/Binding/Schemas/SchemaRoots.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"

// The adders with every profile and no deprecation, as most entries have.
inline CXEKElementDesc* XEKElement(CXEKSchemaSet* set, const wchar_t* name, int occurs, int32_t since = kXEKSince10,
                                   int32_t deprecatedFrom = kXEKNeverDeprecated)
{
    return CXEKSchema::AddElement(set, name, occurs, kXEKAllProfiles, since, deprecatedFrom);
}

inline CXEKAttributeDesc* XEKAttribute(CXEKSchemaSet* set, const wchar_t* name, int use, int32_t since = kXEKSince10)
{
    return CXEKSchema::AddAttribute(set, name, use, kXEKAllProfiles, since, kXEKNeverDeprecated);
}

inline CXEKValueDesc* XEKTextValue(CXEKSchemaSet* set)
{
    return CXEKSchema::AddTextValue(set, kXEKAllProfiles, kXEKSince10, kXEKNeverDeprecated);
}

// An attribute whose value the converter writes into the member.
template <class Converter, class Parent, class Member>
CXEKAttributeDesc* XEKMemberAttribute(CXEKSchemaSet* set, const wchar_t* name, int use, Member Parent::*member,
                                      int32_t since = kXEKSince10)
{
    return CXEKSchema::BindMember<Converter>(XEKAttribute(set, name, use, since), member);
}

// An element whose text the converter writes into the parent's member.
template <class Converter, class Parent, class Member>
CXEKElementDesc* XEKMemberElement(CXEKSchemaSet* set, const wchar_t* name, int occurs, Member Parent::*member,
                                  int32_t since = kXEKSince10)
{
    return CXEKSchema::BindMember<Converter>(XEKElement(set, name, occurs, since), member);
}

// The start hook most structural elements have: the object takes its parent.
template <class Object, class Parent>
CXEKElementDesc* XEKWithParentHook(CXEKElementDesc* desc)
{
    return CXEKSchema::StartHook<Object, Parent>(desc, &CXEKNode::SetParent);
}

// Shared groups.
// The attributes and children of a layer, added to a Layer element.
CXEKElementDesc* XEKFillLayer(CXEKSchemaSet* set, CXEKElementDesc* layer);
// A Layer element appended to the parent's list of layers.
template <class Parent>
CXEKElementDesc* XEKBuildLayerElementFor(CXEKSchemaSet* set, std::vector<CXEKLayer*>* Parent::*member)
{
    CXEKElementDesc* layer = CXEKSchema::BindChild<CXEKLayer>(
        CXEKSchema::AddElement(set, L"Layer", kXEKUseRepeatable, kXEKAllProfiles, kXEKSince10, kXEKNeverDeprecated),
        member);
    return XEKFillLayer(set, CXEKSchema::StartHook<CXEKLayer, Parent>(layer, &CXEKNode::SetParent));
}
// The attributes and children of a page object (PageObject of a block,
// TextObj of a caption), added to its element.
CXEKElementDesc* XEKFillPageObject(CXEKSchemaSet* set, CXEKElementDesc* object);
// Adds the Line, QuadraticBezier, CubicBezier and Arc segments to a path
// element whose objects are CXEKPathUnit or derived from it.
CXEKElementDesc* XEKAddPathSegments(CXEKSchemaSet* set, CXEKElementDesc* path);
// The Actions element under a parent, stored into its member; its Action
// child is the set's shared one.
template <class Parent>
CXEKElementDesc* XEKBuildActionsElement(CXEKSchemaSet* set, CXEKActions* Parent::*member)
{
    CXEKElementDesc* actions = XEKWithParentHook<CXEKActions, Parent>(
        CXEKSchema::BindChild<CXEKActions>(XEKElement(set, L"Actions", kXEKUseOptional), member));
    return actions
        ->AddChild(XEKMemberElement<CXEKHighlightModeConverter>(set, L"HighlightMode", kXEKUseOptional,
                                                                &CXEKActions::highlightMode))
        ->AddChild(set->CachedActionElement());
}

// The colour group (Value, Index) on an element whose object is a colour
// entry.
CXEKElementDesc* XEKAddColorGroup(CXEKSchemaSet* set, CXEKElementDesc* entry);

// The colour group on a new colour entry of the parent.
template <class Parent>
CXEKElementDesc* XEKBuildColorEntry(CXEKSchemaSet* set, const wchar_t* name, int occurs, XEKColorEntry* Parent::*member,
                                    int32_t deprecatedFrom = kXEKNeverDeprecated)
{
    return XEKAddColorGroup(
        set, CXEKSchema::BindChild<XEKColorEntry>(XEKElement(set, name, occurs, kXEKSince10, deprecatedFrom), member));
}

// A page content element (custom tags and the set's shared layers) stored
// into the parent's member; Content is the class of its objects.
template <class Content, class Parent>
CXEKElementDesc* XEKBuildContentElement(CXEKSchemaSet* set, const wchar_t* name, int occurs, Content* Parent::*member)
{
    using S = CXEKSchema;
    CXEKElementDesc* content =
        XEKWithParentHook<Content, Parent>(S::BindChild<Content>(XEKElement(set, name, occurs), member));
    S::EndHook<Content>(content, &CXEKPageContent::FinishLoad);
    return content
        ->AddChild(
            S::BindChild<XEKCustomTag>(XEKElement(set, L"CustomTag", kXEKUseRepeatable),
                                       S::Of<Content>(&CXEKPageContent::customTag))
                ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, &XEKCustomTag::id)))
        ->AddChild(set->CachedLayerElement());
}

// The four boxes of a page area.
CXEKElementDesc* XEKAddPageAreaBoxes(CXEKSchemaSet* set, CXEKElementDesc* area);

// The attributes and children every graphic unit and form control carries,
// added to the unit's element; Unit is the class of its objects.
template <class Unit>
CXEKElementDesc* XEKAddGraphicUnitCommon(CXEKSchemaSet* set, CXEKElementDesc* unit)
{
    using S = CXEKSchema;
    CXEKElementDesc* galleries =
        S::BindChild<XEKGalleryRecord>(XEKElement(set, L"Galleries", kXEKUseOptional), &CXEKAnnot::galleries)
            ->AddChild(XEKMemberElement<CXEKPartPathConverter>(set, L"Attachment", kXEKUseOptional,
                                                               &XEKGalleryRecord::attachment))
            ->AddChild(
                XEKMemberElement<CXEKIDConverter>(set, L"Signature", kXEKUseOptional, &XEKGalleryRecord::signature));
    CXEKElementDesc* annot = XEKWithParentHook<CXEKAnnot, Unit>(
        S::BindChild<CXEKAnnot>(XEKElement(set, L"Annot", kXEKUseOptional), S::Of<Unit>(&CXEKGraphicUnit::annot)));
    S::EndHook<CXEKAnnot>(annot, &CXEKAnnot::FinishLoad);
    annot->AddAttribute(XEKMemberAttribute<CXEKAnnotTypeConverter>(set, L"Type", kXEKUseRequired, &CXEKAnnot::type))
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Creator", kXEKUseRequired, &CXEKAnnot::creator))
        ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"Flag", kXEKUseRequired, &CXEKAnnot::flag))
        ->AddAttribute(
            XEKMemberAttribute<CXEKTextConverter>(set, L"LastModDate", kXEKUseRequired, &CXEKAnnot::lastModDate))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"Remark", kXEKUseOptional, &CXEKAnnot::remark))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"Associate", kXEKUseOptional, &CXEKAnnot::associate))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"CustomInfomation", kXEKUseOptional,
                                                       &CXEKAnnot::customInfomation))
        ->AddChild(galleries);
    CXEKElementDesc* property =
        S::BindChild<XEKPropertyPair>(XEKElement(set, L"Property", kXEKUseRequiredRepeatable),
                                      &CXEKCustomObject::property)
            ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Type", kXEKUseRequired, &XEKPropertyPair::type))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"Data", kXEKUseRequired, &XEKPropertyPair::data));
    CXEKElementDesc* custom =
        S::BindChild<CXEKCustomObject>(XEKElement(set, L"CustomObject", kXEKUseRepeatable, kXEKSince11),
                                       S::Of<Unit>(&CXEKGraphicUnit::customObject))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"AppName", kXEKUseRequired, &CXEKCustomObject::appName))
            ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"AppVersion", kXEKUseRequired,
                                                                 &CXEKCustomObject::appVersion))
            ->AddChild(property);
    return unit
        ->AddAttribute(
            XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, S::Of<Unit>(&CXEKGraphicUnit::id)))
        ->AddAttribute(S::BindNewValue<CXEKTextConverter, CWideString>(XEKAttribute(set, L"Name", kXEKUseOptional),
                                                                       S::Of<Unit>(&CXEKGraphicUnit::name)))
        ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Invisible", kXEKUseOptional,
                                                             S::Of<Unit>(&CXEKGraphicUnit::invisible)))
        ->AddAttribute(XEKMemberAttribute<CXEKFloatConverter>(set, L"Alpha", kXEKUseOptional,
                                                              S::Of<Unit>(&CXEKGraphicUnit::alpha)))
        ->AddChild(XEKBuildActionsElement(set, S::Of<Unit>(&CXEKGraphicUnit::actions)))
        ->AddChild(annot)
        ->AddChild(custom);
}

// The border, fill and text style of a control's box or input area, and of
// a control style: contents added to their elements.
CXEKElementDesc* XEKFillBorder(CXEKSchemaSet* set, CXEKElementDesc* border);
CXEKElementDesc* XEKFillBackground(CXEKSchemaSet* set, CXEKElementDesc* background);
CXEKElementDesc* XEKFillControlTextStyle(CXEKSchemaSet* set, CXEKElementDesc* style);

// A border (Border, UIBorder, InputFieldBorder) stored into the parent.
template <class Parent>
CXEKElementDesc* XEKBuildBorder(CXEKSchemaSet* set, const wchar_t* name, int occurs,
                                CXEKTextAppearance* Parent::*member)
{
    return XEKFillBorder(set, XEKWithParentHook<CXEKTextAppearance, Parent>(
                                  CXEKSchema::BindChild<CXEKTextAppearance>(XEKElement(set, name, occurs), member)));
}

// A fill (Background, UIBackground, InputFieldBackground) stored into the
// parent.
template <class Parent>
CXEKElementDesc* XEKBuildBackground(CXEKSchemaSet* set, const wchar_t* name, int occurs,
                                    CXEKControlAppearance* Parent::*member)
{
    return XEKFillBackground(set, CXEKSchema::BindChild<CXEKControlAppearance>(XEKElement(set, name, occurs), member));
}

template <class Parent>
CXEKElementDesc* XEKBuildControlTextStyle(CXEKSchemaSet* set, int occurs, CXEKControlTextStyle* Parent::*member)
{
    return XEKFillControlTextStyle(
        set, CXEKSchema::BindChild<CXEKControlTextStyle>(XEKElement(set, L"TextStyle", occurs), member));
}

// The attributes and children every form control and radio adds to the
// graphic-unit group; Control is the class of its objects.
template <class Control>
CXEKElementDesc* XEKAddFormControlCommon(CXEKSchemaSet* set, CXEKElementDesc* control)
{
    using S = CXEKSchema;
    CXEKElementDesc* textObj =
        XEKFillPageObject(set, XEKWithParentHook<CXEKPageObject, CXEKObjectGroup>(S::BindChild<CXEKPageObject>(
                                   XEKElement(set, L"TextObj", kXEKUseRepeatable), &CXEKObjectGroup::textObj)));
    CXEKElementDesc* caption = S::StartHook<CXEKObjectGroup, Control>(
        S::BindEmbedded(XEKElement(set, L"Caption", kXEKUseRequired), S::Of<Control>(&CXEKFormControl::caption)),
        &CXEKNode::SetParent);
    caption->AddChild(textObj);
    return control
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Width", kXEKUseRequired,
                                                               S::Of<Control>(&CXEKFormControl::width)))
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Height", kXEKUseRequired,
                                                               S::Of<Control>(&CXEKFormControl::height)))
        ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Disabled", kXEKUseOptional,
                                                             S::Of<Control>(&CXEKFormControl::disabled)))
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"StyleName", kXEKUseOptional,
                                                             S::Of<Control>(&CXEKFormControl::styleName)))
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"PromptText", kXEKUseOptional,
                                                             S::Of<Control>(&CXEKFormControl::promptText)))
        ->AddChild(caption)
        ->AddChild(XEKBuildBorder(set, L"Border", kXEKUseOptional, S::Of<Control>(&CXEKFormControl::border)))
        ->AddChild(
            XEKBuildBackground(set, L"Background", kXEKUseOptional, S::Of<Control>(&CXEKFormControl::background)));
}

// The attributes and children of one control kind (both common groups and
// its own), added to its element.
template <class Kind>
CXEKElementDesc* XEKFillControl(CXEKSchemaSet* set, CXEKElementDesc* control);
template <>
CXEKElementDesc* XEKFillControl<CXEKButton>(CXEKSchemaSet* set, CXEKElementDesc* control);
template <>
CXEKElementDesc* XEKFillControl<CXEKImageField>(CXEKSchemaSet* set, CXEKElementDesc* control);
template <>
CXEKElementDesc* XEKFillControl<CXEKCheckBox>(CXEKSchemaSet* set, CXEKElementDesc* control);
template <>
CXEKElementDesc* XEKFillControl<CXEKRadioGroup>(CXEKSchemaSet* set, CXEKElementDesc* control);
template <>
CXEKElementDesc* XEKFillControl<CXEKTextField>(CXEKSchemaSet* set, CXEKElementDesc* control);
template <>
CXEKElementDesc* XEKFillControl<CXEKRichTextField>(CXEKSchemaSet* set, CXEKElementDesc* control);
template <>
CXEKElementDesc* XEKFillControl<CXEKDropdownList>(CXEKSchemaSet* set, CXEKElementDesc* control);
template <>
CXEKElementDesc* XEKFillControl<CXEKListBox>(CXEKSchemaSet* set, CXEKElementDesc* control);

// A control appended to its cluster's list of units, joining the cluster at
// its start and checked and registered at its end.
template <class Kind, class Cluster, class Member>
CXEKElementDesc* XEKControlElement(CXEKSchemaSet* set, const wchar_t* name, Member Cluster::*units)
{
    using S = CXEKSchema;
    CXEKElementDesc* control = S::StartHook<Kind, Cluster>(
        S::BindChild<Kind>(XEKElement(set, name, kXEKUseRepeatable), units), &CXEKNode::SetParentChecked);
    S::EndHook<Kind, Cluster>(control, &CXEKFormControl::FinishLoadKeeping);
    return XEKFillControl<Kind>(set, control);
}

// The eight controls of a Controls cluster; units is the cluster's one list
// of resources.
template <class Cluster, class Member>
CXEKElementDesc* XEKAddControlElements(CXEKSchemaSet* set, CXEKElementDesc* controls, Member Cluster::*units)
{
    return controls->AddChild(XEKControlElement<CXEKButton>(set, L"Button", units))
        ->AddChild(XEKControlElement<CXEKImageField>(set, L"ImageField", units))
        ->AddChild(XEKControlElement<CXEKCheckBox>(set, L"CheckBox", units))
        ->AddChild(XEKControlElement<CXEKRadioGroup>(set, L"RadioGroup", units))
        ->AddChild(XEKControlElement<CXEKTextField>(set, L"TextField", units))
        ->AddChild(XEKControlElement<CXEKRichTextField>(set, L"RichTextField", units))
        ->AddChild(XEKControlElement<CXEKDropdownList>(set, L"DropdownList", units))
        ->AddChild(XEKControlElement<CXEKListBox>(set, L"ListBox", units));
}
