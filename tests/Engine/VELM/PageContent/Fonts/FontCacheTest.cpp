/*
 * Drives the font cache from opening a face to drawing with it, using fonts that are built in
 * memory or written into a scratch folder. A test opens a face under a key it picks, or asks for
 * one by name, then selects the key or puts it in a request and reads back glyph indices, metrics,
 * bitmaps or outlines. Bitmaps and outlines are compared with what FreeType gives when called
 * directly on the same bytes, size, weight and slant. The default fonts and the store of file
 * bitmaps live outside any one cache, so the tests reset or clear them to keep one test's state
 * out of the next.
 */
#include "Engine/VELM/PageContent/Fonts/FontCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include FT_OUTLINE_H
#include FT_LCD_FILTER_H

#include "Engine/Base/DoubleVector.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/FreeTypeLibrary.h"
#include "Engine/Render/Font/SharedGlyphBitmaps.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "support/fonts/TrueTypeFontBuilder.h"

namespace ORVIA_UNITY_ID {

using namespace testfonts;

namespace {

constexpr double kPiValue = 3.141592653589793;

// A cache over a registry of fonts written into a scratch folder: "Latin"
// (A, B, space) as the ANSI default "Arial", "Cjk" (U+4E2D, U+3001 with a
// vertical form) as the GB default "SimSun".
class VelmFontCacheTest : public ::testing::Test {
protected:
    // The defaults are reset before anything else, so names set by an earlier test do not reach
    // this one, and both fonts are in the registry before the cache opens.
    void SetUp() override
    {
        XEKResetDefaultFonts();
        latin = LatinFont("Latin Test");
        cjk = CjkFont(true);
        Register(L"Arial", "zq-latin.ttf", latin);
        Register(L"SimSun", "zq-cjk.ttf", cjk);
        cache.reset(CXEKFontCache::Create());
        ASSERT_NE(cache, nullptr);
        cache->SetRegistry(&registry);
        ASSERT_EQ(cache->Open(), 0);
    }
    // Close has to succeed here, and a second Close in a row does not, so a test that closes the
    // cache must open it again before it ends, as OpenAndClose does.
    void TearDown() override
    {
        if (cache) {
            EXPECT_EQ(cache->Close(), 0);
        }
        XEKResetDefaultFonts();
    }
    // Writes the bytes and maps the name to the file's full path. The name need not be the family
    // inside the font: "Arial" stands over a font called "Latin Test".
    std::wstring Register(const wchar_t* name, const std::string& file, const std::vector<uint8_t>& bytes)
    {
        folder.WriteFile(file, bytes);
        const std::wstring path = folder.WideJoin(file);
        EXPECT_EQ(registry.RegisterFontFile(name, path.c_str()), 1);
        return path;
    }
    // Style, weight and slant keep the defaults of XEKFontRequest; a test that needs others sets
    // them on the result.
    XEKFontRequest Request(int key, double size = 20) const
    {
        XEKFontRequest request;
        request.key = key;
        request.size = size;
        return request;
    }

