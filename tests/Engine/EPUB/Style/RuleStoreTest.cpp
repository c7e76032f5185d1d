#include "Engine/EPUB/Style/RuleStore.h"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Engine/EPUB/Style/Style.h"
#include "StyleFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using RuleStore = StyleTest;

std::string Selectors(const std::wstring& text)
{
    std::vector<EPKSelector> list;
    EXPECT_TRUE(ParseSelectorList({text.data(), text.data() + text.size()}, list));
    std::string out;
    for (const EPKSelector& selector : list) {
        if (!out.empty())
            out += " | ";
        out += StyleText::Steps({selector.Subject}) + StyleText::Steps(selector.Steps);
    }
    return out;
}

TEST_F(RuleStore, SelectorsParse)
{
    struct Case {
        const wchar_t* text;
        const char* selectors; // subject, then the steps right to left
    };
    const Case cases[] = {
        {L"p", "<64>"},
        {L"*", "<0>"},
        {L"*.x", "<0.x>"},
        {L"p.x", "<64.x>"},
        {L"p#x.y", "<64#x.y>"},
        {L"BODY", "<14>"},
        {L"a:link", "<2>"},
        {L"a:hover", "<1>"},
        {L"input[type=text]", "<1>"},
        {L"math", "<1>"},
        {L"div p", "<64><27 >"},
        {L"div>p", "<64><27>>"},
        {L"div > p", "<64><27>>"},
        {L"div\t\n p", "<64><27 >"},
        {L"h1 + p ~ span", "<73><64~><37+>"},
        {L"> p", "<64>"},
        {L"div >", "<27>"},
        {L"h1, h2 ,p", "<37> | <38> | <64>"},
        {L",", ""},
        {L"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StyleText::Narrow(c.text));
        EXPECT_EQ(Selectors(c.text), c.selectors);
    }
}

TEST_F(RuleStore, SelectorsFileIntoBuckets)
{
    EXPECT_EQ(ParseSheet(L"*{color:red} .x{color:red} *.y{color:red} p.x{color:red} p{color:red} p#x.y{color:red}"),
              "#x.y@64: Font{color=#ff0000}\n"
              ".x: Font{color=#ff0000}\n"
              ".x@64: Font{color=#ff0000}\n"
              ".y: Font{color=#ff0000}\n"
              "tag64: Font{color=#ff0000}\n"
              "*: Font{color=#ff0000}\n");
}

TEST_F(RuleStore, EntriesFoldBySheetAndSteps)
{
    auto package = NewPackage();
    const CWideString name(L"a.css");
    CEPKCssParser& parser = *package->CssParser();
    parser.ParseText(CWideString(L"h1, h2 {color:red} div p{margin-left:1px} div>p{color:blue}"), &name, 3,
                     package.get());
    parser.ParseText(CWideString(L"h1{color:green}"), &name, 4, package.get());
    // One sheet folds h1 rules together; another sheet makes its own entry.
    // A child and a descendant selector with the same compounds fold.
    EXPECT_EQ(StyleText::DescribeStore(package->RuleStore(), true),
              "tag37 3/0: Font{color=#ff0000}\n"
              "tag37 4/0: Font{color=#008000}\n"
              "tag38 3/0: Font{color=#ff0000}\n"
              "tag64<27 > 3/1: Font{color=#0000ff} Margin{left=1px}\n");
    const CEPKRuleStore& store = package->RuleStore();
    const CEPKRuleEntries* h1 = store.FindTagBucket(Tag(L"h1"));
    const CEPKRuleEntries* h2 = store.FindTagBucket(Tag(L"h2"));
    ASSERT_TRUE(h1 != nullptr && h2 != nullptr);
    // h1 took the rule's record, h2 a copy with its own id.
    const CEPKStyle* first = h1->Entries()[0].Style;
    const CEPKStyle* second = h2->Entries()[0].Style;
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Key, std::vector<int>{first->Id});
    EXPECT_EQ(second->Key, std::vector<int>{second->Id});
    EXPECT_NE(first->Id, second->Id);
    EXPECT_EQ(store.StyleStore.at(first->Id), first);
    EXPECT_EQ(store.MatchedCache.at(first->Key), first);
    EXPECT_EQ(store.StyleCount(), 4u);
}

TEST_F(RuleStore, IdsCountFromOne)
{
    auto package = NewPackage();
    EXPECT_EQ(package->NextSequenceId(), 1);
    EXPECT_EQ(package->NextSequenceId(), 2);
    bool made = false;
    EPKStyleSheet* sheet = package->FindOrAddStyleSheet(CWideString(L"a.css"), &made);
    EXPECT_TRUE(made);
    EXPECT_EQ(sheet->Id, 3);
    EXPECT_FALSE(sheet->Loaded);
    EXPECT_EQ(package->FindOrAddStyleSheet(CWideString(L"a.css"), &made), sheet);
    EXPECT_FALSE(made);
    const CWideString name(L"a.css");
    package->CssParser()->ParseText(CWideString(L"p{color:red}"), &name, 9, package.get());
    EXPECT_EQ(package->RuleStore().StyleStore.begin()->first, 4);
}

