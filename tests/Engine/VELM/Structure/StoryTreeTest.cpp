/*
 * Tests the tree of groups and items below a section: edits to children and fragments, ownership
 * and depth rules, outlines and item ranges, XML output, page-range pruning and copying, and one
 * full round trip through a story part. Changes go through element or editing interfaces, and the
 * resulting order is compared as a joined string of names or page IDs. Moving a node between
 * owners must update its parent and depth, while a refused edit must leave the trees as they were.
 * The last test needs a book context and so runs on a fixture.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Structure/FragmentElement.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmStoryTree.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// The version is a parameter because it decides which attributes are written.
std::string Written(CXEKStructGroup& group, int32_t version, int* result = nullptr)
{
    return VelmWrittenXml(L"Section", [&](CXMLWriter* writer) { return group.EnsureElement()->Write(writer, 16, version); },
                          result);
}

// A root group holding the items P, Q and R.
void AddPQR(CXEKStructGroup& root)
{
    VelmAddItem(root, L"P");
    VelmAddItem(root, L"Q");
    VelmAddItem(root, L"R");
}

// The item's fragments by their page IDs, joined by blanks.
std::string FragmentPages(const CXEKStructItem& item)
{
    std::string out;
    for (int n = 0; n < item.GetFragmentCount(); ++n)
        out += (n > 0 ? " " : "") + std::to_string(item.GetFragment(n)->pageID);
    return out;
}

// New fragments on the pages, in order, through the editing interface.
void AddFragments(CXEKStructItem& item, std::initializer_list<int32_t> pages)
{
    auto* edit = static_cast<IXEKStructItemEdit*>(item.QueryInterface(IXEKStructItemEdit::kInterfaceId));
    ASSERT_NE(edit, nullptr);
    for (int32_t page : pages) {
        IXEKFragment* made = nullptr;
        // Inserting at the current count appends, which keeps the pages in the order given.
        ASSERT_EQ(edit->NewFragment(item.GetFragmentCount(), &made), 0);
        ASSERT_NE(made, nullptr);
        static_cast<CXEKFragment*>(made)->pageID = page;
    }
}

} // namespace

TEST(StoryTreeTest, MoveChildTakesOutThenInserts)
{
    // The target index applies after the child has been taken out: moving 0 to 2 turns P Q R into
    // Q R and then Q R P. The target must be one of the present indexes, so 3 is refused, and so
    // is a move to the same place.
    const struct {
        int from;
        int to;
        int result;
        const wchar_t* order;
    } cases[] = {
        {0, 2, 0, L"Q R P"}, {2, 0, 0, L"R P Q"}, {1, 1, 5, L"P Q R"}, {0, 3, 5, L"P Q R"}, {-1, 0, 5, L"P Q R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "," << c.to);
        // A new tree for every row, so that no row depends on the order an earlier one left
        // behind.
        CXEKStructGroup root;
        AddPQR(root);
        EXPECT_EQ(root.EnsureElement()->MoveChild(c.from, c.to), c.result);
        EXPECT_EQ(VelmChildNames(root), c.order);
    }
    CXEKStructGroup empty;
    // A group without children reports its own code instead of the 5 used for a bad index.
    EXPECT_EQ(empty.EnsureElement()->MoveChild(0, 1), CXEKStructGroupElement::kNoChildren);
    EXPECT_EQ(empty.EnsureElement()->RemoveChild(0), CXEKStructGroupElement::kNoChildren);
}

TEST(StoryTreeTest, NewChildrenAndRemoval)
{
    CXEKStructGroup root;
    AddPQR(root);
    CXEKStructGroup* group = nullptr;
    ASSERT_EQ(root.EnsureElement()->NewGroup(10, &group), 0); // past the end: appended
    group->name = L"G";
    CXEKStructItem* item = nullptr;
    ASSERT_EQ(root.EnsureElement()->NewItem(0, &item), 0);
    // An item's name is a pointer, so it can be absent altogether, unlike the plain string of a
    // group.
    item->name = new CWideString(L"I");
    EXPECT_EQ(VelmChildNames(root), L"I P Q R G");
    EXPECT_EQ(group->GetParent(), &root);
    EXPECT_EQ(item->GetParent(), &root);
    // There are five children, so 5 is one past the end and is refused. The next call removes P,
    // which the new item has pushed to index 1.
    EXPECT_EQ(root.EnsureElement()->RemoveChild(5), 5);
    EXPECT_EQ(root.EnsureElement()->RemoveChild(1), 0);
    EXPECT_EQ(VelmChildNames(root), L"I Q R G");
    EXPECT_EQ(root.GetChild(4), nullptr);

    EXPECT_EQ(root.QueryInterface(CXEKStructGroup::kGroupInterfaceId), &root);
    EXPECT_EQ(root.QueryInterface(CXEKStructGroup::kNodeInterfaceId), &root);
    EXPECT_EQ(root.QueryInterface(CXEKStructGroup::kEditInterfaceId), root.EnsureElement());
    EXPECT_EQ(root.EnsureElement()->QueryInterface(CXEKStructGroup::kGroupInterfaceId), &root);
    EXPECT_EQ(root.QueryInterface(72), nullptr);
}

// Children move between groups and out of sections; a group never lands in
// its own subtree, and a group is never its own source.
TEST(StoryTreeTest, TakingChildrenKeepsOneOwner)
{
    // Builds A with P and B, B with C, and C with Q, while D stays empty beside A.
    CXEKSection section;
    CXEKStructGroup* a = VelmAddGroup(section, L"A");
    CXEKStructGroup* d = VelmAddGroup(section, L"D");
    VelmAddItem(*a, L"P");
    CXEKStructGroup* b = VelmAddGroup(*a, L"B");
    CXEKStructGroup* c = VelmAddGroup(*b, L"C");
    VelmAddItem(*c, L"Q");

    // Child 1 of A is B, so two rows try to put B into itself and into C below it. Group 0 of the
    // section is A, which also contains C. A has only the children 0 and 1, so index 2 is missing.
    const struct {
        const char* what;
        CXEKStructGroup* to;
        CXEKStructGroup* fromGroup;
        CXEKSection* fromSection;
        int sourceIndex;
    } refused[] = {
        {"own source", a, a, nullptr, 0},
        {"into itself", b, a, nullptr, 1},
        {"below itself", c, a, nullptr, 1},
        {"section group below itself", c, nullptr, &section, 0},
        {"missing child", d, a, nullptr, 2},
        {"null source", d, nullptr, nullptr, 0},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        CXEKStructGroupElement& edit = *r.to->EnsureElement();
        // A row without a source section goes to TakeGroupChild, so the null source row reaches it
        // with a null group.
        const int result = r.fromSection != nullptr ? edit.TakeSectionChild(0, r.fromSection, r.sourceIndex)
                                                    : edit.TakeGroupChild(0, r.fromGroup, r.sourceIndex);
        EXPECT_EQ(result, 5);
        // The whole tree is compared after every refusal, since a child taken out before the check
        // failed would be lost.
        EXPECT_EQ(VelmChildNames(*a), L"P B");
        EXPECT_EQ(VelmChildNames(*b), L"C");
        EXPECT_EQ(VelmChildNames(*c), L"Q");
        EXPECT_EQ(VelmGroupNames(section), L"A D");
    }

    // An item up from C into A, then B over to D, then D into C (now in D's
    // own subtree: refused) and A into D.
    ASSERT_EQ(a->EnsureElement()->TakeGroupChild(0, c, 0), 0);
    EXPECT_EQ(VelmChildNames(*a), L"Q P B");
    EXPECT_EQ(VelmChildNames(*c), L"");
    EXPECT_EQ(a->GetChild(0)->GetParent(), a);
    // B has moved to index 2 of A because Q went in at the front. Target 5 is past the end of D
    // and appends.
    ASSERT_EQ(d->EnsureElement()->TakeGroupChild(5, a, 2), 0);
    EXPECT_EQ(VelmChildNames(*d), L"B");
    EXPECT_EQ(b->GetParent(), d);
    // D has depth 1, B now 2 and C 3. C's depth follows from its new ancestors although C itself
    // was not moved.
    EXPECT_EQ(c->GetDepth(), 3);
    // Group 1 of the section is D, which now holds B and through it C.
    EXPECT_EQ(c->EnsureElement()->TakeSectionChild(0, &section, 1), 5);
    // D receives A from the section that also holds D. D drops from index 1 to 0 in the section
    // but stays the same object, so the pointer is still good.
    ASSERT_EQ(d->EnsureElement()->TakeSectionChild(0, &section, 0), 0);
    EXPECT_EQ(VelmGroupNames(section), L"D");
    EXPECT_EQ(VelmChildNames(*d), L"A B");
    EXPECT_EQ(a->GetParent(), d);
    EXPECT_EQ(a->GetDepth(), 2);
}

// Edits keep every tree within the depth the story part can read back.
TEST(StoryTreeTest, EditsStayWithinTheDepthLimit)
{
    const int limit = CXEKStructGroup::MaxDepth();
    CXEKStructGroup root;
    CXEKStructGroup* deepest = &root;
    // A group without a parent has depth 1, so limit - 1 more groups bring the deepest one exactly
    // to the limit.
    for (int depth = 1; depth < limit; ++depth)
        deepest = VelmAddGroup(*deepest, L"g");
    ASSERT_EQ(deepest->GetDepth(), limit);
    EXPECT_EQ(root.GetHeight(), limit);
    CXEKStructGroup* none = nullptr;
    EXPECT_EQ(deepest->EnsureElement()->NewGroup(0, &none), 5);
    // A refused insertion leaves the caller's pointer as it was.
    EXPECT_EQ(none, nullptr);
    // The out pointer may be null when the caller does not need the new item.
    EXPECT_EQ(deepest->EnsureElement()->NewItem(0, nullptr), 0); // items add no level

    // A subtree two levels high fits one level higher up only.
    CXEKStructGroup other;
    CXEKStructGroup* tall = VelmAddGroup(other, L"t");
    VelmAddGroup(*tall, L"u");
    CXEKStructGroup* parent = static_cast<CXEKStructGroup*>(deepest->GetParent());
    // The parent sits at depth limit - 1, so two more levels would reach limit + 1. One step
    // higher, the same subtree ends exactly at the limit. The refusal must leave it in its old
    // group, or the second call would find nothing at index 0.
    EXPECT_EQ(parent->EnsureElement()->TakeGroupChild(0, &other, 0), 5);
    CXEKStructGroup* grandparent = static_cast<CXEKStructGroup*>(parent->GetParent());
    EXPECT_EQ(grandparent->EnsureElement()->TakeGroupChild(0, &other, 0), 0);
    EXPECT_EQ(root.GetHeight(), limit);
}

TEST(StoryTreeTest, OutlineDepthsAndItemRanges)
{
    CXEKStructGroup root;
    root.name = L"R";
    CXEKStructGroup* g1 = VelmAddGroup(root, L"G1");
    VelmAddItem(*g1, L"a");
    CXEKStructGroup* g2 = VelmAddGroup(*g1, L"G2");
    VelmAddItem(*g2, L"b");
    VelmAddItem(*g2, L"c");
    VelmAddItem(root, L"d");
    CXEKStructGroup* g3 = VelmAddGroup(root, L"");
    VelmAddItem(*g3, L"e");

    std::vector<__EK_FLOWSECTIONENTRY> entries;
    // Both calls fill one vector, so the index runs on from the two entries of G1 to those of the
    // root. The first argument is the depth given to the group itself, and subgroups count up from
    // there.
    g1->CollectOutline(4, entries);
    root.CollectOutline(2, entries);
    // Items do not appear in an outline. The last row is the group with an empty name, which is
    // reported as a null name rather than an empty string.
    const struct {
        int depth;
        const wchar_t* name;
    } expected[] = {{4, L"G1"}, {5, L"G2"}, {2, L"R"}, {3, L"G1"}, {4, L"G2"}, {3, nullptr}};
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].kind, 1);
        EXPECT_EQ(entries[i].index, static_cast<int>(i));
        EXPECT_EQ(entries[i].depth, expected[i].depth);
        EXPECT_EQ(entries[i].name == nullptr ? std::wstring(L"(null)") : std::wstring(entries[i].name),
                  expected[i].name == nullptr ? std::wstring(L"(null)") : std::wstring(expected[i].name));
    }

    // Items come in document order: those of a subgroup stand where the subgroup stands among its
    // siblings.
    std::vector<CXEKStructItem*> items;
    root.CollectItems(items);
    std::wstring order;
    for (const CXEKStructItem* item : items)
        order += VelmNodeName(item);
    EXPECT_EQ(order, L"abcde");

    // Groups count depth first from the root (0): their items' ranges.
    const struct {
        int n;
        bool found;
        int before;
        int end;
    } ranges[] = {{0, true, 10, 15}, {1, true, 10, 13}, {2, true, 11, 13}, {3, true, 14, 15}, {4, false, 15, 0}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.n);
        int n = r.n;
        int before = 10;
        int end = 0;
        EXPECT_EQ(root.FindGroupItemRange(n, before, end), r.found);
        EXPECT_EQ(before, r.before);
        EXPECT_EQ(end, r.end);
    }
}

TEST(StoryTreeTest, WritesSubSectionsAndParagraphs)
{
    // Whether a type is written depends on the version as well: type 12 appears at 0x102 but not
    // at 0x101, while type 3 appears already at 0x100. Types 0 and 21 give no attribute even at
    // 0x102.
    const struct {
        int32_t type;
        int32_t version;
        const char* typeAttribute;
    } types[] = {
        {12, 0x101, ""}, {12, 0x102, " Type=\"Foreword\""}, {3, 0x100, " Type=\"Table\""},
        {0, 0x102, ""},  {21, 0x102, ""},                   {20, 0x102, " Type=\"TitlePage\""},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.typeAttribute);
        CXEKStructGroup group;
        group.EnsureElement()->SetName(L"x");
        group.EnsureElement()->SetType(t.type);
        int result = -1;
        EXPECT_EQ(Written(group, t.version, &result), std::string("<Section Name=\"x\"") + t.typeAttribute + "/>");
        EXPECT_EQ(result, 0);
    }

    CXEKStructGroup root;
    // An item with an empty name gets no Name attribute, whereas a group writes Name even when it
    // is empty.
    VelmAddItem(root, L"", 5);
    CXEKStructGroup* sub = VelmAddGroup(root, L"", 1);
    VelmAddItem(*sub, L"p");
    int result = -1;
    EXPECT_EQ(Written(root, 0x102, &result),
              "<Section Name=\"\"><Paragraph StyleID=\"5\"/><SubSection Name=\"\" Type=\"Heading\">"
              "<Paragraph Name=\"p\"/></SubSection></Section>");
    EXPECT_EQ(result, 0);
    // The older version leaves out the paragraph's StyleID but keeps the Heading type of the
    // subsection.
    EXPECT_EQ(Written(root, 0x101, &result),
              "<Section Name=\"\"><Paragraph/><SubSection Name=\"\" Type=\"Heading\"><Paragraph Name=\"p\"/>"
              "</SubSection></Section>");
    EXPECT_EQ(root.EnsureElement()->Write(nullptr, 16, 0x102), 5);
}

// Pruning removes what lies on the pages and every group left empty;
// copying keeps only what lies on them.
TEST(StoryTreeTest, PruneAndCloneByPageRange)
{
    VelmPagedItems paged;
    CXEKStructGroup root;
    root.name = L"R";
    root.type = 7;
    VelmAddItem(root, L"p1", 1);
    CXEKStructGroup* a = VelmAddGroup(root, L"A");
    VelmAddItem(*a, L"p2", 2);
    CXEKStructGroup* b = VelmAddGroup(*a, L"B");
    VelmAddItem(*b, L"p3", 3);
    VelmAddItem(root, L"p5", 5);

    // The range is half open and keeps p3 and p5. A loses its own item p2 but is still copied,
    // because B below it holds p3.
    std::unique_ptr<CXEKStructGroup> copy(root.EnsureElement()->Clone(nullptr, 3, 6));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, L"R");
    EXPECT_EQ(copy->GetType(), 7);
    EXPECT_EQ(VelmChildNames(*copy), L"A p5");
    // Children are handed out as plain nodes, and AsGroup gives the group behind one.
    ASSERT_NE(CXEKStructGroup::AsGroup(copy->GetChild(0)), nullptr);
    EXPECT_EQ(VelmChildNames(*CXEKStructGroup::AsGroup(copy->GetChild(0))), L"B");
    EXPECT_EQ(copy->GetChild(1)->GetParent(), copy.get());
    // Nothing lies on these pages, so there is no copy.
    EXPECT_EQ(root.EnsureElement()->Clone(nullptr, 6, 9), nullptr);

    CXEKIDMap map;
    // The first ID handed out is 21. It replaces style 3 of p3, the first item of the copy.
    map.Init(20);
    map.Add(3);
    copy->EnsureElement()->RemapIds(map);
    std::vector<CXEKStructItem*> items;
    copy->CollectItems(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->styleID, 21);

    // Pages 2 and 3 take p2 and p3 with them, which empties B and then A. The result tells whether
    // the group itself is now empty: false while p1 and p5 remain, true once they are gone.
    EXPECT_FALSE(root.EnsureElement()->PruneRange(2, 4));
    EXPECT_EQ(VelmChildNames(root), L"p1 p5");
    EXPECT_TRUE(root.EnsureElement()->PruneRange(0, 10));
    EXPECT_EQ(root.GetChildCount(), 0);
}

// An item writes its fragments with their pieces and markers; a fragment
// that cannot be written fails the whole write instead of being left out.
TEST(StoryTreeTest, ItemWritesItsFragments)
{
    CXEKStructGroup root;
    CXEKStructItem* item = VelmAddItem(root, L"p", 7);
    auto* fragment = new CXEKFragment;
    fragment->pageID = 12;
    // The fragment is attached by hand instead of through NewFragment, so its parent has to be set
    // here as well.
    item->fragment = new std::vector<CXEKFragment*>{fragment};
    fragment->SetParent(item);
    CXEKNode* piece = nullptr;
    // InsertPiece and InsertMarker hand back plain nodes, which must be cast to the concrete class
    // before their own members can be used.
    ASSERT_EQ(fragment->EnsureElement()->InsertPiece(0, &piece), 0);
    const int32_t blocks[] = {1, 2};
    ASSERT_EQ(static_cast<CXEKPiece*>(piece)->EnsureElement()->SetBlockIDs(blocks, 2), 0);
    CXEKNode* marker = nullptr;
    ASSERT_EQ(fragment->EnsureElement()->InsertMarker(1, &marker), 0);
    static_cast<CXEKMarker*>(marker)->type = CXEKMarker::kNewParagraph;

    int result = -1;
    EXPECT_EQ(Written(root, 0x102, &result),
              "<Section Name=\"\"><Paragraph Name=\"p\" StyleID=\"7\"><Fragment PageID=\"12\"><Piece>"
              "<ReferenceBlockList>[1 2]</ReferenceBlockList></Piece><Marker Type=\"NewParagraph\" Value=\"0\"/>"
              "</Fragment></Paragraph></Section>");
    EXPECT_EQ(result, 0);

    // Page ID 0 counts as no page. The fragment's code has to travel up through the item and the
    // group to arrive here unchanged, and the text written so far does not matter.
    fragment->pageID = 0;
    Written(root, 0x102, &result);
    EXPECT_EQ(result, CXEKFragmentElement::kNoPageID);
}

// The paragraph editor: name and style, new fragments at any place, moves
// as the group's children move, and a fragment taken from another item
// has one owner afterwards.
TEST(StoryTreeTest, ItemEditorEditsNameStyleAndFragments)
{
    CXEKStructGroup root;
    CXEKStructItem* item = VelmAddItem(root, nullptr);
    ASSERT_NE(item, nullptr);
    // QueryInterface returns an untyped pointer, so the cast must name exactly the interface that
    // was asked for.
    auto* edit = static_cast<IXEKStructItemEdit*>(item->QueryInterface(IXEKStructItemEdit::kInterfaceId));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit, static_cast<IXEKStructItemEdit*>(item->EnsureElement()));
    EXPECT_EQ(edit->QueryInterface(CXEKStructItem::kParagraphInterfaceId), item);
    EXPECT_EQ(edit->QueryInterface(IXEKStructItemEdit::kInterfaceId), edit);
    EXPECT_EQ(edit->QueryInterface(72), nullptr);

    EXPECT_EQ(item->GetName(), nullptr);
    ASSERT_EQ(edit->SetName(L"intro"), 0);
    EXPECT_STREQ(item->GetName(), L"intro");
    // Null removes the name, so it reads back as null and not as an empty string.
    ASSERT_EQ(edit->SetName(nullptr), 0);
    EXPECT_EQ(item->GetName(), nullptr);
    ASSERT_EQ(edit->SetStyleID(42), 0);
    EXPECT_EQ(item->GetStyleID(), 42);
    // A cleared style reads back as 0.
    ASSERT_EQ(edit->ClearStyleID(), 0);
    EXPECT_EQ(item->GetStyleID(), 0);

    // An item without fragments answers with its own code, whatever the indexes.
    EXPECT_EQ(edit->MoveFragment(0, 1), CXEKStructItemElement::kNoFragments);
    EXPECT_EQ(edit->RemoveFragment(0), CXEKStructItemElement::kNoFragments);
    AddFragments(*item, {1, 2, 3});
    IXEKFragment* front = nullptr;
    ASSERT_EQ(edit->NewFragment(0, &front), 0);
    static_cast<CXEKFragment*>(front)->pageID = 9;
    EXPECT_EQ(FragmentPages(*item), "9 1 2 3");
    EXPECT_EQ(static_cast<CXEKFragment*>(front)->GetParent(), item);

    // Unlike the table for child moves, these rows share one item and build on each other: the
    // first puts 9 at the end, the second brings it back, and the refused ones must leave that
    // order alone.
    const struct {
        int from;
        int to;
        int result;
        const char* order;
    } moves[] = {
        {0, 3, 0, "1 2 3 9"}, {3, 0, 0, "9 1 2 3"}, {1, 1, 5, "9 1 2 3"}, {0, 4, 5, "9 1 2 3"}, {-1, 0, 5, "9 1 2 3"},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.from << "," << m.to);
        EXPECT_EQ(edit->MoveFragment(m.from, m.to), m.result);
        EXPECT_EQ(FragmentPages(*item), m.order);
    }

    CXEKStructItem* other = VelmAddItem(root, nullptr);
    AddFragments(*other, {7});
    // Refused are a missing source, an index past the other item's only fragment, and the item as
    // its own source.
    EXPECT_EQ(edit->TakeFragment(0, nullptr, 0), 5);
    EXPECT_EQ(edit->TakeFragment(0, other, 1), 5);
    EXPECT_EQ(edit->TakeFragment(0, item, 1), 5);
    EXPECT_EQ(FragmentPages(*item), "9 1 2 3");
    // Fetched before the move, because the other item no longer has a fragment 0 afterwards.
    CXEKFragment* moved = other->GetFragment(0);
    // Index 2 counts in the receiving item: 7 goes in after 9 and 1.
    ASSERT_EQ(edit->TakeFragment(2, other, 0), 0);
    EXPECT_EQ(FragmentPages(*item), "9 1 7 2 3");
    EXPECT_EQ(FragmentPages(*other), "");
    EXPECT_EQ(moved->GetParent(), item);

    EXPECT_EQ(edit->RemoveFragment(5), 5);
    ASSERT_EQ(edit->RemoveFragment(0), 0);
    EXPECT_EQ(FragmentPages(*item), "1 7 2 3");
    // Kept: the caller owns the fragment taken out.
    std::unique_ptr<CXEKFragment> kept(item->GetFragment(1));
    ASSERT_EQ(item->EnsureElement()->RemoveFragmentEx(1, false), 0);
    EXPECT_EQ(FragmentPages(*item), "1 2 3");
}

// What the editor changed is what the item writes.
TEST(StoryTreeTest, EditedItemWritesItsNewState)
{
    CXEKStructGroup root;
    CXEKStructItem* item = VelmAddItem(root, nullptr);
    ASSERT_NE(item, nullptr);
    CXEKStructItemElement& edit = *item->EnsureElement();
    ASSERT_EQ(edit.SetName(L"p"), 0);
    ASSERT_EQ(edit.SetStyleID(3), 0);
    AddFragments(*item, {12, 13});
    // Puts page 13 before page 12, so the output shows the edited order and not the order of
    // creation.
    ASSERT_EQ(edit.MoveFragment(1, 0), 0);
    int result = -1;
    EXPECT_EQ(Written(root, 0x102, &result),
              "<Section Name=\"\"><Paragraph Name=\"p\" StyleID=\"3\"><Fragment PageID=\"13\"/>"
              "<Fragment PageID=\"12\"/></Paragraph></Section>");
    EXPECT_EQ(result, 0);
    // Without a style the attribute disappears instead of being written as 0. Removing fragment 0
    // drops page 13, which the move had put first.
    ASSERT_EQ(edit.ClearStyleID(), 0);
    ASSERT_EQ(edit.RemoveFragment(0), 0);
    EXPECT_EQ(Written(root, 0x102, &result),
              "<Section Name=\"\"><Paragraph Name=\"p\"><Fragment PageID=\"12\"/></Paragraph></Section>");
}

// Takes its context, part writing and log reading from the base class. It has its own name because
// GoogleTest does not allow TEST and TEST_F in one suite.
class StoryTreeDepthTest : public VelmBookTest {};

// A chain of groups as deep as edits allow, ending in the deepest content a
// paragraph holds, reads back whole.
TEST_F(StoryTreeDepthTest, DeepestTreeReadsBack)
{
    const int limit = CXEKStructGroup::MaxDepth();
    CXEKSection section;
    section.name = L"s";
    CXEKStructGroup* deepest = VelmAddGroup(section, L"g");
    // The first group already has depth 1 below the section, so limit - 1 more reach the limit.
    for (int depth = 1; depth < limit; ++depth)
        deepest = VelmAddGroup(*deepest, L"g");
    VelmAddItem(*deepest, L"p");
    std::string xml = VelmWrittenXml(
        L"Story", [&](CXMLWriter* writer) { return section.EnsureElement()->Write(writer, 16, 0x102); });
    // The editing calls build only an empty paragraph, and its text is then swapped for one with
    // ruby content. The search text must match the writer's output exactly, and the assertion
    // keeps an unsuccessful search from reaching replace.
    const std::string leaf = "<Paragraph Name=\"p\"/>";
    const size_t at = xml.find(leaf);
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, leaf.size(),
                "<Paragraph Name=\"p\"><Fragment PageID=\"1\"><RubyGroup><Ruby><GuideText><ReferenceObj RefIDList=\"[1]\"/>"
                "</GuideText><Base><ReferenceObj RefIDList=\"[2]\"/></Base></Ruby></RubyGroup></Fragment></Paragraph>");
    const wchar_t kPath[] = L"/Doc_0/Story.xml";
    Write(kPath, "<?xml version='1.0' encoding='UTF-8'?><StructureRoot>" + xml + "</StructureRoot>");
    // The same two numbers the section was written with, here with the version first. They must be
    // set before the story is loaded.
    m_context.SetFormat(0x102, 16);
    CXEKStructureDoc doc;
    doc.SetContext(&m_context);
    // Remembers where the log stood, so that only messages from this load count. None are
    // expected.
    const int before = m_context.GetDiagLog().GetCount();
    EXPECT_EQ(doc.LoadStory(kPath), 0);
    // The document is a local and is destroyed before the fixture's context, so the context must
    // not keep pointing to it.
    m_context.SetStructureDoc(nullptr);
    EXPECT_EQ(DescribeFrom(before), L"");
    ASSERT_NE(doc.story, nullptr);
    const CXEKStructGroup* group = doc.story->front()->GetGroup(0);
    ASSERT_NE(group, nullptr);
    // The full height shows that no level was dropped on reading.
    EXPECT_EQ(group->GetHeight(), limit);
    std::vector<CXEKStructItem*> items;
    group->CollectItems(items);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_NE(items[0]->fragment, nullptr);
    // From here the checks go down step by step to the innermost reference, since a reader that
    // stopped early could still return the right number of groups and items.
    const CXEKFragment& fragment = *items[0]->fragment->front();
    ASSERT_NE(fragment.items, nullptr);
    const auto* ruby = dynamic_cast<const CXEKRuby*>(fragment.items->front());
    ASSERT_NE(ruby, nullptr);
    ASSERT_NE(ruby->ruby, nullptr);
    EXPECT_EQ(ruby->ruby->front()->base.GetEntryCount(), 1);
}

}  // namespace ORVIA_UNITY_ID
