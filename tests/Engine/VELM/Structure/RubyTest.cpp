/*
 * Exercises ruby groups, which pair guide text with base text by unit ID, through building,
 * writing, editing, copying and page reflow. The helpers build entries through the same element
 * object that the tests edit and write with, and a shared writing helper turns a group into XML
 * text for comparison. Most checks read a group back by the IDs in its references, so each test
 * picks IDs that tell its entries apart. The page test resolves those IDs against a small scene
 * and checks the resulting items.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/Story.h"
#include "support/velm/VelmFailingXmlWriter.h"
#include "support/velm/VelmScenePage.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

void AddIds(CXEKReference* reference, std::vector<int32_t> ids)
{
    // The entry only points into the local vector, which is gone on return. Tests read the IDs
    // afterwards, so they depend on AppendEntry copying them.
    XEKReferenceEntry entry{0, ids.data(), static_cast<int32_t>(ids.size())};
    ASSERT_EQ(reference->EnsureElement()->AppendEntry(&entry), 0);
}

// An entry whose guide text and base name the IDs (none: an empty
// reference).
void AddRuby(CXEKRuby& ruby, const std::vector<int32_t>& guideText, const std::vector<int32_t>& base)
{
    CXEKReference* guide = nullptr;
    CXEKReference* baseText = nullptr;
    ASSERT_EQ(ruby.EnsureElement()->AppendEntry(&guide, &baseText), 0);
    // An empty list skips AddIds, so the reference has no entry at all rather than one entry with
    // zero IDs.
    if (!guideText.empty())
        AddIds(guide, guideText);
    if (!base.empty())
        AddIds(baseText, base);
}

// The RubyGroup tag is named here because WriteXML writes only what belongs inside an element
// already started by its caller. The returned code reaches the test through result.
std::string Written(CXEKRuby& ruby, int version, int* result)
{
    return VelmWrittenXml(
        L"RubyGroup", [&](CXMLWriter* writer) { return ruby.EnsureElement()->WriteXML(writer, 16, version); }, result);
}

} // namespace

TEST(RubyTest, WritesAttributesAndEntries)
{
    struct Case {
        const char* name;
        int align;
        int position;
        int entries;
        int version;
        int result;
        const char* written; // a part of the output, or null for nothing
    };
    const Case cases[] = {
        {"defaults write no attribute", 0, 0, 1, 0x102, 0,
         "<RubyGroup><Ruby><GuideText><ReferenceObj RefIDList=\"[2]\"/></GuideText><Base><ReferenceObj "
         "RefIDList=\"[1 3]\"/></Base></Ruby></RubyGroup>"},
        {"words for align and position", 3, 1, 1, 0x102, 0, "<RubyGroup Align=\"DistributeLetter\" Position=\"After\">"},
        {"right", 2, 0, 1, 0x102, 0, "<RubyGroup Align=\"Right\">"},
        {"entries in order", 0, 0, 2, 0x102, 0, "</Ruby><Ruby>"},
        {"format 1.1 has no ruby groups", 1, 0, 1, 0x101, CXEKRubyElement::kBadVersion, nullptr},
        {"a group needs an entry", 0, 0, 0, 0x102, CXEKRubyElement::kNoEntries, nullptr},
    };
    for (const Case& c : cases) {
        CXEKRuby ruby;
        ruby.EnsureElement()->SetAlign(c.align);
        ruby.EnsureElement()->SetPosition(c.position);
        // Guide {2} and base {1, 3} are what the first case expects as "[2]" and "[1 3]".
        for (int i = 0; i < c.entries; ++i)
            AddRuby(ruby, {2}, {1, 3});
        int result = -1;
        const std::string xml = Written(ruby, c.version, &result);
        EXPECT_EQ(result, c.result) << c.name;
        // Refused cases have no expected text, so only their code is compared.
        if (c.written != nullptr) {
            EXPECT_NE(xml.find(c.written), std::string::npos) << c.name << ": " << xml;
        }
    }
    CXEKRuby ruby;
    EXPECT_EQ(ruby.EnsureElement()->WriteXML(nullptr, 16, 0x102), 5);
}

TEST(RubyTest, WriterFailuresAnswerTheirStep)
{
    CXEKRuby ruby;
    ruby.EnsureElement()->SetAlign(1);
    AddRuby(ruby, {2}, {1});
    // Runs one write in which the ruby's call number failAt, counted from 0, fails; -1 lets every
    // call succeed. It returns WriteXML's code and stores how many writer calls WriteXML made.
    auto writeWith = [&ruby](int failAt, int* calls) {
        IEosStream* stream = nullptr;
        EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
        int result = 0;
        {
            // The inner block destroys the writer before ReleaseStream lets go of the stream it
            // was built on.
            XMLWriterSettings settings;
            settings.noDeclaration = 1;
            settings.noByteOrderMark = 1;
            // The group's start tag is the writer's first call; the ruby's
            // calls come after it.
            CFailingXMLWriter writer(stream, failAt < 0 ? -1 : failAt + 1);
            EXPECT_EQ(writer.WriteDeclaration(&settings), 0);
            EXPECT_EQ(writer.StartElement(L"RubyGroup"), 0);
            // Calls made so far are subtracted, so the start tag is not counted as one of the
            // ruby's own.
            const int before = writer.Calls();
            result = ruby.EnsureElement()->WriteXML(&writer, 16, 0x102);
            *calls = writer.Calls() - before;
        }
        ReleaseStream(&stream);
        return result;
    };
    int calls = 0;
    ASSERT_EQ(writeWith(-1, &calls), 0);
    // The clean run sets the bound of the loop below; without this check a count of 0 would let
    // the loop pass untested.
    ASSERT_GT(calls, 4);
    // Every failing writer call ends the write with a code, never success.
    for (int failAt = 0; failAt < calls; ++failAt) {
        int ignored = 0;
        EXPECT_NE(writeWith(failAt, &ignored), 0) << failAt;
    }
}

TEST(RubyTest, EditsOfTheEntryList)
{
    CXEKRuby ruby;
    CXEKRubyElement& edit = *ruby.EnsureElement();
    // Moving in an empty list answers 1, unlike the 5 given for a bad index once entries exist.
    EXPECT_EQ(edit.MoveEntry(0, 1), 1);
    EXPECT_EQ(edit.RemoveEntry(0), 5);
    AddRuby(ruby, {}, {10});
    AddRuby(ruby, {}, {20});
    CXEKReference* guide = nullptr;
    CXEKReference* base = nullptr;
    // An index beyond the count appends.
    ASSERT_EQ(edit.AddEntry(9, &guide, &base), 0);
    AddIds(base, {30});
    ASSERT_EQ(edit.AddEntry(0, &guide, &base), 0);
    AddIds(base, {5});
    // Names each entry by the first ID of its base, which makes the list order visible. It also
    // shows that GetEntry accepts null for a reference the caller does not want.
    auto baseIds = [&ruby] {
        std::vector<int> out;
        for (int i = 0; i < ruby.GetEntryCount(); ++i) {
            CXEKReference* b = nullptr;
            EXPECT_EQ(ruby.GetEntry(i, nullptr, &b), 0);
            out.push_back((*b->referenceObj)[0]->refIDList[0]);
        }
        return out;
    };
    EXPECT_EQ(baseIds(), (std::vector<int>{5, 10, 20, 30}));
    // With four entries, a move onto the same index and a move to index 4 are both refused with 5.
    EXPECT_EQ(edit.MoveEntry(0, 0), 5);
    EXPECT_EQ(edit.MoveEntry(0, 4), 5);
    // The target is the final index: moving 0 to 3 turns 5, 10, 20, 30 into 10, 20, 30, 5.
    EXPECT_EQ(edit.MoveEntry(0, 3), 0);
    EXPECT_EQ(baseIds(), (std::vector<int>{10, 20, 30, 5}));
    EXPECT_EQ(edit.RemoveEntry(4), 5);
    EXPECT_EQ(edit.RemoveEntry(1), 0);
    EXPECT_EQ(baseIds(), (std::vector<int>{10, 30, 5}));
    EXPECT_EQ(ruby.GetEntry(3, &guide, &base), 5);

    EXPECT_TRUE(ruby.ContainsId(30));
    EXPECT_FALSE(ruby.ContainsId(20));
    // The casts matter because an interface's address can differ from that of the object
    // implementing it.
    EXPECT_EQ(ruby.QueryInterface(67), static_cast<IXEKRuby*>(&ruby));
    EXPECT_EQ(ruby.QueryInterface(145), static_cast<IXEKRubyEditor*>(&edit));
    EXPECT_EQ(ruby.QueryInterface(3), nullptr);
    EXPECT_EQ(XEKStoryItemKind(&ruby), kXEKStoryRuby);
}

TEST(RubyTest, CloneCopiesAndRemapRenumbers)
{
    CXEKRuby ruby;
    ruby.EnsureElement()->SetAlign(4);
    ruby.EnsureElement()->SetPosition(1);
    AddRuby(ruby, {7}, {8, 9});
    CXEKDocContext target(L"/tmp/");
    std::unique_ptr<CXEKRuby> copy(CXEKRuby::Clone(&ruby, &target));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetContext(), &target);
    EXPECT_EQ(copy->align, 4);
    EXPECT_EQ(copy->position, 1);
    ASSERT_EQ(copy->GetEntryCount(), 1);
    int written = -1;
    int copied = -1;
    // The texts are compared before remapping, since new IDs would make them differ.
    EXPECT_EQ(Written(*copy, 0x102, &copied), Written(ruby, 0x102, &written));
    EXPECT_EQ(copied, 0);

    CXEKIDMap* map = target.AttachMaxUnitID(40);
    ASSERT_NE(map, nullptr);
    // Only 7 and 9 enter the map; 8 is left out to show what happens to an unmapped ID.
    const int32_t seven = map->Add(7);
    const int32_t nine = map->Add(9);
    copy->RemapReferences(*map);
    EXPECT_TRUE(copy->ContainsId(seven));
    EXPECT_TRUE(copy->ContainsId(nine));
    EXPECT_TRUE(copy->ContainsId(8)); // not in the map: kept
    EXPECT_FALSE(copy->ContainsId(7));
    EXPECT_TRUE(ruby.ContainsId(7)); // the source is untouched
}

TEST(RubyTest, ReflowsOneRubyItemPerEntryOnThePage)
{
    VelmScenePage scene;
    scene.AddUnit(1, 0, 10, 20, 20);
    scene.AddUnit(2, 0, 0, 20, 8);
    CXEKLayer* layer = scene.AddLayer();
    CXEKPageBlock* block = VelmScenePage::AddBlock(layer);
    // Entries refer to the placed IDs 11 and 12, not to the units 1 and 2 behind them.
    VelmScenePage::Place(block, 11, 1);
    VelmScenePage::Place(block, 12, 2);
    scene.Bind();

    CXEKRuby ruby;
    ruby.EnsureElement()->SetAlign(2);
    AddRuby(ruby, {12}, {11}); // guide text over its base
    AddRuby(ruby, {}, {11});   // no guide text: still a ruby item
    AddRuby(ruby, {12}, {99}); // a base not on the page: no item
    XEKHtmlItemList items;
    XEKCharMap map;
    ruby.AppendItems(items, 3, &scene.page, 0, &map);
    ASSERT_EQ(items.size(), 2u);
    auto* first = dynamic_cast<CXEKHtmlRuby*>(items[0]);
    auto* second = dynamic_cast<CXEKHtmlRuby*>(items[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->align, 2);
    EXPECT_EQ(first->baseItems.size(), 1u);
    EXPECT_EQ(first->rubyItems.size(), 1u);
    EXPECT_EQ(second->baseItems.size(), 1u);
    EXPECT_TRUE(second->rubyItems.empty());
    // Two from the first entry (base and guide) and one from the second (base); the third adds
    // nothing.
    EXPECT_EQ(map.size(), 3u);
    // The box is the last entry's: its base alone.
    EXPECT_EQ(ruby.GetBox(), CDoubleRect(0, 10, 20, 20));
    // The list holds raw pointers, so the test deletes the items itself; clear() would only drop
    // the pointers.
    for (CXEKHtmlItem* item : items)
        delete item;

    // Without a page nothing is made.
    items.clear();
    ruby.AppendItems(items, 3, nullptr, 0, nullptr);
    EXPECT_TRUE(items.empty());
}

}  // namespace ORVIA_UNITY_ID
