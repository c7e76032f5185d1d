#include "Engine/VELM/PageContent/Fonts/FontSubsetter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "Engine/Base/EFCIndexFile.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/FreeTypeLibrary.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "support/fonts/TestFonts.h"
#include "support/velm/VelmResRoundTrip.h"

namespace ORVIA_UNITY_ID {

using namespace testfonts;

namespace {

// The glyph boxes of a font program, by glyph index, in font units; an
// empty box for a glyph without outline or outside the font.
class ProgramFaces {
public:
    explicit ProgramFaces(const uint8_t* data, size_t size)
    {
        EXPECT_EQ(CreateFreeTypeLibrary(&m_library), 0);
        m_opened = FT_New_Memory_Face(m_library, data, FT_Long(size), 0, &m_face) == 0;
    }
    ~ProgramFaces()
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        DestroyFreeTypeLibrary(m_library);
    }
    bool Opened() const { return m_opened; }
    long GlyphCount() const { return m_face != nullptr ? m_face->num_glyphs : 0; }
    GlyphRect Box(uint32_t glyph) const
    {
        if (m_face == nullptr || FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE) != 0 ||
            m_face->glyph->outline.n_points == 0)
            return {0, 0, 0, 0};
        FT_BBox box;
        FT_Outline_Get_CBox(&m_face->glyph->outline, &box);
        return {int(box.xMin), int(box.yMin), int(box.xMax), int(box.yMax)};
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    bool m_opened = false;
};

bool SameRect(const GlyphRect& a, const GlyphRect& b)
{
    return a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax && a.yMax == b.yMax;
}

} // namespace

// A document's system fonts over a registry of "Serif" (with a bold face of
// its own) and "Han", with no default fonts: a font none of them can draw is
// not realized at all.
class FontSubsetterTest : public VelmResRoundTripTest {
protected:
    void SetUp() override
    {
        VelmResRoundTripTest::SetUp();
        XEKResetDefaultFonts();
        m_scratch.WriteFile("zq-serif.ttf", LatinFont("Serif"));
        m_scratch.WriteFile("zq-serif-bold.ttf", LatinFont("Serif", "Bold"));
        m_scratch.WriteFile("zq-han.ttf", CjkFont(false));
        m_serifPath = m_scratch.WideJoin("zq-serif.ttf");
        m_boldPath = m_scratch.WideJoin("zq-serif-bold.ttf");
        m_registry.RegisterFontFile(L"Serif", m_serifPath.c_str());
        FontRegistration bold;
        bold.name = L"Serif Bold";
        bold.family = L"Serif";
        bold.path = m_boldPath.c_str();
        bold.style = kXEKStyleBold;
        m_registry.RegisterFont(&bold);
        m_registry.RegisterFontFile(L"Han", m_scratch.WideJoin("zq-han.ttf").c_str());
        m_context.SetFontHost(XEKFontCacheHost());
        ASSERT_EQ(m_context.CreateFontManager(), 0);
        m_context.GetFontCache()->SetRegistry(&m_registry);
        m_context.AttachMaxUnitID(100);
    }
    void TearDown() override
    {
        XEKResetDefaultFonts();
        VelmResRoundTripTest::TearDown();
    }

    // The cluster part as the package holds it now.
    std::unique_ptr<CEFCIndexFile> ReadCluster(const CWideString& path)
    {
        IEosStream* stream = nullptr;
        if (m_context.OpenPartStream(path.GetString(), CXEKPartKey(), &stream, true) != 0)
            return nullptr;
        auto file = std::make_unique<CEFCIndexFile>();
        const int read = file->Read(stream);
        stream->Close();
        return read == 0 ? std::move(file) : nullptr;
    }

    CFontRegistry m_registry;
    std::wstring m_serifPath;
    std::wstring m_boldPath;
};

