#include "Engine/VELM/PageContent/Fonts/LayoutFontEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/RWLock.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "support/fonts/TrueTypeFontBuilder.h"

namespace ORVIA_UNITY_ID {

using namespace testfonts;

namespace {

// A combining mark the "Latin" font sets with no advance.
constexpr int kZeroWidthMark = 0x0301;
// A character no font of the fixture maps.
constexpr int kUnmapped = 0x0E01;

// A document's font manager over a registry: "Latin" (the layout test font:
// letters 500 wide, space 250, kerning A V -100, ascender 800, descender
// -200, line height 1000, and a mark 0 wide), "Wide" (letters 900 wide),
// "Latin" also as the ANSI default "Arial", and the CJK test font (vertical
// forms of the ideographic comma and full stop) as "SimSun".
class LayoutFontEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        XEKResetDefaultFonts();
        TrueTypeFontBuilder latin = LatinTestFont();
        latin.familyName = "Latin";
        latin.AddBox(kZeroWidthMark, 0, 0, 600, 100, 700);
        TrueTypeFontBuilder wide = PlainFont();
        wide.familyName = "Wide";
        for (uint32_t c = 'A'; c <= 'Z'; ++c)
            wide.AddBox(c, 900, 50, 0, 850, 700);
        Register({L"Latin", L"Arial"}, "zq-latin.ttf", latin.Build());
        Register({L"Wide"}, "zq-wide.ttf", wide.Build());
        Register({L"SimSun"}, "zq-cjk.ttf", CjkTestFont().Build());
        context.SetFontHost(XEKFontCacheHost());
        ASSERT_EQ(context.CreateFontManager(), 0);
        cache = context.GetFontCache();
        cache->SetRegistry(&registry);
        // The engine's answers for characters the fixture's faces lack, not
        // the installed faces' (or the box) a document draws them in.
        cache->SetSystemFallback(false);
    }
    void TearDown() override
    {
        hold.reset();
        XEKResetDefaultFonts();
    }
    void Register(std::initializer_list<const wchar_t*> names, const std::string& file,
                  const std::vector<uint8_t>& bytes)
    {
        folder.WriteFile(file, bytes);
        for (const wchar_t* name : names)
            EXPECT_EQ(registry.RegisterFontFile(name, folder.WideJoin(file).c_str()), 1);
    }
    // Measuring holds the font manager for writing, as a layout pass does;
    // resources join the font manager before.
    void Lock() { hold = std::make_unique<CRWLockGuard>(cache->GetLock(), CRWLockGuard::kWrite); }
    // A font resource of the document, known to its font manager.
    CXEKFont* Resource(int id, const wchar_t* name)
    {
        auto font = std::make_unique<CXEKFont>();
        font->SetContext(&context);
        font->id = id;
        font->fontName = name;
        cache->RegisterFont(font.get());
        fonts.push_back(std::move(font));
        return fonts.back().get();
    }

    ScratchFolder folder;
    CFontRegistry registry;
    CXEKDocContext context{L"/tmp/"};
    CXEKFontCache* cache = nullptr;
    std::vector<std::unique_ptr<CXEKFont>> fonts;
    std::unique_ptr<CRWLockGuard> hold;
};

void ExpectMetrics(const GlyphMetrics& m, const std::vector<double>& want)
{
    const double got[] = {m.width,       m.height,       m.horiBearingX, m.horiBearingY,
                          m.horiAdvance, m.vertBearingX, m.vertBearingY, m.vertAdvance};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << "value " << i;
}

} // namespace

