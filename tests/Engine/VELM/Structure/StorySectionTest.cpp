/*
 * Tests a section as the owner of top-level groups: numbering and item ranges, outline entries,
 * inserting, moving, removing and taking groups, XML output, and pruning or copying by page range.
 * Edits go through the element from EnsureElement, and the tree is then checked through the
 * section by names, parents and counts. Groups and items are built with the Velm helpers, and
 * AddTwoGroups supplies the tree shared by the range tests. Refused edits return 5, except that
 * moving or removing in a section without groups returns kNoGroups.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Structure/Story.h"
#include "support/velm/VelmStoryTree.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

std::string Written(CXEKSection& section, int* result = nullptr)
{
    return VelmWrittenXml(L"Story", [&](CXMLWriter* writer) { return section.EnsureElement()->Write(writer, 16, 0x102); },
                          result);
}

// Two groups: the first with three items, the second with a subgroup of
// two.
void AddTwoGroups(CXEKSection& section)
{
    CXEKStructGroup* first = VelmAddGroup(section, L"G1");
    VelmAddItem(*first, L"a", 1);
    VelmAddItem(*first, L"b", 1);
    VelmAddItem(*first, L"c", 2);
    CXEKStructGroup* second = VelmAddGroup(section, L"G2");
    CXEKStructGroup* sub = VelmAddGroup(*second, L"S");
    VelmAddItem(*sub, L"d", 3);
    VelmAddItem(*sub, L"e", 3);
}

} // namespace

TEST(StorySectionTest, SectionNumbersGiveItemRanges)
{
    CXEKSection section;
    AddTwoGroups(section);
    // Number 0 is the section itself and the groups follow depth first. Counting starts at 7, so
    // all five items span 7 to 12, G1 spans 7 to 10 and G2 spans 10 to 12. S has the same range as
    // G2 because it holds all of its items. Number 4 does not exist: the counter has moved past
    // all five items, and end keeps its -1.
    const struct {
        int number;
        int found;
        int counter;
        int end;
    } cases[] = {{0, 1, 7, 12}, {1, 1, 7, 10}, {2, 1, 10, 12}, {3, 1, 10, 12}, {4, 0, 12, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        int number = c.number;
        int counter = 7;
        int end = -1;
        EXPECT_EQ(section.FindRange(number, counter, end), c.found);
        EXPECT_EQ(counter, c.counter);
        EXPECT_EQ(end, c.end);
    }
    std::vector<CXEKStructItem*> items;
    section.CollectItems(items);
    EXPECT_EQ(items.size(), 5u);

    // One entry is already there, so new ones must be appended and numbered from 1. The section,
    // G1, G2 and S bring the total to five.
    std::vector<__EK_FLOWSECTIONENTRY> entries(1);
    section.name = L"main";
    EXPECT_EQ(section.AddTreeEntries(entries), 0);
    ASSERT_EQ(entries.size(), 5u);
    // Slot 0 stands for the entry that was there before and is not checked. The loop folds 1 and 2
    // together: the section has kind 0 and groups at any level have kind 1.
    const int kinds[] = {0, 0, 1, 1, 2};
    const int depths[] = {0, 0, 1, 1, 2};
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].index, static_cast<int>(i));
        EXPECT_EQ(entries[i].kind, kinds[i] == 0 ? 0 : 1);
        EXPECT_EQ(entries[i].depth, depths[i]);
    }
    EXPECT_EQ(std::wstring(entries[1].name), L"main");
    EXPECT_EQ(std::wstring(entries[4].name), L"S");
}

TEST(StorySectionTest, GroupEdits)
{
    CXEKSection section;
    CXEKSectionElement& edit = *section.EnsureElement();
    EXPECT_EQ(edit.MoveGroup(0, 1), CXEKSectionElement::kNoGroups);
    EXPECT_EQ(edit.RemoveGroup(0), CXEKSectionElement::kNoGroups);
    VelmAddGroup(section, L"A");
    VelmAddGroup(section, L"B");
    CXEKStructGroup* c = nullptr;
    // An index past the end appends, so C becomes the third group.
    ASSERT_EQ(edit.InsertNewGroup(7, &c), 0);
    c->name = L"C";
    EXPECT_EQ(c->GetParent(), &section);
    EXPECT_EQ(VelmGroupNames(section), L"A B C");
    EXPECT_EQ(edit.MoveGroup(1, 1), 5);
    // A move does not clamp as an insertion does: 3 is refused with three groups.
    EXPECT_EQ(edit.MoveGroup(0, 3), 5);
    // A is taken out first, leaving B C, and then inserted at 2.
    EXPECT_EQ(edit.MoveGroup(0, 2), 0);
    EXPECT_EQ(VelmGroupNames(section), L"B C A");
    EXPECT_EQ(edit.RemoveGroup(3), 5);
    EXPECT_EQ(edit.RemoveGroup(0), 0);
    EXPECT_EQ(edit.RemoveGroup(0), 0);
    EXPECT_EQ(edit.RemoveGroup(0), 0);
    EXPECT_EQ(section.GetGroupCount(), 0);
    EXPECT_EQ(section.GetGroup(0), nullptr);

    EXPECT_EQ(section.QueryInterface(CXEKSection::kInterfaceId), &section);
    EXPECT_EQ(section.QueryInterface(CXEKSection::kEditInterfaceId), &edit);
    EXPECT_EQ(edit.QueryInterface(CXEKSection::kInterfaceId), &section);
    EXPECT_EQ(section.QueryInterface(69), nullptr);
}

// Taking from this very section would put one group in twice and lose
// another; taking an item where a group is wanted is refused.
TEST(StorySectionTest, TakingGroupsKeepsOneOwner)
{
    CXEKSection section;
    VelmAddGroup(section, L"A");
    VelmAddGroup(section, L"B");
    CXEKStructGroup* c = VelmAddGroup(section, L"C");
    VelmAddItem(*c, L"p");
    CXEKStructGroup* d = VelmAddGroup(*c, L"D");
    CXEKSectionElement& edit = *section.EnsureElement();
    const struct {
        int index;
        int sourceIndex;
    } selfTakes[] = {{0, 1}, {0, 2}, {2, 0}, {1, 1}};
    for (const auto& t : selfTakes) {
        EXPECT_EQ(edit.TakeGroupFromSection(t.index, &section, t.sourceIndex), 5);
        EXPECT_EQ(VelmGroupNames(section), L"A B C");
    }
    EXPECT_EQ(edit.TakeGroupFromSection(0, nullptr, 0), 5);
    // Child 0 of C is the item p and child 1 the group D, so index 2 lies past the end.
    EXPECT_EQ(edit.TakeGroupFromGroup(0, c, 0), 5); // an item
    EXPECT_EQ(edit.TakeGroupFromGroup(0, c, 2), 5);
    EXPECT_EQ(VelmChildNames(*c), L"p D");

    // D leaves C and goes in before B. It was one level below C and is now a top-level group,
    // hence depth 1.
    ASSERT_EQ(edit.TakeGroupFromGroup(1, c, 1), 0);
    EXPECT_EQ(VelmGroupNames(section), L"A D B C");
    EXPECT_EQ(VelmChildNames(*c), L"p");
    EXPECT_EQ(d->GetParent(), &section);
    EXPECT_EQ(d->GetDepth(), 1);

    CXEKSection other;
    // D's arrival has moved C from index 2 to 3.
    ASSERT_EQ(other.EnsureElement()->TakeGroupFromSection(0, &section, 3), 0);
    EXPECT_EQ(VelmGroupNames(other), L"C");
    EXPECT_EQ(c->GetParent(), &other);
    EXPECT_EQ(VelmGroupNames(section), L"A D B");
}

TEST(StorySectionTest, WritesNameAndSections)
{
    CXEKSection section;
    section.EnsureElement()->SetName(L"A");
    VelmAddGroup(section, L"");
    int result = -1;
    // An empty group name is still written as an attribute.
    EXPECT_EQ(Written(section, &result), "<Story Name=\"A\"><Section Name=\"\"/></Story>");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(section.EnsureElement()->Write(nullptr, 16, 0x102), 5);
}

TEST(StorySectionTest, PruneAndCopyByPageRange)
{
    VelmPagedItems paged;
    CXEKSection section;
    section.name = L"s";
    AddTwoGroups(section);

    // The range is half open and is matched against the numbers given to AddTwoGroups: 2 to 3
    // keeps c (2) but not d and e (3). G2 and S would be empty and are not copied.
    std::unique_ptr<CXEKSection> copy(section.EnsureElement()->CopyForRange(nullptr, 2, 3));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, L"s");
    EXPECT_EQ(VelmGroupNames(*copy), L"G1");
    EXPECT_EQ(VelmChildNames(*copy->GetGroup(0)), L"c");
    EXPECT_EQ(copy->GetGroup(0)->GetParent(), copy.get());
    // With no item in the range there is no copy at all, not an empty section.
    EXPECT_EQ(section.EnsureElement()->CopyForRange(nullptr, 4, 9), nullptr);

    CXEKIDMap map;
    // The first ID handed out is 41, and it replaces the style 2 of the only copied item, c.
    map.Init(40);
    map.Add(2);
    copy->EnsureElement()->UpdateGroups(map);
    std::vector<CXEKStructItem*> items;
    copy->CollectItems(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->styleID, 41);

    // Removing d and e empties S and then G2, and both go with them. The result is 1 once no group
    // is left, which also holds for a section that was already empty, as the last call shows.
    EXPECT_EQ(section.EnsureElement()->PruneGroups(3, 4), 0);
    EXPECT_EQ(VelmGroupNames(section), L"G1");
    EXPECT_EQ(section.EnsureElement()->PruneGroups(2, 3), 0);
    EXPECT_EQ(VelmChildNames(*section.GetGroup(0)), L"a b");
    EXPECT_EQ(section.EnsureElement()->PruneGroups(1, 2), 1);
    EXPECT_EQ(section.GetGroupCount(), 0);
    EXPECT_EQ(section.EnsureElement()->PruneGroups(1, 2), 1);
}

}  // namespace ORVIA_UNITY_ID