    ScratchFolder folder;
    CFontRegistry registry;
    std::vector<uint8_t> latin, cjk;
    // Declared last, so it is destroyed before the registry it points to and before the font bytes
    // its memory faces were opened on.
    std::unique_ptr<CXEKFontCache> cache;
};

TEST_F(VelmFontCacheTest, OpenAndClose)
{
    EXPECT_TRUE(cache->IsOpen());
    EXPECT_EQ(cache->Close(), 0);
    // A second Close is an error with a code of its own, yet the cache can be opened again after
    // it.
    EXPECT_EQ(cache->Close(), 20570214);
    EXPECT_EQ(cache->Open(), 0);
    EXPECT_EQ(cache->SelectFace(12345), 0);
}

// Names no face answers draw with the defaults: the ANSI default below 128,
// the GB default above.
TEST_F(VelmFontCacheTest, FallbackKeysDrawWithTheDefaults)
{
    int style = 0, key = 0;
    EXPECT_EQ(cache->FindFaceByName(L"No Such Face", &style, &key), 0);
    // The first unanswered name in a fresh cache gets -9999, one above the ANSI default's -10000;
    // later names count up from there.
    EXPECT_EQ(key, -9999);
    EXPECT_TRUE(cache->IsFallbackKey(key));
    cache->SetCurrentChar('A');
    ASSERT_EQ(cache->SelectFace(key), 1);
    // The character decides: 'A' is 65, below 128, so key -9999 leads to the ANSI default, and the
    // current key reads -10000 instead of the key that was asked for.
    EXPECT_EQ(cache->GetCurrentKey(), -10000);
    EXPECT_EQ(cache->GetCurrentEntry()->name, L"Latin Test");
    EXPECT_EQ(cache->SelectFace(key), 1); // the current key again
    // The same key leads to the other default once the character changes, so SetCurrentChar has to
    // come before SelectFace.
    cache->SetCurrentChar(0x4E2D);
    ASSERT_EQ(cache->SelectFace(key), 1);
    EXPECT_EQ(cache->GetCurrentKey(), -10001);
    EXPECT_NE(cache->LookupGlyph(0x4E2D, false, nullptr), 0u);

    // Through the character operations: 'A' and U+4E2D both found.
    const XEKFontRequest request = Request(key);
    XEKGlyphMetrics metrics;
    EXPECT_EQ(cache->CharAdvanceFast(request, 'A', CFloatMatrix(), false, &metrics), 0);
    // 20 at size 20 is an advance of one full em.
    EXPECT_DOUBLE_EQ(metrics.horiAdvance, 20.0);
    EXPECT_EQ(cache->CharAdvanceFast(request, 0x4E2D, CFloatMatrix(), false, &metrics), 0);
    // CharAdvanceFast takes its character as an argument, so the current key moves to the GB
    // default without a call to SetCurrentChar.
    EXPECT_EQ(cache->GetCurrentKey(), -10001);
    // Below 32 there is no fallback.
    EXPECT_EQ(cache->CharAdvanceFast(Request(-10000), 0x1F, CFloatMatrix(), false, &metrics), 20571087);
}

// Every failed lookup of one name comes back with the name's key, so any
// number of lookups of unknown names leaves keys for the real faces.
TEST_F(VelmFontCacheTest, OneFallbackKeyPerUnknownName)
{
    int style = 0, first = 0, again = 0;
    ASSERT_EQ(cache->FindFaceByName(L"Unknown", &style, &first), 0);
    // 12000 lookups are more than the 9999 keys that DynamicKeysRunOut uses up, so a new key for
    // each lookup would run out before the loop ends.
    for (int i = 0; i < 12000; ++i) {
        ASSERT_EQ(cache->FindFaceByName(L"Unknown", &style, &again), 0);
        ASSERT_EQ(again, first);
    }
    int other = 0;
    EXPECT_EQ(cache->FindFaceByName(L"Unknown Too", &style, &other), 0);
    // Unknown names and real faces draw on one counter: the second unknown name gets first + 1 and
    // Arial gets first + 2, though Arial is a real face and no fallback.
    EXPECT_EQ(other, first + 1);
    int arial = 0;
    EXPECT_EQ(cache->FindFaceByName(L"Arial", &style, &arial), 0);
    EXPECT_EQ(arial, first + 2);
    EXPECT_FALSE(cache->IsFallbackKey(arial));
    // A name of the same face finds its entry again.
    int second = 0;
    EXPECT_EQ(cache->FindFaceByName(L"Arial", &style, &second), 0);
    EXPECT_EQ(second, arial);
}

TEST_F(VelmFontCacheTest, DynamicKeysRunOut)
{
    int style = 0, key = 0;
    // The keys go from -9999 up to -1, so name number 9999 gets -9999 + 9998 = -1. After that even
    // "Arial", which has a file, is refused, because no key is left for its entry.
    for (int i = 0; i < 9999; ++i)
        ASSERT_EQ(cache->FindFaceByName((L"Missing " + std::to_wstring(i)).c_str(), &style, &key), 0);
    EXPECT_EQ(key, -1);
    EXPECT_EQ(cache->FindFaceByName(L"Arial", &style, &key), 20570404);
}

// A default the registry has no file for takes the registry's GB default.
TEST(VelmFontCacheDefaults, MissingDefaultTakesTheGbDefaultFile)
{
    XEKResetDefaultFonts();
    ScratchFolder folder;
    folder.WriteFile("zq-cjk.ttf", CjkFont(false));
    CFontRegistry registry;
    registry.RegisterFontFile(L"SimSun", folder.WideJoin("zq-cjk.ttf").c_str());
    // Just SimSun is registered, so the ANSI default "Arial" has no file of its own. Naming SimSun
    // as the registry's GB default is what gives key -10000 something to open.
    ASSERT_EQ(registry.SetDefaultFont(L"SimSun", 134), 1);
    CXEKFontCache cache;
    cache.SetRegistry(&registry);
    ASSERT_EQ(cache.Open(), 0);
    ASSERT_EQ(cache.SelectFace(-10000), 1);
    EXPECT_EQ(cache.GetCurrentEntry()->filePath, CWideString(folder.WideJoin("zq-cjk.ttf").c_str()));
    // The entry goes by the family of the font that was opened in the end, not by the "Arial" that
    // was looked for.
    EXPECT_EQ(cache.GetCurrentEntry()->name, L"Cjk Test");
}

// A registry that counts the files asked of it.
class CountingRegistry : public CFontRegistry {
public:
    // Every lookup of a file, plain or styled, comes through here.
    int FindFontFileStyled(const wchar_t* name, int* style, CWideString& path, const wchar_t** family) override
    {
        // Counted before the base call, so a lookup that finds nothing counts too.
        ++lookups;
        return CFontRegistry::FindFontFileStyled(name, style, path, family);
    }
    int lookups = 0;
};

// Defaults whose files are missing (a book opened without the engine's
// fonts): text in names no face answers falls back to them for every
// character, and a default that did not open is not looked for again until
// the defaults change. A key below the defaults' own is no default: it opens
// nothing and leaves the ANSI default's face and the memo as they are.
TEST(VelmFontCacheDefaults, MissingDefaultsAreNotLookedForAgain)
{
    XEKResetDefaultFonts();
    ScratchFolder folder;
    CountingRegistry registry;
    // Both names are registered with paths at which nothing has been written yet; a font is put at
    // the first path further down.
    registry.RegisterFontFile(L"Arial", folder.WideJoin("gone-latin.ttf").c_str());
    registry.RegisterFontFile(L"SimSun", folder.WideJoin("gone-cjk.ttf").c_str());
    CXEKFontCache cache;
    cache.SetRegistry(&registry);
    ASSERT_EQ(cache.Open(), 0);
    int style = 0, key = 0;
    ASSERT_EQ(cache.FindFaceByName(L"No Such Face", &style, &key), 0);
    ASSERT_TRUE(cache.IsFallbackKey(key));
    // Read after the lookup by name, so what that lookup asked of the registry stays out of the
    // count.
    const int before = registry.lookups;
    for (int c : {int('A'), 0x4E2D, int('B'), 0x4E2E, int('C')}) {
        for (int i = 0; i < 50; ++i) {
            cache.SetCurrentChar(c);
            EXPECT_EQ(cache.SelectFace(key), 0);
        }
    }
    // 5 characters times 50 repeats make 250 selections that fail, but 2 lookups: 'A', 'B' and 'C'
    // share the ANSI default, 0x4E2D and 0x4E2E the GB one.
    EXPECT_EQ(registry.lookups - before, 2);

    // The files arrive and the defaults change: looked for, and found.
    folder.WriteFile("gone-latin.ttf", LatinFont("Latin Test"));
    cache.SetCurrentChar('A');
    // The arrival of the file is not enough, as the failure is still remembered. Setting a default
    // clears it, even when the name is the same "Arial" as before.
    EXPECT_EQ(cache.SelectFace(key), 0);
    EXPECT_EQ(XEKSetDefaultFont(&cache, L"Arial", 0), 1);
    ASSERT_EQ(cache.SelectFace(key), 1);
    EXPECT_EQ(cache.GetCurrentKey(), -10000);
    const XEKFaceEntry* ansi = cache.FindFace(-10000);
    ASSERT_NE(ansi, nullptr);
    // The ANSI default is open by now, and its entry must keep its address through each of these
    // keys; a new entry put in its place would leave pointers such as ansi dangling.
    for (int hostile : {-10003, -10004, -20000}) {
        EXPECT_EQ(cache.SelectFace(hostile), 0) << hostile;
        EXPECT_EQ(cache.FindFace(-10000), ansi) << hostile;
        EXPECT_EQ(cache.FindFace(hostile), nullptr) << hostile;
    }
    EXPECT_EQ(cache.Close(), 0);
    // This test has no fixture to do it, so it puts the defaults back itself.
    XEKResetDefaultFonts();
}

TEST_F(VelmFontCacheTest, SetDefaultFont)
{
    Register(L"Other Song", "zq-other.ttf", CjkFont(false));
    // A name without a file is refused and the GB default stays "SimSun". 7 is refused even for a
    // font that has a file; the calls that succeed in these tests pass 0 for the ANSI default or
    // 134 for the GB one.
    EXPECT_EQ(XEKSetDefaultFont(cache.get(), L"Nowhere", 134), 0);
    EXPECT_EQ(XEKGetDefaultFontName(cache.get(), 134), L"SimSun");
    EXPECT_EQ(XEKSetDefaultFont(cache.get(), L"Other Song", 7), 0);
    // The record holds 259 characters: a longer name is refused whole.
    const std::wstring longName(300, L'x');
    EXPECT_EQ(XEKSetDefaultFont(cache.get(), longName.c_str(), 134), 0);
    EXPECT_EQ(XEKSetDefaultFont(cache.get(), L"Other Song", 134), 1);
    EXPECT_EQ(XEKGetDefaultFontName(cache.get(), 134), L"Other Song");
    EXPECT_EQ(XEKGetDefaultFontName(cache.get(), 0), L"Arial");
    // The new GB default can be found under -10001 straight away, without a SelectFace in between.
    ASSERT_NE(cache->FindFace(-10001), nullptr);
    EXPECT_EQ(cache->FindFace(-10001)->filePath, CWideString(folder.WideJoin("zq-other.ttf").c_str()));
}

// A default font registered by name opens while the system's fonts wait to
// be listed; the first lookup by a family lists them and names the default
// face by the family the registry gives.
TEST_F(VelmFontCacheTest, DefaultFontsOpenBeforeTheSystemFontsAreListed)
{
    const std::wstring latinPath = folder.WideJoin("zq-latin.ttf");
    int runs = 0;
    // The source registers a file that is already known, but under the family "LatinTest", without
    // the space in the font's own "Latin Test". The difference shows later which of the two names
    // the entry carries. The lambda holds runs and latinPath by reference, so a listing must not
    // happen after this test body ends.
    registry.SetFontSource([&] {
        ++runs;
        registry.RegisterFontFile(L"LatinTest", latinPath.c_str());
    });
    ASSERT_EQ(XEKSetDefaultFont(cache.get(), L"Arial", 0), 1);
    EXPECT_EQ(runs, 0);
    ASSERT_NE(cache->FindFace(-10000), nullptr);
    EXPECT_EQ(cache->FindFace(-10000)->filePath, CWideString(latinPath.c_str()));

    int style = 0;
    int key = 0;
    ASSERT_EQ(cache->FindFaceByName(L"Latin Test", &style, &key), 0);
    EXPECT_EQ(runs, 1);
    // The face already open as the ANSI default answers the name, so the lookup spends no dynamic
    // key, and the entry is renamed to what the source registered.
    EXPECT_EQ(key, -10000);
    EXPECT_EQ(cache->FindFace(-10000)->name, CWideString(L"LatinTest"));
}

namespace {

// A font of one family whose 'A' is a box of the given width.
TrueTypeFontBuilder BoxFont(const char* family, int width)
{
    TrueTypeFontBuilder font = PlainFont();
    font.familyName = family;
    font.AddBox('A', width);
    return font;
}

} // namespace

// Of a collection the face whose family the registry gives the name is kept.
TEST_F(VelmFontCacheTest, CollectionKeepsTheNamedFace)
{
    const TrueTypeFontBuilder alpha = BoxFont("Alpha", 300);
    const TrueTypeFontBuilder beta = BoxFont("Beta", 700);
    // Beta stands at index 1 between two Alphas, so neither keeping the first face nor keeping the
    // last would pass for a match.
    const std::vector<uint8_t> collection = TrueTypeFontBuilder::Collection({alpha.Build(), beta.Build(), alpha.Build()});
    const std::wstring path = Register(L"Beta", "zq-three.ttc", collection);
    ASSERT_EQ(cache->OpenFileFace(5, L"Beta", nullptr, path.c_str()), 0);
    EXPECT_EQ(cache->FindFace(5)->faceIndex, 1);
    // No face in the file is called Gamma, so the one at index 0 is kept.
    ASSERT_EQ(cache->OpenFileFace(6, L"Gamma", nullptr, path.c_str()), 0);
    EXPECT_EQ(cache->FindFace(6)->faceIndex, 0);
    ASSERT_EQ(cache->OpenMemoryFace(7, L"Beta", collection.data(), int(collection.size()), nullptr), 0);
    EXPECT_EQ(cache->FindFace(7)->faceIndex, 0); // memory faces have no family names to match
    // The two failures can be told apart: a file that does not open answers 1, missing bytes
    // answer 5.
    EXPECT_EQ(cache->OpenFileFace(8, L"X", nullptr, L"/no/such/file.ttf"), 1);
    EXPECT_EQ(cache->OpenMemoryFace(8, L"X", nullptr, 0, nullptr), 5);
}

// A file's faces are scanned once for the process: a second cache gets the
// same entries without FreeType, and a file replaced is scanned again.
TEST_F(VelmFontCacheTest, FileScansAreSharedUntilTheFileChanges)
{
    const TrueTypeFontBuilder alpha = BoxFont("Alpha", 300);
    const TrueTypeFontBuilder beta = BoxFont("Beta", 700);
    const std::wstring path =
        Register(L"Beta", "zq-scan.ttc", TrueTypeFontBuilder::Collection({alpha.Build(), beta.Build()}));
    ASSERT_EQ(cache->OpenFileFace(5, L"Beta", nullptr, path.c_str()), 0);
    // Points into the first cache, which stays open while the second one is filled, so the two
    // entries can be compared field by field below.
    const XEKFaceEntry* first = cache->FindFace(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->faceIndex, 1);

    std::unique_ptr<CXEKFontCache> second(CXEKFontCache::Create());
    ASSERT_NE(second, nullptr);
    second->SetRegistry(&registry);
    ASSERT_EQ(second->Open(), 0);
    ASSERT_EQ(second->OpenFileFace(5, L"Beta", nullptr, path.c_str()), 0);
    const XEKFaceEntry* again = second->FindFace(5);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->faceIndex, first->faceIndex);
    EXPECT_EQ(again->name, first->name);
    EXPECT_EQ(again->charmapIndex, first->charmapIndex);
    EXPECT_EQ(again->emUnits, first->emUnits);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(again->faceMetrics[m], first->faceMetrics[m]) << m;