// Without a font every answer is made from the current size; without a font
// manager nothing can be selected and no size set.
TEST_F(LayoutFontEngineTest, DefaultsWithoutAFont)
{
    Lock();
    CXEKLayoutFontEngine alone(nullptr);
    EXPECT_EQ(alone.SetFontSize(12), 0);
    EXPECT_EQ(alone.SelectFontByName(L"Latin", 12, 1, 1), 0);
    EXPECT_EQ(alone.SetScriptHint(3), 0);
    __MP_BOX box{1, 2, 3, 4};
    EXPECT_EQ(alone.GetCharBox(&box, 'A'), 0);
    EXPECT_EQ(box.X0, 1);

    CXEKLayoutFontEngine engine(cache);
    EXPECT_EQ(engine.SetFontSize(12), 1);
    EXPECT_FALSE(engine.IsSelected());
    EXPECT_EQ(engine.GetFontKey(), 0);
    EXPECT_DOUBLE_EQ(engine.GetAscent(), 12);
    EXPECT_DOUBLE_EQ(engine.GetDescent(), 0);
    EXPECT_DOUBLE_EQ(engine.GetLineHeight(), 12);
    EXPECT_DOUBLE_EQ(engine.GetMaxAdvance(), 12);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('A'), 12);
    EXPECT_DOUBLE_EQ(engine.GetCharTop('A'), 12);
    EXPECT_DOUBLE_EQ(engine.GetCharBottom('A'), 0);
    GlyphMetrics m;
    EXPECT_EQ(engine.GetCharMetrics('A', &m), 0);
    ExpectMetrics(m, {12, 12, 0, 0, 12, 0, 0, 12});
    EXPECT_EQ(engine.GetGlyphMetrics(3, &m), 0);
    ExpectMetrics(m, {12, 12, 0, 0, 12, 0, 0, 12});
    EXPECT_EQ(engine.HasKerning(), 0);
    EXPECT_EQ(engine.HasVerticalMetrics(), 0);
    double x = 7, y = 7;
    EXPECT_EQ(engine.GetKerning('A', 'V', &x, &y), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
    bool found = true;
    EXPECT_EQ(engine.GetVerticalGlyph(0x3001, &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(engine.SelectFontFile(L"/tmp/zq-latin.ttf", 12, 1, 1), 0);
    EXPECT_EQ(engine.SelectFontHandle(1, 12, 1, 1), 0); // no font table
    EXPECT_EQ(engine.SelectFontObject(nullptr), 0);
    EXPECT_EQ(engine.SelectFontByName(L"", 12, 1, 1), 0);
    EXPECT_EQ(engine.ReservedA(), 0);
    EXPECT_EQ(engine.ReservedB(), 1);
}

TEST_F(LayoutFontEngineTest, SizesAreWholeAndPositive)
{
    Lock();
    struct Case {
        double asked;
        int answer;
        double stored;
    } cases[] = {
        {10.4, 1, 10},
        {0.5, 1, 1},
        {0, 0, 10},
        {-3, 0, 10},
        {std::nan(""), 0, 10},
        {12.99, 1, 12},
        {1e12, 1, CXEKFontCache::kMaxPixels},
    };
    for (const Case& c : cases) {
        CXEKLayoutFontEngine engine(cache);
        ASSERT_EQ(engine.SetFontSize(10), 1);
        EXPECT_EQ(engine.SetFontSize(c.asked), c.answer) << c.asked;
        EXPECT_DOUBLE_EQ(engine.GetSize(), c.stored) << c.asked;
    }

    // A size within the tolerance of the stored one changes nothing; a
    // size with a fraction is stored again each time it is asked.
    CXEKLayoutFontEngine engine(cache);
    ASSERT_EQ(engine.SetFontSize(10.4), 1);
    const uint32_t counter = engine.GetWidthCache().counter;
    EXPECT_EQ(engine.SetFontSize(10.00005), 1);
    EXPECT_EQ(engine.GetWidthCache().counter, counter);
    EXPECT_EQ(engine.SetFontSize(10.4), 1);
    EXPECT_EQ(engine.GetWidthCache().counter, counter + 1);
    EXPECT_DOUBLE_EQ(engine.GetSize(), 10);
}

// The first selection loads the font-wide metrics; widths, character
// extents, glyph metrics and kerning come from the font at the current size.
TEST_F(LayoutFontEngineTest, SelectionByNameMeasuresTheFont)
{
    Lock();
    CXEKLayoutFontEngine engine(cache);
    ASSERT_EQ(engine.SelectFontByName(L"Latin", 10, 1, 1), 1);
    EXPECT_TRUE(engine.IsSelected());
    EXPECT_NE(engine.GetFontKey(), 0);
    EXPECT_DOUBLE_EQ(engine.GetAscent(), 8);
    EXPECT_DOUBLE_EQ(engine.GetDescent(), -2);
    EXPECT_DOUBLE_EQ(engine.GetLineHeight(), 10);
    EXPECT_DOUBLE_EQ(engine.GetMaxAdvance(), 5);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('A'), 5);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance(' '), 2.5);
    EXPECT_DOUBLE_EQ(engine.GetCharTop('A'), 7);
    EXPECT_DOUBLE_EQ(engine.GetCharBottom('-'), -2); // ink 200..300 above the baseline
    GlyphMetrics m;
    EXPECT_EQ(engine.GetCharMetrics('A', &m), 0);
    ExpectMetrics(m, {4, 7, 0.5, 7, 5});
    // The box is the one of the face the font manager has current, which
    // measuring 'A' just made the Latin face.
    __MP_BOX box;
    ASSERT_EQ(engine.GetCharBox(&box, 'A'), 1);
    EXPECT_DOUBLE_EQ(box.X0, 0.05);
    EXPECT_DOUBLE_EQ(box.Y0, 0);
    EXPECT_DOUBLE_EQ(box.X1, 0.45);
    EXPECT_DOUBLE_EQ(box.Y1, 0.7);
    // A character no font maps gets the defaults.
    EXPECT_EQ(engine.GetCharMetrics(kUnmapped, &m), 0);
    ExpectMetrics(m, {10, 10, 0, 0, 10, 0, 0, 10});
    EXPECT_EQ(engine.GetGlyphMetrics(-1, &m), 0);
    ExpectMetrics(m, {10, 10, 0, 0, 10, 0, 0, 10});

    EXPECT_EQ(engine.HasKerning(), 1);
    double x = 0, y = 5;
    EXPECT_EQ(engine.GetKerning('A', 'V', &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, -1);
    EXPECT_EQ(y, 0.0);
    x = 3;
    y = 3;
    EXPECT_EQ(engine.GetKerning(kUnmapped, 'V', &x, &y), 0);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 3);

    // A second size answers from its own widths.
    ASSERT_EQ(engine.SetFontSize(20), 1);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('A'), 10);
    EXPECT_DOUBLE_EQ(engine.GetAscent(), 16);
}

