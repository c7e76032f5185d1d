/*
 * Checks how a CXEKFont describes itself in an XEKFontRequest and how Realize turns that request
 * into a face of the font cache. The fixture writes test font files, registers them under known
 * names and gives a document context a font manager over that registry. Most tests then follow one
 * path: register the font with the cache, take the cache's write lock, fill a request with
 * GetInfo, realise it, and ask the cache which face it ended up with. The rest cover enum words,
 * character bitmaps and moving a font to another document. The default fonts are state shared
 * between tests, so they are reset around each test that uses a cache.
 */
#include "Engine/VELM/PageContent/Fonts/Font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"

namespace ORVIA_UNITY_ID {

using namespace testfonts;

namespace {

TEST(VelmFont, StyleFromItalicAndWeight)
{
    // Negative values are named styles: italic -1 gives 0x02 with angle 12, weight -1 gives 0x01
    // with 700, and weight -2 gives 0x10 with 900. A positive number in either field gives 0x20
    // alone, even beside a named style: -1/700 expects 0x20, not 0x22, yet keeps angle 12.
    struct Case {
        int italic, weight;
        // Italic 400 becomes angle 40, a tenth of it, while 720 expects 0. Weights drop to a whole
        // hundred and stay within 100 to 900: 650 gives 600, 50 gives 100, 1200 gives 900.
        int style, angle, resultWeight;
    } cases[] = {
        {0, 0, 0, 0, 400},          {-1, 0, 0x02, 12, 400},     {400, 0, 0x20, 40, 400},
        {0, -1, 0x01, 0, 700},      {0, -2, 0x10, 0, 900},      {0, 650, 0x20, 0, 600},
        {0, 50, 0x20, 0, 100},      {0, 1200, 0x20, 0, 900},    {-1, 700, 0x20, 12, 700},
        {-1, -1, 0x03, 12, 700},    {720, -2, 0x20, 0, 900},
    };
    for (const Case& c : cases) {
        CXEKFont font;
        font.id = 7;
        font.fontName = L"Serif";
        font.italic = c.italic;
        font.weight = c.weight;
        XEKFontRequest request;
        font.GetInfo(&request);
        // The font's id travels as the request's key, the number the cache tests below look faces
        // up by.
        EXPECT_EQ(request.key, 7);
        EXPECT_EQ(request.style, c.style) << c.italic << "/" << c.weight;
        EXPECT_EQ(request.italicAngle, c.angle) << c.italic << "/" << c.weight;
        EXPECT_EQ(request.weight, c.resultWeight) << c.italic << "/" << c.weight;
        EXPECT_FALSE(request.hasEmbeddedFont);
        EXPECT_FALSE(request.hasFontFile);
    }
}

TEST(VelmFont, EncodingWords)
{
    struct Case {
        const wchar_t* word;
        // GBK expects 1, which is both the value of UCS-2 and the last argument of the call.
        int encoding;
    } cases[] = {{L"Symbol", 0}, {L"UCS-2", 1}, {L"shiftjis", 2}, {L"PRC", 3}, {L"big5", 4}, {L"GBK", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(XEKMatchEnumWord(c.word, XEKWords::kEncoding, std::size(XEKWords::kEncoding), 1), c.encoding);
}

// A document's fonts over a registry: "Serif" with a bold face of its own,
// "Arial" and "SimSun" as the defaults.
class VelmFontRealize : public ::testing::Test {
protected:
    void SetUp() override
    {
        XEKResetDefaultFonts();
        folder.WriteFile("zq-serif.ttf", LatinFont("Serif", "Regular"));
        folder.WriteFile("zq-serif-bold.ttf", LatinFont("Serif", "Bold"));
        folder.WriteFile("zq-cjk.ttf", CjkFont(true));
        registry.RegisterFontFile(L"Serif", folder.WideJoin("zq-serif.ttf").c_str());
        // The bold face has a name of its own but shares the family "Serif", so a bold request for
        // "Serif" can reach this file.
        FontRegistration bold;
        // Kept in a variable because the registration holds only a pointer to the characters; a
        // temporary's would dangle before RegisterFont reads it.
        const std::wstring boldPath = folder.WideJoin("zq-serif-bold.ttf");
        bold.name = L"Serif Bold";
        bold.family = L"Serif";
        bold.style = kFontStyleBold;
        bold.path = boldPath.c_str();
        registry.RegisterFont(&bold);
        // The two defaults cover different characters: the Latin file also used for "Serif", and a
        // CJK file that has 0x4E2D.
        registry.RegisterFontFile(L"Arial", folder.WideJoin("zq-serif.ttf").c_str());
        registry.RegisterFontFile(L"SimSun", folder.WideJoin("zq-cjk.ttf").c_str());
        context.SetFontHost(XEKFontCacheHost());
        // A fatal failure here keeps the test body from running, so no test uses a null cache.
        ASSERT_EQ(context.CreateFontManager(), 0);
        cache = context.GetFontCache();
        cache->SetRegistry(&registry);
    }
    void TearDown() override { XEKResetDefaultFonts(); }

    // A font of the document, registered with its cache.
    std::unique_ptr<CXEKFont> Font(int id, const wchar_t* name)
    {
        // The caller owns the font while the cache finds it by its id, so id and context are set
        // before it is registered.
        auto font = std::make_unique<CXEKFont>();
        font->SetContext(&context);
        font->id = id;
        font->fontName = name;
        cache->RegisterFont(font.get());
        return font;
    }

    // Members are destroyed in reverse order, so the registry outlives the context whose cache
    // points to it, and the folder outlives both.
    ScratchFolder folder;
    CFontRegistry registry;
    CXEKDocContext context{L"/tmp/"};
    CXEKFontCache* cache = nullptr;
};

// The face that carries the style itself is opened once; a second request
// has its style reduced by what the face provides.
TEST_F(VelmFontRealize, SystemFontRealisedOnce)
{
    auto font = Font(3, L"Serif");
    font->weight = -1;
    // Declared after the font, so the lock is released before the font is destroyed.
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    XEKFontRequest request;
    font->GetInfo(&request);
    ASSERT_EQ(request.style, kXEKStyleBold);
    ASSERT_EQ(font->Realize(cache, &request), 0);
    // Realize writes back into the request: the style bits left are those the face does not supply
    // itself, and the bold file supplies bold.
    EXPECT_EQ(request.style, 0);
    const XEKFaceEntry* entry = cache->FindFace(3);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->filePath, CWideString(folder.WideJoin("zq-serif-bold.ttf").c_str()));
    EXPECT_EQ(entry->nativeStyle, kXEKStyleBold);
    const size_t faces = cache->GetFaceCount();

    XEKFontRequest again;
    font->GetInfo(&again);
    // Bold plus italic goes in and only italic comes back, from the same entry and with no face
    // added.
    again.style |= kXEKStyleItalic;
    ASSERT_EQ(font->Realize(cache, &again), 0);
    EXPECT_EQ(again.style, kXEKStyleItalic);
    EXPECT_EQ(cache->FindFace(3), entry);
    EXPECT_EQ(cache->GetFaceCount(), faces);
}

TEST_F(VelmFontRealize, UnknownFontsDrawWithTheDefaults)
{
    auto unknown = Font(4, L"Not Installed Anywhere");
    auto cluster = Font(5, L"Clustered");
    cluster->embeddedFont = new XEKFontNameRecord(); // names neither a part nor a cluster
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    for (CXEKFont* font : {unknown.get(), cluster.get()}) {
        XEKFontRequest request;
        font->GetInfo(&request);
        request.size = 20;
        ASSERT_EQ(font->Realize(cache, &request), 0);
        EXPECT_TRUE(cache->IsFallbackKey(font->id));
        XEKGlyphBitmap bitmap;
        EXPECT_EQ(cache->CharBitmap(request, 'A', CFloatMatrix(), true, false, 0, &bitmap, nullptr, nullptr), 0);
        // The current key tells which face drew the last character: 'A' comes from default record
        // -10000 and 0x4E2D from -10001, not from the font's own id.
        EXPECT_EQ(cache->GetCurrentKey(), -10000);
        CXEKFontCache::FreeGlyphBitmap(&bitmap);
        EXPECT_EQ(cache->CharBitmap(request, 0x4E2D, CFloatMatrix(), true, false, 0, &bitmap, nullptr, nullptr), 0);
        EXPECT_EQ(cache->GetCurrentKey(), -10001);
        CXEKFontCache::FreeGlyphBitmap(&bitmap);
    }
}

// Without default faces (a book opened before the engine's fonts are in
// place) a font no file answers stays unrealised; its name is looked for
// once, not again for every run of text a page lays out.
TEST(VelmFontRealizeWithoutDefaults, UnknownFontIsLookedForOnce)
{
    class CountingRegistry : public CFontRegistry {
    public:
        // Counts the call and passes it on unchanged, so the lookup itself behaves as in the base
        // class.
        int FindFontFileStyled(const wchar_t* name, int* style, CWideString& path, const wchar_t** family) override
        {
            ++lookups;
            return CFontRegistry::FindFontFileStyled(name, style, path, family);
        }
        int lookups = 0;
    } registry;
    XEKResetDefaultFonts();
    CXEKDocContext context{L"/tmp/"};
    context.SetFontHost(XEKFontCacheHost());
    ASSERT_EQ(context.CreateFontManager(), 0);
    CXEKFontCache* cache = context.GetFontCache();
    cache->SetRegistry(&registry);
    CXEKFont font;
    font.SetContext(&context);
    font.id = 4;
    font.fontName = L"Not Installed Anywhere";
    cache->RegisterFont(&font);
    int first = 0;
    {
        CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
        for (int i = 0; i < 100; ++i) {
            XEKFontRequest request;
            font.GetInfo(&request);
            request.size = 20;
            EXPECT_NE(font.Realize(cache, &request), 0);
            // The first attempt sets the baseline; the 99 that follow must fail as well without
            // adding a lookup.
            if (i == 0)
                first = registry.lookups; // the name, then any substitute's
        }
    }
    EXPECT_TRUE(cache->IsFallbackKey(4));
    EXPECT_GE(first, 1);
    EXPECT_EQ(registry.lookups, first);
    cache->RemoveFont(&font);
    XEKResetDefaultFonts();
}

TEST_F(VelmFontRealize, ClusterEntryBecomesACodeMappedFace)
{
    const std::vector<uint8_t> program = CjkFont(true);
    auto file = std::make_unique<CEFCIndexFile>();
    // Each pair is a character code and its glyph index, so 0x42 must answer glyph 2 below.
    const EFCPair pairs[] = {{0x41, 1}, {0x42, 2}};
    int blob = 0, array = 0, number = 0;
    ASSERT_EQ(file->AddBlob({program.data(), uint32_t(program.size())}, &blob), 0);
    ASSERT_EQ(file->AddPairArray({pairs, 2, 1, 4}, &array), 0);
    ASSERT_EQ(file->AddEntry(blob, array, &number), 0);
    // Declared before the font whose record points to it, so it outlives that font.
    CXEKFontFile cluster;
    ASSERT_EQ(cluster.LoadIndexFile(std::move(file)), 0);
    auto font = Font(6, L"Embedded");
    font->embeddedFont = new XEKFontNameRecord();
    font->embeddedFont->cluster = &cluster;
    font->embeddedFont->fontFileEx.index = 1;
    uint32_t codes[4];
    // Goes in as the length of codes and comes back as the number of codes in the cluster, 2.
    int32_t count = 4;
    EXPECT_EQ(font->GetClusterCodes(codes, &count), 0);
    EXPECT_EQ(count, 2);
    auto plain = Font(8, L"Plain");
    EXPECT_EQ(plain->GetClusterCodes(nullptr, &count), 20540342);
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    XEKFontRequest request;
    font->GetInfo(&request);
    ASSERT_EQ(font->Realize(cache, &request), 0);
    EXPECT_FALSE(cache->IsFallbackKey(6));
    EXPECT_EQ(cache->GetCurrentKey(), 6);
    EXPECT_EQ(CXEKFont::GetGlyphIndex(cache, 0x42, true, nullptr), 2u);
    // The same font program draws 0x4E2D as a default face in the test above, but here the code
    // has no pair and answers glyph 0: the pairs decide the mapping.
    EXPECT_EQ(CXEKFont::GetGlyphIndex(cache, 0x4E2D, false, nullptr), 0u);
}

TEST_F(VelmFontRealize, CharacterBitmaps)
{
    auto font = Font(3, L"Serif");
    const int foreground[3] = {200, 0, 20};
    const int background[3] = {10, 250, 255};
    uint8_t* header = nullptr;
    uint8_t* bits = nullptr;
    ASSERT_EQ(font->RenderCharBitmap(30, foreground, background, 'B', true, &header, &bits), 0);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(bits, nullptr);
    // Reads a little-endian 32-bit field. The layout is that of a Windows BITMAPINFOHEADER: size
    // at 0, width at 4, height at 8, planes at 12, bits per pixel at 14.
    auto le32 = [&](int at) { return uint32_t(header[at] | header[at + 1] << 8 | header[at + 2] << 16 | header[at + 3] << 24); };
    EXPECT_EQ(le32(0), 40u);
    const int width = int(le32(4));
    const int height = int(le32(8));
    EXPECT_EQ(header[12], 1);
    EXPECT_EQ(header[14], 24);
    for (int i = 16; i < 48; ++i)
        EXPECT_EQ(header[i], 0) << i;

    // The same glyph straight from the cache: the rows come bottom-up, BGR.
    XEKFontRequest request;
    font->GetInfo(&request);
    request.size = 30;
    XEKGlyphBitmap glyph;
    {
        // The block ends the lock before the later rendering calls, which, like the first one, run
        // without the test holding it.
        CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
        ASSERT_EQ(font->Realize(cache, &request), 0);
        ASSERT_EQ(cache->CharBitmap(request, 'B', CFloatMatrix(), true, false, 0, &glyph, nullptr, nullptr), 0);
    }
    ASSERT_EQ(width, glyph.width);
    ASSERT_EQ(height, glyph.rows);
    // Rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes and a stride of 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The coverage u blends the two colours: 0 gives the background, 255 the foreground.
            // For blue, u = 100 gives (100 * 20 + 155 * 255) / 255 = 162, the fraction dropped.
            const int u = glyph.buffer[(height - 1 - y) * glyph.pitch + x];
            const uint8_t* p = bits + y * stride + x * 3;
            EXPECT_EQ(p[0], (u * 20 + (255 - u) * 255) / 255);
            EXPECT_EQ(p[1], (u * 0 + (255 - u) * 250) / 255);
            EXPECT_EQ(p[2], (u * 200 + (255 - u) * 10) / 255);
        }
    }
    CXEKFontCache::FreeGlyphBitmap(&glyph);
    CXEKFont::FreeCharBitmap(header, bits);

