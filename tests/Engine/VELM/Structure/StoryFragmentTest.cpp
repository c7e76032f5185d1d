/*
 * Tests how a story fragment and its children turn into a flat list of HTML items, how the child
 * list is edited, and how a fragment is written, cloned and renumbered. FragmentOf builds most
 * fragments from markers whose type or value tells them apart. Edits go through the object from
 * EnsureElement or the editor interface, and results are often compared as text from Describe or
 * Written. Nodes and items are raw pointers, so a test hands them to an owner such as a fragment,
 * a unique_ptr or OwnedItems. Edits and writes return 0 on success, while the position queries
 * return 1.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Structure/FragmentElement.h"
#include "Engine/VELM/Structure/Story.h"
#include "support/velm/VelmStoryDoubles.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// Items as text: T"text"/soft/end for text, B/soft for a line break, P for a
// page break, I for an image.
std::string Describe(const XEKHtmlItemList& items)
{
    std::string out;
    for (const CXEKHtmlItem* item : items) {
        // The blank goes in front of an item once there is output, so the text has no trailing
        // blank and an empty list gives the empty string.
        if (!out.empty())
            out += ' ';
        switch (item->GetKind()) {
        case kXEKItemText: {
            const auto* text = static_cast<const CXEKHtmlText*>(item);
            std::string chars;
            // Line feeds and tabs are spelled as two characters to stay visible in a failed
            // comparison. Other characters are narrowed to one char each, so the texts compared
            // this way have to stay in ASCII.
            for (const wchar_t c : std::wstring(text->text.GetString()))
                chars += c == L'\n' ? std::string("\\n") : c == L'\t' ? std::string("\\t") : std::string(1, char(c));
            out += "T\"" + chars + "\"/" + std::to_string(item->GetSoftFlag()) + "/" +
                   std::to_string(item->IsParagraphEnd());
            break;
        }
        case kXEKItemBreak:
            out += "B/" + std::to_string(item->GetSoftFlag());
            break;
        case kXEKItemPageBreak:
            out += "P";
            break;
        case kXEKItemImage:
            out += "I";
            break;
        // An item of another kind shows as a question mark, so it breaks the comparison instead of
        // being passed over.
        default:
            out += "?";
        }
    }
    return out;
}

// Deletes the collected items when the test scope ends, also when an ASSERT leaves the test early.
// The list holds plain pointers, so an item put in here must have no other owner, and the struct
// must not be copied.
struct OwnedItems {
    ~OwnedItems()
    {
        for (CXEKHtmlItem* item : list)
            delete item;
    }
    XEKHtmlItemList list;
};

// The caller owns the marker and passes it on, either to FragmentOf or to a unique_ptr.
CXEKMarker* NewMarker(int type, int value)
{
    auto* marker = new CXEKMarker();
    marker->type = type;
    marker->value = value;
    return marker;
}

// A fragment of the page with the children given, adopted.
std::unique_ptr<CXEKFragment> FragmentOf(int32_t pageID, std::vector<CXEKNode*> children)
{
    auto fragment = std::make_unique<CXEKFragment>();
    fragment->pageID = pageID;
    for (CXEKNode* child : children) {
        // The current child count is the insert position, so the children keep the order of the
        // vector. A failed insert is reported but does not stop the loop.
        EXPECT_EQ(fragment->EnsureElement()->InsertChild(fragment->GetChildCount(), child), 0);
        child->SetParent(fragment.get());
    }
    return fragment;
}

std::string Written(CXEKFragment& fragment, int32_t version, int* result)
{
    // The element name is the root that the expected texts start with, and result receives the
    // code that Write returned. The text can be partial when that code is not 0.
    return VelmWrittenXml(
        L"Fragment", [&](CXMLWriter* writer) { return fragment.EnsureElement()->Write(writer, 16, version); }, result,
        L"/Doc_0/Story.xml");
}

} // namespace

TEST(StoryFragmentTest, MarkersCollectAtMostOneItemAndCountIt)
{
    // The value means something different per type. A space marker repeats, so value 3 gives three
    // blanks in one item, while a tab marker with value 2 still gives a single tab; both give
    // nothing for 0. For line and paragraph markers the value turns the soft flag around: 0 gives
    // soft 1, and 1 gives soft 0. Type 0 collects nothing whatever its value.
    const struct {
        int type;
        int value;
        const char* items;
    } cases[] = {
        {CXEKMarker::kSpace, 3, "T\"   \"/0/0"},
        {CXEKMarker::kSpace, 0, ""},
        {CXEKMarker::kTab, 2, "T\"\\t\"/0/0"},
        {CXEKMarker::kTab, 0, ""},
        {CXEKMarker::kNewLine, 0, "B/1"},
        {CXEKMarker::kNewLine, 1, "B/0"},
        {CXEKMarker::kNewParagraph, 0, "T\"\\n\"/1/1"},
        {CXEKMarker::kNewParagraph, 1, "T\"\\n\"/0/1"},
        {CXEKMarker::kNewPage, 0, "P"},
        {0, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.value));
        std::unique_ptr<CXEKMarker> marker(NewMarker(c.type, c.value));
        OwnedItems items;
        // A count left from an earlier collect does not survive the next.
        marker->AdjustCollectedCount(5);
        // The list starts empty in each round, which is why the returned number can be compared
        // with the list size below.
        const int made = marker->Collect(items.list, nullptr, nullptr, 0);
        EXPECT_EQ(Describe(items.list), c.items);
        EXPECT_EQ(made, static_cast<int>(items.list.size()));
        EXPECT_EQ(marker->GetCollectedCount(), made);
        EXPECT_EQ(XEKStoryItemKind(marker.get()), kXEKStoryMarker);
    }
}

TEST(StoryFragmentTest, FragmentCollectsChildrenInOrderAndCountsThem)
{
    // Four children give three items: the piece names no blocks or objects and so adds nothing. It
    // sits in the middle to show that an empty child does not disturb the order around it.
    auto fragment = FragmentOf(7, {NewMarker(CXEKMarker::kSpace, 3), new CXEKPiece(),
                                   NewMarker(CXEKMarker::kNewParagraph, 0), NewMarker(CXEKMarker::kNewPage, 1)});
    OwnedItems items;
    fragment->CollectChildren(items.list, nullptr, nullptr, 0);
    EXPECT_EQ(Describe(items.list), "T\"   \"/0/0 T\"\\n\"/1/1 P");
    // The length follows the collected items and not the children: 1 for the space, 0 for the
    // piece, 1 for the paragraph and 1 for the page break.
    EXPECT_EQ(fragment->GetLength(), 3);
    EXPECT_EQ(fragment->GetChildCount(), 4);
    EXPECT_EQ(XEKStoryItemKind(fragment->GetChild(1)), kXEKStoryPiece);
    // Valid indexes run from 0 to 3 here; one past the end and a negative index both give null.
    EXPECT_EQ(fragment->GetChild(4), nullptr);
    EXPECT_EQ(fragment->GetChild(-1), nullptr);
    EXPECT_EQ(CXEKFragment().GetLength(), 0);
}

// The line feed that ends a fragment's text, unless the list already ends
// with a page break or with an image standing apart from the text.
TEST(StoryFragmentTest, AppendNewlineUnlessTheListEndsABlock)
{
    // The items are made with the table, and each round passes its item to OwnedItems, which
    // deletes it. An entry can therefore be used for one round only.
    const struct {
        const char* name;
        CXEKHtmlItem* last; // ends the list when given
        bool added;
    } cases[] = {
        {"empty list", nullptr, true},
        {"text", new CXEKHtmlText(L"a", 0, 0), true},
        {"paragraph end", new CXEKHtmlText(L"\n", 1, 1), true},
        {"page break", new CXEKHtmlPageBreak(), false},
        {"floating image", new CXEKHtmlImage(1, static_cast<const CXEKPageObject*>(nullptr)), false},
        {"inline image", new CXEKHtmlImage(1, static_cast<const CXEKPageObject*>(nullptr)), true},
    };
    // The placements are set by table position, so rows added or moved above the two images need
    // these indexes changed as well.
    cases[4].last->placement = kXEKPlaceFloating;
    cases[5].last->placement = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The paragraph marker is the last child, and its own collect is not run here. Its count
        // therefore starts at 0, and a 1 found later can come only from AppendNewline.
        auto fragment = FragmentOf(1, {NewMarker(CXEKMarker::kSpace, 1), NewMarker(CXEKMarker::kNewParagraph, 0)});
        auto* last = static_cast<CXEKMarker*>(fragment->GetChild(1));
        OwnedItems items;
        if (c.last != nullptr)
            items.list.push_back(c.last);
        const size_t before = items.list.size();
        fragment->AppendNewline(items.list);
        // This must stop the test on a mismatch, because back() below is undefined on an empty
        // list.
        ASSERT_EQ(items.list.size(), before + (c.added ? 1 : 0));
        if (c.added) {
            // The added line feed has soft flag 0, unlike the 1 that the same marker with value 0
            // gives when it is collected. This tells the two apart.
            EXPECT_EQ(Describe({items.list.back()}), "T\"\\n\"/0/1");
        }
        // The added item is booked on the last child, which keeps the counts in step with the
        // list; nothing is booked when nothing was added.
        EXPECT_EQ(last->GetCollectedCount(), c.added ? 1 : 0);
    }
    // A fragment without children adds nothing.
    CXEKFragment empty;
    OwnedItems items;
    empty.AppendNewline(items.list);
    EXPECT_TRUE(items.list.empty());
}

TEST(StoryFragmentTest, InsertedChildrenTakeTheirPlaceAndKind)
{
    CXEKFragment fragment;
    fragment.pageID = 3;
    auto* editor = static_cast<IXEKFragmentEditor*>(fragment.QueryInterface(IXEKFragmentEditor::kInterfaceId));
    ASSERT_NE(editor, nullptr);
    CXEKNode* marker = nullptr;
    CXEKNode* piece = nullptr;
    CXEKNode* ruby = nullptr;
    // The marker goes in first at 0, the piece then takes 0 and pushes it to 1, and the ruby group
    // asked for at 99 lands at the end, index 2. A position past the end is thus pulled back and
    // not refused.
    EXPECT_EQ(editor->InsertMarker(0, &marker), 0);
    EXPECT_EQ(editor->InsertPiece(0, &piece), 0);
    EXPECT_EQ(editor->InsertRubyGroup(99, &ruby), 0);
    ASSERT_EQ(fragment.GetChildCount(), 3);
    EXPECT_EQ(fragment.GetChild(0), piece);
    EXPECT_EQ(fragment.GetChild(1), marker);
    EXPECT_EQ(fragment.GetChild(2), ruby);
    EXPECT_EQ(XEKStoryItemKind(ruby), kXEKStoryRuby);
    // A marker made by the editor starts with type 0, the type that collects nothing until it is
    // given a real one.
    EXPECT_EQ(static_cast<CXEKMarker*>(marker)->type, 0);
    EXPECT_EQ(marker->GetParent(), &fragment);
    // Both interfaces lead to each other and to the fragment.
    EXPECT_EQ(editor->QueryInterface(IXEKFragment::kInterfaceId), static_cast<IXEKFragment*>(&fragment));
    EXPECT_EQ(editor->QueryInterface(kXEKInterfaceObject), &fragment);
    // An interface number the fragment does not know gives null.
    EXPECT_EQ(fragment.QueryInterface(77), nullptr);
    editor->SetName(L"f");
    EXPECT_STREQ(fragment.GetName(), L"f");
    // An empty name removes the name, so the getter returns null and not an empty string.
    editor->SetName(L"");
    EXPECT_EQ(fragment.GetName(), nullptr);
    editor->SetPageID(9);
    EXPECT_EQ(fragment.GetPageID(), 9);
    // Takes out the marker and leaves the piece at 0 and the ruby group at 1. Index 2 is then out
    // of range and gives 5, while a fragment that has no children at all gives 1.
    EXPECT_EQ(editor->RemoveChild(1), 0);
    EXPECT_EQ(fragment.GetChildCount(), 2);
    EXPECT_EQ(editor->RemoveChild(2), 5);
    EXPECT_EQ(CXEKFragment().EnsureElement()->RemoveChild(0, true), 1);
}

TEST(StoryFragmentTest, MoveChildWithinTheList)
{
    // The target is the index the child has after the move. Moving 1 to 2 in 0123 takes out the 1,
    // leaving 023, and puts it back at index 2: 0213. Equal indexes, a source past the end and a
    // negative target give 5 and leave the order alone.
    const struct {
        int from;
        int to;
        int result;
        const char* order;
    } cases[] = {
        {0, 3, 0, "1230"}, {3, 0, 0, "3012"}, {1, 2, 0, "0213"},
        {2, 2, 5, "0123"}, {4, 0, 5, "0123"}, {0, -1, 5, "0123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        // The values 0 to 3 number the children by their first position, so the joined digits
        // spell the order after the move.
        auto fragment = FragmentOf(1, {NewMarker(1, 0), NewMarker(1, 1), NewMarker(1, 2), NewMarker(1, 3)});
        EXPECT_EQ(fragment->EnsureElement()->MoveChild(c.from, c.to), c.result);
        std::string order;
        for (int n = 0; n < fragment->GetChildCount(); ++n)
            order += std::to_string(static_cast<CXEKMarker*>(fragment->GetChild(n))->value);
        EXPECT_EQ(order, c.order);
    }
    EXPECT_EQ(CXEKFragment().EnsureElement()->MoveChild(0, 1), CXEKFragmentElement::kMoveWithoutChildren);
}

// A child moved within its own fragment ends where it was asked to go, and
// every other child keeps its one place: none doubled, none lost.
TEST(StoryFragmentTest, MoveChildFromItselfMovesWithinTheList)
{
    // Here the index is the target and n the child taken, the reverse of the argument order of
    // MoveChild. A target of 9 is pulled back to the end: taking child 1 from 0123 leaves 023, and
    // it is added last as 0231. Moving a child to its own place succeeds with 0, where MoveChild
    // returns 5.
    const struct {
        int index;
        int n;
        const char* order;
    } cases[] = {
        {0, 2, "2013"}, {3, 0, "1230"}, {1, 1, "0123"}, {9, 1, "0231"}, {2, 3, "0132"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + "->" + std::to_string(c.index));
        auto fragment = FragmentOf(1, {NewMarker(1, 0), NewMarker(1, 1), NewMarker(1, 2), NewMarker(1, 3)});
        EXPECT_EQ(fragment->EnsureElement()->MoveChildFrom(c.index, fragment.get(), c.n), 0);
        std::string order;
        for (int n = 0; n < fragment->GetChildCount(); ++n)
            order += std::to_string(static_cast<CXEKMarker*>(fragment->GetChild(n))->value);
        EXPECT_EQ(order, c.order);
    }
}

TEST(StoryFragmentTest, MoveChildFromAnotherFragment)
{
    // Target and source share page 5, which a move between fragments requires; the third fragment
    // is on page 6 and has to be refused.
    auto target = FragmentOf(5, {NewMarker(1, 0), NewMarker(1, 1)});
    auto source = FragmentOf(5, {NewMarker(1, 7), NewMarker(1, 8)});
    auto otherPage = FragmentOf(6, {NewMarker(1, 9)});
    CXEKFragmentElement* editor = target->EnsureElement();
    EXPECT_EQ(editor->MoveChildFrom(0, nullptr, 0), 5);
    EXPECT_EQ(editor->MoveChildFrom(0, otherPage.get(), 0), CXEKFragmentElement::kMoveOtherPage);
    // The refused move must leave both fragments as they were.
    EXPECT_EQ(otherPage->GetChildCount(), 1);
    EXPECT_EQ(target->GetChildCount(), 2);
    // The source has children 0 and 1, so child 2 does not exist.
    EXPECT_EQ(editor->MoveChildFrom(0, source.get(), 2), 5);
    // Kept before the move so that the test can show the same node changes owner, with its parent
    // link, and is not replaced by a copy. The target then holds the values 0, 8, 1 and the source
    // keeps the 7.
    CXEKNode* moved = source->GetChild(1);
    EXPECT_EQ(editor->MoveChildFrom(1, source.get(), 1), 0);
    ASSERT_EQ(target->GetChildCount(), 3);
    EXPECT_EQ(target->GetChild(1), moved);
    EXPECT_EQ(moved->GetParent(), target.get());
    ASSERT_EQ(source->GetChildCount(), 1);
    EXPECT_EQ(static_cast<CXEKMarker*>(source->GetChild(0))->value, 7);
}

TEST(StoryFragmentTest, WritesAttributesAndChildrenPerVersion)
{
    auto fragment = FragmentOf(12, {NewMarker(CXEKMarker::kSpace, 3), NewMarker(CXEKMarker::kNewParagraph, 0),
                                    NewMarker(CXEKMarker::kNewPage, 1)});
    fragment->name = new CWideString(L"f1");
    // Starts at a value that is not a success code, so a 0 afterwards comes from the write.
    int result = -1;
    EXPECT_EQ(Written(*fragment, 0x101, &result),
              "<Fragment Name=\"f1\" PageID=\"12\"><Marker Type=\"Space\" Value=\"3\"/>"
              "<Marker Type=\"NewParagraph\" Value=\"0\"/><Marker Type=\"NewPage\" Value=\"1\"/></Fragment>");
    EXPECT_EQ(result, 0);

    // Ruby groups are left out before 1.2; from 1.2 on their companion
    // writes them, and a group without entries is refused.
    CXEKNode* ruby = nullptr;
    ASSERT_EQ(fragment->EnsureElement()->InsertRubyGroup(1, &ruby), 0);
    EXPECT_EQ(Written(*fragment, 0x101, &result).find("RubyGroup"), std::string::npos);
    EXPECT_EQ(result, 0);
    Written(*fragment, 0x102, &result);
    EXPECT_EQ(result, CXEKFragmentElement::kRubyContent);
    CXEKReference* guideText = nullptr;
    CXEKReference* base = nullptr;
    // The entry hands out two references. Only the base is filled, so the guide text is written as
    // an empty element, and the write still succeeds.
    ASSERT_EQ(static_cast<CXEKRuby*>(ruby)->EnsureElement()->AppendEntry(&guideText, &base), 0);
    std::vector<int32_t> ids = {5};
    // The entry points into the vector, which must live until AppendEntry has run. Style 0 leaves
    // no StyleID attribute in the expected text.
    XEKReferenceEntry entry{0, ids.data(), 1};
    ASSERT_EQ(base->EnsureElement()->AppendEntry(&entry), 0);
    EXPECT_NE(Written(*fragment, 0x102, &result).find("<RubyGroup><Ruby><GuideText/><Base><ReferenceObj RefIDList=\"[5]\"/>"),
              std::string::npos);
    EXPECT_EQ(result, 0);

    // A page ID of 0 and a marker type without a word, here 9, stop the write, each with its own
    // code.
    const struct {
        int32_t pageID;
        int markerType;
        int result;
    } faults[] = {
        {0, CXEKMarker::kSpace, CXEKFragmentElement::kNoPageID},
        {4, 9, CXEKFragmentElement::kMarkerContent},
    };
    for (const auto& f : faults) {
        auto bad = FragmentOf(f.pageID, {NewMarker(f.markerType, 0)});
        Written(*bad, 0x102, &result);
        EXPECT_EQ(result, f.result);
    }
    EXPECT_EQ(fragment->EnsureElement()->Write(nullptr, 16, 0x102), 5);
}

TEST(StoryFragmentTest, CloneCopiesWhatItCanAndRemapsThePage)
{
    // A fragment without children has nothing to copy, and its clone is null.
    EXPECT_EQ(CXEKFragment().Clone(nullptr), nullptr);
    auto fragment = FragmentOf(20, {NewMarker(CXEKMarker::kTab, 2), NewMarker(CXEKMarker::kNewLine, 1)});
    fragment->name = new CWideString(L"n");
    std::unique_ptr<CXEKFragment> copy(fragment->Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), L"n");
    ASSERT_EQ(copy->GetChildCount(), 2);
    EXPECT_NE(copy->GetChild(0), fragment->GetChild(0));
    EXPECT_EQ(static_cast<CXEKMarker*>(copy->GetChild(0))->value, 2);
    EXPECT_EQ(copy->GetChild(1)->GetParent(), copy.get());

    // New numbers follow the order of the Add calls, starting after 100: 7 becomes 101 and 20
    // becomes 102. The checks below depend on this order.
    CXEKIDMap map;
    map.Init(100);
    map.Add(7);
    map.Add(20);
    copy->RemapIDs(map);
    EXPECT_EQ(copy->GetPageID(), 102);

    // A piece is copied whole and renumbered with the page.
    auto* piece = new CXEKPiece();
    // Block 7 is in the map and block 3 is not, so the copy should read 101 and 3 after the remap
    // while the source still reads 7.
    const int32_t blocks[] = {7, 3};
    ASSERT_EQ(piece->EnsureElement()->SetBlockIDs(blocks, 2), 0);
    auto withPiece = FragmentOf(20, {NewMarker(CXEKMarker::kTab, 2), piece});
    std::unique_ptr<CXEKFragment> pieceCopy(withPiece->Clone(nullptr));
    ASSERT_NE(pieceCopy, nullptr);
    auto* copied = dynamic_cast<CXEKPiece*>(pieceCopy->GetChild(1));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, piece);
    EXPECT_EQ(copied->GetParent(), pieceCopy.get());
    pieceCopy->RemapIDs(map);
    EXPECT_EQ(copied->GetBlockID(0), 101);
    EXPECT_EQ(copied->GetBlockID(1), 3);
    EXPECT_EQ(piece->GetBlockID(0), 7);

    // A ruby group is copied with its entries.
    auto withRuby = FragmentOf(20, {new CXEKRuby()});
    // A value other than the default shows that the field was really copied.
    static_cast<CXEKRuby*>(withRuby->GetChild(0))->align = 2;
    std::unique_ptr<CXEKFragment> rubyCopy(withRuby->Clone(nullptr));
    ASSERT_NE(rubyCopy, nullptr);
    ASSERT_EQ(rubyCopy->GetChildCount(), 1);
    auto* copiedRuby = dynamic_cast<CXEKRuby*>(rubyCopy->GetChild(0));
    ASSERT_NE(copiedRuby, nullptr);
    EXPECT_NE(copiedRuby, withRuby->GetChild(0));
    EXPECT_EQ(copiedRuby->align, 2);
    EXPECT_EQ(copiedRuby->GetParent(), rubyCopy.get());
}

TEST(StoryFragmentTest, PositionsOfCollectedItems)
{
    StoryTextDouble item({L"ab", L"cd", L"ef", L"gh"}, {});
    item.objectID = 4;
    item.runs = {L"a", L"b", L"c", L"d"};
    // Records as the double makes them: {4, n, 0} for run n.
    const struct {
        XEKStoryPosition position;
        int result;
        int index;
    } cases[] = {
        {{4, 2, 0}, 1, 2},
        {{4, 9, 0}, 1, 3},
        {{5, 0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        int index = -1;
        EXPECT_EQ(item.FindPosition(nullptr, 0, c.position, &index), c.result);
        EXPECT_EQ(index, c.index);
    }
    XEKStoryPosition record;
    // Index 99 is pulled back to the last run in the same way.
    EXPECT_EQ(item.GetPositionAt(nullptr, 0, 99, &record), 1);
    EXPECT_EQ(record.line, 3);
    std::unique_ptr<CXEKMarker> space(NewMarker(CXEKMarker::kSpace, 0));
    // A marker has no position in the page, so the query returns 0.
    EXPECT_EQ(space->GetPositionAt(nullptr, 0, 0, &record), 0);
    // Position queries leave the count of the last collect alone.
    EXPECT_EQ(item.GetCollectedCount(), 0);
}

}  // namespace ORVIA_UNITY_ID