// Kerning is kept per font and size: asked again, at another size, and for
// pairs that share a slot of the table, every pair answers what the font
// manager answers.
TEST_F(LayoutFontEngineTest, KeptKerningAnswersAsTheFontManager)
{
    Lock();
    CXEKLayoutFontEngine engine(cache);
    ASSERT_EQ(engine.SelectFontByName(L"Latin", 10, 1, 1), 1);
    // (0, 131) and (1, 0) land on the same slot; kUnmapped has no glyph.
    const int pairs[][2] = {{'A', 'V'}, {0, 131}, {1, 0}, {kUnmapped, 'V'}, {'V', 'A'}, {'A', 'V'}};
    int kerned = 0;
    for (const double size : {10.0, 20.0, 10.0}) {
        ASSERT_EQ(engine.SetFontSize(size), 1);
        for (int round = 0; round < 2; ++round) {
            for (const auto& p : pairs) {
                XEKFontRequest request = engine.GetFontInfo();
                double expected = 0;
                const bool has = cache->GetKerning(request, p[0], p[1], &expected) == 0;
                double x = 7, y = 7;
                EXPECT_EQ(engine.GetKerning(p[0], p[1], &x, &y), has ? 1 : 0) << p[0] << " " << p[1];
                EXPECT_DOUBLE_EQ(x, has ? expected : 7) << p[0] << " " << p[1];
                kerned += has && expected != 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(kerned, 0);
}

TEST_F(LayoutFontEngineTest, StyleFlagsOfSlantAndWeight)
{
    Lock();
    struct Case {
        int slant, weight;
        int style, angle, resultWeight;
    } cases[] = {{2, 2, 3, 12, 700}, {1, 1, 0, 0, 400}, {2, 1, 2, 12, 400}, {1, 2, 1, 0, 700}};
    for (const Case& c : cases) {
        CXEKLayoutFontEngine engine(cache);
        // Interface order: weight, then style (the slant).
        ASSERT_EQ(engine.SelectFontByName(L"Latin", 10, c.weight, c.slant), 1);
        const XEKFontRequest& info = engine.GetFontInfo();
        EXPECT_EQ(info.style, c.style) << c.slant << "/" << c.weight;
        EXPECT_EQ(info.italicAngle, c.angle) << c.slant << "/" << c.weight;
        EXPECT_EQ(info.weight, c.resultWeight) << c.slant << "/" << c.weight;
        EXPECT_FALSE(info.hasEmbeddedFont);
        EXPECT_TRUE(info.hasFontFile);
        EXPECT_EQ(info.encoding, 1);
        EXPECT_STREQ(info.name, L"Latin");
    }
}

// A name is opened once per slant and weight; selecting it again restores
// the description kept then, with the size it had when it was opened (the
// size a selection with a size asks for is set after that).
TEST_F(LayoutFontEngineTest, NamedFontsAreOpenedOnce)
{
    Lock();
    CXEKLayoutFontEngine engine(cache);
    ASSERT_EQ(engine.SetFontSize(12), 1);
    ASSERT_EQ(engine.SelectFontByName(L"Latin", 10, 1, 1), 1);
    EXPECT_DOUBLE_EQ(engine.GetSize(), 10);
    const int latinKey = engine.GetFontKey();
    ASSERT_EQ(engine.SelectFontByName(L"Wide", 20, 1, 1), 1);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('A'), 18);
    const size_t faces = cache->GetFaceCount();
    EXPECT_EQ(engine.GetNamedFontCount(), 2u);

    ASSERT_TRUE(engine.SelectFontByName(L"Latin", 1, 1));
    EXPECT_EQ(engine.GetFontKey(), latinKey);
    EXPECT_DOUBLE_EQ(engine.GetSize(), 12);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('A'), 6);
    EXPECT_DOUBLE_EQ(engine.GetAscent(), 9.6);
    EXPECT_EQ(engine.GetNamedFontCount(), 2u);
    EXPECT_EQ(cache->GetFaceCount(), faces);
    EXPECT_STREQ(engine.GetFontInfo().name, L"Latin");

    // The same selection again changes nothing, not even the width cache.
    const uint32_t counter = engine.GetWidthCache().counter;
    EXPECT_TRUE(engine.SelectFontByName(L"Latin", 1, 1));
    EXPECT_EQ(engine.GetWidthCache().counter, counter);
    // The name alone keeps the stored slant and weight.
    ASSERT_TRUE(engine.SelectFontByName(L"Latin", 2, 2));
    ASSERT_EQ(engine.SelectFontName(L"Wide"), 1);
    EXPECT_EQ(engine.GetFontInfo().style, 3);
    EXPECT_EQ(engine.GetNamedFontCount(), 4u);
}

TEST_F(LayoutFontEngineTest, SelectionByResource)
{
    CXEKFont* latin = Resource(5, L"Latin");
    CXEKFont* wide = Resource(6, L"Wide");
    Lock();
    CXEKLayoutFontTable table;
    const int latinHandle = table.HandleOf(latin);
    const int wideHandle = table.HandleOf(wide);
    EXPECT_EQ(table.HandleOf(latin), latinHandle);
    EXPECT_EQ(table.FontOf(wideHandle), wide);
    EXPECT_EQ(table.FontOf(0), nullptr);
    EXPECT_EQ(table.FontOf(99), nullptr);

    CXEKLayoutFontEngine engine(cache);
    engine.SetFontTable(&table);
    ASSERT_EQ(engine.SelectFontByName(L"Latin", 10, 1, 1), 1);
    ASSERT_EQ(engine.SelectFontHandle(latinHandle, 10, 1, 1), 1);
    EXPECT_EQ(engine.GetFontKey(), 5);
    EXPECT_TRUE(engine.GetFontName().IsEmpty());
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('A'), 5);
    EXPECT_DOUBLE_EQ(engine.GetAscent(), 8);

    // The same resource again only refreshes: no new width entry.
    const uint32_t counter = engine.GetWidthCache().counter;
    EXPECT_EQ(engine.SelectFontObject(latin), 1);
    EXPECT_EQ(engine.GetWidthCache().counter, counter);

    // Another resource at the same size answers its own widths.
    ASSERT_EQ(engine.SelectFontHandle(wideHandle, 10, 1, 1), 1);
    EXPECT_EQ(engine.GetFontKey(), 6);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('A'), 9);
    ASSERT_EQ(engine.SelectFontHandle(latinHandle, 10, 1, 1), 1);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('A'), 5);

    // A failed selection keeps the font; a selection whose size fails keeps
    // the new font and answers false.
    EXPECT_EQ(engine.SelectFontHandle(99, 10, 1, 1), 0);
    EXPECT_EQ(engine.GetFontKey(), 5);
    EXPECT_EQ(engine.SelectFontHandle(wideHandle, -1, 1, 1), 0);
    EXPECT_EQ(engine.GetFontKey(), 6);
    EXPECT_EQ(engine.SelectFontByName(L"Latin", 0, 1, 1), 0);
    EXPECT_STREQ(engine.GetFontInfo().name, L"Latin");
}

