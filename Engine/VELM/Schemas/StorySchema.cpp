// The schema of a story part (root StructureRoot).
#include "Engine/VELM/Schemas/SchemaBuilders.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"

namespace {

using S = CXEKSchema;

// The ReferenceObj records of a reference (ReferenceObjList, GuideText, Base).
CXEKElementDesc* AddReferenceObjects(CXEKSchemaSet* set, CXEKElementDesc* reference)
{
    // Each call makes a fresh ReferenceObj descriptor, so the three reference elements share the
    // layout but not the descriptor. The binding goes through CXEKReference::referenceObj, so the
    // element passed in must be one whose object is a CXEKReference. The result is that same
    // element, ready for further chaining.
    return reference->AddChild(
        S::BindChild<XEKReferenceObj>(XEKElement(set, L"ReferenceObj", kXEKUseRequiredRepeatable),
                                      &CXEKReference::referenceObj)
            ->AddAttribute(
                XEKMemberAttribute<CXEKIDConverter>(set, L"StyleID", kXEKUseOptional, &XEKReferenceObj::styleID))
            ->AddAttribute(XEKMemberAttribute<CXEKIntListConverter>(set, L"RefIDList", kXEKUseOptional,
                                                                    &XEKReferenceObj::refIDList)));
}

// The optional layout record of a piece. Wrapping has no version tag, while Ascent, CombineLines
// and HorizontalInVertical are tagged as 1.2 additions. LineCount and FitLine are required only
// inside their own elements, which are optional: a piece without CombineLines needs no LineCount.
CXEKElementDesc* AdvAttr(CXEKSchemaSet* set)
{
    return S::BindChild<XEKAdvAttr>(XEKElement(set, L"AdvAttr", kXEKUseOptional), &CXEKPiece::advAttr)
        ->AddAttribute(
            XEKMemberAttribute<CXEKWrappingConverter>(set, L"Wrapping", kXEKUseOptional, &XEKAdvAttr::wrapping))
        ->AddAttribute(
            XEKMemberAttribute<CXEKIntConverter>(set, L"Ascent", kXEKUseOptional, &XEKAdvAttr::ascent, kXEKSince12))
        ->AddChild(S::BindChild<XEKCombineLines>(XEKElement(set, L"CombineLines", kXEKUseOptional, kXEKSince12),
                                                 &XEKAdvAttr::combineLines)
                       ->AddAttribute(XEKMemberAttribute<CXEKCountConverter>(set, L"LineCount", kXEKUseRequired,
                                                                             &XEKCombineLines::lineCount)))
        ->AddChild(S::BindChild<XEKHorizontalInVertical>(
                       XEKElement(set, L"HorizontalInVertical", kXEKUseOptional, kXEKSince12),
                       &XEKAdvAttr::horizontalInVertical)
                       ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"FitLine", kXEKUseRequired,
                                                                            &XEKHorizontalInVertical::fitLine)));
}

// Piece, Marker and RubyGroup all bind to CXEKFragment::items, so a fragment holds its three kinds
// of content in one list. A new kind of fragment content should bind there too and be added to
// Fragment in Paragraph().
CXEKElementDesc* Piece(CXEKSchemaSet* set)
{
    // The first class is the one the element creates, the second the class of the parent it is
    // handed to. The second must match the owner of the bound member, here CXEKFragment.
    CXEKElementDesc* piece = XEKWithParentHook<CXEKPiece, CXEKFragment>(
        S::BindChild<CXEKPiece>(XEKElement(set, L"Piece", kXEKUseRepeatable), &CXEKFragment::items));
    S::EndHook<CXEKPiece>(piece, &CXEKPiece::FinishLoad);
    // The reference list is an object of its own whose parent is the piece. It is wrapped in its
    // parent hook first and then given the ReferenceObj records, which AddReferenceObjects adds to
    // the element it receives.
    CXEKElementDesc* references = AddReferenceObjects(
        set, XEKWithParentHook<CXEKReference, CXEKPiece>(S::BindChild<CXEKReference>(
                 XEKElement(set, L"ReferenceObjList", kXEKUseOptional, kXEKSince12), &CXEKPiece::referenceObjList)));
    return piece
        ->AddAttribute(S::BindNewValue<CXEKTextConverter, CWideString>(XEKAttribute(set, L"Name", kXEKUseOptional),
                                                                       &CXEKPiece::name))
        ->AddAttribute(XEKMemberAttribute<CXEKPieceTypeConverter>(set, L"Type", kXEKUseOptional, &CXEKPiece::type))
        ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"StyleID", kXEKUseOptional, &CXEKPiece::styleID))
        ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Visible", kXEKUseOptional, &CXEKPiece::visible))
        ->AddAttribute(XEKMemberAttribute<CXEKPieceAlignConverter>(set, L"Align", kXEKUseOptional, &CXEKPiece::align))
        ->AddAttribute(
            XEKMemberAttribute<CXEKIDConverter>(set, L"Alternative", kXEKUseOptional, &CXEKPiece::alternative))
        ->AddAttribute(S::BindNewValue<CXEKTextConverter, CWideString>(
            XEKAttribute(set, L"AlternativeText", kXEKUseOptional, kXEKSince12), &CXEKPiece::alternativeText))
        ->AddChild(AdvAttr(set))
        ->AddChild(references)
        ->AddChild(XEKMemberElement<CXEKBlockListConverter>(set, L"ReferenceBlockList", kXEKUseOptional,
                                                            &CXEKPiece::referenceBlockList));
}