// One part's fonts share one cluster, entries in ID order; the pairs number
// the characters in ascending order from glyph 3, the glyphs a text unit
// names follow them and the unit is renumbered; a face that carries the
// bold itself renames the font; an unused font gets an empty entry; the
// part is written naming the cluster.
TEST_F(FontSubsetterTest, OnePartsFontsGoIntoOneCluster)
{
    const std::string body =
        "<Fonts><Font ID='1' FontName='Serif'/><Font ID='2' FontName='Han'/>"
        "<Font ID='3' FontName='Serif' Weight='-1'/><Font ID='4' FontName='Serif'/></Fonts>"
        "<Texts><Text ID='10' Font='1' Size='3'><TextCode x='0' y='0'>BA</TextCode></Text>"
        "<Text ID='11' Font='2' Size='3'><TextCode x='0' y='0'>\xE4\xB8\xAD"
        "A</TextCode></Text>"
        "<Text ID='12' Font='3' Size='3'><TextCode x='0' y='0'>A</TextCode></Text>"
        "<Text ID='13' Font='1' Size='3'><CGTransform CodePosition='0' CodeCount='1' GlyphCount='1'>"
        "<Glyphs>[2]</Glyphs></CGTransform><TextCode x='0' y='0'>x</TextCode></Text></Texts>";
    auto part = LoadPart(VelmResPartXml(body), 0x102, 1);
    ASSERT_NE(part, nullptr);
    // The Latin test font's glyph 2 is 'B' (.notdef, space, then the
    // letters): which glyph it is matters only for the box compared below.
    const uint32_t namedGlyph = 2;

    CXEKFontSubsetter subsetter(&m_context);
    subsetter.CollectFromParts({part.get()});
    ASSERT_EQ(subsetter.GetClusters().size(), 1u);
    const XEKClusterRecord& cluster = subsetter.GetClusters().begin()->second;
    EXPECT_EQ(cluster.id, 101);
    EXPECT_EQ(std::wstring(cluster.path.GetString()), L"/Doc_0/Res/EmbeddedFontCluster_101.efc");
    ASSERT_EQ(cluster.subsets.size(), 4u);
    for (int32_t font = 1; font <= 4; ++font) {
        const XEKSubsetRecord& record = subsetter.GetFonts().at(font);
        EXPECT_EQ(record.entryIndex, font) << font;
        EXPECT_EQ(cluster.subsets[size_t(font - 1)], &record);
    }
    EXPECT_EQ(subsetter.GetFonts().at(1).characters, (std::set<int32_t>{'A', 'B'}));
    EXPECT_EQ(subsetter.GetFonts().at(1).glyphs, (std::set<uint32_t>{namedGlyph}));
    EXPECT_EQ(subsetter.GetFonts().at(2).characters, (std::set<int32_t>{0x41, 0x4E2D}));
    EXPECT_EQ(std::wstring(subsetter.GetFonts().at(3).facePath.GetString()), m_boldPath);
    EXPECT_TRUE(subsetter.GetFonts().at(4).characters.empty());

    auto* boldFont = Find<CXEKFont>(*part, 3, kXEKKindFont);
    EXPECT_EQ(boldFont->fontName, L"Serif Bold");
    EXPECT_EQ(boldFont->weight, 0);
    // The named glyph comes after the font's two characters.
    auto* named = Find<CXEKTextUnit>(*part, 13, kXEKKindText);
    EXPECT_EQ(named->GetTextCode(0)->glyphTable[0].Records()[0].glyphIndex, 5);
    EXPECT_EQ(subsetter.MapGlyph(1, namedGlyph), 5u);
    EXPECT_EQ(subsetter.MapGlyph(1, 40), 40u);
    EXPECT_EQ(subsetter.MapGlyph(9, namedGlyph), namedGlyph);
    // The numbers are fixed now: nothing more is taken.
    subsetter.AddCharacter(1, 'Z');
    subsetter.AddGlyph(1, 3);
    EXPECT_EQ(subsetter.GetFonts().at(1).characters.size(), 2u);
    EXPECT_EQ(subsetter.GetFonts().at(1).glyphs.size(), 1u);

    ASSERT_EQ(subsetter.WriteSubsets(), 0);
    auto file = ReadCluster(cluster.path);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetEntryCount(), 4);
    struct Expected {
        std::vector<EFCPair> pairs;
        std::vector<std::pair<uint32_t, GlyphRect>> boxes;
    };
    const Expected expected[] = {
        {{{'A', 3}, {'B', 4}}, {{3, kLatinA}, {4, kLatinB}, {5, kLatinB}}},
        {{{0x41, 3}, {0x4E2D, 4}}, {{4, kIdeograph}}},
        {{{'A', 3}}, {{3, kLatinA}}},
        {{}, {}},
    };
    for (int n = 1; n <= 4; ++n) {
        EFCEntryRecord entry;
        const Expected& want = expected[n - 1];
        // An unused font's entry holds no program: the index file keeps it
        // as an entry that is not present.
        if (want.pairs.empty()) {
            EXPECT_NE(file->GetEntry(n, &entry), 0);
            continue;
        }
        ASSERT_EQ(file->GetEntry(n, &entry), 0) << n;
        EXPECT_EQ(std::vector<EFCPair>(entry.pPairs, entry.pPairs + entry.nPairCount), want.pairs) << n;
        ProgramFaces faces(entry.pBlob, entry.nBlobLength);
        ASSERT_TRUE(faces.Opened()) << n;
        for (const auto& [glyph, box] : want.boxes)
            EXPECT_TRUE(SameRect(faces.Box(glyph), box)) << n << " glyph " << glyph;
    }

    const std::string written = Written(*part, 1, 0x102);
    EXPECT_NE(written.find("<EmbeddedFontCluster ID=\"101\" BaseLoc=\"Res/EmbeddedFontCluster_101.efc\"/>"),
              std::string::npos)
        << written;
    for (int index = 1; index <= 4; ++index)
        EXPECT_NE(written.find("<FontFileEx BaseRef=\"101\" Index=\"" + std::to_string(index) + "\"/>"),
                  std::string::npos)
            << index;
    // The unit is written with the renumbered glyph, so it draws from the
    // subset when the part is read again.
    EXPECT_NE(written.find("<Glyphs>[5]</Glyphs>"), std::string::npos) << written;
    EXPECT_NE(written.find("FontName=\"Serif Bold\""), std::string::npos);
    EXPECT_EQ(written.find("Weight="), std::string::npos);
}

