#include "Engine/Layout/Font/MPFontEngine.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Subset/TrueTypeSubsetter.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/FreeTypeMemoryProbe.h"
#include "support/fonts/TestFonts.h"
#include "support/fonts/TrueTypeFontBuilder.h"

namespace ORVIA_UNITY_ID {

using namespace testfonts;

namespace {

class MPFontEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(latin.Write(LatinTestFont().Build()));
        ASSERT_TRUE(cjk.Write(CjkTestFont().Build()));
    }
    ScratchFile latin;
    ScratchFile cjk;
};

TEST(LayoutUnits, ConversionTable)
{
    struct Case {
        int unit;
        int dpi;
        double pixels;
        double value;
    } cases[] = {
        {kLayoutUnitPixel, 96, 10, 10},      {kLayoutUnitPoint, 144, 20, 10}, {kLayoutUnitCentimetre, 254, 100, 1},
        {kLayoutUnitMillimetre, 254, 10, 1}, {kLayoutUnitInch, 300, 600, 2},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ToLayoutUnit(c.pixels, c.unit, c.dpi), c.value) << c.unit;
        EXPECT_DOUBLE_EQ(FromLayoutUnit(c.value, c.unit, c.dpi), c.pixels) << c.unit;
    }
    EXPECT_EQ(ToLayoutUnit(10, 7, 72), 0);
}

TEST_F(MPFontEngineTest, PointsAtDefaultResolution)
{
    CMPFontEngine engine(kLayoutUnitPoint, 0);
    ASSERT_EQ(engine.InitEngine(), 0);
    ASSERT_EQ(engine.SelectFontFile(latin.WidePath().c_str(), 12, 1, 1), 1);
    EXPECT_DOUBLE_EQ(engine.GetCurrentSize(), 12);
    EXPECT_EQ(engine.GetCurrentFace()->size->metrics.y_ppem, 12);
    EXPECT_DOUBLE_EQ(engine.GetLineHeight(), 12);
    EXPECT_DOUBLE_EQ(engine.GetAscent(), 9.6);
    EXPECT_DOUBLE_EQ(engine.GetDescent(), -2.4);
}

TEST_F(MPFontEngineTest, MetricsScaleWithTheSize)
{
    CMPFontEngine engine(kLayoutUnitPixel, 0);
    ASSERT_EQ(engine.InitEngine(), 0);
    ASSERT_EQ(engine.SelectFontFile(latin.WidePath().c_str(), 20, 1, 1), 1);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('a'), 10);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance(' '), 5);
    EXPECT_DOUBLE_EQ(engine.GetCharTop('a'), 14);
    EXPECT_DOUBLE_EQ(engine.GetCharBottom('a'), 0);
    EXPECT_DOUBLE_EQ(engine.GetMaxAdvance(), 10);
    EXPECT_EQ(engine.GetCharAdvance(0x4E2D), 0); // not in the font
    GlyphMetrics m;
    ASSERT_EQ(engine.GetCharMetrics('-', &m), 0);
    EXPECT_DOUBLE_EQ(m.width, 4);
    EXPECT_DOUBLE_EQ(m.horiBearingX, 1);
    EXPECT_DOUBLE_EQ(m.horiAdvance, 6);
    ASSERT_EQ(engine.SetFontSize(10), 1);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('a'), 5);

    EXPECT_EQ(engine.HasKerning(), 1);
    EXPECT_EQ(engine.HasVerticalMetrics(), 0);
    double x = 0;
    double y = 0;
    EXPECT_EQ(engine.GetKerning('A', 'V', &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, -1);
    EXPECT_EQ(engine.GetKerning('A', 0x4E2D, &x, &y), 0);
}