// A width the font gives as 0 is asked again (and still 0); a character the
// font cannot measure answers the current size.
TEST_F(LayoutFontEngineTest, WidthsOfZeroAndOfMissingCharacters)
{
    Lock();
    CXEKLayoutFontEngine engine(cache);
    ASSERT_EQ(engine.SelectFontByName(L"Latin", 10, 1, 1), 1);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance(kZeroWidthMark), 0);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance(kZeroWidthMark), 0);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance(kUnmapped), 10);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance(-5), 10);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance(0x10FFFF), 10);
    EXPECT_EQ(engine.GetWidthCache().current->useCount, 5u);
}

// Five (font, size) entries: a new pair takes the entry that has lagged 19
// selections behind, the longest lagging first; while none has, the one
// with the fewest width answers.
TEST_F(LayoutFontEngineTest, WidthCacheEviction)
{
    Lock();
    CXEKLayoutFontEngine engine(nullptr);
    auto sizes = [&] {
        std::vector<double> out;
        for (const auto& e : engine.GetWidthCache().entries)
            out.push_back(e.size);
        return out;
    };
    auto use = [&](double size, int answers) {
        engine.SelectWidthEntry(1, size);
        for (int i = 0; i < answers; ++i)
            engine.GetCharAdvance('A');
    };
    use(10, 3);
    use(11, 1);
    use(12, 4);
    use(13, 2);
    use(14, 5);
    EXPECT_EQ(sizes(), (std::vector<double>{10, 11, 12, 13, 14}));
    use(15, 0); // 11 answered least
    EXPECT_EQ(sizes(), (std::vector<double>{10, 15, 12, 13, 14}));
    EXPECT_EQ(engine.GetWidthCache().current, &engine.GetWidthCache().entries[1]);
    use(16, 0); // 15 has no answers at all
    EXPECT_EQ(sizes(), (std::vector<double>{10, 16, 12, 13, 14}));
    // A hit moves the current entry without changing the others.
    use(13, 0);
    EXPECT_EQ(engine.GetWidthCache().current, &engine.GetWidthCache().entries[3]);
    for (int i = 0; i < 10; ++i) {
        use(12, 1);
        use(14, 1);
    }
    // Counter 29: 10 (stamp 1), 16 (7) and 13 (8) are old; 10 is the oldest
    // although 16 answered less.
    use(17, 0);
    EXPECT_EQ(sizes(), (std::vector<double>{17, 16, 12, 13, 14}));
    use(18, 0);
    EXPECT_EQ(sizes(), (std::vector<double>{17, 18, 12, 13, 14}));
}

