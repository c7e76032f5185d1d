/*
 * Story parts are written as XML strings, loaded into a CXEKStructureDoc and checked twice:
 * against the object tree that results and against the exact text of the diagnostics logged on the
 * way. All tests but one go through Load, which stores the part under kPath, sets the book version
 * and runs the document's own loader; the last test binds the story schema directly to show what
 * that loader adds. The sample kStory serves the order, version and paragraph-list tests, while
 * tables of small bodies cover single faults. A fault inside an element leaves the load
 * successful, but a version without the part fails it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t kPath[] = L"/Doc_0/Story.xml";

// Load returns the log text and hands the loader's result back through a pointer, so a test can
// tell a quiet load from one that succeeded with complaints.
class StorySchemaTest : public VelmBookTest {
protected:
    // Loads the part as the structure document does.
    std::wstring Load(int32_t version, const std::string& body, CXEKStructureDoc& doc, int* result)
    {
        Write(kPath, "<?xml version='1.0' encoding='UTF-8'?><StructureRoot>" + body + "</StructureRoot>");
        m_context.SetFormat(version, 16);
        doc.SetContext(&m_context);
        // The count is taken just before loading so that the returned text holds only what this
        // load adds. The table tests call Load repeatedly on one context, and entries from earlier
        // rows would otherwise show up in later ones.
        const int before = m_context.GetDiagLog().GetCount();
        *result = doc.LoadStory(kPath);
        const std::wstring log = DescribeFrom(before);
        // The context belongs to the fixture, while doc is a local of the calling test. Clearing
        // the context's pointer after the load keeps it from referring to a document that has gone
        // out of scope.
        m_context.SetStructureDoc(nullptr);
        return log;
    }

    static const CXEKFragment& FirstFragment(const CXEKStructureDoc& doc)
    {
        // Nothing is checked on the way down: a first story, a first section, a first item and a
        // first fragment must all exist. The item is cast without a test, so callers need a body
        // whose section opens with a Paragraph, not a SubSection.
        const CXEKStructGroup& section = *doc.story->front()->section->front();
        return *static_cast<const CXEKStructItem*>(section.items->front())->fragment->front();
    }
};

// A fragment whose pieces, markers and ruby groups alternate.
const char kStory[] =
    "<Styles>Styles.xml</Styles>"
    "<Story Name='main'><Section Name='s1' Type='heading'>"
    "<Paragraph Name='p1' StyleID='3'><Fragment Name='f1' PageID='7'>"
    "<Piece Name='a' Type='Ruby' StyleID='4' Visible='false' Align='Center' Alternative='9' AlternativeText='alt'>"
    "<AdvAttr Wrapping='Follow' Ascent='800'><CombineLines LineCount='3'/><HorizontalInVertical FitLine='true'/>"
    "</AdvAttr><ReferenceBlockList>[1 2 3]</ReferenceBlockList></Piece>"
    "<Marker Type='space' Value='2'/>"
    "<Piece><ReferenceObjList><ReferenceObj StyleID='5' RefIDList='[10 11]'/><ReferenceObj RefIDList='[12]'/>"
    "</ReferenceObjList></Piece>"
    "<RubyGroup Align='DistributeLetter' Position='After'><Ruby><GuideText><ReferenceObj RefIDList='[20]'/>"
    "</GuideText><Base><ReferenceObj RefIDList='[21 22]'/></Base></Ruby><Ruby><GuideText><ReferenceObj/>"
    "</GuideText><Base><ReferenceObj/></Base></Ruby></RubyGroup>"
    "<Marker Type='NewLine' Value='1'/></Fragment></Paragraph>"
    "<SubSection Name='s2'><Paragraph/><SubSection Name='s3'><SubSection Name='s4' Type='Index'>"
    "<Paragraph Name='deep'/></SubSection></SubSection></SubSection><Paragraph Name='p2'/></Section>"
    "<Section Name='s5'/></Story><Story Name='notes'/>";

TEST_F(StorySchemaTest, GeneratedStoryKeepsDocumentOrderAtEveryLevel)
{
    CXEKStructureDoc doc;
    int result = -1;
    // The empty log matters as much as the tree. For instance, the ReferenceObj elements of the
    // second Ruby carry no RefIDList and must still load without a complaint.
    EXPECT_EQ(Load(0x102, kStory, doc, &result), L"");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(doc.styles, L"Styles.xml");
    ASSERT_NE(doc.story, nullptr);
    ASSERT_EQ(doc.story->size(), 2u);
    // Type names do not line up with element names: a Story element loads as CXEKSection, and both
    // Section and SubSection load as CXEKStructGroup.
    const CXEKSection& story = *doc.story->front();
    EXPECT_EQ(story.GetParent(), &doc);
    EXPECT_EQ(story.name, L"main");
    ASSERT_EQ(story.section->size(), 2u);
    const CXEKStructGroup& section = *story.section->front();
    EXPECT_EQ(section.name, L"s1");
    EXPECT_EQ(section.type, 1);
    // Paragraph, sub-section, paragraph: one list in document order.
    ASSERT_EQ(section.items->size(), 3u);
    // The list holds base pointers, so the kind of an item is read from its type code and compared
    // with that of a default-built object. The static_casts that follow count on these kinds.
    EXPECT_EQ((*section.items)[0]->GetTypeCode(), CXEKStructItem().GetTypeCode());
    EXPECT_EQ((*section.items)[1]->GetTypeCode(), CXEKStructGroup().GetTypeCode());
    EXPECT_EQ(*static_cast<const CXEKStructItem*>((*section.items)[2])->name, L"p2");

    // Sub-sections nest as groups at every level.
    const auto* nested = static_cast<const CXEKStructGroup*>((*section.items)[1]);
    EXPECT_EQ(nested->GetParent(), &section);
    // Index 1 is needed because s2 opens with an unnamed paragraph. From there on s3 and s4 hold
    // one child each, so front() reaches the next level.
    const auto* s3 = static_cast<const CXEKStructGroup*>((*nested->items)[1]);
    EXPECT_EQ(s3->name, L"s3");
    const auto* s4 = static_cast<const CXEKStructGroup*>(s3->items->front());
    EXPECT_EQ(s4->name, L"s4");
    EXPECT_EQ(s4->type, 14);
    EXPECT_EQ(*static_cast<const CXEKStructItem*>(s4->items->front())->name, L"deep");

    const auto& paragraph = *static_cast<const CXEKStructItem*>(section.items->front());
    EXPECT_EQ(*paragraph.name, L"p1");
    EXPECT_EQ(paragraph.styleID, 3);
    const CXEKFragment& fragment = FirstFragment(doc);
    EXPECT_EQ(fragment.GetParent(), &paragraph);
    EXPECT_EQ(*fragment.name, L"f1");
    EXPECT_EQ(fragment.pageID, 7);
    ASSERT_EQ(fragment.items->size(), 5u);
    const int piece = CXEKPiece().GetTypeCode();
    const int marker = CXEKMarker().GetTypeCode();
    const int group = CXEKRuby().GetTypeCode();
    // A RubyGroup is one item however many Ruby elements it holds, so the sample's two rubies
    // still leave five items: piece, marker, piece, group, marker.
    const int kinds[] = {piece, marker, piece, group, marker};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ((*fragment.items)[i]->GetTypeCode(), kinds[i]) << i;
        EXPECT_EQ((*fragment.items)[i]->GetParent(), &fragment) << i;
    }

    const auto& first = *static_cast<const CXEKPiece*>((*fragment.items)[0]);
    EXPECT_EQ(*first.name, L"a");
    EXPECT_EQ(first.type, 17); // "Ruby", the last word of the list
    EXPECT_EQ(first.styleID, 4);
    EXPECT_FALSE(first.visible);
    EXPECT_EQ(first.align, 2);
    EXPECT_EQ(first.alternative, 9);
    EXPECT_EQ(*first.alternativeText, L"alt");
    ASSERT_NE(first.advAttr, nullptr);
    EXPECT_EQ(first.advAttr->wrapping, 2);
    EXPECT_EQ(first.advAttr->ascent, 800);
    EXPECT_EQ(first.advAttr->combineLines->lineCount, 3);
    EXPECT_TRUE(first.advAttr->horizontalInVertical->fitLine);
    EXPECT_EQ(*first.referenceBlockList, (std::vector<int>{1, 2, 3}));

    const auto& space = *static_cast<const CXEKMarker*>((*fragment.items)[1]);
    // The sample writes 'space' and the marker table below writes 'Space'; both are accepted, so
    // the type word is matched without regard to case.
    EXPECT_EQ(space.type, CXEKMarker::kSpace);
    EXPECT_EQ(space.value, 2);

    const auto& second = *static_cast<const CXEKPiece*>((*fragment.items)[2]);
    // This piece has no Visible attribute and so shows the default, whereas the first piece
    // switches it off explicitly.
    EXPECT_TRUE(second.visible);
    ASSERT_NE(second.referenceObjList, nullptr);
    EXPECT_EQ(second.referenceObjList->GetParent(), &second);
    ASSERT_EQ(second.referenceObjList->referenceObj->size(), 2u);
    EXPECT_EQ(second.referenceObjList->referenceObj->front()->styleID, 5);
    EXPECT_EQ(second.referenceObjList->referenceObj->front()->refIDList, (std::vector<int>{10, 11}));

    const auto& rubies = *static_cast<const CXEKRuby*>((*fragment.items)[3]);
    EXPECT_EQ(rubies.align, 3);
    EXPECT_EQ(rubies.position, 1);
    ASSERT_EQ(rubies.ruby->size(), 2u);
    const CXEKRubyPart& ruby = *rubies.ruby->front();
    EXPECT_EQ(ruby.GetTypeCode(), 49);
    // The guide text and the base are members held by value, yet each still has a parent pointer,
    // which must lead to the ruby that contains it.
    EXPECT_EQ(ruby.guideText.GetParent(), &ruby);
    EXPECT_EQ(ruby.base.GetParent(), &ruby);
    EXPECT_EQ(ruby.guideText.referenceObj->front()->refIDList, (std::vector<int>{20}));
    EXPECT_EQ(ruby.base.referenceObj->front()->refIDList, (std::vector<int>{21, 22}));
}

TEST_F(StorySchemaTest, VersionGates)
{
    // Log entries are joined with "; " and have the form number:number:name@path, where the path
    // may be empty. In this table an entry starting with 3 goes with a failed load, while those
    // starting with 2 leave the load successful.
    const struct {
        int32_t version;
        const wchar_t* log;
        bool loaded;
        // At 0x101 five items become three. The second piece loses its ReferenceObjList, has no
        // reference left and is dropped, and the ruby group is refused. The first piece stays
        // because its ReferenceBlockList is still accepted.
        size_t fragmentItems;
    } cases[] = {
        {0x102, L"", true, 5},
        // Ruby groups, reference lists and their piece attributes are 1.2.
        {0x101,
         L"2:1002:StyleID@; 2:1002:AlternativeText@; "
         "2:1002:Ascent@/StructureRoot/Story/Section/Paragraph/Fragment/Piece/AdvAttr; "
         "2:1003:ReferenceObjList@/StructureRoot/Story/Section/Paragraph/Fragment/Piece; 2:1190:@; "
         "2:1023:Piece@/StructureRoot/Story/Section/Paragraph/Fragment/Piece; "
         "2:1003:RubyGroup@/StructureRoot/Story/Section/Paragraph/Fragment",
         true, 3},
        {0x100, L"3:1021:@; 3:1001:@", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        CXEKStructureDoc doc;
        int result = -1;
        EXPECT_EQ(Load(c.version, kStory, doc, &result), c.log);
        EXPECT_EQ(result == 0, c.loaded);
        // A refused part leaves the story list null, and FirstFragment would dereference it, so
        // the tree is inspected only after a successful load.
        if (c.loaded) {
            EXPECT_EQ(FirstFragment(doc).items->size(), c.fragmentItems);
        } else {
            EXPECT_EQ(doc.story, nullptr);
        }
    }
}

TEST_F(StorySchemaTest, PiecesAndMarkersCheckThemselves)
{
    const char kBlocks[] = "<ReferenceBlockList>[1]</ReferenceBlockList>";
    const struct {
        std::string items;
        // The 1190 entry carries the piece's own name: n in the first row, nothing in the second,
        // where the piece is unnamed.
        const wchar_t* log;
        size_t kept;
        int32_t markerValue; // of a first marker, or the piece's line count; -1 when none
    } cases[] = {
        {"<Piece Name='n'/>", L"2:1190:n@; 2:1023:Piece@/StructureRoot/Story/Section/Paragraph/Fragment/Piece", 0, -1},
        // References without any object count as none.
        {"<Piece><ReferenceObjList><ReferenceObj StyleID='1'/></ReferenceObjList></Piece>",
         L"2:1190:@; 2:1023:Piece@/StructureRoot/Story/Section/Paragraph/Fragment/Piece", 0, -1},
        // An impossible line count is dropped, the piece kept.
        {std::string("<Piece><AdvAttr><CombineLines LineCount='4'/></AdvAttr>") + kBlocks + "</Piece>", L"2:1193:@", 1,
         -1},
        {std::string("<Piece><AdvAttr><CombineLines LineCount='2'/></AdvAttr>") + kBlocks + "</Piece>", L"", 1, 2},
        // Out-of-range marker values are corrected and the marker kept.
        {"<Marker Type='NewPage' Value='2'/>", L"2:1192:@", 1, 1},
        {"<Marker Type='newline' Value='-1'/>", L"2:1192:@", 1, 1},
        {"<Marker Type='Tab' Value='-3'/>", L"2:1192:@", 1, 0},
        {"<Marker Type='Space' Value='0'/>", L"", 1, 0},
        {"<Marker Type='Blank' Value='1'/>", L"2:1023:Marker@/StructureRoot/Story/Section/Paragraph/Fragment/Marker", 0,
         -1},
        {"<Marker Type='Tab'/>", L"2:1009:Value@/StructureRoot/Story/Section/Paragraph/Fragment/Marker", 0, -1},
    };
    // The correction depends on the marker type. NewPage with 2 and newline with -1 both become 1,
    // while Tab with -3 becomes 0. Space with 0 passes unlogged, and an unknown type or a missing
    // value drops the marker.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        CXEKStructureDoc doc;
        int result = -1;
        const std::string body = "<Story Name='s'><Section Name='x'><Paragraph><Fragment PageID='1'>" + c.items +
                                 "</Fragment></Paragraph></Section></Story>";
        EXPECT_EQ(Load(0x102, body, doc, &result), c.log);
        // Each fault stays inside one item: even when the piece or marker is dropped, its fragment
        // remains and the load succeeds.
        EXPECT_EQ(result, 0);
        const CXEKFragment& fragment = FirstFragment(doc);
        // A fragment that kept nothing may have a null list instead of an empty one, so both count
        // as zero.
        const size_t kept = fragment.items != nullptr ? fragment.items->size() : 0;
        ASSERT_EQ(kept, c.kept);
        int32_t value = -1;
        if (kept > 0) {
            if (const auto* m = dynamic_cast<const CXEKMarker*>(fragment.items->front()))
                value = m->value;
            const auto* p = dynamic_cast<const CXEKPiece*>(fragment.items->front());
            // A rejected line count leaves no record to read, so the row with 4 stays at -1 while
            // the row with 2 yields 2.
            if (p != nullptr && p->advAttr != nullptr && p->advAttr->combineLines != nullptr)
                value = p->advAttr->combineLines->lineCount;
        }
        EXPECT_EQ(value, c.markerValue);
    }
}

TEST_F(StorySchemaTest, StructuralFaults)
{
    const struct {
        std::string body;
        // A child's fault is logged before its parent's, as Section before Story shows. In the
        // ruby row the empty Base is refused for want of a ReferenceObj, Ruby then lacks both
        // GuideText and Base and is refused in turn, and RubyGroup is left without a Ruby: four
        // entries from one small body.
        const wchar_t* log;
    } cases[] = {
        {"<Story Name='s'><Section Name='x'><Paragraph><Fragment/></Paragraph></Section></Story>",
         L"2:1009:PageID@/StructureRoot/Story/Section/Paragraph/Fragment"},
        {"<Story><Section/></Story>", L"2:1009:Name@/StructureRoot/Story/Section; 2:1009:Name@/StructureRoot/Story"},
        {"<Story Name='s'><Section Name='x'><Paragraph><Fragment PageID='1'><RubyGroup/></Fragment></Paragraph>"
         "</Section></Story>",
         L"2:1010:Ruby@/StructureRoot/Story/Section/Paragraph/Fragment/RubyGroup"},
        {"<Story Name='s'><Section Name='x'><Paragraph><Fragment PageID='1'><RubyGroup><Ruby><Base/></Ruby>"
         "</RubyGroup></Fragment></Paragraph></Section></Story>",
         L"2:1010:ReferenceObj@/StructureRoot/Story/Section/Paragraph/Fragment/RubyGroup/Ruby/Base; "
         "2:1010:GuideText@; 2:1010:Base@/StructureRoot/Story/Section/Paragraph/Fragment/RubyGroup/Ruby; "
         "2:1010:Ruby@/StructureRoot/Story/Section/Paragraph/Fragment/RubyGroup"},
        {"<Styles>a</Styles><Styles>b</Styles>", L"2:1008:Styles@/StructureRoot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        CXEKStructureDoc doc;
        int result = -1;
        EXPECT_EQ(Load(0x102, c.body, doc, &result), c.log);
        EXPECT_EQ(result, 0);
    }
}

TEST_F(StorySchemaTest, ParagraphsJoinTheirStructureDocumentInOrder)
{
    CXEKStructureDoc doc;
    int result = -1;
    EXPECT_EQ(Load(0x102, kStory, doc, &result), L"");
    ASSERT_EQ(result, 0);
    std::vector<std::wstring> names;
    // The list is flat and ignores depth: deep sits three sub-sections down and still comes before
    // p2, as in the XML. The dash stands for the unnamed paragraph of s2, whose GetName returns
    // null.
    for (const CXEKStructItem* paragraph : doc.GetParagraphs())
        names.push_back(paragraph->GetName() != nullptr ? paragraph->GetName() : L"-");
    EXPECT_EQ(names, (std::vector<std::wstring>{L"p1", L"-", L"deep", L"p2"}));
}

TEST_F(StorySchemaTest, ParagraphsOfADroppedSectionLeaveTheList)
{
    CXEKStructureDoc doc;
    int result = -1;
    // The flat list has to follow the tree. When a section or sub-section is refused for lacking a
    // Name, the paragraphs inside it must go from the list as well, or it would point at
    // paragraphs the tree no longer holds.
    EXPECT_EQ(Load(0x102,
                   "<Story Name='s'><Section><Paragraph Name='lost'/></Section><Section Name='x'>"
                   "<SubSection><Paragraph Name='lost too'/></SubSection><Paragraph Name='kept'/></Section></Story>",
                   doc, &result),
              L"2:1009:Name@/StructureRoot/Story/Section; 2:1009:Name@/StructureRoot/Story/Section/SubSection");
    ASSERT_EQ(doc.GetParagraphs().size(), 1u);
    EXPECT_STREQ(doc.GetParagraphs()[0]->GetName(), L"kept");
}

TEST_F(StorySchemaTest, ParagraphsNeedTheirStructureDocument)
{
    // Bound without the document's own loader, paragraphs have no
    // structure document to join and are refused.
    Write(kPath, "<StructureRoot><Story Name='s'><Section Name='x'><Paragraph/></Section></Story></StructureRoot>");
    // The steps of Load are repeated by hand because Load itself would go through LoadStory.
    m_context.SetFormat(0x102, 16);
    CXEKStructureDoc doc;
    doc.SetContext(&m_context);
    EXPECT_EQ(Bind(kPath, m_context.GetSchemaSet()->GetStorySchema(), &doc),
              L"2:1023:Paragraph@/StructureRoot/Story/Section/Paragraph");
    // With its one paragraph refused, the section never gets an item list, so the pointer is null
    // and code walking the items must test it first.
    EXPECT_EQ(doc.story->front()->section->front()->items, nullptr);
    EXPECT_EQ(doc.LoadStory(L""), 5);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
