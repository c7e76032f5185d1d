/*
 * Document XML is bound to a CXEKDoc through the document schema, and both the resulting model and
 * the log of problems are checked. Generated documents for three format versions go through the
 * same assertions, with version comparisons marking the parts that appear only from 1.1 or 1.2.
 * Further tables plant faults in a valid document and state the exact log and whether binding as a
 * whole fails. The format must be set on the context before the schema is fetched and the document
 * bound, which LoadDocument takes care of.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "support/velm/VelmBookFixture.h"
#include "tools/gen/books/VelmMiniBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// The number holds the major version in the high byte and the minor one in the low byte, so "1.2"
// is 0x102 and versions can be compared with >=.
const struct {
    const char* text;
    int32_t version;
} kVersions[] = {{"1.0", 0x100}, {"1.1", 0x101}, {"1.2", 0x102}};

class DocumentSchemaTest : public VelmBookTest {
protected:
    // Returns the log text, while the status of the binding goes to result if one is given. The
    // document must be a fresh one, since it is filled in place, and the version must suit the XML
    // because it is passed separately.
    std::wstring LoadDocument(int32_t version, const std::string& xml, CXEKDoc& doc, int* result = nullptr)
    {
        Write(L"/Doc_0/Document.xml", xml);
        m_context.SetFormat(version, 16);
        doc.SetContext(&m_context);
        return Bind(L"/Doc_0/Document.xml", m_context.GetSchemaSet()->GetDocumentSchema(), &doc, result);
    }
};

TEST_F(DocumentSchemaTest, GeneratedDocumentsBindInEveryVersion)
{
    for (const auto& v : kVersions) {
        SCOPED_TRACE(v.text);
        // A new document for each version, so nothing bound for the previous one can satisfy a
        // check.
        CXEKDoc doc;
        int result = -1;
        EXPECT_EQ(LoadDocument(v.version, VelmDocumentXml(v.text, 7), doc, &result), L"");
        EXPECT_EQ(result, 0);
        ASSERT_NE(doc.commonData, nullptr);
        const XEKCommonData& common = *doc.commonData;
        EXPECT_EQ(common.defaultUnit, 0.25);
        EXPECT_EQ(common.maxUnitID, 500);
        EXPECT_EQ(common.defaultCS, 4);
        ASSERT_NE(common.pageArea.contentBox, nullptr);
        // The XML gives position and size, the model holds corners: "10 10 190 277" becomes right
        // 10 + 190 = 200 and bottom 10 + 277 = 287.
        EXPECT_EQ(*common.pageArea.contentBox, CDoubleRect(10, 10, 200, 287));
        // An optional box that was not given stays null instead of becoming an empty rectangle.
        EXPECT_EQ(common.pageArea.bleedBox, nullptr);
        ASSERT_NE(common.publicRes, nullptr);
        ASSERT_EQ(common.publicRes->size(), 2u);
        EXPECT_EQ((*common.publicRes)[1], L"Fonts.xml");
        EXPECT_EQ(common.templatePage != nullptr, v.version >= 0x101);
        // A fatal check, so the block below runs just when the version provides the element.
        ASSERT_EQ(common.preferredReadingMode != nullptr, v.version >= 0x102);
        if (common.preferredReadingMode != nullptr) {
            EXPECT_EQ(common.preferredReadingMode->defaultType, 1);
            ASSERT_EQ(common.preferredReadingMode->readingMode->size(), 2u);
            EXPECT_EQ((*common.preferredReadingMode->readingMode)[1].screenSize, 2);
        }

        // Pages: counts summed bottom up, the list in document order after
        // the null entry 0.
        ASSERT_NE(doc.pages, nullptr);
        ASSERT_NE(doc.pages->pageSet, nullptr);
        EXPECT_EQ(doc.pages->pageSet->count, 7);
        const std::vector<CXEKPageRef*>& table = doc.pages->pageTable;
        // Seven pages plus the null entry 0, so a page number counted from 1 can be used directly
        // as an index.
        ASSERT_EQ(table.size(), 8u);
        EXPECT_EQ(table[0], nullptr);
        // The ids are deliberately not ascending along the tree. A table sorted by id, or filled
        // level by level in another order, would fail here.
        const int order[] = {100, 103, 106, 101, 104, 102, 105};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(table[i + 1]->id, order[i]) << i;
        EXPECT_EQ(table[1]->baseLoc, L"Pages/Page_0/Content.xml");
        EXPECT_EQ(doc.pages->pageSet->templateIDs != nullptr, v.version >= 0x101);
        EXPECT_EQ(doc.pages->pageSections != nullptr, v.version >= 0x101);
        if (doc.pages->pageSections != nullptr) {
            const auto& sections = *doc.pages->pageSections->pageSection;
            ASSERT_EQ(sections.size(), 2u);
            EXPECT_EQ(sections[0].numberStyle, 6);
            EXPECT_EQ(sections[1].pageSeqBegin, 2);
            EXPECT_EQ(sections[1].pageSeqEnd, 7);
            EXPECT_EQ(sections[1].suffix, L".");
        }

        // Outline: nesting, actions in document order, the Dest in place.
        ASSERT_NE(doc.outlines, nullptr);
        ASSERT_EQ(doc.outlines->outlineElem->size(), 2u);
        const CXEKOutlineElem* one = (*doc.outlines->outlineElem)[0];
        EXPECT_EQ(one->title, L"One");
        EXPECT_TRUE(one->expanded);
        // Top-level entries have the outline root as parent, not null.
        EXPECT_EQ(one->GetParent(), doc.outlines);
        ASSERT_EQ(one->outlineElem->size(), 1u);
        // Goes two levels below "One", so the nesting is checked beyond direct children.
        EXPECT_EQ((*(*one->outlineElem)[0]->outlineElem)[0]->title, L"One.A.i");
        ASSERT_NE(one->actions, nullptr);
        EXPECT_EQ(one->actions->highlightMode, 2);
        ASSERT_EQ(one->actions->action->size(), 2u);
        const CXEKAction* first = (*one->actions->action)[0];
        EXPECT_EQ(first->event, 3);
        ASSERT_EQ(first->operations->size(), 3u);
        EXPECT_EQ((*first->operations)[0]->GetKind(), CXEKActionOp::kGoto);
        EXPECT_EQ((*first->operations)[1]->GetKind(), CXEKActionOp::kURI);
        EXPECT_EQ((*first->operations)[2]->GetKind(), CXEKActionOp::kGotoR);
        // static_cast makes no check at run time, so this depends on entry 0 being the kGoto
        // operation expected above. The same holds for the other casts in this test.
        const auto* go = static_cast<const CXEKGotoAction*>((*first->operations)[0]);
        EXPECT_EQ(go->dest.type, 1);
        EXPECT_EQ(go->dest.pageNum, 2);
        EXPECT_EQ(go->dest.zoom, 1.5);
        // Before 1.2 the page id is not taken over and keeps its value of 0.
        EXPECT_EQ(go->dest.pageID, v.version >= 0x102 ? 7 : 0);
        const CXEKAction* second = (*one->actions->action)[1];
        ASSERT_NE(second->region, nullptr);
        const CXEKRegionPath* area = second->region->area->front();
        EXPECT_TRUE(area->stroke);
        EXPECT_FALSE(area->fill);
        ASSERT_EQ(area->operations->size(), 5u);
        EXPECT_EQ(area->operations->front()->GetKind(), CXEKPathOp::kStart);
        const auto* cubic = static_cast<const CXEKPathCubicBezier*>((*area->operations)[3]);
        // The curve leaves out one control point: a missing one is a null pointer, while the end
        // point is held by value.
        ASSERT_NE(cubic->point1, nullptr);
        EXPECT_EQ(cubic->point2, nullptr);
        EXPECT_EQ(cubic->point3, CDoubleVector(0, 10));
        // The 1.2 document has one operation more in this action than the older ones.
        EXPECT_EQ(second->operations->size(), v.version >= 0x102 ? 4u : 3u);
        const auto* launch = static_cast<const CXEKLaunchAction*>((*second->operations)[0]);
        EXPECT_EQ(launch->file.GetPath(), L"Res/tool");
        EXPECT_EQ(launch->osType, 2);

        // Missing text elements show up as empty strings, unlike missing child objects, which are
        // null pointers.
        EXPECT_EQ(doc.forms, v.version >= 0x101 ? L"Forms.xml" : L"");
        EXPECT_EQ(doc.structureRoot, v.version >= 0x101 ? L"Story.xml" : L"");
        EXPECT_EQ(doc.customTags, L"Tags.xml");
        ASSERT_NE(doc.actions, nullptr);
        ASSERT_NE(doc.extension, nullptr);
        const CXEKExtension* ext = doc.extension->extPart->front();
        EXPECT_EQ(ext->company, L"c");
        EXPECT_EQ(ext->data.GetPath(), L"Ext/data.bin");
    }
}

// One planted fault per row: what the log says, in the version given.
TEST_F(DocumentSchemaTest, PlantedFaultsGiveTheirCodes)
{
    const std::string valid = VelmDocumentXml("1.2", 3);
    // Takes the XML by value, so the shared base document stays intact, and changes just the first
    // match. If the text to replace is not found, the check reports it, since the row would
    // otherwise test an unchanged document.
    auto replace = [](std::string xml, const std::string& from, const std::string& to) {
        const size_t at = xml.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? xml : xml.replace(at, from.size(), to);
    };
    // Gated and deprecated items need a base document of the older version, so that the planted
    // item is the one thing out of place.
    const std::string v10 = VelmDocumentXml("1.0", 3);
    const std::string v11 = VelmDocumentXml("1.1", 3);
    const struct {
        int32_t version;
        std::string xml;
        // Entries are joined by "; " and read severity:code:name@path, where name and path may be
        // empty. "2:1003:Forms@/Document", for example, is severity 2, code 1003, for the item
        // Forms inside /Document.
        const wchar_t* log;
        // Severity 2 alone does not fail the part: a missing Title is logged and the result is
        // still 0. Losing MaxUnitID does fail it, because CommonData is then reported missing as
        // well, and without that the document ends with a severity 3 entry.
        bool fails;
    } cases[] = {
        // Version-gated items in older books.
        {0x100, replace(v10, "<PageSet Count='0'>", "<PageSet Count='0' Template='1'>"), L"2:1002:Template@", false},
        {0x101,
         replace(v11, "<DefaultCS>4</DefaultCS>",
                 "<DefaultCS>4</DefaultCS><PreferredReadingMode "
                 "DefaultType='Fixed'><ReadingMode ScreenSize='Small' "
                 "Type='Fixed'/></PreferredReadingMode>"),
         L"2:1003:PreferredReadingMode@/Document/CommonData", false},
        {0x101, replace(v11, "<Movie><Movie>", "<RunScript><Script>1</Script></RunScript><Movie><Movie>"),
         L"2:1003:RunScript@/Document/Outlines/OutlineElem/Actions/Action", false},
        {0x100, replace(v10, "<CustomTags>", "<Forms>F</Forms><CustomTags>"), L"2:1003:Forms@/Document", false},
        // Deprecated from 1.1: bound, with a warning.
        {0x101,
         replace(v11, "<OutlineElem Title='Two'/>",
                 "<OutlineElem Title='Two'><TextColor Value='R 1 2 3'/><TextStyle>b</TextStyle></OutlineElem>"),
         L"1:1006:TextColor@; 1:1006:TextStyle@", false},
        {0x100,
         replace(v10, "<OutlineElem Title='Two'/>",
                 "<OutlineElem Title='Two'><TextColor Value='R 1 2 3'/></OutlineElem>"),
         L"", false},
        // Missing, duplicate and unknown items.
        {0x102, replace(valid, "<MaxUnitID>500</MaxUnitID>", ""),
         L"2:1010:MaxUnitID@/Document/CommonData; 2:1010:CommonData@; 3:1001:@", true},
        {0x102, replace(valid, "<CustomTags>", "<Unknown a='1'><Deep/></Unknown><CustomTags>"),
         L"2:1003:Unknown@/Document", false},
        {0x102, replace(valid, "<PageArea>", "<PageArea><PhysicalBox>0 0 1 1</PhysicalBox>"),
         L"2:1008:PhysicalBox@/Document/CommonData/PageArea", false},
        {0x102, replace(valid, "<OutlineElem Title='Two'/>", "<OutlineElem/>"),
         L"2:1009:Title@/Document/Outlines/OutlineElem", false},
        {0x102, replace(valid, "<Dest Type='Fit'/>", ""),
         L"2:1010:Dest@/Document/Outlines/OutlineElem/Actions/Action/GotoR", false},
        // Bad values, and model checks at the end of their elements.
        {0x102, replace(valid, "<ContentBox>10 10 190 277</ContentBox>", "<ContentBox>10 10 190</ContentBox>"),
         L"2:1024:@/Document/CommonData/PageArea/ContentBox", false},
        {0x102, replace(valid, "<Action Event='LMD'>", "<Action Event='LMD'></Action><Action Event='LMD'>"),
         L"2:1090:@; 2:1023:Action@/Document/Outlines/OutlineElem/Actions/Action", false},
        {0x102, replace(valid, "<OutlineElem Title='Two'/>", "<OutlineElem Title=''/>"),
         L"2:1250:@; 2:1023:OutlineElem@/Document/Outlines/OutlineElem", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The trace shows the row's index, counted from 0, as the rows have no label.
        SCOPED_TRACE(i);
        CXEKDoc doc;
        int result = -1;
        // The whole log is compared, so an extra entry fails the row just like a missing one.
        EXPECT_EQ(LoadDocument(cases[i].version, cases[i].xml, doc, &result), cases[i].log);
        EXPECT_EQ(result != 0, cases[i].fails);
    }
}

TEST_F(DocumentSchemaTest, RootFaultsFailThePart)
{
    // These faults hit the root itself: a required child is missing, the root has another name, or
    // the text ends before its elements are closed.
    const struct {
        int32_t version;
        std::string xml;
        const wchar_t* log;
    } cases[] = {
        {0x102, "<Document><Pages><PageSet Count='0'/></Pages></Document>", L"2:1010:CommonData@; 3:1001:@"},
        {0x102, "<Doc/>", L"3:1021:@; 3:1001:@"},
        {0x102, "<Document><CommonData>", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        CXEKDoc doc;
        int result = -1;
        const std::wstring log = LoadDocument(c.version, c.xml, doc, &result);
        // An empty log column means that the text is not compared. For the cut-off document only
        // the failure itself is required.
        if (*c.log != 0) {
            EXPECT_EQ(log, c.log);
        }
        EXPECT_NE(result, 0);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