// A bucket that grows past a handful of entries still folds each later rule
// into the entry of its sheet and steps, made before or after it grew.
TEST_F(RuleStore, LargeBucketsFoldLikeSmallOnes)
{
    auto package = NewPackage();
    const CWideString name(L"a.css");
    CEPKCssParser& parser = *package->CssParser();
    std::wstring sheet;
    for (int i = 0; i < 12; ++i)
        sheet += L".k" + std::to_wstring(i) + L" p{color:red} ";
    // Folds into the first entry, then the last two, then the last one again.
    sheet += L".k0 p{margin-left:1px} .k10 p{margin-left:2px} .k11 p{margin-left:3px} .k11 p{margin-top:4px}";
    parser.ParseText(CWideString(sheet.c_str()), &name, 3, package.get());
    parser.ParseText(CWideString(L".k0 p{color:blue}"), &name, 4, package.get());
    const CEPKRuleEntries* bucket = package->RuleStore().FindTagBucket(Tag(L"p"));
    ASSERT_NE(bucket, nullptr);
    ASSERT_EQ(bucket->Entries().size(), 13u);
    const struct {
        size_t position;
        int sheet;
        const wchar_t* key;
        const char* style;
    } cases[] = {
        {0, 3, L".k0", "Font{color=#ff0000} Margin{left=1px}"},
        {5, 3, L".k5", "Font{color=#ff0000}"},
        {10, 3, L".k10", "Font{color=#ff0000} Margin{left=2px}"},
        {11, 3, L".k11", "Font{color=#ff0000} Margin{top=4px left=3px}"},
        {12, 4, L".k0", "Font{color=#0000ff}"},
    };
    for (const auto& c : cases) {
        const EPKRuleEntry& entry = bucket->Entries()[c.position];
        EXPECT_EQ(entry.SheetId, c.sheet) << c.position;
        ASSERT_EQ(entry.Steps.size(), 1u) << c.position;
        EXPECT_STREQ(entry.Steps[0].KeyText.GetString(), c.key) << c.position;
        EXPECT_EQ(StyleText::Describe(entry.Style), c.style) << c.position;
    }
}

// The records by id stay in increasing order whatever order they are filed
// in, and a missing id is found missing.
TEST_F(RuleStore, StyleIndexKeepsIdsInOrder)
{
    CEPKStyleIndex index;
    CEPKStyle records[6];
    const int filed[] = {5, 9, 2, 7, 1, 12};
    for (size_t i = 0; i < std::size(filed); ++i)
        index[filed[i]] = &records[i];
    EXPECT_EQ(index[9], &records[1]); // filed already: not filed again
    ASSERT_EQ(index.size(), 6u);
    const struct {
        int id;
        const CEPKStyle* found; // null for missing
    } cases[] = {{1, &records[4]}, {2, &records[2]}, {5, &records[0]}, {7, &records[3]},
                 {9, &records[1]}, {12, &records[5]}, {0, nullptr}, {6, nullptr}, {13, nullptr}};
    for (const auto& c : cases) {
        const auto it = std::as_const(index).find(c.id);
        EXPECT_EQ(it == index.end() ? nullptr : it->second, c.found) << c.id;
        if (c.found == nullptr) {
            EXPECT_THROW(index.at(c.id), std::out_of_range) << c.id;
        }
    }
    EXPECT_EQ(index.erase(7), 1u);
    EXPECT_EQ(index.erase(7), 0u);
    EXPECT_EQ(index.erase(12), 1u);
    std::vector<int> order;
    for (const auto& [id, style] : index)
        order.push_back(id);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 5, 9}));
    EXPECT_EQ(index.at(9), &records[1]);
}

// Tag buckets are found by index for the vocabulary's small ids and through
// the map beyond them; a tag without rules has none.
TEST_F(RuleStore, TagBucketsOfSmallAndLargeIds)
{
    CEPKRuleStore store;
    const int filed[] = {64, 255, 256, 4000};
    for (int tag : filed) {
        EPKSelector selector;
        selector.Subject.Tag = tag;
        ASSERT_TRUE(store.AddRule(new CEPKStyle(), {selector}, 3, 0)) << tag;
    }
    for (int tag : filed) {
        const CEPKRuleEntries* entries = store.FindTagBucket(tag);
        ASSERT_NE(entries, nullptr) << tag;
        EXPECT_EQ(entries, &store.TagBuckets.at(tag)) << tag;
        EXPECT_EQ(entries->Entries().size(), 1u) << tag;
    }
    for (int tag : {-1, 2, 63, 257, 100000})
        EXPECT_EQ(store.FindTagBucket(tag), nullptr) << tag;
    store.Clear();
    EXPECT_EQ(store.FindTagBucket(64), nullptr);
    EXPECT_EQ(store.FindTagBucket(4000), nullptr);
}

