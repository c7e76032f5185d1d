// The schema of a Document part.
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"

namespace {

using S = CXEKSchema;

// Builds the CommonData subtree from the inside out: elements with attributes or children of their
// own are made first, and the chain at the end joins them. Each binding names a member of the
// object that the enclosing element stands for, so CommonData goes into CXEKDoc and its children
// into XEKCommonData.
CXEKElementDesc* CommonData(CXEKSchemaSet* set)
{
    // Unlike the BindChild elements below, PageArea is bound without naming a type for a child
    // object. Its content is added by XEKAddPageAreaBoxes, not by a chain here.
    CXEKElementDesc* pageArea =
        S::BindEmbedded(XEKElement(set, L"PageArea", kXEKUseRequired), &XEKCommonData::pageArea);
    XEKAddPageAreaBoxes(set, pageArea);
    // The id is declared in CXEKIdObject, and the type of a member pointer follows the declaring
    // class, even when written as &CXEKTemplatePage::id. S::Of therefore names CXEKTemplatePage as
    // the class to bind for; the other attributes are bound without this step.
    CXEKElementDesc* templatePage =
        S::BindChild<CXEKTemplatePage>(XEKElement(set, L"TemplatePage", kXEKUseRepeatable, kXEKSince11),
                                       &XEKCommonData::templatePage)
            ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, S::Of<CXEKTemplatePage>(&CXEKIdObject::id)))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"BaseLoc", kXEKUseRequired, &CXEKTemplatePage::baseLoc))
            ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Name", kXEKUseOptional, &CXEKTemplatePage::name))
            ->AddAttribute(XEKMemberAttribute<CXEKZOrderTypeConverter>(set, L"ZOrderType", kXEKUseOptional,
                                                                       &CXEKTemplatePage::zOrderType));
    // ReadingMode belongs to PreferredReadingMode, not to CommonData, and is bound to a member of
    // that object. It has no version mark of its own, but is reached only through a parent that
    // has one.
    CXEKElementDesc* readingMode =
        S::BindChild<XEKReadingMode>(XEKElement(set, L"ReadingMode", kXEKUseRepeatable),
                                     &XEKPreferredReadingMode::readingMode)
            ->AddAttribute(XEKMemberAttribute<CXEKScreenSizeConverter>(set, L"ScreenSize", kXEKUseRequired,
                                                                       &XEKReadingMode::screenSize))
            ->AddAttribute(
                XEKMemberAttribute<CXEKReadingModeConverter>(set, L"Type", kXEKUseRequired, &XEKReadingMode::type));
    // DefaultType uses the same converter as the Type of each ReadingMode, so both accept the same
    // values. A new mode has to be added in that converter, not here.
    CXEKElementDesc* preferred =
        S::BindChild<XEKPreferredReadingMode>(XEKElement(set, L"PreferredReadingMode", kXEKUseOptional, kXEKSince12),
                                              &XEKCommonData::preferredReadingMode)
            ->AddAttribute(XEKMemberAttribute<CXEKReadingModeConverter>(set, L"DefaultType", kXEKUseRequired,
                                                                        &XEKPreferredReadingMode::defaultType))
            ->AddChild(readingMode);
    // PublicRes may occur several times, so it is bound as a new CWideString for each value, while
    // DefaultUnit, MaxUnitID and DefaultCS are single values written straight to their members.
    return S::BindChild<XEKCommonData>(XEKElement(set, L"CommonData", kXEKUseRequired), &CXEKDoc::commonData)
        ->AddChild(
            XEKMemberElement<CXEKDoubleConverter>(set, L"DefaultUnit", kXEKUseOptional, &XEKCommonData::defaultUnit))
        ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"MaxUnitID", kXEKUseRequired, &XEKCommonData::maxUnitID))
        ->AddChild(pageArea)
        ->AddChild(S::BindNewValue<CXEKTextConverter, CWideString>(XEKElement(set, L"PublicRes", kXEKUseRepeatable),
                                                                   &XEKCommonData::publicRes))
        ->AddChild(templatePage)
        ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"DefaultCS", kXEKUseOptional, &XEKCommonData::defaultCS))
        ->AddChild(preferred);
}

// The content of every page set; nested is the set element that appends
// into a set (itself, for the nested one).
void FillPageSet(CXEKSchemaSet* set, CXEKElementDesc* pageSet, CXEKElementDesc* nested, CXEKElementDesc* page)
{
    // The entries arrive with the child elements and are complete only when the set ends, so the
    // counting is registered as an end hook.
    S::EndHook<CXEKPageSet>(pageSet, &CXEKPageSet::CountPages);
    // Count is bound here, unlike the attribute of the same name on outline entries. Template
    // holds several ids in one attribute, hence the list converter and the vector of int.
    pageSet->AddAttribute(XEKMemberAttribute<CXEKCountConverter>(set, L"Count", kXEKUseRequired, &CXEKPageSet::count))
        ->AddAttribute(S::BindNewValue<CXEKIntListConverter, std::vector<int>>(
            XEKAttribute(set, L"Template", kXEKUseOptional, kXEKSince11), &CXEKPageSet::templateIDs))
        ->AddChild(page)
        ->AddChild(nested);
}