    // The same path now holds Beta alone, then bytes that are no font: each
    // is scanned anew.
    folder.WriteFile("zq-scan.ttc", TrueTypeFontBuilder::Collection({beta.Build()}));
    ASSERT_EQ(second->OpenFileFace(6, L"Beta", nullptr, path.c_str()), 0);
    ASSERT_NE(second->FindFace(6), nullptr);
    // Beta stood at index 1 in the old file, so an answer from the old scan would show here.
    EXPECT_EQ(second->FindFace(6)->faceIndex, 0);
    folder.WriteFile("zq-scan.ttc", std::vector<uint8_t>(100, 0x20));
    EXPECT_NE(second->OpenFileFace(7, L"Beta", nullptr, path.c_str()), 0);
    EXPECT_EQ(second->Close(), 0);
}

// A name finds its file by the registry's road that every font cache takes:
// the name with its style, then its substitute; names no file answers draw
// with the defaults. The looser steps of the PDF cache ("Family-Style"
// names) are not this cache's.
TEST_F(VelmFontCacheTest, NamesFindTheirFilesByTheRegistrysRoad)
{
    const std::wstring serif = Register(L"Serif Test", "zq-serif.ttf", LatinFont("Serif Test"));
    folder.WriteFile("zq-serifb.ttf", LatinFont("Serif Test", "Bold", 700));
    const std::wstring bold = folder.WideJoin("zq-serifb.ttf");
    // The bold file is registered as a record with family and style, unlike the plain one, so that
    // "Serif Test" together with the bold bit can lead to it.
    FontRegistration face;
    face.name = L"Serif Test Bold";
    face.path = bold.c_str();
    face.family = L"Serif Test";
    face.style = kFontStyleBold;
    ASSERT_EQ(registry.RegisterFont(&face), 1);
    // "Times" leads to a registered font. "Lost" leads to a name that has no file either, so its
    // lookup ends in a fallback key.
    registry.AddSubstitution(L"Times", L"Serif Test");
    registry.AddSubstitution(L"Lost", L"Not There");
    struct Case {
        const wchar_t* name;
        int style;
        std::wstring file; // empty: a fallback key
        // The part of the asked style that the found file does not supply. Bold italic answered by
        // the bold file leaves italic; a name that finds no file leaves the style as it was asked.
        int styleLeft;
    };
    const Case cases[] = {
        {L"Serif Test", 0, serif, 0},
        {L"serif test", kFontStyleBold, bold, 0},
        {L"Serif Test", kFontStyleBoldItalic, bold, kFontStyleItalic},
        {L"Times", kFontStyleBold, bold, 0},
        {L"Times", kFontStyleItalic, serif, kFontStyleItalic},
        {L"Lost", kFontStyleBold, L"", kFontStyleBold},
        {L"SerifTestPS-BoldMT", 0, L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CWideString(c.name).GetMultiByte(1));
        // Each row gets a new cache, since a face opened for one row could answer the name in the
        // next and hide the search through the registry.
        std::unique_ptr<CXEKFontCache> fresh(CXEKFontCache::Create());
        fresh->SetRegistry(&registry);
        ASSERT_EQ(fresh->Open(), 0);
        int style = c.style;
        int key = 0;
        ASSERT_EQ(fresh->FindFaceByName(c.name, &style, &key), 0);
        EXPECT_EQ(style, c.styleLeft);
        const XEKFaceEntry* entry = fresh->FindFace(key);
        EXPECT_EQ(fresh->IsFallbackKey(key), c.file.empty());
        // A fallback key leads to no file, which compares as the empty string of the table.
        EXPECT_EQ(entry != nullptr ? std::wstring(entry->filePath.GetString()) : std::wstring(), c.file);
        EXPECT_EQ(fresh->Close(), 0);
    }
}

TEST_F(VelmFontCacheTest, TrickyFaces)
{
    TrueTypeFontBuilder nameless = PlainFont();
    nameless.familyName.clear();
    nameless.AddBox('A', 500);
    const std::vector<uint8_t> bytes = nameless.Build();
    // Two things have to meet for a tricky face: a name such as this one, and a font that gives no
    // family name itself. Key 4 has the nameless font under a plain name, key 5 a name of that
    // sort over a font with a family, and neither is tricky.
    ASSERT_EQ(cache->OpenMemoryFace(3, L"PMingLiU-ExtB", bytes.data(), int(bytes.size()), nullptr), 0);
    ASSERT_EQ(cache->OpenMemoryFace(4, L"Plain", bytes.data(), int(bytes.size()), nullptr), 0);
    ASSERT_EQ(cache->OpenMemoryFace(5, L"MingLiU", latin.data(), int(latin.size()), nullptr), 0);
    EXPECT_EQ(cache->FindFace(4)->tricky, false);
    EXPECT_EQ(cache->FindFace(5)->tricky, false); // it has a family name
    // FreeType is asked directly whether it reports a null family name for these bytes, and key 3
    // is expected to follow that answer.
    FT_Library library = nullptr;
    ASSERT_EQ(CreateFreeTypeLibrary(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
    const bool nameMissing = face->family_name == nullptr;
    FT_Done_Face(face);
    DestroyFreeTypeLibrary(library);
    EXPECT_EQ(cache->FindFace(3)->tricky, nameMissing);
}

TEST_F(VelmFontCacheTest, SymbolCharmapOffset)
{
    const std::vector<uint8_t> symbol = SymbolFont();
    // Set before the face is opened, so that the face is opened with its symbol charmap.
    cache->SetCharmapEncoding(FT_ENCODING_MS_SYMBOL);
    ASSERT_EQ(cache->OpenMemoryFace(9, L"Sym", symbol.data(), int(symbol.size()), nullptr), 0);
    ASSERT_EQ(cache->SelectFace(9), 1);
    EXPECT_TRUE(cache->GetCurrentEntry()->symbolCharmap);
    EXPECT_NE(cache->LookupGlyph(0x41, false, nullptr), 0u);
    // A symbol font keeps its characters from 0xF000 up, so 0x41 is looked up as 0xF000 + 0x41 =
    // 0xF041 and both codes give one glyph. 0x1F and 0x100 lie outside the codes that are moved
    // this way and find nothing.
    EXPECT_EQ(cache->LookupGlyph(0x41, false, nullptr), cache->LookupGlyph(0xF041, false, nullptr));
    EXPECT_EQ(cache->LookupGlyph(0x1F, false, nullptr), 0u);
    EXPECT_EQ(cache->LookupGlyph(0x100, false, nullptr), 0u);
}

// Codes 4096 apart share a slot of the face's glyph memo: each still finds
// its own glyph, and a code the face lacks finds none, in any order and
// again.
TEST_F(VelmFontCacheTest, CodesSharingAMemoSlotKeepTheirGlyphs)
{
    TrueTypeFontBuilder builder;
    // 0x41, 0x1041 and 0x2041 lie 4096 apart and so compete for one slot. The first two have
    // glyphs; the third is left out of the font.
    const uint16_t a = builder.AddBox(0x41, 500);
    const uint16_t b = builder.AddBox(0x1041, 600);
    const std::vector<uint8_t> bytes = builder.Build();
    ASSERT_EQ(cache->OpenMemoryFace(11, L"Shared Slots", bytes.data(), int(bytes.size()), nullptr), 0);
    ASSERT_EQ(cache->SelectFace(11), 1);
    ASSERT_NE(a, b);
    // The slot changes hands with each new code. 0x41 is asked again right after the miss on
    // 0x2041, so a remembered miss must not answer for it, and the second round starts from a slot
    // that is already filled.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(cache->LookupGlyph(0x41, false, nullptr), a);
        EXPECT_EQ(cache->LookupGlyph(0x1041, false, nullptr), b);
        EXPECT_EQ(cache->LookupGlyph(0x2041, false, nullptr), 0u);
        EXPECT_EQ(cache->LookupGlyph(0x41, false, nullptr), a);
    }
}

TEST_F(VelmFontCacheTest, VerticalForms)
{
    const std::vector<uint8_t> plain = CjkFont(false);
    ASSERT_EQ(cache->OpenMemoryFace(1, L"V", cjk.data(), int(cjk.size()), nullptr), 0);
    ASSERT_EQ(cache->OpenMemoryFace(2, L"H", plain.data(), int(plain.size()), nullptr), 0);
    ASSERT_EQ(cache->SelectFace(1), 1);
    // Starts as true, so the false expected next has to come from the lookup.
    bool substituted = true;
    const uint32_t horizontal = cache->LookupGlyph(0x3001, false, &substituted);
    EXPECT_FALSE(substituted);
    const uint32_t vertical = cache->LookupGlyph(0x3001, true, &substituted);
    EXPECT_TRUE(substituted);
    EXPECT_NE(vertical, horizontal);
    XEKGlyphBox box;
    EXPECT_EQ(cache->GetGlyphBox(&box, 0x3001, true), 1);
    // The box is in parts of the em, font units over 1000, and it is the box of the vertical form,
    // not of the horizontal glyph.
    EXPECT_DOUBLE_EQ(box.left, kVerticalComma.xMin / 1000.0);
    EXPECT_DOUBLE_EQ(box.top, kVerticalComma.yMax / 1000.0);
    EXPECT_EQ(cache->GetGlyphIndexOfChar(Request(1), 0x4E2D, &substituted), cache->LookupGlyph(0x4E2D, false, nullptr));
    EXPECT_FALSE(substituted);

    ASSERT_EQ(cache->SelectFace(2), 1);
    EXPECT_EQ(cache->LookupGlyph(0x3001, true, &substituted), cache->LookupGlyph(0x3001, false, nullptr));
    EXPECT_FALSE(substituted);
    // verticalTried with null verticalForms means that the font was searched and has none, which
    // differs from a font not searched yet.
    EXPECT_TRUE(cache->GetCurrentEntry()->verticalTried);
    EXPECT_EQ(cache->GetCurrentEntry()->verticalForms, nullptr);
    EXPECT_EQ(cache->GetGlyphBox(&box, 0x9999, false), 0);
    EXPECT_DOUBLE_EQ(box.bottom, -0.3);
}

// A code-mapped face looks characters up in its pairs only.
TEST_F(VelmFontCacheTest, CodeMappedFaces)
{
    XEKCodeMapView view;
    // The program behind the map is the CJK font, which does contain U+4E2D. The lookup of that
    // character still gives 0, because the pairs do not list it and the font's own charmap is not
    // asked.
    view.pairs = {{0x41, 1}, {0x3001, 2}};
    view.program = cjk.data();
    view.programSize = uint32_t(cjk.size());
    ASSERT_EQ(cache->OpenMemoryFace(4, L"Mapped", view.program, int(view.programSize), &view), 0);
    ASSERT_EQ(cache->SelectFace(4), 1);
    EXPECT_EQ(cache->LookupGlyph(0x41, false, nullptr), 1u);
    bool substituted = true;
    EXPECT_EQ(cache->LookupGlyph(0x3001, true, &substituted), 2u); // no vertical forms
    EXPECT_FALSE(substituted);
    EXPECT_EQ(cache->LookupGlyph(0x4E2D, true, nullptr), 0u);
}

// FreeType called directly on the same face, size and transform.
struct Reference {
    int width = 0, rows = 0, left = 0, top = 0;
    std::vector<uint8_t> pixels;
};

// Works in the order the cache has to match: load, embolden the outline, slant, apply the matrix,
// render. The library and the face are made here and closed again, so nothing set on the cache can
// reach the expected bitmap.
Reference RenderDirect(const std::vector<uint8_t>& font, uint32_t code, unsigned pw, unsigned ph, int weight,
                       int angle, const FT_Matrix* matrix, FT_Int32 flags, FT_Render_Mode mode)
{
    Reference out;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(CreateFreeTypeLibrary(&library), 0);
    EXPECT_EQ(FT_New_Memory_Face(library, font.data(), FT_Long(font.size()), 0, &face), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, pw, ph), 0);
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, code), flags), 0);
    if (weight != 400) {
        // The strength in 1/64 pixel, in whole numbers: at 20 pixels the em is 1280, 1280 / 72
        // gives 17, and weight 700 gives 300 * 17 / 100 = 51, about 0.8 pixel. Another order of
        // the divisions would round differently and change pixels.
        const FT_Pos em = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale);
        FT_Outline_Embolden(&face->glyph->outline, (weight - 400) * (em / 72) / 100);
    }
    FT_Glyph glyph = nullptr;
    EXPECT_EQ(FT_Get_Glyph(face->glyph, &glyph), 0);
    if (angle != 0) {
        // A shear in 16.16 fixed point that moves x by tan(angle) times y. For 12 degrees the
        // tangent is about 0.2126, or 13930 in units of 1/65536.
        FT_Matrix slant{0x10000, FT_Fixed(std::tan(angle * kPiValue / 180) * 65536), 0, 0x10000};
        FT_Glyph_Transform(glyph, &slant, nullptr);
    }
    if (matrix != nullptr)
        FT_Glyph_Transform(glyph, const_cast<FT_Matrix*>(matrix), nullptr);
    // The last argument makes FreeType destroy the outline glyph and put the bitmap glyph in its
    // place, so the FT_Done_Glyph below frees the bitmap, and its pixels have to be copied before
    // that.
    EXPECT_EQ(FT_Glyph_To_Bitmap(&glyph, mode, nullptr, 1), 0);
    const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
    out.width = int(bitmap->bitmap.width);
    out.rows = int(bitmap->bitmap.rows);
    out.left = bitmap->left;
    out.top = bitmap->top;
    for (int y = 0; y < out.rows; ++y) {
        // Rows are pitch bytes apart and can carry padding after the width, which is not copied.
        const uint8_t* row = bitmap->bitmap.buffer + y * bitmap->bitmap.pitch;
        out.pixels.insert(out.pixels.end(), row, row + out.width);
    }
    FT_Done_Glyph(glyph);
    FT_Done_Face(face);
    DestroyFreeTypeLibrary(library);
    return out;
}