// A stack of style ids is a node reached one id at a time from the empty
// stack (node 0): the same id on the same stack is the same node, and the
// styles kept at a node stay apart by kind and start-empty flag until the
// store is cleared.
TEST_F(RuleStore, StackNodesKeepTheirStyles)
{
    CEPKRuleStore store;
    const uint32_t a = store.StackNode(0, 5);
    const uint32_t ab = store.StackNode(a, 6);
    const uint32_t b = store.StackNode(0, 6);
    const uint32_t aEmpty = store.StackNode(a, 0);
    const uint32_t ba = store.StackNode(b, 5);
    const std::vector<uint32_t> nodes{0, a, ab, b, aEmpty, ba};
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (size_t j = i + 1; j < nodes.size(); ++j)
            EXPECT_NE(nodes[i], nodes[j]) << i << " " << j;
    }
    EXPECT_EQ(store.StackNode(0, 5), a);
    EXPECT_EQ(store.StackNode(a, 6), ab);
    EXPECT_EQ(store.StackNode(b, 5), ba);
    // Steps taken again in any turn from one stack, past the two the stack
    // remembers, lead where they led the first time.
    const uint32_t ac = store.StackNode(a, 7);
    const int kTurns[] = {6, 7, 6, 0, 6, 7, 7, 0, 0, 6, 8, 7, 6, 0};
    for (int id : kTurns) {
        const uint32_t expected = id == 6 ? ab : id == 7 ? ac : id == 0 ? aEmpty : store.StackNode(a, id);
        EXPECT_EQ(store.StackNode(a, id), expected) << id;
    }
    EXPECT_EQ(store.StackNode(a, 8), store.StackNode(a, 8));
    EXPECT_NE(store.StackNode(a, 8), ac);

    const CEPKStyle* style = EPKEmptyStyle();
    EXPECT_EQ(store.StackStyle(ab, true, 2), nullptr);
    store.KeepStackStyle(ab, true, 2, style);
    EXPECT_EQ(store.StackStyle(ab, true, 2), style);
    EXPECT_EQ(store.StackStyle(ab, false, 2), nullptr);
    EXPECT_EQ(store.StackStyle(ab, true, 0), nullptr);
    EXPECT_EQ(store.StackStyle(ba, true, 2), nullptr);
    EXPECT_EQ(store.StackStyle(99999, true, 2), nullptr);
    EXPECT_EQ(store.StackStyle(ab, true, 3), nullptr);
    store.KeepStackStyle(0, false, 1, style);
    EXPECT_EQ(store.StackStyle(0, false, 1), style);

    store.Clear();
    EXPECT_EQ(store.StackStyle(ab, true, 2), nullptr);
    EXPECT_EQ(store.StackStyle(0, false, 1), nullptr);
    EXPECT_EQ(store.StackNode(0, 7), 1u);
}

TEST_F(RuleStore, RulesThatStoreNothing)
{
    EXPECT_EQ(ParseSheet(L",{color:red}"), "");
    EXPECT_EQ(ParseSheet(L"p{foo:bar}"), "");
    auto package = NewPackage();
    const CWideString name(L"a.css");
    package->CssParser()->ParseText(CWideString(L",{color:red} p{colour:red}"), &name, 9, package.get());
    EXPECT_EQ(package->RuleStore().StyleCount(), 0u);
    // No id was spent on the dropped records.
    EXPECT_EQ(package->NextSequenceId(), 1);
}

TEST_F(RuleStore, FoldingEmptiesFacesOfMergedFamilies)
{
    CEPKRuleStore store;
    auto* first = new CEPKStyle();
    first->MakeFont()->Families = {L"a"};
    static EPKFontFace* const kFace = reinterpret_cast<EPKFontFace*>(0x10);
    first->Font->Faces = {kFace};
    int adoptions = 0;
    CEPKStyle* slot = nullptr;
    store.AddToStyle(slot, first, adoptions);
    EXPECT_EQ(slot, first);
    EXPECT_EQ(adoptions, 1);
    CEPKStyle later;
    later.MakeFont()->Weight = 700;
    store.AddToStyle(slot, &later, adoptions);
    EXPECT_EQ(adoptions, 1);
    EXPECT_TRUE(slot->Font->Faces.empty());
    EXPECT_EQ(slot->Font->Weight, 700);
    store.Clear();
    EXPECT_EQ(store.StyleCount(), 0u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
