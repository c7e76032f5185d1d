/*
 * Checks the font cluster class, which holds several fonts as numbered entries, each a program
 * with a sorted map from character codes to glyphs. Small clusters are built in memory by a helper
 * and handed straight to the object, or written into a package and read back through its context.
 * The tests look codes up, rename them, and follow the object as it reads, writes and moves its
 * part. Font numbers start at 1, and failures come back as numeric results that the tests compare
 * exactly. Reading happens on demand, so several tests ask for a map or rename a code without
 * loading first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmModelDoubles.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// An index file of fonts, each a program and its pairs; an empty program
// makes an entry whose font cannot be used.
std::unique_ptr<CEFCIndexFile> Cluster(const std::vector<std::pair<std::vector<uint8_t>, Pairs>>& fonts)
{
    // Blobs are added by pointer and length, so the program bytes are held here for the rest of
    // the run and outlive the returned file. When the outer vector grows, the inner vectors are
    // moved and their buffers stay at the same address, so earlier pointers remain valid.
    static std::vector<std::vector<uint8_t>> keep;
    auto file = std::make_unique<CEFCIndexFile>();
    for (const auto& [program, pairs] : fonts) {
        std::vector<EFCPair> items;
        for (const auto& [code, glyph] : pairs)
            items.push_back({code, glyph});
        keep.push_back(program);
        int blob = 0, array = 0, number = 0;
        // An empty program is still added, as a blob of length 0, so its entry takes a number and
        // the fonts after it keep their positions.
        EXPECT_EQ(file->AddBlob({keep.back().data(), uint32_t(keep.back().size())}, &blob), 0);
        EXPECT_EQ(file->AddPairArray({items.data(), uint32_t(items.size()), 1, 4}, &array), 0);
        EXPECT_EQ(file->AddEntry(blob, array, &number), 0);
    }
    return file;
}

// A missing view becomes an empty list, so a comparison with expected pairs fails normally instead
// of dereferencing null.
std::vector<EFCPair> PairsOf(const XEKCodeMapView* view) { return view != nullptr ? view->pairs : std::vector<EFCPair>{}; }

TEST(FontFile, EntriesCodesAndGlyphs)
{
    CXEKFontFile cluster;
    ASSERT_EQ(cluster.LoadIndexFile(Cluster({{{1, 2, 3}, {{65, 3}, {66, 4}, {70, 9}}},
                                             {{}, {{65, 1}}},
                                             {{7}, {{0x4E2D, 12}}}})),
              0);
    EXPECT_EQ(cluster.GetFontCount(), 3u);
    const XEKCodeMapView* first = cluster.GetCodeMap(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->programSize, 3u);
    EXPECT_EQ(XEKCodeMapFind(first, 66), 4u);
    // 67 falls between the stored codes 66 and 70. A code that is not in the map gives glyph 0,
    // the same answer as a null view.
    EXPECT_EQ(XEKCodeMapFind(first, 67), 0u);
    EXPECT_EQ(XEKCodeMapFind(nullptr, 66), 0u);
    EXPECT_EQ(XEKCodeMapCount(first), 3u);
    EXPECT_EQ(XEKCodeMapCodeAt(first, 2), 70u);
    // Positions count from 0, so 3 is one past the last of the three codes and gives 0.
    EXPECT_EQ(XEKCodeMapCodeAt(first, 3), 0u);
    // The font without a program is unusable; its neighbours work.
    EXPECT_EQ(cluster.GetCodeMap(2), nullptr);
    EXPECT_NE(cluster.GetCodeMap(3), nullptr);
    for (int bad : {0, 4, -1})
        EXPECT_EQ(cluster.GetCodeMap(bad), nullptr) << bad;

    uint32_t codes[10] = {};
    // The count works both ways: the room in the buffer going in, the number of codes coming out.
    int32_t count = 10;
    EXPECT_EQ(cluster.GetCodes(1, codes, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(codes[2], 70u);
    // With room for 2 of the 3 codes the call still succeeds and reports the 2 it delivered, so
    // success alone does not mean the list is complete.
    count = 2;
    EXPECT_EQ(cluster.GetCodes(1, codes, &count), 0);
    EXPECT_EQ(count, 2);
    // Without a buffer the incoming 2 is no limit, and the full total of 3 comes back. A caller
    // can use this to size its buffer.
    EXPECT_EQ(cluster.GetCodes(1, nullptr, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(cluster.GetCodes(2, codes, &count), 20500166);
}

// Renaming a code moves its glyph: one pair per code remains, carrying the
// glyph the old code had.
TEST(FontFile, RemapCodeKeepsOnePairPerCode)
{
    // In the first row 65 takes over 66: glyph 3 replaces glyph 4 and the old pair for 66 is gone.
    // Renaming 70 to 1 moves the pair to the front, since order by code must hold. The last row
    // names a code the font lacks, which fails and leaves the pairs as they were.
    struct Case {
        uint32_t from, to;
        int result;
        Pairs after;
    } cases[] = {
        {65, 66, 0, {{66, 3}, {70, 9}}},
        {65, 68, 0, {{66, 4}, {68, 3}, {70, 9}}},
        {70, 1, 0, {{1, 9}, {65, 3}, {66, 4}}},
        {65, 65, 0, {{65, 3}, {66, 4}, {70, 9}}},
        {67, 68, 20510085, {{65, 3}, {66, 4}, {70, 9}}},
    };
    for (const Case& c : cases) {
        CXEKFontFile cluster;
        ASSERT_EQ(cluster.LoadIndexFile(Cluster({{{1}, {{65, 3}, {66, 4}, {70, 9}}}})), 0);
        EXPECT_EQ(cluster.RemapCode(1, c.from, c.to), c.result) << c.from << "->" << c.to;
        std::vector<EFCPair> expected;
        for (const auto& [code, glyph] : c.after)
            expected.push_back({code, glyph});
        EXPECT_EQ(PairsOf(cluster.GetCodeMap(1)), expected) << c.from << "->" << c.to;
        // Renaming a code to itself succeeds without marking the cluster as modified, and so does
        // not count as a change to save.
        EXPECT_EQ(cluster.IsModified(), c.result == 0 && c.from != c.to);
    }
    CXEKFontFile cluster;
    ASSERT_EQ(cluster.LoadIndexFile(Cluster({{{}, {{65, 3}}}})), 0);
    // An entry without a program and a number past the last entry give the same result, distinct
    // from the one for a missing code.
    EXPECT_EQ(cluster.RemapCode(1, 65, 66), 20510082);
    EXPECT_EQ(cluster.RemapCode(2, 65, 66), 20510082);
}

// Damaged pairs out of order are put in order, so lookups by halving work.
TEST(FontFile, UnsortedPairsAreSorted)
{
    CXEKFontFile cluster;
    ASSERT_EQ(cluster.LoadIndexFile(Cluster({{{1}, {{90, 1}, {65, 2}, {90, 3}, {70, 4}}}})), 0);
    const XEKCodeMapView* view = cluster.GetCodeMap(1);
    // Four pairs go in and three remain, because 90 occurs twice. The pair that came first wins,
    // so 90 keeps glyph 1 and not 3.
    EXPECT_EQ(XEKCodeMapCount(view), 3u);
    EXPECT_EQ(XEKCodeMapFind(view, 65), 2u);
    EXPECT_EQ(XEKCodeMapFind(view, 90), 1u);
}

// A cluster without a part to read stays empty and is not read again.
TEST(FontFile, LoadWithoutPartFailsOnce)
{
    CXEKFontFile cluster;
    cluster.baseLoc = L"/Doc_0/Res/Fonts.efc";
    // No context is set, so there is nothing to read from. The failed attempt still counts as
    // loaded, which makes the second call return 0 although there are no fonts.
    EXPECT_EQ(cluster.Load(), 1050);
    EXPECT_TRUE(cluster.IsLoaded());
    EXPECT_EQ(cluster.Load(), 0);
    EXPECT_EQ(cluster.GetCodeMap(1), nullptr);
    int32_t count = 0;
    EXPECT_EQ(cluster.GetCodes(1, nullptr, &count), 20500166);
}

TEST(FontFile, CompanionWritesIdAndRelativeBaseLoc)
{
    CXEKFontFile cluster;
    cluster.id = 3;
    cluster.baseLoc = L"/Doc_0/Res/Fonts.efc";
    int result = -1;
    const std::string xml = XEKWrittenXml(
        [&](CXMLWriter* writer) {
            // The base folder must be set before the element is written: it is what turns
            // /Doc_0/Res/Fonts.efc into Res/Fonts.efc in the attribute.
            writer->SetBaseFolder(CWideString(L"/Doc_0/"));
            writer->StartElement(L"EmbeddedFontCluster");
            const int written = cluster.EnsureElement()->WriteContent(writer, 16, 0x102);
            writer->EndElement(L"EmbeddedFontCluster");
            return written;
        },
        &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(xml, "<EmbeddedFontCluster ID=\"3\" BaseLoc=\"Res/Fonts.efc\"/>");
    std::vector<CWideString> names;
    // Part names keep the full path, unlike the written attribute.
    cluster.CollectPartNames(names);
    EXPECT_EQ(names, std::vector<CWideString>{CWideString(L"/Doc_0/Res/Fonts.efc")});
}

// Clusters in a package: read at once when the context asks, written back
// with their renamed codes.
class FontFileInBook : public VelmBookTest {
protected:
    void WriteCluster(const wchar_t* path)
    {
        CEosDynamicMemoryStream stream;
        ASSERT_EQ(Cluster({{{1, 2, 3}, {{65, 3}, {66, 4}}}, {{4, 5}, {{70, 9}}}})->Write(&stream), 0);
        const Bytes bytes = ContentOf(&stream);
        Write(path, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(FontFileInBook, EagerContextsReadTheClusterWithItsElement)
{
    WriteCluster(L"/Doc_0/Res/Fonts.efc");
    Write(L"/Doc_0/Res.xml", VelmResPartXml("<Fonts><EmbeddedFontCluster ID='3' BaseLoc='Res/Fonts.efc'/>"
                                            "<EmbeddedFontCluster ID='4' BaseLoc='Res/Missing.efc'/>"
                                            "<Font ID='5' FontName='Serif'/></Fonts>"));
    m_context.SetFormat(0x102, 16);
    for (bool eager : {false, true}) {
        m_context.SetLoadImmediately(eager ? 1 : 0);
        CXEKResourcePart part(nullptr, L"/Doc_0/Res.xml");
        part.SetContext(&m_context);
        // Both passes share one context and its log, so only entries added after this count are
        // examined.
        const int before = m_context.GetDiagLog().GetCount();
        part.Load();
        auto* cluster = dynamic_cast<CXEKFontFile*>(part.FindResource(3, kXEKKindFontFile));
        ASSERT_NE(cluster, nullptr) << eager;
        EXPECT_EQ(cluster->baseLoc, L"/Doc_0/Res/Fonts.efc");
        // The element is found in both passes; only the eager one has already read its two fonts.
        EXPECT_EQ(cluster->IsLoaded(), eager);
        EXPECT_EQ(cluster->GetFontCount(), eager ? 2u : 0u);
        // A cluster part that is not there fails its element only when read at once.
        EXPECT_EQ(part.FindResource(4, kXEKKindFontFile) == nullptr, eager);
        EXPECT_EQ(DescribeFrom(before).find(L":1050:") != std::wstring::npos, eager) << DescribeFrom(before);
    }
}

TEST_F(FontFileInBook, SavePartWritesRenamedCodes)
{
    WriteCluster(L"/Doc_0/Res/Fonts.efc");
    CXEKFontFile cluster;
    cluster.SetContext(&m_context);
    cluster.baseLoc = L"/Doc_0/Res/Fonts.efc";
    // No load comes before this: renaming reads the part itself, and font 2 must be there too when
    // the whole cluster is written back.
    ASSERT_EQ(cluster.RemapCode(1, 65, 90), 0);
    ASSERT_EQ(cluster.SavePart(), 0);

    // A second object has to read the package, so its pairs show what was stored and not what the
    // first one holds in memory.
    CXEKFontFile again;
    again.SetContext(&m_context);
    again.baseLoc = cluster.baseLoc;
    ASSERT_EQ(again.Load(), 0);
    // Code 65 became 90 and now sorts after 66, still with glyph 3.
    EXPECT_EQ(PairsOf(again.GetCodeMap(1)), (std::vector<EFCPair>{{66, 4}, {90, 3}}));
    EXPECT_EQ(PairsOf(again.GetCodeMap(2)), (std::vector<EFCPair>{{70, 9}}));

    CXEKFontFile missing;
    missing.SetContext(&m_context);
    missing.baseLoc = L"/Doc_0/Res/None.efc";
    EXPECT_EQ(missing.SavePart(), 20510101);
}

// A cluster moved into another folder takes its part along, renamed codes
// included; one whose part cannot be read keeps its path.
TEST_F(FontFileInBook, MovedClusterCarriesItsPart)
{
    WriteCluster(L"/Doc_0/Res/Fonts.efc");
    CXEKFontFile cluster;
    cluster.SetContext(&m_context);
    cluster.baseLoc = L"/Doc_0/Res/Fonts.efc";
    ASSERT_EQ(cluster.RemapCode(2, 70, 71), 0);
    XEKPartCopyInfo copy;
    copy.folder = L"/Doc_1/Res/";
    // Passing the copy information along with the context is what starts the move. The outcome is
    // left in lastCopyResult.
    cluster.EnsureElement()->SetContext(&m_context, &copy);
    EXPECT_EQ(cluster.EnsureElement()->lastCopyResult, 0);
    EXPECT_EQ(cluster.baseLoc, L"/Doc_1/Res/Fonts.efc");
    CXEKFontFile moved;
    moved.SetContext(&m_context);
    moved.baseLoc = L"/Doc_1/Res/Fonts.efc";
    // The new path keeps the file name under the new folder. Finding 71 with glyph 9 there shows
    // that the unsaved rename went into the copy.
    EXPECT_EQ(PairsOf(moved.GetCodeMap(2)), (std::vector<EFCPair>{{71, 9}}));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