TEST_F(MPFontEngineTest, CharBox)
{
    CMPFontEngine engine(kLayoutUnitPixel, 0);
    ASSERT_EQ(engine.InitEngine(), 0);
    ASSERT_EQ(engine.SelectFontFile(latin.WidePath().c_str(), 20, 1, 1), 1);
    __MP_BOX box;
    EXPECT_EQ(engine.GetCharBox(&box, 0x4E2D), 0);
    EXPECT_DOUBLE_EQ(box.X0, 0);
    EXPECT_DOUBLE_EQ(box.Y0, -0.3);
    EXPECT_DOUBLE_EQ(box.X1, 1.0);
    EXPECT_DOUBLE_EQ(box.Y1, 0.95);
    EXPECT_EQ(engine.GetCharBox(&box, 'a'), 1);
    EXPECT_DOUBLE_EQ(box.X0, 0.05);
    EXPECT_DOUBLE_EQ(box.Y0, 0);
    EXPECT_DOUBLE_EQ(box.X1, 0.45);
    EXPECT_DOUBLE_EQ(box.Y1, 0.7);
    EXPECT_EQ(engine.GetCharBox(&box, ' '), 1); // an empty outline
}

TEST_F(MPFontEngineTest, FacesAreOpenedOncePerPath)
{
    CMPFontEngine engine(kLayoutUnitPixel, 0);
    ASSERT_EQ(engine.InitEngine(), 0);
    ASSERT_EQ(engine.SelectFontFile(latin.WidePath().c_str(), 10, 1, 1), 1);
    const FT_Face first = engine.GetCurrentFace();
    ASSERT_EQ(engine.SelectFontFile(cjk.WidePath().c_str(), 10, 1, 1), 1);
    ASSERT_EQ(engine.SelectFontFile(latin.WidePath().c_str(), 12, 1, 1), 1);
    EXPECT_EQ(engine.GetCurrentFace(), first);
    EXPECT_EQ(engine.GetOpenFaceCount(), 2u);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('a'), 6);

    // A file that cannot be opened keeps the previous face.
    EXPECT_EQ(engine.SelectFontFile(L"/nonexistent/font.ttf", 10, 1, 1), 0);
    EXPECT_EQ(engine.SelectFontFile(nullptr, 10, 1, 1), 0);
    EXPECT_EQ(engine.GetCurrentFace(), first);
    EXPECT_EQ(engine.GetOpenFaceCount(), 2u);
    EXPECT_EQ(engine.SelectFontByName(L"Any", 10, 1, 1), 0);
    EXPECT_EQ(engine.SetScriptHint(3), 1);
    EXPECT_EQ(engine.GetFontKey(), 0);
    EXPECT_EQ(engine.DoneEngine(), 0);
    EXPECT_EQ(engine.GetOpenFaceCount(), 0u);
}

// The engine's faces come from a font cache's library, whose glyph caches
// only find again what they loaded when its memory comes zero-filled.
TEST_F(MPFontEngineTest, FacesComeFromAZeroFillingLibrary)
{
    CMPFontEngine engine(kLayoutUnitPixel, 0);
    ASSERT_EQ(engine.InitEngine(), 0);
    ASSERT_EQ(engine.SelectFontFile(latin.WidePath().c_str(), 10, 1, 1), 1);
    EXPECT_TRUE(AllocatesZeroFilled(engine.GetCurrentFace()->memory));
    EXPECT_EQ(engine.DoneEngine(), 0);
}

// Without a cache of the caller's, the engine starts no FreeType library of
// its own: its faces are the process cache's, whose driver a face of another
// library would not share.
TEST_F(MPFontEngineTest, WithoutACacheFacesComeFromTheProcessCache)
{
    CFontCache& process = CFontCache::Process();
    FT_Face probe = process.OpenFaceOfFile(latin.WidePath().c_str(), 0);
    ASSERT_NE(probe, nullptr);
    for (int round = 0; round < 2; ++round) {
        CMPFontEngine engine(kLayoutUnitPixel, 0);
        ASSERT_EQ(engine.InitEngine(), 0);
        ASSERT_EQ(engine.SelectFontFile(latin.WidePath().c_str(), 10, 1, 1), 1);
        EXPECT_EQ(engine.GetCurrentFace()->driver, probe->driver);
        EXPECT_EQ(engine.DoneEngine(), 0);
    }
    // The engines' ends left the process cache working.
    EXPECT_TRUE(process.HasLibrary());
    process.CloseFace(probe);
}