// Leaves out the row padding as RenderDirect does, so the two vectors can be compared directly. It
// has to run before FreeGlyphBitmap.
std::vector<uint8_t> PixelsOf(const XEKGlyphBitmap& b)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < b.rows; ++y)
        out.insert(out.end(), b.buffer + y * b.pitch, b.buffer + y * b.pitch + b.width);
    return out;
}

// 16.16 fixed point, rounded to the nearest: 0.5 becomes 32768.
FT_Fixed Fixed(double v) { return FT_Fixed(std::lround(v * 65536)); }

TEST_F(VelmFontCacheTest, BitmapsEqualFreeTypes)
{
    // The flags expected of the cache when it antialiases. Without hinting or embedded bitmaps the
    // scaled outline alone decides the pixels, so both sides can agree exactly.
    const FT_Int32 flags = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    const double c30 = std::cos(30 * kPiValue / 180), s30 = std::sin(30 * kPiValue / 180);
    struct Case {
        const char* what;
        int style, weight, angle;
        CFloatMatrix transform;
        // The pixel size with the transform's scales taken in: -2 across at size 20 gives 40 by
        // 20, and the mirroring is left for the matrix.
        unsigned pw, ph;
        bool matrix;
        // Listed as xx, xy, yx, yy. Turning y over changes the sign of the mixed terms: x' = c*x -
        // s*y with y = -Y becomes c*x + s*Y. The 5 and 7 of the rotated case have no place here,
        // as the left and top of a bitmap do not include the translation.
        FT_Matrix up; // the transform in FreeType's y-up space
    } cases[] = {
        {"plain", 0, 400, 0, CFloatMatrix(), 20, 20, false, {}},
        {"natively bold face", 0, 700, 0, CFloatMatrix(), 20, 20, false, {}},
        {"bold", kXEKStyleBold, 700, 0, CFloatMatrix(), 20, 20, false, {}},
        {"italic", kXEKStyleItalic, 400, 12, CFloatMatrix(), 20, 20, false, {}},
        {"mirrored twice as wide", 0, 400, 0, CFloatMatrix{-2, 0, 0, 1, 0, 0}, 40, 20, true,
         {-0x10000, 0, 0, 0x10000}},
        {"rotated", 0, 400, 0, CFloatMatrix{float(c30), float(s30), float(-s30), float(c30), 5, 7}, 20, 20, true,
         {Fixed(float(c30)), Fixed(float(s30)), Fixed(-float(s30)), Fixed(float(c30))}},
    };
    ASSERT_EQ(cache->OpenMemoryFace(1, L"Latin", latin.data(), int(latin.size()), nullptr), 0);
    for (const Case& c : cases) {
        XEKFontRequest request = Request(1);
        request.style = c.style;
        request.weight = c.weight;
        request.italicAngle = c.angle;
        XEKGlyphBitmap bitmap;
        int left = 0, top = 0;
        ASSERT_EQ(cache->CharBitmap(request, 'B', c.transform, true, false, 0, &bitmap, &left, &top), 0) << c.what;
        // A natively bold face is drawn as it is: no emboldening.
        const Reference expected = RenderDirect(latin, 'B', c.pw, c.ph, c.style == 0 ? 400 : c.weight, c.angle,
                                                c.matrix ? &c.up : nullptr, flags, FT_RENDER_MODE_NORMAL);
        EXPECT_EQ(cache->GetPixelWidth(), c.pw) << c.what;
        EXPECT_EQ(bitmap.lcdMode, 0);
        EXPECT_EQ(bitmap.width, expected.width) << c.what;
        EXPECT_EQ(bitmap.rows, expected.rows) << c.what;
        EXPECT_EQ(left, expected.left) << c.what;
        EXPECT_EQ(top, expected.top) << c.what;
        EXPECT_EQ(PixelsOf(bitmap), expected.pixels) << c.what;
        // CharBitmap hands its pixels to the caller, so each result is given back this way once it
        // has been read.
        CXEKFontCache::FreeGlyphBitmap(&bitmap);
    }
}

