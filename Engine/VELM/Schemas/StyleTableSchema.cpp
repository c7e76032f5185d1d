// The schema of a StyleTable part.
#include "Engine/VELM/Schemas/SchemaBuilders.h"
#include "Engine/VELM/Structure/StyleTable.h"

namespace {

using S = CXEKSchema;

// Every field is optional, so an empty Text element is valid and still stands for a text record of
// the style.
CXEKElementDesc* TextRecord(CXEKSchemaSet* set)
{
    return S::BindChild<XEKStyleText>(XEKElement(set, L"Text", kXEKUseOptional), &CXEKPieceStyle::text)
        ->AddChild(XEKMemberElement<CXEKColorConverter>(set, L"Color", kXEKUseOptional, &XEKStyleText::color))
        ->AddChild(XEKMemberElement<CXEKTextAlignConverter>(set, L"Align", kXEKUseOptional, &XEKStyleText::align))
        ->AddChild(XEKMemberElement<CXEKDoubleConverter>(set, L"Indent", kXEKUseOptional, &XEKStyleText::indent))
        ->AddChild(XEKMemberElement<CXEKDoubleConverter>(set, L"LineGap", kXEKUseOptional, &XEKStyleText::lineGap))
        ->AddChild(
            XEKMemberElement<CXEKDoubleConverter>(set, L"ParaSpacing", kXEKUseOptional, &XEKStyleText::paraSpacing));
}

// The one repeatable record of a style: it may list several fonts or none. Each font listed must
// give Name, Size and Encoding; Style and Weight may be left out.
CXEKElementDesc* FontRecord(CXEKSchemaSet* set)
{
    return S::BindChild<XEKStyleFont>(XEKElement(set, L"Font", kXEKUseRepeatable), &CXEKPieceStyle::font)
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"Name", kXEKUseRequired, &XEKStyleFont::name))
        ->AddChild(XEKMemberElement<CXEKDoubleConverter>(set, L"Size", kXEKUseRequired, &XEKStyleFont::size))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"Encoding", kXEKUseRequired, &XEKStyleFont::encoding))
        ->AddChild(XEKMemberElement<CXEKFontStyleConverter>(set, L"Style", kXEKUseOptional, &XEKStyleFont::style))
        ->AddChild(XEKMemberElement<CXEKFontWeightConverter>(set, L"Weight", kXEKUseOptional, &XEKStyleFont::weight));
}

// BgImage goes through the part path converter and not the plain text one, because its value names
// a part of the package.
CXEKElementDesc* BackgroundRecord(CXEKSchemaSet* set)
{
    return S::BindChild<XEKStyleBackground>(XEKElement(set, L"Background", kXEKUseOptional),
                                            &CXEKPieceStyle::background)
        ->AddChild(XEKMemberElement<CXEKColorConverter>(set, L"BgColor", kXEKUseOptional, &XEKStyleBackground::bgColor))
        ->AddChild(
            XEKMemberElement<CXEKPartPathConverter>(set, L"BgImage", kXEKUseOptional, &XEKStyleBackground::bgImage));
}

// The four sides are separate optional elements, so a margin may give just some of them, for
// example Left alone.
CXEKElementDesc* MarginRecord(CXEKSchemaSet* set)
{
    return S::BindChild<XEKStyleMargin>(XEKElement(set, L"Margin", kXEKUseOptional), &CXEKPieceStyle::margin)
        ->AddChild(XEKMemberElement<CXEKDoubleConverter>(set, L"Left", kXEKUseOptional, &XEKStyleMargin::left))
        ->AddChild(XEKMemberElement<CXEKDoubleConverter>(set, L"Right", kXEKUseOptional, &XEKStyleMargin::right))
        ->AddChild(XEKMemberElement<CXEKDoubleConverter>(set, L"Top", kXEKUseOptional, &XEKStyleMargin::top))
        ->AddChild(XEKMemberElement<CXEKDoubleConverter>(set, L"Bottom", kXEKUseOptional, &XEKStyleMargin::bottom));
}

} // namespace

// Same shape as the story schema: create the root, stop if it is null, then build the single
// PieceStyle child and attach it last.
CXEKElementDesc* XEKBuildStyleTableSchema(CXEKSchemaSet* set)
{
    // A null root is returned unchanged, so no style descriptors are made for it.
    CXEKElementDesc* root = XEKElement(set, L"StyleTable", kXEKUseRequired, kXEKSince11);
    if (root->IsNull())
        return root;
    // Marked both required and repeatable: a style table needs at least one PieceStyle. Each one
    // is handed to the CXEKStyleTable as its parent.
    CXEKElementDesc* style = XEKWithParentHook<CXEKPieceStyle, CXEKStyleTable>(S::BindChild<CXEKPieceStyle>(
        XEKElement(set, L"PieceStyle", kXEKUseRequiredRepeatable), &CXEKStyleTable::pieceStyle));
    S::EndHook<CXEKPieceStyle>(style, &CXEKPieceStyle::FinishLoad);
    // Kept in 1.1 books, and still read from 1.2 with a deprecation note.
    CXEKAttributeDesc* type =
        CXEKSchema::AddAttribute(set, L"Type", kXEKUseOptional, kXEKAllProfiles, kXEKSince11, kXEKSince12);
    // The id member is declared in the base CXEKIdObject, so a plain pointer to it has the base's
    // type; S::Of turns it into a member pointer of CXEKPieceStyle for the binding. Type is bound
    // with BindMember because its descriptor was already made above, with a second version that
    // the other attributes do not pass. The chain's result is dropped, as it is style itself.
    style->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, S::Of<CXEKPieceStyle>(&CXEKIdObject::id)))
        ->AddAttribute(S::BindNewValue<CXEKTextConverter, CWideString>(XEKAttribute(set, L"Name", kXEKUseOptional),
                                                                       &CXEKPieceStyle::name))
        ->AddAttribute(S::BindMember<CXEKPieceTypeConverter>(type, &CXEKPieceStyle::type))
        ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"Base", kXEKUseOptional, &CXEKPieceStyle::base))
        ->AddChild(TextRecord(set))
        ->AddChild(FontRecord(set))
        ->AddChild(BackgroundRecord(set))
        ->AddChild(MarginRecord(set));
    return root->AddChild(style);
}