    // Each failure has its own code: 5 for size 0, 20540177 for a space, which has no ink, and
    // 20540167 for a font without a context. The pointers still hold the freed bitmap's addresses
    // or null, and a failed call must leave them null.
    EXPECT_EQ(font->RenderCharBitmapOnWhite(0, foreground, 'B', true, &header, &bits), 5);
    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(font->RenderCharBitmapOnWhite(20, foreground, ' ', true, &header, &bits), 20540177);
    EXPECT_EQ(bits, nullptr);
    CXEKFont detached;
    detached.fontName = L"Serif";
    EXPECT_EQ(detached.RenderCharBitmapOnWhite(20, foreground, 'B', true, &header, &bits), 20540167);
}

// A font moved into another document whose program part cannot be copied
// keeps the path it is still read from, and joins the new font cache.
TEST_F(VelmFontRealize, MovedFontKeepsItsPathWhenTheCopyFails)
{
    // Declared before the font, so the document the font moves into outlives it.
    CXEKDocContext target(L"/tmp/");
    target.SetFontHost(XEKFontCacheHost());
    ASSERT_EQ(target.CreateFontManager(), 0);
    auto font = Font(9, L"Moved");
    font->embeddedFont = new XEKFontNameRecord();
    font->embeddedFont->fontFile = L"/Doc_0/Res/Font_9.ttf";
    XEKPartCopyInfo copy;
    copy.folder = L"/Doc_1/Res/";
    // Changing the context also moves the registration: afterwards the target's cache finds id 9
    // and the old cache no longer does, even though the part was not copied.
    font->EnsureElement()->SetContext(&target, &copy);
    EXPECT_NE(font->EnsureElement()->lastCopyResult, 0);
    EXPECT_EQ(font->embeddedFont->fontFile, L"/Doc_0/Res/Font_9.ttf");
    EXPECT_EQ(font->GetContext(), &target);
    EXPECT_EQ(target.GetFontCache()->FindFont(9), font.get());
    EXPECT_EQ(cache->FindFont(9), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