// Three levels, built innermost first: RubyGroup holds Ruby elements, and each Ruby requires one
// GuideText and one Base. Ruby carries no version tag of its own, but it is attached only under
// RubyGroup, which is tagged 1.2.
CXEKElementDesc* RubyGroup(CXEKSchemaSet* set)
{
    // GuideText and Base are bound with BindEmbedded to members of CXEKRubyPart, unlike the other
    // references here, which use BindChild. Their parent is set through an explicit start hook on
    // CXEKNode::SetParent, with the ruby part as the parent class.
    CXEKElementDesc* guide = AddReferenceObjects(
        set, S::StartHook<CXEKReference, CXEKRubyPart>(
                 S::BindEmbedded(XEKElement(set, L"GuideText", kXEKUseRequired, kXEKSince12), &CXEKRubyPart::guideText),
                 &CXEKNode::SetParent));
    CXEKElementDesc* base = AddReferenceObjects(
        set, S::StartHook<CXEKReference, CXEKRubyPart>(
                 S::BindEmbedded(XEKElement(set, L"Base", kXEKUseRequired, kXEKSince12), &CXEKRubyPart::base),
                 &CXEKNode::SetParent));
    CXEKElementDesc* ruby =
        XEKWithParentHook<CXEKRubyPart, CXEKRuby>(
            S::BindChild<CXEKRubyPart>(XEKElement(set, L"Ruby", kXEKUseRequiredRepeatable), &CXEKRuby::ruby))
            ->AddChild(guide)
            ->AddChild(base);
    return XEKWithParentHook<CXEKRuby, CXEKFragment>(
               S::BindChild<CXEKRuby>(XEKElement(set, L"RubyGroup", kXEKUseRepeatable, kXEKSince12),
                                      &CXEKFragment::items))
        ->AddAttribute(XEKMemberAttribute<CXEKRubyAlignConverter>(set, L"Align", kXEKUseOptional, &CXEKRuby::align))
        ->AddAttribute(
            XEKMemberAttribute<CXEKRubyPositionConverter>(set, L"Position", kXEKUseOptional, &CXEKRuby::position))
        ->AddChild(ruby);
}