// Repeats of running text come from the memo; a face replaced under its key
// draws its own glyphs at once.
TEST_F(VelmFontCacheTest, RepeatedBitmapsFollowTheFace)
{
    ASSERT_EQ(cache->OpenMemoryFace(1, L"Latin", latin.data(), int(latin.size()), nullptr), 0);
    const XEKFontRequest request = Request(1);
    std::vector<uint8_t> first;
    for (int round = 0; round < 2; ++round) {
        XEKGlyphBitmap bitmap;
        int left = 0, top = 0;
        ASSERT_EQ(cache->CharBitmap(request, 'A', CFloatMatrix(), true, false, 0, &bitmap, &left, &top), 0);
        EXPECT_EQ(top, 14);
        if (round == 0)
            first = PixelsOf(bitmap);
        else
            EXPECT_EQ(PixelsOf(bitmap), first);
        CXEKFontCache::FreeGlyphBitmap(&bitmap);
    }
    TrueTypeFontBuilder low = PlainFont();
    low.familyName = "Low";
    // A box 300 units high: at size 20 that is 300 * 20 / 1000 = 6 rows with a top of 6. The first
    // face's 'A' has a top of 14, so a bitmap left over from it would show.
    low.AddBox('A', 500, 50, 0, 450, 300);
    const std::vector<uint8_t> lowFont = low.Build();
    ASSERT_EQ(cache->OpenMemoryFace(1, L"Low", lowFont.data(), int(lowFont.size()), nullptr), 0);
    XEKGlyphBitmap bitmap;
    int top = 0;
    // The left bearing is not needed here; a null pointer leaves it out.
    ASSERT_EQ(cache->CharBitmap(request, 'A', CFloatMatrix(), true, false, 0, &bitmap, nullptr, &top), 0);
    EXPECT_EQ(top, 6);
    EXPECT_EQ(bitmap.rows, 6);
    CXEKFontCache::FreeGlyphBitmap(&bitmap);
}

