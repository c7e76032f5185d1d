// The builders of the part schemas and shared groups; each runs under the
// schema build lock and answers the new root (or group element).
#pragma once

#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/Schema.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/PageContent/GraphicUnit.h"
#include "Engine/VELM/PageContent/PageContent.h"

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

CXEKElementDesc* XEKBuildMainSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildDocumentSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildPageSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildStyleTableSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildResSchema(CXEKSchemaSet* set);

// Shared groups.
CXEKElementDesc* XEKBuildActionElement(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildLayerElement(CXEKSchemaSet* set);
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

// The colour group (Value, Index) on a new colour entry of the parent.
template <class Parent>
CXEKElementDesc* XEKBuildColorEntry(CXEKSchemaSet* set, const wchar_t* name, int occurs, XEKColorEntry* Parent::*member,
                                    int32_t deprecatedFrom = kXEKNeverDeprecated)
{
    CXEKElementDesc* entry =
        CXEKSchema::BindChild<XEKColorEntry>(XEKElement(set, name, occurs, kXEKSince10, deprecatedFrom), member);
    return entry
        ->AddAttribute(CXEKSchema::BindNewValue<CXEKColorConverter, CColorValue>(
            XEKAttribute(set, L"Value", kXEKUseOptional), &XEKColorEntry::value))
        ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"Index", kXEKUseOptional, &XEKColorEntry::index));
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