// Builds the paragraph subtree from the leaves up: Marker, then Fragment with its three kinds of
// content, then Paragraph itself. The caller attaches the one result to both Section and
// SubSection.
CXEKElementDesc* Paragraph(CXEKSchemaSet* set)
{
    CXEKElementDesc* marker =
        XEKWithParentHook<CXEKMarker, CXEKFragment>(
            S::BindChild<CXEKMarker>(XEKElement(set, L"Marker", kXEKUseRepeatable), &CXEKFragment::items))
            ->AddAttribute(
                XEKMemberAttribute<CXEKMarkerTypeConverter>(set, L"Type", kXEKUseRequired, &CXEKMarker::type))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIntConverter>(set, L"Value", kXEKUseRequired, &CXEKMarker::value));
    S::EndHook<CXEKMarker>(marker, &CXEKMarker::FinishLoad);
    // A fragment must name its page through PageID, while its Name and all of its content are
    // optional.
    CXEKElementDesc* fragment =
        XEKWithParentHook<CXEKFragment, CXEKStructItem>(
            S::BindChild<CXEKFragment>(XEKElement(set, L"Fragment", kXEKUseRepeatable), &CXEKStructItem::fragment))
            ->AddAttribute(S::BindNewValue<CXEKTextConverter, CWideString>(XEKAttribute(set, L"Name", kXEKUseOptional),
                                                                           &CXEKFragment::name))
            ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"PageID", kXEKUseRequired, &CXEKFragment::pageID))
            ->AddChild(Piece(set))
            ->AddChild(marker)
            ->AddChild(RubyGroup(set));
    // The parent class is CXEKStructGroup, which both Section and SubSection create. That is why a
    // single paragraph descriptor can serve under either of them.
    CXEKElementDesc* paragraph = XEKWithParentHook<CXEKStructItem, CXEKStructGroup>(S::BindChild<CXEKStructItem>(
        XEKElement(set, L"Paragraph", kXEKUseRepeatable, kXEKSince11), &CXEKStructGroup::items));
    S::EndHook<CXEKStructItem>(paragraph, &CXEKStructItem::FinishLoad);
    // The element dates from 1.1 but its StyleID from 1.2, so the attribute needs its own, later
    // tag.
    return paragraph
        ->AddAttribute(S::BindNewValue<CXEKTextConverter, CWideString>(XEKAttribute(set, L"Name", kXEKUseOptional),
                                                                       &CXEKStructItem::name))
        ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"StyleID", kXEKUseOptional, &CXEKStructItem::styleID,
                                                           kXEKSince12))
        ->AddChild(fragment);
}

// The content of a section and of a sub-section; nested is the sub-section
// element (itself, for the nested one).
CXEKElementDesc* FillSection(CXEKSchemaSet* set, CXEKElementDesc* section, CXEKElementDesc* paragraph,
                             CXEKElementDesc* nested)
{
    // When section and nested are the same descriptor, the last call makes the element its own
    // child, and one descriptor then covers sub-sections at any depth. The descriptors therefore
    // form a cycle, and code that walks them must not assume a finite tree.
    return section
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Name", kXEKUseRequired, &CXEKStructGroup::name))
        ->AddAttribute(
            XEKMemberAttribute<CXEKSectionTypeConverter>(set, L"Type", kXEKUseOptional, &CXEKStructGroup::type))
        ->AddChild(paragraph)
        ->AddChild(nested);
}

} // namespace

// Class and element names do not line up: Story creates a CXEKSection, while Section and
// SubSection create a CXEKStructGroup. For StructureRoot/Story/Section/SubSection/Paragraph the
// objects run CXEKStructureDoc, CXEKSection, CXEKStructGroup, CXEKStructGroup, CXEKStructItem.
CXEKElementDesc* XEKBuildStorySchema(CXEKSchemaSet* set)
{
    // The root can come back as a null descriptor. It is then returned as it is, before any of the
    // content below is built.
    CXEKElementDesc* root = XEKElement(set, L"StructureRoot", kXEKUseRequired, kXEKSince11);
    if (root->IsNull())
        return root;
    // A section in a story and a sub-section in a section are handed to
    // parents of two classes, so they are two descriptors with one content.
    CXEKElementDesc* paragraph = Paragraph(set);
    // Parent and child are both CXEKStructGroup here, so a sub-section goes into the items of its
    // group, the same member that takes the paragraphs.
    CXEKElementDesc* nested = XEKWithParentHook<CXEKStructGroup, CXEKStructGroup>(S::BindChild<CXEKStructGroup>(
        XEKElement(set, L"SubSection", kXEKUseRepeatable, kXEKSince11), &CXEKStructGroup::items));
    // The element must exist before it can be passed as its own child, so creating and filling it
    // are separate steps. The result is not needed, since it is nested again.
    FillSection(set, nested, paragraph, nested);
    // Differs from SubSection in its parent: it is handed to a CXEKSection and stored in that
    // object's section member.
    CXEKElementDesc* section = XEKWithParentHook<CXEKStructGroup, CXEKSection>(
        S::BindChild<CXEKStructGroup>(XEKElement(set, L"Section", kXEKUseRepeatable), &CXEKSection::section));
    FillSection(set, section, paragraph, nested);
    CXEKElementDesc* story =
        XEKWithParentHook<CXEKSection, CXEKStructureDoc>(
            S::BindChild<CXEKSection>(XEKElement(set, L"Story", kXEKUseRepeatable), &CXEKStructureDoc::story))
            ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Name", kXEKUseRequired, &CXEKSection::name))
            ->AddChild(section);
    return root
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"Styles", kXEKUseOptional, &CXEKStructureDoc::styles))
        ->AddChild(story);
}