TEST_F(MPFontEngineTest, VerticalGlyphFromGsub)
{
    CMPFontEngine engine(kLayoutUnitPixel, 0);
    ASSERT_EQ(engine.InitEngine(), 0);
    ASSERT_EQ(engine.SelectFontFile(cjk.WidePath().c_str(), 10, 1, 1), 1);
    const TrueTypeFontBuilder font = CjkTestFont();
    bool found = false;
    const int vComma = engine.GetVerticalGlyph(0xFF0C, &found);
    EXPECT_TRUE(found);
    EXPECT_NE(vComma, font.GlyphOf(0xFF0C));
    EXPECT_EQ(engine.GetVerticalGlyph(0x4E2D, &found), font.GlyphOf(0x4E2D));
    EXPECT_FALSE(found);
    EXPECT_EQ(engine.HasVerticalMetrics(), 1);
    GlyphMetrics m;
    ASSERT_EQ(engine.GetGlyphMetrics(vComma, &m), 0);
    EXPECT_DOUBLE_EQ(m.vertAdvance, 10);

    // A font without GSUB answers the horizontal glyph.
    ASSERT_EQ(engine.SelectFontFile(latin.WidePath().c_str(), 10, 1, 1), 1);
    EXPECT_EQ(engine.GetVerticalGlyph('a', &found), LatinTestFont().GlyphOf('a'));
    EXPECT_FALSE(found);
}

// The layout measuring over the cache that draws its text: a name that two
// files could answer (the collection registered under it, and a file whose
// name is part of it) measures on the face the drawing uses, whichever of the
// two resolves the name first, and a line's measured width is what the drawn
// glyphs advance by.
TEST(SharedFontCache, LayoutMeasuresTheFaceThatIsDrawn)
{
    ScratchFolder folder;
    folder.WriteFile("pair.ttc", PairCollection());
    folder.WriteFile("Pair.ttf", LatinTestFont().Build());
    CFontRegistry registry;
    ASSERT_EQ(registry.RegisterFontFile(L"Pair Wide", folder.WideJoin("pair.ttc").c_str()), 1);
    ASSERT_EQ(registry.RegisterFontFile(L"Other", folder.WideJoin("Pair.ttf").c_str()), 1);
    constexpr int kDrawId = 1;
    for (bool measureFirst : {true, false}) {
        SCOPED_TRACE(measureFirst ? "measured first" : "drawn first");
        CFontCache cache;
        cache.SetRegistry(&registry);
        cache.InitFreeType();
        CWideString name(L"Pair Wide");
        int style = 0;
        if (!measureFirst) {
            ASSERT_EQ(cache.ResolveFont(name, &style, 0, kDrawId, 1), 1);
        }
        CMPFontEngine engine(kLayoutUnitPixel, 0, &cache);
        ASSERT_EQ(engine.InitEngine(), 0);
        ASSERT_EQ(engine.SelectFontByName(L"Pair Wide", 20, 1, 1), 1);
        if (measureFirst) {
            ASSERT_EQ(cache.ResolveFont(name, &style, 0, kDrawId, 1), 1);
        }
        const FontFaceEntry* drawn = cache.FindFaceEntry(kDrawId);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->faceIndex, 1);
        EXPECT_EQ(engine.GetCurrentFace()->face_index, drawn->faceIndex);
        EXPECT_STREQ(engine.GetCurrentFace()->style_name, "Wide");

        const int line[] = {'A', 'B', 'B', 'A'};
        double measured = 0;
        for (int ch : line) {
            measured += engine.GetCharAdvance(ch);
        }
        EXPECT_DOUBLE_EQ(measured, 56); // 4 x 700 units at 20 pixels
        // The line drawn, then one more 'A': the two 'A's at the ends lie
        // the drawn advances of the line apart.
        const int run[] = {'A', 'B', 'B', 'A', 'A'};
        GlyphRun glyphs;
        glyphs.unicodes = run;
        glyphs.count = 5;
        glyphs.originX = 10;
        glyphs.originY = 30;
        GlyphFontRequest font;
        font.fontName = L"Pair Wide";
        font.fontId = kDrawId;
        font.sizeX = font.sizeY = 20;
        ASSERT_EQ(cache.RenderGlyphs(font, &glyphs), 5);
        const GlyphRunNode* last = glyphs.glyphs;
        while (last->next != nullptr) {
            last = last->next;
        }
        EXPECT_DOUBLE_EQ(last->left - glyphs.glyphs->left, measured);
        FreeGlyphRun(&glyphs);

        // A name no file answers selects nothing and keeps the face.
        EXPECT_EQ(engine.SelectFontByName(L"No Such Face", 20, 1, 1), 0);
        EXPECT_STREQ(engine.GetCurrentFace()->style_name, "Wide");
        EXPECT_EQ(engine.DoneEngine(), 0);
        EXPECT_EQ(cache.ReleaseFaces(), 0);
    }
}