// Synthetic bold and slant are memoised too: repeats, asked in turns with
// the same character in other styles, still draw each style's own bitmap.
// A repeat answered from the memo leaves current the face that drew it (the
// GB default for a character the asked face lacks), and an ink-less
// character comes back with its bearings.
TEST_F(VelmFontCacheTest, RepeatedBitmapsKeepTheFaceThatDrewThem)
{
    ASSERT_EQ(cache->OpenMemoryFace(1, L"Latin", latin.data(), int(latin.size()), nullptr), 0);
    const XEKFontRequest request = Request(1);
    struct Drawn {
        std::vector<uint8_t> pixels;
        int width = -1, left = -1, top = -1, key = 0;
    };
    // Takes the current key right after the drawing, before another one can change it. The check
    // is an EXPECT because ASSERT can't be used in a function that returns a value.
    auto draw = [&](int character) {
        Drawn drawn;
        XEKGlyphBitmap bitmap;
        EXPECT_EQ(cache->CharBitmap(request, character, CFloatMatrix(), true, false, 0, &bitmap, &drawn.left,
                                    &drawn.top),
                  0);
        drawn.pixels = PixelsOf(bitmap);
        drawn.width = bitmap.width;
        drawn.key = cache->GetCurrentKey();
        CXEKFontCache::FreeGlyphBitmap(&bitmap);
        return drawn;
    };
    // The Latin face lacks 0x4E2D, so the GB default draws it, and the 'A' that follows has to
    // make key 1 current again. In this order the first two characters of a repeated round each
    // follow a drawing by the other face.
    const int characters[] = {0x4E2D, 'A', ' '};
    Drawn first[3];
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(characters[i]);
            const Drawn drawn = draw(characters[i]);
            if (round == 0) {
                first[i] = drawn;
                continue;
            }
            EXPECT_EQ(drawn.pixels, first[i].pixels);
            EXPECT_EQ(drawn.width, first[i].width);
            EXPECT_EQ(drawn.left, first[i].left);
            EXPECT_EQ(drawn.top, first[i].top);
            EXPECT_EQ(drawn.key, first[i].key);
        }
    }
    EXPECT_EQ(first[0].key, CXEKFontCache::kGbDefaultKey);
    EXPECT_FALSE(first[0].pixels.empty());
    EXPECT_EQ(first[1].key, 1);
    EXPECT_EQ(first[2].key, 1);
    // A space has no ink, so its width is 0, and the drawing still counts as a success.
    EXPECT_EQ(first[2].width, 0);
}

// The styles take turns under one key and one character, so each repeat comes after six other
// drawings. The memo has to tell weight 700 from 900 and 12 degrees from 20, which the style bits
// alone do not show.
TEST_F(VelmFontCacheTest, RepeatedStyledBitmapsKeepTheirStyle)
{
    const FT_Int32 flags = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    struct Case {
        const char* what;
        int style, weight, angle;
    } cases[] = {
        {"plain", 0, 400, 0},
        {"bold", kXEKStyleBold, 700, 0},
        {"heavier bold", kXEKStyleBold, 900, 0},
        {"italic", kXEKStyleItalic, 400, 12},
        {"steeper italic", kXEKStyleItalic, 400, 20},
        {"bold italic", kXEKStyleBold | kXEKStyleItalic, 700, 12},
        // A weight left over on an unstyled request changes nothing.
        {"plain with a weight", 0, 700, 0},
    };
    ASSERT_EQ(cache->OpenMemoryFace(1, L"Latin", latin.data(), int(latin.size()), nullptr), 0);
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            XEKFontRequest request = Request(1);
            request.style = c.style;
            request.weight = c.weight;
            request.italicAngle = c.angle;
            XEKGlyphBitmap bitmap;
            int left = 0, top = 0;
            ASSERT_EQ(cache->CharBitmap(request, 'B', CFloatMatrix(), true, false, 0, &bitmap, &left, &top), 0)
                << c.what;
            // Without a style bit neither weight nor angle counts, so the last case expects the
            // same bitmap as the first.
            const Reference expected = RenderDirect(latin, 'B', 20, 20, c.style == 0 ? 400 : c.weight,
                                                    c.style == 0 ? 0 : c.angle, nullptr, flags, FT_RENDER_MODE_NORMAL);
            EXPECT_EQ(bitmap.width, expected.width) << c.what << " round " << round;
            EXPECT_EQ(left, expected.left) << c.what << " round " << round;
            EXPECT_EQ(top, expected.top) << c.what << " round " << round;
            EXPECT_EQ(PixelsOf(bitmap), expected.pixels) << c.what << " round " << round;
            CXEKFontCache::FreeGlyphBitmap(&bitmap);
        }
    }
}

// A font file's bitmaps are drawn once for all the documents of the
// process: a second document opening the file finds each style and size
// drawn by the first, and a file rewritten under the same path is another
// font.
TEST_F(VelmFontCacheTest, FileBitmapsAreSharedBetweenDocuments)
{
    const FT_Int32 flags = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    struct Case {
        const char* what;
        int style, weight, angle;
        double size;
    } cases[] = {
        {"plain", 0, 400, 0, 20},
        {"smaller", 0, 400, 0, 13},
        {"bold", kXEKStyleBold, 700, 0, 20},
        {"italic", kXEKStyleItalic, 400, 12, 20},
    };
    const std::wstring path = folder.WideJoin("zq-latin.ttf");
    CSharedGlyphBitmaps& store = CSharedGlyphBitmaps::Process();
    // The entries below are counted from an empty store, the hits from the number read just before
    // the first drawing.
    store.Clear();
    // Each document draws every case twice; the repeat comes from its own
    // memo.
    auto drawAll = [&](const std::vector<uint8_t>& font, int character) {
        // One call is one document from opening to closing, so its own memo starts empty and its
        // first round has to turn to the shared store. The lambda returns nothing, which allows
        // ASSERT in it; a failure leaves the lambda and not the whole test.
        std::unique_ptr<CXEKFontCache> document(CXEKFontCache::Create());
        ASSERT_NE(document, nullptr);
        document->SetRegistry(&registry);
        ASSERT_EQ(document->Open(), 0);
        ASSERT_EQ(document->OpenFileFace(1, L"Latin", L"Latin", path.c_str()), 0);
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases) {
                XEKFontRequest request = Request(1, c.size);
                request.style = c.style;
                request.weight = c.weight;
                request.italicAngle = c.angle;
                XEKGlyphBitmap bitmap;
                int left = 0, top = 0;
                ASSERT_EQ(
                    document->CharBitmap(request, character, CFloatMatrix(), true, false, 0, &bitmap, &left, &top), 0)
                    << c.what;
                const unsigned pixels = unsigned(c.size);
                const Reference expected =
                    RenderDirect(font, uint32_t(character), pixels, pixels, c.style == 0 ? 400 : c.weight, c.angle,
                                 nullptr, flags, FT_RENDER_MODE_NORMAL);
                EXPECT_EQ(bitmap.width, expected.width) << c.what;
                EXPECT_EQ(left, expected.left) << c.what;
                EXPECT_EQ(top, expected.top) << c.what;
                EXPECT_EQ(PixelsOf(bitmap), expected.pixels) << c.what;
                CXEKFontCache::FreeGlyphBitmap(&bitmap);
            }
        }
        EXPECT_EQ(document->Close(), 0);
    };
    const size_t hits = store.Hits();
    drawAll(latin, 'B');
    EXPECT_EQ(store.Entries(), std::size(cases));
    EXPECT_EQ(store.Hits(), hits);
    // The first document put 4 bitmaps into the store and found none there. This one finds all 4
    // in its first round, and its second round is answered by its own memo, so the hits rise by 4
    // and not by 8, and no entry is added.
    drawAll(latin, 'B');
    EXPECT_EQ(store.Entries(), std::size(cases));
    EXPECT_EQ(store.Hits(), hits + std::size(cases));

    TrueTypeFontBuilder low = PlainFont();
    // The new file keeps the family as well as the path of the old one, so neither of them can be
    // what tells the two fonts apart.
    low.familyName = "Latin Test";
    low.AddBox('B', 500, 50, 0, 450, 300);
    const std::vector<uint8_t> lowFont = low.Build();
    folder.WriteFile("zq-latin.ttf", lowFont);
    drawAll(lowFont, 'B');
    // The 4 bitmaps of the rewritten file join the 4 old ones, which makes 8. The hits stand
    // still, as nothing drawn from the old file was used.
    EXPECT_EQ(store.Entries(), 2 * std::size(cases));
    EXPECT_EQ(store.Hits(), hits + std::size(cases));
    store.Clear();
}

