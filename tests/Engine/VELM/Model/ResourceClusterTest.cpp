#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/ResourcePart.h"
#include "Engine/VELM/PageContent/ImageUnit.h"
#include "Engine/VELM/PageContent/MediaUnit.h"
#include "support/VelmBookFixture.h"
#include "support/VelmModelDoubles.h"
#include "support/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

using EngineResult::Location;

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
        EXPECT_EQ(cluster->EnsureElement()->AddItem(resource), 0);
    }
    return cluster;
}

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
    const Case cases[] = {
        {0x101, 0x102, "<Images><Image ID=\"2\"/></Images>"},
        {0x101, 0x101, "<Images><ImageFileCluster ID=\"1\"/><Image ID=\"2\"/></Images>"},
        {0x102, 0x102, "<Images><ImageFileCluster ID=\"1\"/><Image ID=\"2\"/></Images>"},
    };
    for (const Case& c : cases) {
        CXEKDocContext context(L"/tmp/");
        context.SetFormat(c.readAs, 16);
        auto cluster = MakeCluster(16, {{15, 1}, {16, 2}});
        cluster->SetContext(&context);
        int result = -1;
        EXPECT_EQ(XEKWrittenXml(
                      [&](CXMLWriter* writer) { return cluster->EnsureElement()->Write(writer, 16, c.writtenAs); },
                      &result),
                  c.xml);
        EXPECT_EQ(result, 0);
    }
}

TEST(ResourceClusterTest, AnItemWithoutCompanionCannotBeWritten)
{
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

    CTestResource kept(kXEKKindPath, 1);
    ASSERT_EQ(element->AddItem(new CTestResource(kXEKKindPath, 2)), 0);
    ASSERT_EQ(element->AddItem(&kept), 0);
    ASSERT_EQ(element->AddItem(new CTestResource(kXEKKindPath, 2)), 0);
    EXPECT_TRUE(part.IsModified());
    EXPECT_EQ(context.GetModifiedNodes().count(&part), 1u);
    EXPECT_EQ(cluster.GetFirstItemKind(), kXEKKindPath);

    EXPECT_FALSE(element->RemoveItem(7, true));
    EXPECT_EQ(Ids(cluster), (std::vector<int32_t>{2, 1, 2}));
    EXPECT_TRUE(element->RemoveItem(2, true));
    EXPECT_EQ(Ids(cluster), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(element->RemoveItem(1, false));
    EXPECT_EQ(Ids(cluster), (std::vector<int32_t>{2}));
    EXPECT_EQ(kept.id, 1);
}

TEST(ResourceClusterTest, VideoPostersMoveIntoAGroupOfTheirOwn)
{
    CXEKResourceCluster media;
    media.SetKind(kXEKKindAudio);
    auto* video = new CXEKVideoUnit();
    video->id = 5;
    video->poster = new XEKPosterRecord{12, false};
    auto* silent = new CXEKVideoUnit();
    silent->id = 6;
    media.items = new std::vector<CXEKNode*>{video, silent};
    auto images = MakeCluster(kXEKKindImage, {{16, 11}, {16, 12}, {16, 13}});
    auto files = MakeCluster(kXEKKindImageFile, {{15, 12}});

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
    m_context.SetFormat(0x102, 16);
    CXEKResourcePart part(nullptr, path);
    part.SetContext(&m_context);
    ASSERT_EQ(part.Load(), 0);
    std::vector<int> kinds;
    for (const CXEKResourceCluster* cluster : *part.cluster)
        kinds.push_back(cluster->GetKind());
    EXPECT_EQ(kinds, (std::vector<int>{7, 8, 9, 13, 14, 15, 20, 24, 17, 26, 19, 12, 11}));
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
