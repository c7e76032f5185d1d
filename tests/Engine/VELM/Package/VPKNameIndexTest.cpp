// The package's name index: parts found by name through growth and removals,
// entries kept per part in their order, and the walk in name order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Package/VPKEntry.h"
#include "Engine/VELM/Package/VPKNameIndex.h"

namespace ORVIA_UNITY_ID {

namespace {

// Entries named like a book's parts; the index keeps pointers to them.
struct Entries {
    std::vector<std::unique_ptr<CVPKEntry>> owned;

    CVPKEntry* Make(const std::wstring& name, int section)
    {
        owned.push_back(std::make_unique<CVPKEntry>());
        owned.back()->name = name.c_str();
        owned.back()->sectionIndex = section;
        return owned.back().get();
    }
    // An entry whose name stays as ASCII bytes, as one read from a file.
    CVPKEntry* Stored(const std::string& bytes, int section)
    {
        owned.push_back(std::make_unique<CVPKEntry>());
        owned.back()->storedName = bytes.data();
        owned.back()->storedNameLength = static_cast<uint32_t>(bytes.size());
        owned.back()->sectionIndex = section;
        return owned.back().get();
    }
};

std::wstring PartName(int i)
{
    // Names that share long prefixes, as the pages of a book do.
    return L"/Doc_0/Pages/Page_" + std::to_wstring(i) + L"/Content.xml";
}

std::vector<std::wstring> OrderedNames(const CVPKNameIndex& index)
{
    std::vector<std::wstring> out;
    for (const CVPKNameIndex::Part* part : index.Ordered())
        out.emplace_back(part->name.ToString().GetString());
    return out;
}

TEST(VPKNameIndexTest, PartsAreFoundThroughGrowthAndRemovals)
{
    constexpr int kParts = 1500; // grows the table several times over
    Entries entries;
    CVPKNameIndex index;
    for (int i = 0; i < kParts; ++i)
        ASSERT_TRUE(index.Add(entries.Make(PartName(i), 0)));
    // Later sections add entries to parts that exist.
    for (int i = 0; i < kParts; i += 3)
        ASSERT_TRUE(index.Add(entries.Make(PartName(i), 1)));
    ASSERT_EQ(index.Size(), static_cast<size_t>(kParts));

    // Every fifth part goes, and the last one added: others move into the
    // places they leave.
    for (int i = 0; i < kParts; i += 5) {
        CVPKNameIndex::Part* part = index.Find(CWideString(PartName(i).c_str()));
        ASSERT_NE(part, nullptr) << i;
        index.Erase(part);
    }
    index.Erase(index.Find(CWideString(PartName(kParts - 1).c_str())));

    for (int i = 0; i < kParts; ++i) {
        const CVPKNameIndex::Part* part = index.Find(CWideString(PartName(i).c_str()));
        if (i % 5 == 0 || i == kParts - 1) {
            EXPECT_EQ(part, nullptr) << i;
            continue;
        }
        ASSERT_NE(part, nullptr) << i;
        EXPECT_EQ(std::wstring(part->name.ToString().GetString()), PartName(i));
        // Oldest first.
        ASSERT_EQ(part->entries.size(), i % 3 == 0 ? 2u : 1u) << i;
        EXPECT_EQ(part->entries.front()->sectionIndex, 0);
        EXPECT_EQ(part->entries.back()->sectionIndex, i % 3 == 0 ? 1 : 0);
    }
    // Names the index never held, one a prefix of a held name.
    EXPECT_EQ(index.Find(CWideString(L"/Doc_0/Pages/Page_1/")), nullptr);
    EXPECT_EQ(index.Find(CWideString(L"")), nullptr);
}

TEST(VPKNameIndexTest, EntryListsKeepTheirOrderInPlaceAndBeyond)
{
    // Lengths on both sides of what a list holds in place, grown and popped
    // across that boundary twice.
    for (const size_t length : {1u, 2u, 3u, 7u}) {
        Entries entries;
        std::vector<CVPKEntry*> expected;
        CVPKEntryList list;
        for (int round = 0; round < 2; ++round) {
            while (expected.size() < length) {
                expected.push_back(entries.Make(L"/p", static_cast<int>(expected.size())));
                list.push_back(expected.back());
            }
            ASSERT_EQ(list.size(), length);
            EXPECT_EQ(std::vector<CVPKEntry*>(list.begin(), list.end()), expected) << length;
            EXPECT_EQ(std::vector<CVPKEntry*>(list.rbegin(), list.rend()),
                      std::vector<CVPKEntry*>(expected.rbegin(), expected.rend()))
                << length;
            EXPECT_EQ(list.front(), expected.front());
            while (!expected.empty()) {
                ASSERT_EQ(list.back(), expected.back()) << length << " at " << expected.size();
                ASSERT_EQ(list[expected.size() - 1], expected.back());
                list.pop_back();
                expected.pop_back();
                ASSERT_EQ(list.size(), expected.size());
            }
            EXPECT_TRUE(list.empty());
        }
    }
}

TEST(VPKNameIndexTest, NamesKeptAsBytesAndWideNamesAreOneKey)
{
    // Names of a table read from a file, and the same parts written later
    // under wide names.
    const std::string table[] = {"/b/2", "/a", "/b/10", "/c"};
    Entries entries;
    CVPKNameIndex index;
    for (const std::string& name : table)
        ASSERT_TRUE(index.Add(entries.Stored(name, 0)));
    for (const wchar_t* name : {L"/c", L"/b/10", L"/d\u00e9"})
        ASSERT_TRUE(index.Add(entries.Make(name, 1)));
    EXPECT_EQ(index.Size(), 5u);
    for (const wchar_t* name : {L"/a", L"/b/2"})
        EXPECT_EQ(index.Find(CWideString(name))->entries.size(), 1u) << std::wstring(name);
    for (const wchar_t* name : {L"/c", L"/b/10"}) {
        const CVPKNameIndex::Part* part = index.Find(CWideString(name));
        ASSERT_NE(part, nullptr);
        ASSERT_EQ(part->entries.size(), 2u);
        EXPECT_TRUE(part->entries.front()->HasStoredName());
        EXPECT_EQ(std::wstring(part->entries.front()->Name().GetString()), name);
        EXPECT_FALSE(part->entries.back()->HasStoredName());
    }
    // A name beyond ASCII orders after every ASCII one, by character.
    EXPECT_EQ(OrderedNames(index), (std::vector<std::wstring>{L"/a", L"/b/10", L"/b/2", L"/c", L"/d\u00e9"}));
    const std::vector<const CVPKNameIndex::Part*>& ordered = index.Ordered();
    EXPECT_EQ(index.LowerBound(ordered, CWideString(L"/b/")), 1u);
    EXPECT_TRUE(ordered[2]->name.StartsWith(VPKPartName::Of(CWideString(L"/b/"))));
    EXPECT_FALSE(ordered[3]->name.StartsWith(VPKPartName::Of(CWideString(L"/b/"))));
    EXPECT_EQ(index.Find(CWideString(L"/d")), nullptr);
}

TEST(VPKNameIndexTest, OrderedWalkFollowsChangesAndFindsPrefixes)
{
    Entries entries;
    CVPKNameIndex index;
    EXPECT_TRUE(index.Ordered().empty());
    for (const wchar_t* name : {L"/b/2", L"/a", L"/b/10", L"/c", L"/b/1"})
        ASSERT_TRUE(index.Add(entries.Make(name, 0)));
    EXPECT_EQ(OrderedNames(index), (std::vector<std::wstring>{L"/a", L"/b/1", L"/b/10", L"/b/2", L"/c"}));

    // A part made by Obtain takes part in the walk; one erased leaves it.
    CVPKEntry* made = entries.Make(L"/b/0", 0);
    CVPKNameIndex::Part* part = index.Obtain(made->name);
    ASSERT_NE(part, nullptr);
    part->entries.push_back(made);
    EXPECT_EQ(index.Obtain(CWideString(L"/b/0")), index.Find(CWideString(L"/b/0")));
    index.Erase(index.Find(CWideString(L"/a")));
    const std::vector<const CVPKNameIndex::Part*>& ordered = index.Ordered();
    EXPECT_EQ(OrderedNames(index), (std::vector<std::wstring>{L"/b/0", L"/b/1", L"/b/10", L"/b/2", L"/c"}));

    struct Case {
        const wchar_t* name;
        size_t position;
    };
    for (const Case& c : {Case{L"/", 0}, Case{L"/b/", 0}, Case{L"/b/10", 2}, Case{L"/b/3", 4}, Case{L"/d", 5}})
        EXPECT_EQ(index.LowerBound(ordered, CWideString(c.name)), c.position) << std::wstring(c.name);

    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Find(CWideString(L"/c")), nullptr);
    EXPECT_TRUE(index.Ordered().empty());
    ASSERT_TRUE(index.Add(entries.Make(L"/again", 0)));
    EXPECT_NE(index.Find(CWideString(L"/again")), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