// After the save the fonts draw from their subsets: the directly named
// glyph, renumbered, still draws the glyph it named.
TEST_F(FontSubsetterTest, FontsDrawFromTheirSubsetsAfterwards)
{
    const std::string body = "<Fonts><Font ID='1' FontName='Serif'/></Fonts>"
                             "<Texts><Text ID='10' Font='1' Size='3'><TextCode x='0' y='0'>A</TextCode></Text>"
                             "<Text ID='11' Font='1' Size='3'><CGTransform CodePosition='0' CodeCount='1' "
                             "GlyphCount='1'><Glyphs>[2]</Glyphs></CGTransform><TextCode x='0' y='0'>x</TextCode>"
                             "</Text></Texts>";
    auto part = LoadPart(VelmResPartXml(body), 0x102, 1);
    CXEKFontCache* cache = m_context.GetFontCache();
    auto* font = Find<CXEKFont>(*part, 1, kXEKKindFont);
    // 0 while the font is drawn with a face read from a file.
    const auto facePath = [&]() {
        CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
        XEKFontRequest request;
        font->GetInfo(&request);
        request.size = 1000;
        EXPECT_EQ(CXEKFont::Realize(cache, &request), 0);
        CWideString path;
        int index = 0;
        return cache->GetFacePath(request, path, &index);
    };
    EXPECT_EQ(facePath(), 0);

    // One part's own walk, ended by the write.
    CXEKFontSubsetter subsetter(&m_context);
    part->EnsureElement()->CollectFontUsage(&subsetter);
    ASSERT_EQ(subsetter.WriteSubsets(), 0);
    EXPECT_EQ(Find<CXEKTextUnit>(*part, 11, kXEKKindText)->GetTextCode(0)->glyphTable[0].Records()[0].glyphIndex, 4);
    ASSERT_NE(font->embeddedFont, nullptr);
    ASSERT_NE(font->embeddedFont->cluster, nullptr);
    const XEKCodeMapView* view = font->embeddedFont->cluster->GetCodeMap(1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(XEKCodeMapFind(view, 'A'), 3u);
    // Realized again, the font is a face made from the cluster entry, which
    // has no file.
    EXPECT_NE(facePath(), 0);
    ProgramFaces faces(view->program, view->programSize);
    EXPECT_TRUE(SameRect(faces.Box(4), kLatinB));
}

// Fonts that embed: every font without a program in the A profile, only
// those asked for otherwise; a font already embedded never. A part whose
// fonts could not be taken keeps no cluster, and nothing is written.
TEST_F(FontSubsetterTest, WhichFontsAreTaken)
{
    const std::string body = "<Fonts><Font ID='1' FontName='Serif'/><Font ID='2' FontName='Han'/></Fonts>";
    {
        auto part = LoadPart(VelmResPartXml(body), 0x102, 16);
        Find<CXEKFont>(*part, 2, kXEKKindFont)->EnsureElement()->SetEmbedOnSave(true);
        CXEKFontSubsetter subsetter(&m_context);
        subsetter.embedAll = false;
        subsetter.CollectFromParts({part.get()});
        ASSERT_EQ(subsetter.GetFonts().size(), 1u);
        EXPECT_EQ(subsetter.GetFonts().count(2), 1u);
        // A second walk takes nothing twice.
        subsetter.CollectFromParts({part.get()});
        EXPECT_EQ(subsetter.GetFonts().size(), 1u);
    }
    {
        auto part = LoadPart(VelmResPartXml("<Fonts><Font ID='1' FontName='Nowhere'/></Fonts>"), 0x102, 1, nullptr,
                             L"/Doc_0/Res3.xml");
        CXEKFontSubsetter subsetter(&m_context);
        subsetter.CollectFromParts({part.get()});
        EXPECT_TRUE(subsetter.GetFonts().empty());
        EXPECT_TRUE(subsetter.GetClusters().empty());
        EXPECT_EQ(part->GetResourceMap(kXEKKindFontFile) != nullptr ? part->GetResourceMap(kXEKKindFontFile)->Find(101)
                                                                    : nullptr,
                  nullptr);
        EXPECT_EQ(subsetter.WriteSubsets(), 0);
        // The A profile cannot write a font without a program at all.
        int written = 0;
        Written(*part, 1, 0x102, &written);
        EXPECT_EQ(written, 20560198);
        const std::string text = Written(*part, 16, 0x102);
        EXPECT_EQ(text.find("EmbeddedFontCluster"), std::string::npos) << text;
        EXPECT_EQ(Find<CXEKFont>(*part, 1, kXEKKindFont)->embeddedFont, nullptr);
    }
}

}  // namespace ORVIA_UNITY_ID
