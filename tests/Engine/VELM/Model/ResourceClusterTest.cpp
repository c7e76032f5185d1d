/*
 * Checks how resource clusters are written as XML, edited, sorted, changed, and bound when a Res
 * part is loaded. Most tests build a cluster by hand, often with MakeCluster, act on it through
 * the element that EnsureElement gives, and compare the XML, the result code or the item ids that
 * Ids reads back. CEditedResource and its companion CEditedElement take the place of real
 * resources where a test must see which calls reached an item. The last test loads a part from a
 * file instead and uses the fixture's context. Where a table drives a test, each row gets a fresh
 * cluster, so no state passes between rows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmModelDoubles.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

using EngineResult::Location;

// The kind picks the element name, together with the type in groups whose items share one kind:
// items of kind 20 become AxialShd, RadialShd or TriShd for types 0, 1 and 2. Rows that leave the
// type out get 0.
struct Item {
    int kind;
    int32_t id;
    int type = 0;
};

// A cluster of the kind holding test resources; the caller owns it.
std::unique_ptr<CXEKResourceCluster> MakeCluster(int kind, const std::vector<Item>& items)
{
    auto cluster = std::make_unique<CXEKResourceCluster>();
    cluster->SetKind(kind);
    for (const Item& item : items) {
        auto* resource = new CTestResource(item.kind, item.id, item.type);
        resource->SetParent(cluster.get());
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so cannot
        // stand in a function that returns the cluster.
        EXPECT_EQ(cluster->EnsureElement()->AddItem(resource), 0);
    }
    return cluster;
}

// Gives the ids in list order, so callers can check positions as well as contents. A cluster whose
// list was never made counts as empty. Every item has to derive from CXEKIdObject, as the result
// of the cast is used directly.
std::vector<int32_t> Ids(const CXEKResourceCluster& cluster)
{
    std::vector<int32_t> ids;
    if (cluster.items != nullptr)
        for (const CXEKNode* node : *cluster.items)
            ids.push_back(dynamic_cast<const CXEKIdObject*>(node)->id);
    return ids;
}

// Element names by group and item, and the groups a version or a profile
// leaves out.
TEST(ResourceClusterTest, WritesEachGroupUnderItsNames)
{
    struct Case {
        int kind;
        std::vector<Item> items;
        int32_t profile;
        int32_t version;
        int result;
        const char* xml;
    };
    // An item's kind need not equal its group's: Fonts, kind 10, holds 9 and 10, Images, kind 16,
    // holds 15 and 16, and Media, kind 17, holds 17 and 18. A group left out for its version or
    // profile writes nothing and still gives 0, as kind 11 does at 0x101 or at profile 8. A
    // refused item stops the write on the spot, so the text is cut short: Fonts keeps its good
    // first Font but gets no end tag, while Images, refused at its first item, is left with its
    // start tag unclosed.
    const Case cases[] = {
        {7, {{7, 1}, {7, 2}}, 16, 0x102, 0, "<ColorSpaces><ColorSpace ID=\"1\"/><ColorSpace ID=\"2\"/></ColorSpaces>"},
        {8, {{8, 3}}, 1, 0x100, 0, "<DrawParams><DrawParam ID=\"3\"/></DrawParams>"},
        {10, {{9, 4}, {10, 5}}, 16, 0x102, 0, "<Fonts><EmbeddedFontCluster ID=\"4\"/><Font ID=\"5\"/></Fonts>"},
        {11, {{11, 6}}, 16, 0x102, 0, "<Scripts><Script ID=\"6\"/></Scripts>"},
        {11, {{11, 6}}, 16, 0x101, 0, ""},
        {11, {{11, 6}}, 8, 0x102, 0, ""},
        {12, {{12, 7}}, 16, 0x100, 0, "<Functions><Function ID=\"7\"/></Functions>"},
        {12, {{12, 7}}, 8, 0x102, 0, ""},
        {13, {{13, 8}}, 1, 0x102, 0, "<Texts><Text ID=\"8\"/></Texts>"},
        {14, {{14, 9}}, 1, 0x102, 0, "<Paths><Path ID=\"9\"/></Paths>"},
        {16, {{15, 10}, {16, 11}}, 16, 0x102, 0, "<Images><ImageFileCluster ID=\"10\"/><Image ID=\"11\"/></Images>"},
        {17, {{17, 12}, {18, 13}}, 2, 0x102, 0, "<Media><Audio ID=\"12\"/><Video ID=\"13\"/></Media>"},
        {17, {{17, 12}}, 1, 0x102, 0, ""},
        {19, {{19, 14}}, 1, 0x100, 0, "<CompositeGraphicUnits><CompositeGraphicUnit ID=\"14\"/></CompositeGraphicUnits>"},
        {20,
         {{20, 15, 0}, {20, 16, 1}, {20, 17, 2}},
         1,
         0x100,
         0,
         "<Shadings><AxialShd ID=\"15\"/><RadialShd ID=\"16\"/><TriShd ID=\"17\"/></Shadings>"},
        {24, {{24, 18}}, 1, 0x100, 0, "<Patterns><Pattern ID=\"18\"/></Patterns>"},
        {25,
         {{25, 19, 1}, {25, 20, 5}, {25, 21, 9}},
         16,
         0x101,
         0,
         "<Controls><Button ID=\"19\"/><Radio ID=\"20\"/><ListBox ID=\"21\"/></Controls>"},
        {25, {{25, 19, 1}}, 16, 0x100, 0, ""},
        {25, {{25, 19, 1}}, 2, 0x102, 0, ""},
        {26, {{26, 22}}, 2, 0x101, 0, "<Tables><Table ID=\"22\"/></Tables>"},
        {26, {{26, 22}}, 2, 0x100, 0, ""},
        {26, {{26, 22}}, 1, 0x102, 0, ""},
        {7, {}, 16, 0x102, 0, "<ColorSpaces/>"},
        // Kinds and types a group does not hold.
        {21, {{21, 1}}, 16, 0x102, Location(2020, 337), ""},
        {0, {}, 16, 0x102, Location(2020, 337), ""},
        {10, {{10, 1}, {16, 2}}, 16, 0x102, Location(2020, 358), "<Fonts><Font ID=\"1\"/>"},
        {16, {{14, 2}}, 16, 0x102, Location(2020, 381), "<Images"},
        {17, {{16, 2}}, 16, 0x102, Location(2020, 401), "<Media"},
        {20, {{20, 2, 3}}, 16, 0x102, Location(2020, 426), "<Shadings"},
        {25, {{25, 2, 0}}, 16, 0x102, Location(2020, 471), "<Controls"},
    };
    for (const Case& c : cases) {
        const auto cluster = MakeCluster(c.kind, c.items);
        // Starts away from 0, so a write whose result never came back cannot pass for a success.
        int result = -1;
        const std::string xml = XEKWrittenXml(
            [&](CXMLWriter* writer) { return cluster->EnsureElement()->Write(writer, c.profile, c.version); },
            &result);
        EXPECT_EQ(result, c.result) << c.kind << " " << c.profile << " " << c.version;
        EXPECT_EQ(xml, c.xml) << c.kind << " " << c.profile << " " << c.version;
    }
}

// Image file clusters are a 1.2 form: a document read as 1.1 does not carry
// them into a 1.2 file, while one read as 1.2 keeps them.
TEST(ResourceClusterTest, ImageFilesOfAnOlderDocumentAreLeftOut)
{
    struct Case {
        int32_t readAs;
        int32_t writtenAs;
        const char* xml;
    };
    // Both versions count: only the row read as 0x101 and written as 0x102 loses item 1. Written
    // back as 0x101, the same cluster keeps it.
    const Case cases[] = {
        {0x101, 0x102, "<Images><Image ID=\"2\"/></Images>"},
        {0x101, 0x101, "<Images><ImageFileCluster ID=\"1\"/><Image ID=\"2\"/></Images>"},
        {0x102, 0x102, "<Images><ImageFileCluster ID=\"1\"/><Image ID=\"2\"/></Images>"},
    };
    for (const Case& c : cases) {
        // Declared before the cluster, so it is destroyed after it and the cluster's pointer to it
        // stays valid.
        CXEKDocContext context(L"/tmp/");
        context.SetFormat(c.readAs, 16);
        auto cluster = MakeCluster(16, {{15, 1}, {16, 2}});
        // Write is told only the target version; the version the document was read as has to come
        // from this context. In the table of the test above, where no context is set, an
        // ImageFileCluster is written at 0x102.
        cluster->SetContext(&context);
        int result = -1;
        EXPECT_EQ(XEKWrittenXml(
                      [&](CXMLWriter* writer) { return cluster->EnsureElement()->Write(writer, 16, c.writtenAs); },
                      &result),
                  c.xml);
        EXPECT_EQ(result, 0);
    }
}

// The item's kind suits the group, so AddItem accepts it and the failure comes only at the write,
// which reports the absent companion as kOutOfMemory.
TEST(ResourceClusterTest, AnItemWithoutCompanionCannotBeWritten)
{
    // Overrides the kind alone, which leaves GetElement as CXEKIdObject defines it.
    struct CNoCompanion final : CXEKIdObject {
        int GetResourceKind() const override { return kXEKKindText; }
    };
    CXEKResourceCluster cluster;
    cluster.SetKind(kXEKKindText);
    auto* item = new CNoCompanion();
    ASSERT_EQ(cluster.EnsureElement()->AddItem(item), 0);
    int result = -1;
    XEKWrittenXml([&](CXMLWriter* writer) { return cluster.EnsureElement()->Write(writer, 16, 0x102); }, &result);
    EXPECT_EQ(result, EngineResult::kOutOfMemory);
}

// A resource that takes the edits a cluster passes on, recording them in
// its companion, and keeps the value a cluster hands it.
class CEditedElement final : public CXEKIdObjectElement {
public:
    using CXEKIdObjectElement::CXEKIdObjectElement;
    // Records the call before answering, so a call that answers failure is counted too. The length
    // of the entry, two here and four in ApplyEdit4, tells which edit it came from.
    int ApplyEdit2(int32_t a, int32_t b) override
    {
        calls.push_back({a, b});
        return answer;
    }
    int ApplyEdit4(int32_t a, int32_t b, int32_t c, int32_t d) override
    {
        calls.push_back({a, b, c, d});
        return answer;
    }
    std::vector<std::vector<int32_t>> calls;
    // Returned by both edits until a test changes it; 0 is success.
    int answer = 0;
};

// Its two flags are fixed at construction: editable is the answer to the cluster's question before
// an edit, and companion decides whether there is an element to edit at all.
class CEditedResource final : public CXEKIdObject {
public:
    CEditedResource(int32_t unitId, bool editable, bool companion) : m_editable(editable), m_companion(companion)
    {
        id = unitId;
    }
    int GetResourceKind() const override { return kXEKKindPath; }
    bool IsEditable() const override { return m_editable; }
    void SetValue(int32_t v) override { value = v; }
    // Repeated calls have to give the same element: the test sets the answer through one call, and
    // reads the recorded edits back through a later one.
    CXEKElement* GetElement() override { return m_companion ? EnsureCompanion<CEditedElement>() : nullptr; }
    // The cast holds because GetElement above returns either a CEditedElement or null, and null
    // stays null.
    CEditedElement* Edited() { return static_cast<CEditedElement*>(GetElement()); }
    int32_t value = 0;

private:
    bool m_editable;
    bool m_companion;
};

// A first item that is not editable gives 0 and no calls, so 0 does not prove that anything was
// edited. Otherwise the items are taken in order. One without a companion gives 8, after the item
// before it was already edited. Answer 1 ends the round and is turned into a location code that
// differs between the two edits, while answer 5 is returned as it is.
TEST(ResourceClusterTest, EditsReachEveryItemWhenTheFirstTakesThem)
{
    struct Case {
        const char* name;
        std::vector<bool> editable;  // per item
        std::vector<bool> companion; // per item
        int failingItem;             // -1: none; else that item answers failure
        int failure;
        int result2;
        int result4;
        // Counts both edits together, so 2 means that one ApplyToItems2 and one ApplyToItems4
        // arrived. In the failure row item 0 still has 2, because the second edit starts again
        // from the first item, and item 1 has 0.
        std::vector<size_t> callsPerItem;
    };
    const int kEdit2Failed = Location(2020, 137);
    const int kEdit4Failed = Location(2020, 122);
    const Case cases[] = {
        {"all items, in order", {true, true}, {true, true}, -1, 0, 0, 0, {2, 2}},
        {"the first decides for the group", {false, true}, {true, true}, -1, 0, 0, 0, {0, 0}},
        {"a later item that says no is still edited", {true, false}, {true, true}, -1, 0, 0, 0, {2, 2}},
        {"an item without companion", {true, true}, {true, false}, -1, 0, 8, 8, {2, 0}},
        {"a failure becomes the group's code", {true, true}, {true, true}, 0, 1, kEdit2Failed, kEdit4Failed, {2, 0}},
        {"other codes pass through", {true, true}, {true, true}, 1, 5, 5, 5, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXEKResourceCluster cluster;
        cluster.SetKind(kXEKKindPath);
        std::vector<CEditedResource*> items;
        for (size_t i = 0; i < c.editable.size(); ++i) {
            items.push_back(new CEditedResource(int32_t(i + 1), c.editable[i], c.companion[i]));
            ASSERT_EQ(cluster.EnsureElement()->AddItem(items.back()), 0);
        }
        // Has to come before the first edit. Edited is used unchecked here, so a row's failingItem
        // must name an item that has a companion.
        if (c.failingItem >= 0)
            items[size_t(c.failingItem)]->Edited()->answer = c.failure;
        // The arguments differ from one another, so a swapped pair would show in the comparison
        // below.
        EXPECT_EQ(cluster.EnsureElement()->ApplyToItems2(3, -1), c.result2);
        EXPECT_EQ(cluster.EnsureElement()->ApplyToItems4(1, 2, 3, 4), c.result4);
        for (size_t i = 0; i < items.size(); ++i) {
            CEditedElement* element = items[i]->Edited();
            // An item without a companion has nowhere to record calls and counts as 0.
            const size_t calls = element != nullptr ? element->calls.size() : 0;
            EXPECT_EQ(calls, c.callsPerItem[i]) << "item " << i;
            // Comparing only when both calls arrived keeps the two indexes in range; a wrong count
            // has already been reported above.
            if (calls == 2) {
                EXPECT_EQ(element->calls[0], (std::vector<int32_t>{3, -1}));
                EXPECT_EQ(element->calls[1], (std::vector<int32_t>{1, 2, 3, 4}));
            }
        }
    }
    // With no first item to ask, both edits do nothing and give 0.
    CXEKResourceCluster empty;
    empty.SetKind(kXEKKindPath);
    EXPECT_EQ(empty.EnsureElement()->ApplyToItems2(1, 1), 0);
    EXPECT_EQ(empty.EnsureElement()->ApplyToItems4(1, 1, 1, 1), 0);
}

// The key is compared with the item's id, and the search ends at the first match. AddItem accepts
// the duplicate id 4, so SetItemValue(4, 7) reaches first and leaves twin at its initial 0. Key 6
// matches no item and changes nothing.
TEST(ResourceClusterTest, AValueGoesToTheFirstItemWithTheKey)
{
    CXEKResourceCluster cluster;
    cluster.SetKind(kXEKKindPath);
    cluster.SetItemValue(1, 9); // no items: nothing
    auto* first = new CEditedResource(4, true, true);
    auto* twin = new CEditedResource(4, true, true);
    auto* other = new CEditedResource(5, true, true);
    for (CEditedResource* item : {first, twin, other})
        ASSERT_EQ(cluster.EnsureElement()->AddItem(item), 0);
    cluster.SetItemValue(4, 7);
    cluster.SetItemValue(6, 8);
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(twin->value, 0);
    EXPECT_EQ(other->value, 0);
}

// Sorting moves kind 9 ahead of 10 and kind 15 ahead of 16, and otherwise keeps the order of the
// list; ids play no part. Items 1, 2, 3 of kinds 10, 9, 10 become 2, 1, 3, while ids 3, 1 of the
// same kind stay as they are. Audio and video are not reordered: a video before an audio item
// remains first.
TEST(ResourceClusterTest, SortingPutsFilesBeforeTheirUsersAndKeepsOrder)
{
    struct Case {
        int kind;
        std::vector<Item> items;
        std::vector<int32_t> sorted;
    };
    const Case cases[] = {
        {10, {{10, 1}, {9, 2}, {10, 3}}, {2, 1, 3}},
        {9, {{10, 1}, {10, 2}, {9, 3}, {9, 4}}, {3, 4, 1, 2}},
        {16, {{16, 1}, {15, 2}, {16, 3}, {15, 4}}, {2, 4, 1, 3}},
        {17, {{18, 1}, {17, 2}}, {1, 2}},
        {7, {{7, 3}, {7, 1}}, {3, 1}},
        {10, {}, {}},
    };
    for (const Case& c : cases) {
        auto cluster = MakeCluster(c.kind, c.items);
        cluster->EnsureElement()->SortItems();
        EXPECT_EQ(Ids(*cluster), c.sorted) << c.kind;
    }
}

// Only a change that takes effect may mark the part: adding null and removing an id from an empty
// cluster both leave it unmodified. The part has its context before the cluster is attached, and
// that context is where the modified part is listed afterwards.
TEST(ResourceClusterTest, AddingAndRemovingMarkTheResourcePart)
{
    CXEKDocContext context(L"/tmp/");
    CXEKResourcePart part(nullptr, L"/Doc_0/Res.xml");
    part.SetContext(&context);
    CXEKResourceCluster cluster;
    cluster.AttachToResAs<kXEKKindPath>(&part);
    CXEKResourceClusterElement* element = cluster.EnsureElement();
    EXPECT_EQ(element->AddItem(nullptr), EngineResult::kInvalidArgument);
    EXPECT_FALSE(part.IsModified());
    EXPECT_FALSE(element->RemoveItem(1, true));
    EXPECT_FALSE(part.IsModified());

    // Lives on the stack and is destroyed before the cluster, so it must leave the list before the
    // test ends, and by a removal that does not delete it.
    CTestResource kept(kXEKKindPath, 1);
    ASSERT_EQ(element->AddItem(new CTestResource(kXEKKindPath, 2)), 0);
    ASSERT_EQ(element->AddItem(&kept), 0);
    ASSERT_EQ(element->AddItem(new CTestResource(kXEKKindPath, 2)), 0);
    EXPECT_TRUE(part.IsModified());
    EXPECT_EQ(context.GetModifiedNodes().count(&part), 1u);
    EXPECT_EQ(cluster.GetFirstItemKind(), kXEKKindPath);

    EXPECT_FALSE(element->RemoveItem(7, true));
    EXPECT_EQ(Ids(cluster), (std::vector<int32_t>{2, 1, 2}));
    // Id 2 is in the list twice, and one removal takes only the first of them: 2, 1, 2 becomes 1,
    // 2.
    EXPECT_TRUE(element->RemoveItem(2, true));
    EXPECT_EQ(Ids(cluster), (std::vector<int32_t>{1, 2}));
    // The second argument is false because kept was not made with new; the cluster lets go of it
    // and the object lives on.
    EXPECT_TRUE(element->RemoveItem(1, false));
    EXPECT_EQ(Ids(cluster), (std::vector<int32_t>{2}));
    EXPECT_EQ(kept.id, 1);
}

// The video's poster names image 12, so that image leaves the images group for a new cluster,
// while item 12 of the files group stays where it is. The new cluster takes the kind of the media
// group, although it holds an image. The video without a poster asks for nothing.
TEST(ResourceClusterTest, VideoPostersMoveIntoAGroupOfTheirOwn)
{
    CXEKResourceCluster media;
    media.SetKind(kXEKKindAudio);
    auto* video = new CXEKVideoUnit();
    video->id = 5;
    video->poster = new XEKVideoPoster{12, false};
    auto* silent = new CXEKVideoUnit();
    silent->id = 6;
    media.items = new std::vector<CXEKNode*>{video, silent};
    auto images = MakeCluster(kXEKKindImage, {{16, 11}, {16, 12}, {16, 13}});
    auto files = MakeCluster(kXEKKindImageFile, {{15, 12}});

    // The caller owns the cluster that comes back, hence the unique_ptr; null means that nothing
    // was moved.
    std::unique_ptr<CXEKResourceCluster> moved(
        media.EnsureElement()->ExtractVideoImages({images.get(), files.get()}));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetKind(), kXEKKindAudio);
    EXPECT_EQ(Ids(*moved), (std::vector<int32_t>{12}));
    EXPECT_EQ(Ids(*images), (std::vector<int32_t>{11, 13}));
    EXPECT_EQ(Ids(*files), (std::vector<int32_t>{12}));

    // Nothing left to move; a group without a video first gives nothing.
    EXPECT_EQ(media.EnsureElement()->ExtractVideoImages({images.get()}), nullptr);
    auto audio = MakeCluster(kXEKKindAudio, {{17, 1}});
    EXPECT_EQ(audio->EnsureElement()->ExtractVideoImages({images.get()}), nullptr);
}

// Every cluster element of a Res part is bound with the kind of its group,
// and the files media units hold know the document they belong to.
class ResourceClusterBindTest : public VelmBookTest {};

TEST_F(ResourceClusterBindTest, BoundClustersKnowTheirKindAndDocument)
{
    const wchar_t path[] = L"/Doc_0/DocumentRes.xml";
    Write(path, VelmResPartXml(VelmResPartEveryResource()));
    // The format is set before Load, so the part is read as version 0x102 with profile 16.
    m_context.SetFormat(0x102, 16);
    CXEKResourcePart part(nullptr, path);
    part.SetContext(&m_context);
    ASSERT_EQ(part.Load(), 0);
    std::vector<int> kinds;
    for (const CXEKResourceCluster* cluster : *part.cluster)
        kinds.push_back(cluster->GetKind());
    // Neither 10 nor 16 appears: 9 and 15 stand in the list instead, the lower item kinds of the
    // Fonts and Images rows in the write table.
    EXPECT_EQ(kinds, (std::vector<int>{7, 8, 9, 13, 14, 15, 20, 24, 17, 26, 19, 12, 11}));
    // Counts the media units met, since the checks inside the loop would pass unseen if the part
    // held none.
    int media = 0;
    for (const CXEKResourceCluster* cluster : *part.cluster) {
        for (CXEKNode* item : *cluster->items) {
            if (auto* audio = dynamic_cast<CXEKAudioUnit*>(item)) {
                EXPECT_EQ(audio->file.GetContext(), &m_context);
                EXPECT_EQ(audio->file.GetParent(), audio);
                ++media;
            } else if (auto* video = dynamic_cast<CXEKVideoUnit*>(item)) {
                EXPECT_EQ(video->file.GetContext(), &m_context);
                ++media;
            }
        }
    }
    EXPECT_EQ(media, 2);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