TEST_F(VelmFontCacheTest, MonochromeAndLcd)
{
    ASSERT_EQ(cache->OpenMemoryFace(1, L"Latin", latin.data(), int(latin.size()), nullptr), 0);
    const XEKFontRequest request = Request(1);
    XEKGlyphBitmap bitmap;
    // Antialias off: the autohinter, a monochrome bitmap as 0 and 255.
    ASSERT_EQ(cache->CharBitmap(request, 'A', CFloatMatrix(), false, false, 0, &bitmap, nullptr, nullptr), 0);
    // The cache keeps the flags of its latest load, so they have to be read before the next
    // drawing.
    EXPECT_TRUE(cache->GetLoadFlags() & FT_LOAD_FORCE_AUTOHINT);
    EXPECT_EQ(FT_LOAD_TARGET_MODE(cache->GetLoadFlags()), FT_RENDER_MODE_MONO);
    const std::vector<uint8_t> mono = PixelsOf(bitmap);
    ASSERT_FALSE(mono.empty());
    for (uint8_t v : mono)
        EXPECT_TRUE(v == 0 || v == 255);
    CXEKFontCache::FreeGlyphBitmap(&bitmap);

    // The LCD filter decides how the glyph is loaded, not what is handed back: with or without it
    // the bitmap is in LCD mode, with three subpixels to a pixel, so its width is a multiple of 3.
    for (bool filter : {true, false}) {
        cache->SetLcdAvailable(filter);
        ASSERT_EQ(cache->CharBitmap(request, 'A', CFloatMatrix(), true, false, 1, &bitmap, nullptr, nullptr), 0);
        EXPECT_EQ(FT_LOAD_TARGET_MODE(cache->GetLoadFlags()) == FT_RENDER_MODE_LCD, filter);
        EXPECT_EQ(bitmap.lcdMode, 1);
        EXPECT_EQ(bitmap.width % 3, 0);
        CXEKFontCache::FreeGlyphBitmap(&bitmap);
    }
}

// A path that keeps what it was told.
class RecordingPath : public CDrawPath {
public:
    int MoveTo(double x, double y) override
    {
        // Kept before the base call, so a step is recorded whatever CDrawPath answers.
        steps.push_back({'M', x, y});
        return CDrawPath::MoveTo(x, y);
    }
    int LineTo(double x, double y) override
    {
        steps.push_back({'L', x, y});
        return CDrawPath::LineTo(x, y);
    }
    int QuadTo(const CDoubleVector* c, const CDoubleVector* e) override
    {
        // The end point alone is kept, so a comparison of steps does not cover the control points
        // of curves.
        steps.push_back({'Q', e->x, e->y});
        return CDrawPath::QuadTo(c, e);
    }
    int Close() override
    {
        // Closing has no point of its own. The zeros are fillers, and code that measures the path
        // has to skip this kind.
        steps.push_back({'Z', 0, 0});
        return CDrawPath::Close();
    }
    struct Step {
        char kind;
        double x, y;
    };
    std::vector<Step> steps;
};

TEST_F(VelmFontCacheTest, OutlinesInDevicePixels)
{
    ASSERT_EQ(cache->OpenMemoryFace(1, L"Latin", latin.data(), int(latin.size()), nullptr), 0);
    RecordingPath path;
    ASSERT_EQ(cache->CharOutline(Request(1, 100), 'B', &path, CFloatMatrix{1, 0, 0, 1, 10, 200}, true, false), 0);
    // The box of 'B' (50..650 by 0..700 units) at 100 pixels, y turned down.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    int moves = 0;
    for (const auto& s : path.steps) {
        if (s.kind == 'Z')
            continue;
        moves += s.kind == 'M';
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
    }
    EXPECT_EQ(moves, 1);
    // A close is sent before the contour starts as well as after the last one, so even a path of
    // one contour begins with 'Z'.
    EXPECT_EQ(path.steps.front().kind, 'Z');
    EXPECT_EQ(path.steps.back().kind, 'Z');
    // 100 pixels to an em of 1000 units make 10 units a pixel: 'B' reaches from 10 + 5 = 15 to 10
    // + 65 = 75 across, and from 200 - 70 = 130 to 200 down.
    EXPECT_DOUBLE_EQ(minX, 10 + kLatinB.xMin / 10.0);
    EXPECT_DOUBLE_EQ(maxX, 10 + kLatinB.xMax / 10.0);
    EXPECT_DOUBLE_EQ(minY, 200 - kLatinB.yMax / 10.0);
    EXPECT_DOUBLE_EQ(maxY, 200 - kLatinB.yMin / 10.0);

    // A space has no outline: nothing, and success.
    RecordingPath empty;
    EXPECT_EQ(cache->CharOutline(Request(1), ' ', &empty, CFloatMatrix(), true, false), 0);
    for (const auto& s : empty.steps)
        EXPECT_EQ(s.kind, 'Z');
    // Pixel sizes are held to 65535 (which FreeType may still refuse).
    cache->CharOutline(Request(1, 70000), 'A', nullptr, CFloatMatrix(), true, false);
    EXPECT_EQ(cache->GetPixelWidth(), 65535u);
    EXPECT_EQ(cache->GetPixelHeight(), 65535u);
    // The Latin face lacks 'Z', and so does the ANSI default, which is the same font, so no
    // fallback can help. Key 77 has no face at all and gives another code.
    EXPECT_EQ(cache->CharOutline(Request(1), 'Z', &empty, CFloatMatrix(), true, false), 20571754);
    EXPECT_EQ(cache->GlyphOutlineByIndex(Request(77), 1, &empty, CFloatMatrix(), true), 20571768);
}