// An entry taken over answers the widths of its new pair, not the old ones.
TEST_F(LayoutFontEngineTest, EvictedEntryForgetsItsWidths)
{
    Lock();
    CXEKLayoutFontEngine engine(cache);
    ASSERT_EQ(engine.SelectFontByName(L"Latin", 10, 1, 1), 1);
    for (double size : {10, 11, 12, 13, 14, 15, 16, 10}) {
        ASSERT_EQ(engine.SetFontSize(size), 1);
        EXPECT_DOUBLE_EQ(engine.GetCharAdvance('B'), size / 2) << size;
    }
}

TEST_F(LayoutFontEngineTest, ScriptHintsSetTheDefaultFaces)
{
    Lock();
    CXEKLayoutFontEngine engine(cache);
    struct Case {
        int bits, answer;
    } cases[] = {{0, 0}, {4, 0}, {1, 1}, {2, 1}, {3, 1}, {7, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(engine.SetScriptHint(c.bits), c.answer) << c.bits;
}

TEST_F(LayoutFontEngineTest, VerticalForms)
{
    Lock();
    CXEKLayoutFontEngine engine(cache);
    ASSERT_EQ(engine.SelectFontByName(L"SimSun", 10, 1, 1), 1);
    EXPECT_EQ(engine.HasVerticalMetrics(), 1);
    bool found = false;
    const int plain = engine.GetVerticalGlyph(0x4E2D, &found);
    EXPECT_NE(plain, 0);
    EXPECT_FALSE(found);
    const int comma = engine.GetVerticalGlyph(0xFF0C, &found);
    EXPECT_NE(comma, 0);
    EXPECT_TRUE(found);
    GlyphMetrics m;
    EXPECT_EQ(engine.GetGlyphMetrics(comma, &m), 0);
    EXPECT_DOUBLE_EQ(m.width, 3);
    EXPECT_DOUBLE_EQ(m.vertAdvance, 10);
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

// The reader chooses another default font for an open book: the default
// record opens the new face under its own key, which the new name then
// selects as the old one did; the widths measured in the old face are not
// answered for the new one.
TEST_F(LayoutFontEngineTest, WidthsFollowAChangedDefaultFont)
{
    Lock();
    ASSERT_EQ(XEKSetDefaultFont(cache, L"Latin", 0), 1);
    CXEKLayoutFontEngine engine(cache);
    ASSERT_EQ(engine.SelectFontByName(L"Latin", 10, 1, 1), 1);
    const int key = engine.GetFontKey();
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('A'), 5);
    ASSERT_EQ(XEKSetDefaultFont(cache, L"Wide", 0), 1);
    ASSERT_EQ(engine.SelectFontByName(L"Wide", 10, 1, 1), 1);
    ASSERT_EQ(engine.GetFontKey(), key) << "the default record's key";
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('A'), 9);
}

} // namespace ORVIA_UNITY_ID