// Builds the Pages subtree. One Page descriptor serves the top set and the nested ones, since both
// take pages into CXEKPageSet::entries; only the set element itself needs two, because its target
// differs.
CXEKElementDesc* Pages(CXEKSchemaSet* set)
{
    // At least one PageSection is required, but only within PageSections, which may itself be
    // missing. The sequence bounds are required, whereas the page number, style, prefix and suffix
    // may be left out.
    CXEKElementDesc* section =
        S::BindChild<XEKPageSectionRecord>(XEKElement(set, L"PageSection", kXEKUseRequiredRepeatable),
                                           &XEKPageSections::pageSection)
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"Title", kXEKUseRequired, &XEKPageSectionRecord::title))
            ->AddAttribute(XEKMemberAttribute<CXEKCountConverter>(set, L"PageSeqBegin", kXEKUseRequired,
                                                                  &XEKPageSectionRecord::pageSeqBegin))
            ->AddAttribute(XEKMemberAttribute<CXEKCountConverter>(set, L"PageSeqEnd", kXEKUseRequired,
                                                                  &XEKPageSectionRecord::pageSeqEnd))
            ->AddAttribute(XEKMemberAttribute<CXEKCountConverter>(set, L"PageNumBegin", kXEKUseOptional,
                                                                  &XEKPageSectionRecord::pageNumBegin))
            ->AddAttribute(XEKMemberAttribute<CXEKNumberStyleConverter>(set, L"NumberStyle", kXEKUseOptional,
                                                                        &XEKPageSectionRecord::numberStyle))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"Prefix", kXEKUseOptional, &XEKPageSectionRecord::prefix))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"Suffix", kXEKUseOptional, &XEKPageSectionRecord::suffix));
    CXEKElementDesc* sections =
        S::BindChild<XEKPageSections>(XEKElement(set, L"PageSections", kXEKUseOptional, kXEKSince11),
                                      &XEKPageMap::pageSections)
            ->AddChild(section);

    // Page is bound to the same member as a nested PageSet, so the entries of a set can be pages
    // and further sets side by side.
    CXEKElementDesc* page =
        S::BindChild<CXEKPageRef>(XEKElement(set, L"Page", kXEKUseRepeatable), &CXEKPageSet::entries)
            ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, &CXEKPageRef::id))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"BaseLoc", kXEKUseRequired, &CXEKPageRef::baseLoc));
    // The top set is stored into the page map, a nested one appended to its
    // set: two descriptors with one content.
    CXEKElementDesc* nested =
        S::BindChild<CXEKPageSet>(XEKElement(set, L"PageSet", kXEKUseRepeatable), &CXEKPageSet::entries);
    // The nested set is its own child, so one descriptor covers any depth: of three sets inside
    // each other, the outermost uses top and the other two use nested. The descriptors thus form a
    // cycle, and code that walks them by following every child would not end.
    FillPageSet(set, nested, nested, page);
    CXEKElementDesc* top =
        S::BindChild<CXEKPageSet>(XEKElement(set, L"PageSet", kXEKUseRequired), &XEKPageMap::pageSet);
    // The child is nested, not top: with top, an inner set would be bound to XEKPageMap::pageSet,
    // although its parent object is a CXEKPageSet.
    FillPageSet(set, top, nested, page);

    CXEKElementDesc* pages = S::BindChild<XEKPageMap>(XEKElement(set, L"Pages", kXEKUseRequired), &CXEKDoc::pages);
    // Inner elements end before outer ones, so CountPages has run for the sets by the time Build
    // is called on the page map.
    S::EndHook<XEKPageMap>(pages, &XEKPageMap::Build);
    return pages->AddChild(sections)->AddChild(top);
}

// Gives an outline entry its content, the same for both descriptors that Outlines makes. The
// nested parameter is the entry element for children; for the nested descriptor it is the element
// itself, which allows any depth.
void FillOutlineElem(CXEKSchemaSet* set, CXEKElementDesc* elem, CXEKElementDesc* nested)
{
    S::EndHook<CXEKOutlineElem>(elem, &CXEKOutlineElem::FinishLoad);
    // TextStyle carries two version marks, and the second is the one that TextColor starts with.
    // When one of them is changed, the other has to be looked at too.
    CXEKElementDesc* textStyle = S::BindNewValue<CXEKTextConverter, CWideString>(
        XEKElement(set, L"TextStyle", kXEKUseOptional, kXEKSince10, kXEKSince11), &CXEKOutlineElem::textStyle);
    elem->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Title", kXEKUseRequired, &CXEKOutlineElem::title))
        // Accepted, and not bound: entries count their children themselves.
        ->AddAttribute(XEKAttribute(set, L"Count", kXEKUseOptional))
        ->AddAttribute(
            XEKMemberAttribute<CXEKBoolConverter>(set, L"Expanded", kXEKUseOptional, &CXEKOutlineElem::expanded))
        ->AddChild(XEKBuildColorEntry(set, L"TextColor", kXEKUseOptional, &CXEKOutlineElem::textColor, kXEKSince11))
        ->AddChild(textStyle)
        ->AddChild(XEKBuildActionsElement(set, &CXEKOutlineElem::actions))
        ->AddChild(nested);
}

