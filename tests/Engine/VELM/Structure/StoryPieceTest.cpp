/*
 * Tests how a piece is written for versions 0x100 to 0x102, read back, edited, cloned, renumbered
 * and turned into HTML items. A piece points at its content either by block IDs or by a reference
 * with object IDs, and setting one drops the other. The write tests compare the XML from Written;
 * the load tests pass that XML on to Reload, which puts it into a small story part and returns the
 * load log. Fields turns a piece into one line so that two pieces can be compared at once. The
 * last test builds a small page and collects from it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmScenePage.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// Without a result pointer the code of the write is not handed back, so callers that care about a
// refused piece pass one.
std::string Written(CXEKPiece& piece, int32_t version, int* result = nullptr)
{
    return VelmWrittenXml(L"Piece", [&](CXMLWriter* writer) { return piece.EnsureElement()->Write(writer, 16, version); },
                          result);
}

bool Has(const std::string& xml, const std::string& part) { return xml.find(part) != std::string::npos; }

// Every field a piece writes, in one comparable line.
std::string Fields(const CXEKPiece& piece)
{
    // Name and alternative text go in by length only, which avoids converting wide text. Two names
    // of the same length therefore look alike in this line.
    std::ostringstream out;
    const wchar_t* name = piece.GetName();
    const wchar_t* alt = piece.GetAlternativeText();
    out << "name=" << (name != nullptr ? std::wstring(name).size() : 0) << " type=" << piece.GetType()
        << " style=" << piece.GetStyleID() << " visible=" << piece.IsVisible() << " align=" << piece.GetAlign()
        << " alternative=" << piece.GetAlternative() << " alt=" << (alt != nullptr ? std::wstring(alt).size() : 0);
    // A piece without advanced attributes returns something other than 0 and gets no adv part, so
    // a missing record differs from one holding the defaults.
    XEKPieceAdvAttr attr;
    if (piece.GetAdvAttr(&attr) == 0) {
        // The line count is read only when its flag is set and printed as 0 otherwise. The casts
        // make the flags print as numbers.
        out << " adv=" << attr.wrapping << "/" << attr.ascent << "/" << int(attr.hasLineCount) << ":"
            << (attr.hasLineCount ? attr.lineCount : 0) << "/" << int(attr.hasFitLine) << ":" << int(attr.fitLine);
    }
    out << " blocks=";
    for (int i = 0; i < piece.GetBlockIDCount(); ++i)
        out << piece.GetBlockID(i) << ",";
    if (const CXEKReference* reference = piece.GetReference()) {
        out << " refs=";
        // GetEntry fills the entry with memory that FreeEntry has to give back, once per round.
        // The line shows the style and the number of IDs, not the IDs: style 2 with objects 5 and
        // 6 gives 2:2.
        for (int i = 0; i < reference->GetEntryCount(); ++i) {
            XEKReferenceEntry entry;
            reference->GetEntry(i, &entry);
            out << entry.styleId << ":" << entry.count << ",";
            CXEKReference::FreeEntry(&entry);
        }
    }
    return out.str();
}

// Gives the piece values that differ from the defaults, so that a field lost on the way shows up
// in Fields. The ASSERTs need a void function, and a failing one leaves only this helper, not the
// test that called it.
void Fill(CXEKPiece& piece, int32_t type)
{
    CXEKPieceElement& edit = *piece.EnsureElement();
    ASSERT_EQ(edit.SetName(L"p"), 0);
    edit.SetType(type);
    edit.SetStyleID(4);
    edit.SetVisible(false);
    edit.SetAlign(2);
    piece.alternative = 9;
    ASSERT_EQ(edit.SetAlternativeText(L"alt"), 0);
    XEKPieceAdvAttr attr;
    attr.wrapping = 0;
    attr.ascent = 800;
    attr.hasLineCount = 1;
    attr.lineCount = 3;
    attr.hasFitLine = 1;
    attr.fitLine = 1;
    ASSERT_EQ(edit.SetAdvAttr(&attr), 0);
    // CloneAndRemap counts on these numbers: its map holds style 4, alternative 9 and block 7, but
    // not block 3.
    const int32_t ids[] = {3, 7, 12};
    ASSERT_EQ(edit.SetBlockIDs(ids, 3), 0);
}

// Adds the way back to the book fixture: the text from Written becomes the single piece of a story
// part and is loaded through the fixture's context.
class StoryPieceTest : public VelmBookTest {
protected:
    // The piece read back from a story part holding the element, with the
    // log of the load.
    std::wstring Reload(const std::string& pieceXml, int32_t version, std::string* fields)
    {
        const wchar_t kPath[] = L"/Doc_0/Story.xml";
        Write(kPath, "<?xml version='1.0' encoding='UTF-8'?><StructureRoot><Story Name='s'><Section Name='x'>"
                     "<Paragraph><Fragment PageID='1'>" +
                         pieceXml + "</Fragment></Paragraph></Section></Story></StructureRoot>");
        // The version has to be set before the load, since it decides what the reader knows: the
        // same piece keeps its list type at 0x102 and loses it at 0x101.
        m_context.SetFormat(version, 16);
        CXEKStructureDoc doc;
        doc.SetContext(&m_context);
        // One test can call this several times with the same context, so only log entries added
        // from here on are described.
        const int before = m_context.GetDiagLog().GetCount();
        EXPECT_EQ(doc.LoadStory(kPath), 0);
        // The document is local and the context outlives it, so the context must let go of it
        // before the function returns.
        m_context.SetStructureDoc(nullptr);
        // Each level of the part above has exactly one child, so the first one is taken all the
        // way down. The casts rely on that fixed shape.
        const CXEKStructGroup& group = *doc.story->front()->section->front();
        const auto& item = *static_cast<const CXEKStructItem*>(group.items->front());
        const CXEKFragment& fragment = *item.fragment->front();
        *fields = fragment.items != nullptr && !fragment.items->empty()
                      ? Fields(*static_cast<const CXEKPiece*>(fragment.items->front()))
                      : "none";
        return DescribeFrom(before);
    }
};

} // namespace

// The Type words a version knows; plain text is never written.
TEST(StoryPieceWriteTest, TypeWordsPerVersion)
{
    // List, Superscript and Subscript appear only from 0x102 on, while Heading and SubParagraph
    // are already there at 0x100. A type without a word for the version, such as 4 at 0x101, drops
    // the attribute and is no error: the write still returns 0.
    const struct {
        int32_t type;
        int32_t version;
        const char* word; // null: no Type attribute
    } cases[] = {
        {0, 0x102, nullptr},          {1, 0x100, "Graph"},    {4, 0x101, nullptr},        {4, 0x102, "List"},
        {5, 0x100, "Heading"},        {14, 0x101, nullptr},   {14, 0x102, "Superscript"}, {15, 0x100, nullptr},
        {15, 0x102, "Subscript"},     {17, 0x101, "Ruby"},    {18, 0x102, nullptr},       {16, 0x100, "SubParagraph"},
    };
    for (const auto& c : cases) {
        // The type is streamed before std::hex and so stays decimal; type 14 at 0x102 reads
        // 14@102.
        SCOPED_TRACE(testing::Message() << c.type << "@" << std::hex << c.version);
        CXEKPiece piece;
        piece.EnsureElement()->SetType(c.type);
        // A piece needs content, or the write ends with kNoContent; one block is enough.
        piece.EnsureElement()->AppendId(1);
        int result = -1;
        const std::string xml = Written(piece, c.version, &result);
        EXPECT_EQ(result, 0);
        if (c.word != nullptr)
            EXPECT_TRUE(Has(xml, std::string("Type=\"") + c.word + "\"")) << xml;
        else
            EXPECT_FALSE(Has(xml, "Type=")) << xml;
    }
}

TEST(StoryPieceWriteTest, AdvancedAttributesPerVersion)
{
    // Wrapping 1 and ascent 1000 are the defaults and are left out, but the element itself is
    // still written once the record exists. Ascent and combined lines need 0x102: the same 800
    // with lines gives an empty element at 0x101.
    const struct {
        int32_t wrapping;
        int32_t ascent;
        bool lines;
        int32_t version;
        const char* advAttr;
    } cases[] = {
        {1, 1000, false, 0x102, "<AdvAttr/>"},
        {0, 1000, false, 0x100, "<AdvAttr Wrapping=\"Around\"/>"},
        {2, 1000, false, 0x101, "<AdvAttr Wrapping=\"Follow\"/>"},
        {1, 800, true, 0x101, "<AdvAttr/>"},
        {1, 800, true, 0x102, "<AdvAttr Ascent=\"800\"><CombineLines LineCount=\"2\"/></AdvAttr>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.advAttr);
        CXEKPiece piece;
        CXEKPieceElement& edit = *piece.EnsureElement();
        ASSERT_EQ(edit.SetWrapping(c.wrapping), 0);
        ASSERT_EQ(edit.SetAscent(c.ascent), 0);
        if (c.lines) {
            XEKPieceAdvAttr attr;
            // The record is set as a whole, so it is read first to keep the wrapping and ascent
            // set above.
            ASSERT_EQ(piece.GetAdvAttr(&attr), 0);
            // Only the flag is set. The LineCount of 2 in the expected text is the default count.
            attr.hasLineCount = 1;
            ASSERT_EQ(edit.SetAdvAttr(&attr), 0);
        }
        edit.AppendId(3);
        int result = -1;
        EXPECT_EQ(Written(piece, c.version, &result),
                  std::string("<Piece>") + c.advAttr + "<ReferenceBlockList>[3]</ReferenceBlockList></Piece>");
        EXPECT_EQ(result, 0);
    }
}

// Blocks as one bracketed text; references only where the version has them,
// and a piece with nothing to point at is not written.
TEST(StoryPieceWriteTest, ContentPerVersion)
{
    CXEKPiece blocks;
    const int32_t ids[] = {3, 7, 12};
    ASSERT_EQ(blocks.EnsureElement()->SetBlockIDs(ids, 3), 0);
    int result = -1;
    // Even the lowest version tested here has block lists; the IDs are joined by blanks in the
    // order they were set.
    EXPECT_EQ(Written(blocks, 0x100, &result), "<Piece><ReferenceBlockList>[3 7 12]</ReferenceBlockList></Piece>");
    EXPECT_EQ(result, 0);

    CXEKPiece objects;
    CXEKReference* reference = objects.EnsureElement()->GetReference();
    ASSERT_NE(reference, nullptr);
    std::vector<int32_t> refIds = {5, 6};
    XEKReferenceEntry entry{2, refIds.data(), 2};
    ASSERT_EQ(reference->EnsureElement()->AppendEntry(&entry), 0);
    EXPECT_EQ(Written(objects, 0x102, &result),
              "<Piece><ReferenceObjList><ReferenceObj StyleID=\"2\" RefIDList=\"[5 6]\"/></ReferenceObjList></Piece>");
    EXPECT_EQ(result, 0);
    // The version has no references, which leaves this piece without content, so the write is
    // refused and not passed off as an empty piece.
    Written(objects, 0x101, &result);
    EXPECT_EQ(result, CXEKPieceElement::kNoContent);

    CXEKPiece empty;
    empty.EnsureElement()->SetWrapping(0);
    // The missing content is noticed after the attributes went out, so there is text although the
    // result is an error. Callers have to look at the result, not at whether text came back.
    EXPECT_EQ(Written(empty, 0x102, &result), "<Piece><AdvAttr Wrapping=\"Around\"/></Piece>");
    EXPECT_EQ(result, CXEKPieceElement::kNoContent);
    EXPECT_EQ(empty.EnsureElement()->Write(nullptr, 16, 0x102), 5);
}

// What a version writes is what it reads back; what it cannot hold falls
// back to the defaults.
TEST_F(StoryPieceTest, WrittenPieceReadsBackPerVersion)
{
    CXEKPiece piece;
    // Type 4 is one that 0x101 cannot write, which the second half of the test needs.
    Fill(piece, 4);
    const std::string all = Fields(piece);
    std::string fields;
    int result = -1;
    EXPECT_EQ(Reload(Written(piece, 0x102, &result), 0x102, &fields), L"");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fields, all);

    EXPECT_EQ(Reload(Written(piece, 0x101, &result), 0x101, &fields), L"");
    EXPECT_EQ(result, 0);
    // At 0x101 the type falls back to 0, the alternative text is gone, the ascent returns to 1000,
    // and line count and fit line are off. Wrapping 0, the style, the alignment, the alternative
    // ID and the blocks survive.
    EXPECT_EQ(fields, "name=1 type=0 style=4 visible=0 align=2 alternative=9 alt=0 adv=0/1000/0:0/0:0 blocks=3,7,12,");

    // References from 1.2 on.
    CXEKPiece objects;
    std::vector<int32_t> ids = {5, 6};
    XEKReferenceEntry entry{2, ids.data(), 2};
    ASSERT_EQ(objects.EnsureElement()->GetReference()->EnsureElement()->AppendEntry(&entry), 0);
    EXPECT_EQ(Reload(Written(objects, 0x102, &result), 0x102, &fields), L"");
    EXPECT_EQ(fields, Fields(objects));
}

// The load check: a piece without content is logged with 1190; a line count
// other than 2 or 3 with 1193 and dropped, the piece kept.
TEST_F(StoryPieceTest, LoadCheckOfWrittenPieces)
{
    // Only the line count is dropped for 4; the record with wrapping 1 and ascent 1000 stays, so
    // the adv part reads 0:0 and is not missing.
    const struct {
        int32_t lineCount;
        const wchar_t* log;
        const char* adv;
    } cases[] = {
        {4, L"2:1193:@", "adv=1/1000/0:0/0:0"},
        {2, L"", "adv=1/1000/1:2/0:0"},
        {3, L"", "adv=1/1000/1:3/0:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lineCount);
        CXEKPiece piece;
        XEKPieceAdvAttr attr;
        attr.hasLineCount = 1;
        attr.lineCount = c.lineCount;
        ASSERT_EQ(piece.EnsureElement()->SetAdvAttr(&attr), 0);
        // Gives the piece content, so that the log shows the line count alone and not the missing
        // content as well.
        piece.EnsureElement()->AppendId(1);
        std::string fields;
        EXPECT_EQ(Reload(Written(piece, 0x102), 0x102, &fields), c.log);
        EXPECT_TRUE(Has(fields, c.adv)) << fields;
    }
    std::string fields;
    // Two entries follow from one piece: the check names the piece, then the parent reports the
    // child it could not load by its path. The piece does not reach the fragment, hence none
    // below.
    EXPECT_EQ(Reload("<Piece Name='lost'/>", 0x102, &fields),
              L"2:1190:lost@; 2:1023:Piece@/StructureRoot/Story/Section/Paragraph/Fragment/Piece");
    EXPECT_EQ(fields, "none");
}

TEST(StoryPieceEditTest, BlocksAndReferencesExcludeEachOther)
{
    CXEKPiece piece;
    CXEKPieceElement& edit = *piece.EnsureElement();
    // A null array and a count of 0 are both refused with 5; emptying the list is the job of
    // ClearBlockIDs.
    EXPECT_EQ(edit.SetBlockIDs(nullptr, 2), 5);
    const int32_t ids[] = {1, 2};
    EXPECT_EQ(edit.SetBlockIDs(ids, 0), 5);
    ASSERT_EQ(edit.SetBlockIDs(ids, 2), 0);
    // On the element this getter also creates: it makes the reference when there is none and drops
    // the block IDs. The getter on the piece only looks and can return null.
    CXEKReference* reference = edit.GetReference();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->GetParent(), &piece);
    EXPECT_EQ(piece.GetBlockIDCount(), 0);
    EXPECT_EQ(edit.GetReference(), reference); // kept
    // Setting blocks removes the reference again, so the pointer taken above must not be used from
    // here on.
    ASSERT_EQ(edit.SetBlockIDs(ids, 2), 0);
    EXPECT_EQ(piece.GetReference(), nullptr);
    EXPECT_EQ(piece.GetBlockID(1), 2);
    // An index past the end gives 0, the value that names no block.
    EXPECT_EQ(piece.GetBlockID(2), 0);
    edit.ClearBlockIDs();
    EXPECT_EQ(piece.GetBlockIDCount(), 0);

    // Setting one advanced attribute makes the record with the defaults.
    XEKPieceAdvAttr attr;
    // With no record GetAdvAttr returns 1, yet the single getter still answers with the default
    // wrapping.
    EXPECT_EQ(piece.GetAdvAttr(&attr), 1);
    EXPECT_EQ(piece.GetWrapping(), 1);
    ASSERT_EQ(edit.SetAscent(900), 0);
    ASSERT_EQ(piece.GetAdvAttr(&attr), 0);
    EXPECT_EQ(attr.wrapping, 1);
    EXPECT_EQ(attr.ascent, 900);
    EXPECT_EQ(attr.hasLineCount, 0);
    attr.hasFitLine = 1;
    attr.fitLine = 1;
    ASSERT_EQ(edit.SetAdvAttr(&attr), 0);
    // Clearing the flag and setting the record again has to remove the part made by the call
    // before, not just leave it unused.
    attr.hasFitLine = 0;
    ASSERT_EQ(edit.SetAdvAttr(&attr), 0);
    EXPECT_EQ(piece.advAttr->horizontalInVertical, nullptr);

    // Piece and element answer for each other, so a caller holding either one can reach the other
    // by number.
    EXPECT_EQ(piece.QueryInterface(CXEKPiece::kItemInterfaceId), &piece);
    EXPECT_EQ(piece.QueryInterface(CXEKPiece::kEditInterfaceId), &edit);
    EXPECT_EQ(edit.QueryInterface(CXEKPiece::kInterfaceId), &piece);
    EXPECT_EQ(piece.QueryInterface(62), nullptr);
}

TEST(StoryPieceEditTest, CloneAndRemap)
{
    CXEKPiece piece;
    Fill(piece, 17);
    std::unique_ptr<CXEKPiece> copy(CXEKPiece::Clone(piece.EnsureElement(), nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Fields(*copy), Fields(piece));

    CXEKPiece objects;
    objects.styleID = 4;
    std::vector<int32_t> ids = {5, 6};
    XEKReferenceEntry entry{0, ids.data(), 2};
    ASSERT_EQ(objects.EnsureElement()->GetReference()->EnsureElement()->AppendEntry(&entry), 0);
    std::unique_ptr<CXEKPiece> objectCopy(CXEKPiece::Clone(objects.EnsureElement(), nullptr));
    ASSERT_NE(objectCopy, nullptr);
    // A shared reference would let the remap below change the source too. The test stops here if
    // the copy has none of its own.
    ASSERT_NE(objectCopy->GetReference(), objects.GetReference());
    EXPECT_EQ(objectCopy->GetReference()->GetParent(), objectCopy.get());
    // The first argument is looked up among the blocks and the second among the referenced
    // objects. With objects 5 and 6, the pair 0 and 6 matches, while 6 and 7 does not, as 6 is no
    // block here.
    EXPECT_TRUE(objectCopy->FindBlock(0, 6));
    EXPECT_FALSE(objectCopy->FindBlock(6, 7));

    CXEKIDMap map;
    map.Init(50);
    map.Add(4);  // 51
    map.Add(9);  // 52
    map.Add(7);  // 53
    map.Add(6);  // 54
    copy->RemapReferences(map);
    EXPECT_EQ(copy->GetStyleID(), 51);
    EXPECT_EQ(copy->GetAlternative(), 52);
    // Block 3 is not in the map and keeps its number, while block 7 becomes 53.
    EXPECT_EQ(copy->GetBlockID(0), 3);
    EXPECT_EQ(copy->GetBlockID(1), 53);
    EXPECT_TRUE(copy->FindBlock(53, 0));
    objectCopy->RemapReferences(map);
    EXPECT_TRUE(objectCopy->FindBlock(0, 54));
    EXPECT_TRUE(objects.FindBlock(0, 6)); // the source keeps its IDs
}

// A page with block 5 of two rectangles and block 6 of one; the pieces
// gather the items of the blocks and objects they name.
TEST(StoryPieceReflowTest, GathersItemsOfNamedBlocksAndObjects)
{
    VelmScenePage scene;
    // The two units lie apart, so the box around both, 0 0 40 50, differs from the box of either
    // one and shows that both were counted.
    scene.AddUnit(1, 0, 0, 10, 10);
    scene.AddUnit(2, 30, 20, 40, 50);
    CXEKLayer* layer = scene.AddLayer();
    CXEKPageBlock* five = VelmScenePage::AddBlock(layer);
    five->id = 5;
    VelmScenePage::Place(five, 11, 1);
    VelmScenePage::Place(five, 12, 2);
    CXEKPageBlock* six = VelmScenePage::AddBlock(layer);
    six->id = 6;
    VelmScenePage::Place(six, 13, 2);
    scene.Bind();

    CXEKPiece blocks;
    // Blocks 0 and 99 do not exist on the page and are passed over without an error; block 5 alone
    // supplies the two nodes.
    const int32_t ids[] = {0, 5, 99};
    ASSERT_EQ(blocks.EnsureElement()->SetBlockIDs(ids, 3), 0);
    std::vector<CXEKNode*> nodes;
    std::vector<CXEKPieceStyle*> styles;
    CDoubleRect box;
    blocks.CollectBlockItems(&scene.page, nullptr, nodes, styles, box);
    ASSERT_EQ(nodes.size(), 2u);
    // The styles run parallel to the nodes, one entry per node, also when the piece names no
    // style.
    EXPECT_EQ(styles.size(), 2u);
    EXPECT_EQ(box, CDoubleRect(0, 0, 40, 50));

    XEKHtmlItemList items;
    EXPECT_EQ(blocks.Collect(items, 3, &scene.page, 0, nullptr), 2);
    ASSERT_EQ(items.size(), 2u);
    for (CXEKHtmlItem* item : items) {
        // The piece has no advanced attributes, so its items take the defaults: type 0, wrapping 1
        // and ascent 1000.
        EXPECT_EQ(item->pieceKind, 0);
        EXPECT_EQ(item->placement, 1);
        EXPECT_EQ(item->pieceValue, 1000);
        delete item;
    }
    // The items were deleted in the loop, so the pointers must leave the list before it is filled
    // again.
    items.clear();

    // Combined lines make one group over the items, which take the piece's
    // attributes; a hidden piece gives nothing.
    CXEKPiece combined;
    CXEKPieceElement& edit = *combined.EnsureElement();
    CXEKReference* reference = edit.GetReference();
    // Object 40 does not exist and is skipped. Objects 13 and 11 lie in different blocks, so
    // references are not tied to one block. This leaves two children for the group.
    std::vector<int32_t> refIds = {13, 40, 11};
    XEKReferenceEntry entry{0, refIds.data(), 3};
    ASSERT_EQ(reference->EnsureElement()->AppendEntry(&entry), 0);
    XEKPieceAdvAttr attr;
    attr.wrapping = 0;
    attr.ascent = 700;
    attr.hasLineCount = 1;
    attr.lineCount = 3;
    ASSERT_EQ(edit.SetAdvAttr(&attr), 0);
    edit.SetAlign(2);
    edit.SetType(3);
    // The two items sit inside one group, and the return value counts what was added to the list:
    // 1, not 2.
    EXPECT_EQ(combined.Collect(items, 3, &scene.page, 0, nullptr), 1);
    ASSERT_EQ(items.size(), 1u);
    auto* group = dynamic_cast<CXEKHtmlIntGroup*>(items[0]);
    ASSERT_NE(group, nullptr);
    // This 3 is the line count, while the pieceKind of 3 further down comes from the type set
    // above.
    EXPECT_EQ(group->value, 3);
    EXPECT_EQ(group->children.size(), 2u);
    EXPECT_EQ(group->pieceKind, 3);
    EXPECT_EQ(group->placement, 0);
    EXPECT_EQ(group->pieceValue, 700);
    EXPECT_EQ(group->alignment, 2);
    // Collecting also leaves the joined box on the piece: object 11 spans 0 0 10 10 and object 13
    // spans 30 20 40 50.
    EXPECT_EQ(combined.box, CDoubleRect(0, 0, 40, 50));
    delete items[0];
    items.clear();

    edit.SetVisible(false);
    EXPECT_EQ(combined.Collect(items, 3, &scene.page, 0, nullptr), 0);
    // Without a page there is nothing to look the blocks up in, so the result is 0 and the list
    // stays empty.
    EXPECT_EQ(blocks.Collect(items, 3, nullptr, 0, nullptr), 0);
    EXPECT_TRUE(items.empty());
}

}  // namespace ORVIA_UNITY_ID