// The screen (both font caches), the layout and an embedded subset must agree on
// a vertical form. The font files 'vert' differently per script, the Japanese
// form first in the feature list; every caller takes the Chinese one, given
// as a list of substitutes or as a glyph delta.
TEST(VerticalForms, FontCacheLayoutAndSubsetterPickTheSameGlyph)
{
    for (const bool delta : {false, true}) {
        SCOPED_TRACE(delta ? "delta-coded" : "substitute list");
        TrueTypeFontBuilder b;
        const uint16_t comma = b.AddGlyph(TtfGlyph::Box(100, 0, 300, 200, 1000));
        const uint16_t kanaForm = b.AddGlyph(TtfGlyph::Box(100, 0, 300, 800, 1000));
        const uint16_t haniForm = b.AddGlyph(TtfGlyph::Box(100, 0, 300, 400, 1000));
        b.Map(0x3001, comma);
        GsubBuilder gsub;
        gsub.features = {{"vert", {0}}, {"vert", {1}}};
        for (uint16_t form : {kanaForm, haniForm}) {
            GsubBuilder::Lookup lookup;
            GsubBuilder::Lookup::Sub sub;
            sub.coverage = {comma};
            if (delta) {
                sub.format = 1;
                sub.delta = form - comma;
            } else {
                sub.substitutes = {form};
            }
            lookup.subtables.push_back(sub);
            gsub.lookups.push_back(lookup);
        }
        b.extraTables["GSUB"] = WithLayoutScripts(
            gsub.Build(), {{"DFLT", true, {0}, {}}, {"hani", true, {1}, {}}, {"kana", true, {0}, {{"JAN ", {0}}}}});
        ScratchFile file(".ttf");
        ASSERT_TRUE(file.Write(b.Build()));

        CFontRegistry registry;
        ASSERT_EQ(registry.RegisterFontFile(L"Vert", file.WidePath().c_str()), 1);
        CFontCache cache;
        cache.SetRegistry(&registry);
        cache.InitFreeType();
        GlyphFontRequest font;
        font.fontName = L"Vert";
        font.fontId = 1;
        font.vertical = 1;
        font.sizeX = font.sizeY = 50;
        GlyphRequest glyph;
        glyph.unicode = glyph.code = 0x3001;
        GlyphBitmapView view;
        double left = 0, top = 0;
        cache.GetGlyphBitmapLocked(font, glyph, 1, &view, &left, &top, 1);
        EXPECT_EQ(view.rows, 20); // 400 units at 50 pixels: the Chinese form
        CFontCache::FreeGlyphHandles(&view);
        EXPECT_EQ(cache.ReleaseFaces(), 0);

        CXEKFontCache velm;
        velm.SetRegistry(&registry);
        ASSERT_EQ(velm.Open(), 0);
        ASSERT_EQ(velm.OpenFileFace(1, L"Vert", nullptr, file.WidePath().c_str()), 0);
        ASSERT_EQ(velm.SelectFace(1), 1);
        bool substituted = false;
        EXPECT_EQ(velm.LookupGlyph(0x3001, true, &substituted), haniForm);
        EXPECT_TRUE(substituted);
        EXPECT_EQ(velm.Close(), 0);

        CMPFontEngine engine(kLayoutUnitPixel, 0);
        ASSERT_EQ(engine.InitEngine(), 0);
        ASSERT_EQ(engine.SelectFontFile(file.WidePath().c_str(), 10, 1, 1), 1);
        bool found = false;
        EXPECT_EQ(engine.GetVerticalGlyph(0x3001, &found), haniForm);
        EXPECT_TRUE(found);
        engine.DoneEngine();

        CTrueTypeSubsetter subsetter(1);
        ASSERT_EQ(subsetter.LoadFont(file.WidePath().c_str()), 0);
        const int characters[] = {0x3001};
        subsetter.AddCharacters(characters, 1);
        EXPECT_EQ(subsetter.GetGlyphList(), std::vector<int>{haniForm});
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