// What FreeType's own outline of a glyph gives at the same pixel sizes,
// emboldened and slanted the same way, each point mapped from y-up glyph
// pixels into the device by the transform without its scales.
struct OutlineSteps {
    // Six terms used as x' = m0*x + m2*y + m4 and y' = m1*x + m3*y + m5. The array is borrowed and
    // has to outlive the walk over the outline.
    const double* m;
    std::vector<RecordingPath::Step> steps;
    RecordingPath::Step At(char kind, const FT_Vector* p) const
    {
        // FreeType's points are in 1/64 pixel with y up. (640, 1280) becomes (10, -20), and the
        // terms {1, 0, 0, 1, 10, 200} put it at (20, 180).
        const double x = p->x / 64.0, y = -p->y / 64.0;
        return {kind, m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
    }
};

// Changes the outline in the glyph slot in place, emboldened before it is slanted, and then lets
// FreeType walk it into the sink. The steps hold plain numbers, so they stay valid after the face
// and the library are gone.
std::vector<RecordingPath::Step> OutlineDirect(const std::vector<uint8_t>& font, uint32_t code, unsigned pw,
                                               unsigned ph, int weight, int angle, const double* residual)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(CreateFreeTypeLibrary(&library), 0);
    EXPECT_EQ(FT_New_Memory_Face(library, font.data(), FT_Long(font.size()), 0, &face), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, pw, ph), 0);
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, code),
                            FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP),
              0);
    FT_Outline& outline = face->glyph->outline;
    if (weight != 400) {
        // The same strength as in RenderDirect, with the same rounding; a change to one belongs in
        // the other.
        const FT_Pos em = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale);
        FT_Outline_Embolden(&outline, (weight - 400) * (em / 72) / 100);
    }
    if (angle != 0) {
        FT_Matrix slant{0x10000, FT_Fixed(std::tan(angle * kPiValue / 180) * 65536), 0, 0x10000};
        FT_Outline_Transform(&outline, &slant);
    }
    OutlineSteps sink{residual, {}};
    // The braces set shift and delta to 0, so the points arrive in plain 1/64 pixels. The
    // callbacks capture nothing, which lets them become C function pointers; the sink reaches them
    // through user.
    FT_Outline_Funcs funcs{};
    // FreeType has no callback for the end of a contour. Each move therefore records a 'Z' first,
    // and the last contour is closed by hand after the walk, which gives the same sequence as the
    // cache.
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* s = static_cast<OutlineSteps*>(user);
        s->steps.push_back({'Z', 0, 0});
        s->steps.push_back(s->At('M', to));
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        auto* s = static_cast<OutlineSteps*>(user);
        s->steps.push_back(s->At('L', to));
        return 0;
    };
    funcs.conic_to = [](const FT_Vector*, const FT_Vector* to, void* user) {
        auto* s = static_cast<OutlineSteps*>(user);
        s->steps.push_back(s->At('Q', to));
        return 0;
    };
    // TrueType curves are quadratic, so this is not expected to run. RecordingPath records no 'C',
    // so a cubic step would make the comparison fail instead of passing unseen.
    funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user) {
        auto* s = static_cast<OutlineSteps*>(user);
        s->steps.push_back(s->At('C', to));
        return 0;
    };
    EXPECT_EQ(FT_Outline_Decompose(&outline, &funcs, &sink), 0);
    sink.steps.push_back({'Z', 0, 0});
    FT_Done_Face(face);
    DestroyFreeTypeLibrary(library);
    return sink.steps;
}

TEST_F(VelmFontCacheTest, OutlinesEqualFreeTypes)
{
    const double c30 = std::cos(30 * kPiValue / 180), s30 = std::sin(30 * kPiValue / 180);
    struct Case {
        const char* what;
        int style, weight, angle;
        CFloatMatrix transform;
        unsigned pw, ph;
        // What is left of the transform once its scales have gone into pw and ph, translation
        // included: {-2, 0, 0, 1, 50, 60} leaves {-1, 0, 0, 1, 50, 60} at 40 by 20 pixels.
        double residual[6];
    } cases[] = {
        {"plain", 0, 400, 0, CFloatMatrix{1, 0, 0, 1, 10, 200}, 20, 20, {1, 0, 0, 1, 10, 200}},
        {"bold", kXEKStyleBold, 700, 0, CFloatMatrix{1, 0, 0, 1, 10, 200}, 20, 20, {1, 0, 0, 1, 10, 200}},
        {"italic", kXEKStyleItalic, 400, 12, CFloatMatrix{1, 0, 0, 1, 10, 200}, 20, 20, {1, 0, 0, 1, 10, 200}},
        {"mirrored twice as wide", 0, 400, 0, CFloatMatrix{-2, 0, 0, 1, 50, 60}, 40, 20, {-1, 0, 0, 1, 50, 60}},
        {"rotated", 0, 400, 0, CFloatMatrix{float(c30), float(s30), float(-s30), float(c30), 5, 7}, 20, 20,
         {float(c30), float(s30), float(-s30), float(c30), 5, 7}},
    };
    ASSERT_EQ(cache->OpenMemoryFace(1, L"Latin", latin.data(), int(latin.size()), nullptr), 0);
    for (const Case& c : cases) {
        XEKFontRequest request = Request(1);
        request.style = c.style;
        request.weight = c.weight;
        request.italicAngle = c.angle;
        RecordingPath path;
        ASSERT_EQ(cache->CharOutline(request, 'B', &path, c.transform, true, false), 0) << c.what;
        const auto expected = OutlineDirect(latin, 'B', c.pw, c.ph, c.style == 0 ? 400 : c.weight, c.angle,
                                            c.residual);
        // Checked with ASSERT, because the loop below would read past the end of a shorter path.
        ASSERT_EQ(path.steps.size(), expected.size()) << c.what;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(path.steps[i].kind, expected[i].kind) << c.what << " " << i;
            // The kinds have to match exactly, the points within a thousandth of a pixel, which is
            // well below the 1/64 pixel step of FreeType's outline.
            EXPECT_NEAR(path.steps[i].x, expected[i].x, 1e-3) << c.what << " " << i;
            EXPECT_NEAR(path.steps[i].y, expected[i].y, 1e-3) << c.what << " " << i;
        }
    }
}

TEST_F(VelmFontCacheTest, Metrics)
{
    ASSERT_EQ(cache->OpenMemoryFace(1, L"Latin", latin.data(), int(latin.size()), nullptr), 0);
    // At size 10 a value is font units over 100: the 8 and -2 expected of the face are 800 and
    // -200 units. A descender below the baseline is negative.
    const XEKFontRequest request = Request(1, 10);
    double v = 0;
    EXPECT_EQ(cache->GetAscender(request, &v), 0);
    EXPECT_DOUBLE_EQ(v, 8);
    EXPECT_EQ(cache->GetDescender(request, &v), 0);
    EXPECT_DOUBLE_EQ(v, -2);
    EXPECT_EQ(cache->CharAdvance(request, 'B', &v), 0);
    EXPECT_DOUBLE_EQ(v, 10);
    // For a single character its own box counts and not the face: 'B' reaches from 0 to 700 units,
    // so it gives 7 above the baseline and 0 below.
    EXPECT_EQ(cache->CharAscent(request, 'B', &v), 0);
    EXPECT_DOUBLE_EQ(v, 7);
    EXPECT_EQ(cache->CharDescent(request, 'B', &v), 0);
    EXPECT_DOUBLE_EQ(v, 0);
    XEKGlyphMetrics m;
    EXPECT_EQ(cache->CharMetrics(request, 'B', CFloatMatrix{2, 0, 0, 1, 0, 0}, false, &m), 0);
    // 'B' is 650 - 50 = 600 units wide, 6 at size 10, and the matrix doubles that to 12. The
    // height stays at 7, since the matrix leaves y alone.
    EXPECT_DOUBLE_EQ(m.width, 12);
    EXPECT_DOUBLE_EQ(m.height, 7);
    EXPECT_EQ(cache->CharAdvanceFast(request, 'B', CFloatMatrix(), true, &m), 0);
    // A pair without kerning is no error: the call succeeds with 0.
    EXPECT_EQ(cache->GetKerning(request, 'A', 'B', &v), 0);
    EXPECT_DOUBLE_EQ(v, 0);
    EXPECT_EQ(cache->GetAscender(Request(555), &v), 20571259);

    // A fallback key measures with the defaults in use: the GB one alone,
    // then both (the larger ascender, the smaller descender).
    int style = 0, key = 0;
    ASSERT_EQ(cache->FindFaceByName(L"Nothing", &style, &key), 0);
    XEKFontRequest fallback = Request(key, 10);
    // The key has no face of its own to measure, so the current character has to be set first;
    // 0x4E2D picks the GB default.
    cache->SetCurrentChar(0x4E2D);
    EXPECT_EQ(cache->GetAscender(fallback, &v), 0);
    EXPECT_DOUBLE_EQ(v, 8);
    // 3 puts both defaults in use. Of their two descenders the smaller one is given, the one that
    // reaches further below the baseline.
    cache->SetDefaultFacesInUse(3);
    EXPECT_EQ(cache->GetDescender(fallback, &v), 0);
    EXPECT_DOUBLE_EQ(v, -2);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