// Builds the Outlines subtree with two descriptors for OutlineElem, because the parent differs: a
// CXEKOutline at the top and a CXEKOutlineElem below. The second type given to XEKWithParentHook
// is that parent and must match the class whose member the element is bound to.
CXEKElementDesc* Outlines(CXEKSchemaSet* set)
{
    CXEKElementDesc* nested = XEKWithParentHook<CXEKOutlineElem, CXEKOutlineElem>(S::BindChild<CXEKOutlineElem>(
        XEKElement(set, L"OutlineElem", kXEKUseRepeatable), &CXEKOutlineElem::outlineElem));
    // This call closes the cycle: the nested entry gets itself as child, so it must exist before
    // its content is filled in.
    FillOutlineElem(set, nested, nested);
    // An outline needs at least one entry, while an entry may have no children; this is why the
    // two descriptors also differ in their use value.
    CXEKElementDesc* top = XEKWithParentHook<CXEKOutlineElem, CXEKOutline>(S::BindChild<CXEKOutlineElem>(
        XEKElement(set, L"OutlineElem", kXEKUseRequiredRepeatable), &CXEKOutline::outlineElem));
    FillOutlineElem(set, top, nested);
    return XEKWithParentHook<CXEKOutline, CXEKDoc>(
               S::BindChild<CXEKOutline>(XEKElement(set, L"Outlines", kXEKUseOptional), &CXEKDoc::outlines))
        ->AddChild(top);
}

// Builds the Extension subtree, a list object in CXEKDoc with one CXEKExtension per ExtPart. Both
// levels have a parent hook, each naming the class that holds the child.
CXEKElementDesc* Extension(CXEKSchemaSet* set)
{
    // PartID is read as text, unlike the ID attributes of pages and templates, which go through
    // CXEKIDConverter. Data has a converter of its own for part paths, where BaseLoc is taken as
    // plain text.
    CXEKElementDesc* part =
        XEKWithParentHook<CXEKExtension, CXEKExtensionList>(
            S::BindChild<CXEKExtension>(XEKElement(set, L"ExtPart", kXEKUseRepeatable), &CXEKExtensionList::extPart))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"PartID", kXEKUseRequired, &CXEKExtension::partID))
            ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Name", kXEKUseRequired, &CXEKExtension::name))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"Version", kXEKUseRequired, &CXEKExtension::version))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"Author", kXEKUseOptional, &CXEKExtension::author))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"Company", kXEKUseOptional, &CXEKExtension::company))
            ->AddChild(XEKMemberElement<CXEKPartPathConverter>(set, L"Data", kXEKUseRequired, &CXEKExtension::data));
    return XEKWithParentHook<CXEKExtensionList, CXEKDoc>(
               S::BindChild<CXEKExtensionList>(XEKElement(set, L"Extension", kXEKUseOptional), &CXEKDoc::extension))
        ->AddChild(part);
}

} // namespace

// Builds the schema for loading a whole document. The root is not bound to a member, since it has
// no parent object; its children are bound to members of CXEKDoc, so the load has to supply a
// CXEKDoc for it.
CXEKElementDesc* XEKBuildDocumentSchema(CXEKSchemaSet* set)
{
    CXEKElementDesc* root = XEKElement(set, L"Document", kXEKUseRequired);
    // The root ends last, so FinishLoad comes after the hooks of the page sets, the page map and
    // the outline entries.
    S::EndHook<CXEKDoc>(root, &CXEKDoc::FinishLoad);
    return root->AddChild(CommonData(set))
        ->AddChild(Pages(set))
        ->AddChild(Outlines(set))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"Forms", kXEKUseOptional, &CXEKDoc::forms, kXEKSince11))
        ->AddChild(XEKBuildActionsElement(set, &CXEKDoc::actions))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"StructureRoot", kXEKUseOptional, &CXEKDoc::structureRoot,
                                                       kXEKSince11))
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"CustomTags", kXEKUseOptional, &CXEKDoc::customTags))
        ->AddChild(Extension(set));
}

// Uses the same Outlines subtree as the full schema, so a change there applies to both.
// CXEKDoc::FinishLoad is not registered here and so does not run again on the loaded document.
CXEKElementDesc* XEKBuildDocumentOutlineSchema(CXEKSchemaSet* set)
{
    // The root binds nothing of its own: the document is loaded already and
    // only its outline is read.
    return XEKElement(set, L"Document", kXEKUseRequired)->AddChild(Outlines(set));
}

// Build and CountPages come along with the Pages subtree, so the page map is completed as in a
// full load, but without the FinishLoad hook of the document.
CXEKElementDesc* XEKBuildDocumentPagesSchema(CXEKSchemaSet* set)
{
    // A load that only counted the page list reads it later into a document
    // of its own, whose page set then moves into the loaded one.
    return XEKElement(set, L"Document", kXEKUseRequired)->AddChild(Pages(set));
}
