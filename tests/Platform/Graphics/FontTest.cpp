/*
 * Follows a font name from lookup to measured text, with the resource fonts as the only ones
 * installed. CFontCatalog finds a face by its PostScript name, CFontFace opens the face's file to
 * read tables and design units, and CFont maps any requested name to a face and scales its metrics
 * to points. The expected family and face names hold for that font set, so changing the fonts
 * means changing these tables too.
 */
#include "Platform/Graphics/Font.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Graphics/FontCatalog.h"
#include "Platform/Graphics/TextLayout.h"

#include "support/fonts/ResourceFontConfig.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Before anything asks fontconfig: the resource fonts only.
const bool kResourceFonts = (UseResourceFontConfig(), true);

TEST(FontCatalog, NamesEveryFaceFontconfigLists)
{
    ASSERT_TRUE(kResourceFonts);
    const CFontCatalog& catalog = CFontCatalog::Shared();
    // A pattern without properties matches every font, and the object set limits each result to
    // the two properties read in the loop.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FILE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    ASSERT_NE(set, nullptr);
    ASSERT_GT(set->nfont, 10);
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        FcChar8* file = nullptr;
        ASSERT_EQ(FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &name), FcResultMatch);
        ASSERT_EQ(FcPatternGetString(set->fonts[i], FC_FILE, 0, &file), FcResultMatch);
        const std::string ps = reinterpret_cast<const char*>(name);
        auto found = catalog.Names().find(ps);
        ASSERT_NE(found, catalog.Names().end()) << ps;
        // The file named holds a face of that name (several files may).
        const CFontFaceInfo* face = catalog.FindFont(ps);
        ASSERT_NE(face, nullptr) << ps;
        // Compared with the catalogue's own entry and not with the file fontconfig gave for this
        // pattern, since two files may carry the same PostScript name and either may be listed.
        EXPECT_EQ(face->file, found->second);
        EXPECT_EQ(face->postScriptName, ps);
    }
    // The name and file strings belong to the patterns inside the set, so they are read before
    // this point; ps is a copy of its own.
    FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    EXPECT_EQ(catalog.FontNamesForFamily("Nimbus Sans"),
              (std::vector<std::string>{"NimbusSans-Bold", "NimbusSans-BoldItalic", "NimbusSans-Italic",
                                        "NimbusSans-Regular"}));
    EXPECT_TRUE(catalog.FontNamesForFamily("No Such Family").empty());
    const std::vector<std::string> families = catalog.FamilyNames();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_NE(std::find(families.begin(), families.end(), "WenQuanYi Zen Hei"), families.end());
    EXPECT_EQ(catalog.FindFont("NoSuchFont"), nullptr);
}

TEST(FontCatalog, FaceTablesAndMetrics)
{
    const CFontCatalog& catalog = CFontCatalog::Shared();
    const CFontFaceInfo* sans = catalog.FindFont("NimbusSans-Regular");
    ASSERT_NE(sans, nullptr);
    auto face = CFontFace::Open(sans->file, sans->index);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->UnitsPerEm(), 1000);
    EXPECT_GT(face->Ascent(), 0);
    EXPECT_LT(face->Descent(), 0);
    std::vector<uint8_t> os2;
    ASSERT_TRUE(face->CopyTable(FontTableTag('O', 'S', '/', '2'), &os2));
    // The reads below index bytes up to 89, so the size has to be checked first.
    ASSERT_GE(os2.size(), 92u);
    // Font tables are big-endian, so a 16-bit field is the first byte shifted up by 8, joined with
    // the second: bytes 0 and 3 make 3. The x-height sits at offset 86 and the cap height at 88,
    // both present from version 2 of the table on.
    EXPECT_GE((os2[0] << 8) | os2[1], 2);
    EXPECT_EQ(face->CapHeight(), (os2[88] << 8) | os2[89]);
    EXPECT_EQ(face->XHeight(), (os2[86] << 8) | os2[87]);
    EXPECT_GT(face->CapHeight(), face->XHeight());
    std::vector<uint8_t> none;
    EXPECT_FALSE(face->CopyTable(FontTableTag('z', 'z', 'z', 'z'), &none));

    // An OS/2 table of version 1 has no cap or x-height.
    const CFontFaceInfo* cjk = catalog.FindFont("WenQuanYiZenHei");
    ASSERT_NE(cjk, nullptr);
    auto wqy = CFontFace::Open(cjk->file, cjk->index);
    ASSERT_TRUE(wqy);
    // The vector still holds the first font's table here. Reading version 1 from its first bytes
    // shows that CopyTable replaces the old contents and does not append to them.
    ASSERT_TRUE(wqy->CopyTable(FontTableTag('O', 'S', '/', '2'), &os2));
    EXPECT_EQ((os2[0] << 8) | os2[1], 1);
    EXPECT_EQ(wqy->CapHeight(), 0);
    EXPECT_EQ(wqy->XHeight(), 0);
    EXPECT_FALSE(CFontFace::Open("/nonexistent.ttf"));
    // A face index that cannot be opened gives an empty result, the same as a missing file.
    EXPECT_FALSE(CFontFace::Open(sans->file, 5));
}

TEST(Font, TableOfNames)
{
    // The name asked for, the face's family and PostScript name, bold, known.
    struct Case {
        const char *name, *family, *postScript;
        bool bold, known;
    };
    const Case cases[] = {
        {"Helvetica", "Nimbus Sans", "NimbusSans-Regular", false, true},
        {"HelveticaNeue-Bold", "Nimbus Sans", "NimbusSans-Bold", true, true},
        {"Helvetica-Bold", "Nimbus Sans", "NimbusSans-Bold", true, true},
        {"Arial", "Nimbus Sans", "NimbusSans-Regular", false, true},
        {"Georgia", "Liberation Serif", "LiberationSerif", false, true},
        {"Times-Bold", "Liberation Serif", "LiberationSerif-Bold", true, true},
        {"LiberationSerif-Italic", "Liberation Serif", "LiberationSerif-Italic", false, true},
        {"Liberation Sans", "Liberation Sans", "LiberationSans", false, true},
        {"WenQuanYi Zen Hei", "WenQuanYi Zen Hei", "WenQuanYiZenHei", false, true},
        {"NoSuchFont-Bold", "Nimbus Sans", "NimbusSans-Regular", false, false},
    };
    for (const Case& c : cases) {
        const CFont font = CFont::Named(c.name, 17);
        EXPECT_EQ(font.Name(), c.name);
        EXPECT_EQ(font.PointSize(), 17);
        EXPECT_EQ(font.FamilyName(), c.family) << c.name;
        EXPECT_EQ(font.PostScriptName(), c.postScript) << c.name;
        EXPECT_EQ(font.IsBold(), c.bold) << c.name;
        EXPECT_EQ(font.IsKnownName(), c.known) << c.name;
        EXPECT_FALSE(font.FileName().empty()) << c.name;
    }
    EXPECT_TRUE(CFont::Named("LiberationSerif-Italic", 10).IsItalic());
    // A size of 0 asks for the default system size.
    EXPECT_EQ(CFont::SystemFont(0).PointSize(), CFont::kSystemFontSize);
    EXPECT_EQ(CFont::BoldSystemFont(18).PostScriptName(), "NimbusSans-Bold");
    EXPECT_EQ(CFont::Named("Georgia", 12).WithSize(30).PointSize(), 30);
}

// The layout draws Latin text in the face the font names and CJK text in
// the fallback face, whatever family the name maps to.
TEST(Font, TextTakesTheMatchedFaceAndTheCjkFallback)
{
    // Owned by this test: the lambda borrows it, so it is released only after the last call.
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // The family of the face the layout takes for the text's first run.
    auto familyOfRun = [context](const CFont& font, const char* text) {
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_text(layout, text, -1);
        pango_layout_set_font_description(layout, font.Description());
        std::string family;
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        // A line without runs leaves the family empty, which then fails the comparison in the loop
        // below instead of crashing here.
        if (line != nullptr && line->runs != nullptr) {
            const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
            PangoFontDescription* description = pango_font_describe(run->item->analysis.font);
            // The family string belongs to the description, so it is copied into the std::string
            // before the description is freed.
            family = pango_font_description_get_family(description);
            pango_font_description_free(description);
        }
        g_object_unref(layout);
        return family;
    };
    for (const char* name : {"Helvetica", "HelveticaNeue-Bold", "Georgia", "Times-Bold", "NoSuchFont", "Arial"}) {
        const CFont font = CFont::Named(name, 20);
        EXPECT_EQ(familyOfRun(font, "Shelf"), font.FamilyName()) << name;
        EXPECT_EQ(familyOfRun(font, "\u4e2d\u6587"), "WenQuanYi Zen Hei") << name;
    }
    g_object_unref(context);
}

// Metrics in points: the face's units scaled by the size.
TEST(Font, MetricsFromTheFace)
{
    const CFont font = CFont::Named("Helvetica", 20);
    const CFontFaceInfo* info = CFontCatalog::Shared().FindFont(font.PostScriptName());
    ASSERT_NE(info, nullptr);
    auto face = CFontFace::Open(info->file, info->index);
    ASSERT_TRUE(face);
    // At 20 points and 1000 units per em one unit is 0.02 points, so an ascent of 900 units would
    // come out as 18 points.
    const double perUnit = 20.0 / face->UnitsPerEm();
    EXPECT_DOUBLE_EQ(font.Ascender(), face->Ascent() * perUnit);
    EXPECT_DOUBLE_EQ(font.Descender(), face->Descent() * perUnit);
    EXPECT_DOUBLE_EQ(font.CapHeight(), face->CapHeight() * perUnit);
    EXPECT_DOUBLE_EQ(font.XHeight(), face->XHeight() * perUnit);
    EXPECT_GT(font.Ascender(), font.CapHeight());
    EXPECT_GT(font.CapHeight(), font.XHeight());
    EXPECT_GT(font.XHeight(), 0);
    EXPECT_LT(font.Descender(), 0);
    // The descender is negative, so subtracting it adds the depth below the baseline to the
    // height.
    EXPECT_DOUBLE_EQ(font.LineHeight(), font.Ascender() - font.Descender() + font.Leading());
    EXPECT_GE(font.Leading(), 0);
    // A line the layout measures is as high as the font's line, give or
    // take the rounding up to whole points.
    CTextStyle style;
    style.font = font;
    EXPECT_NEAR(MeasureText(u"Shelf", style, CSize{}).size.height, font.Ascender() - font.Descender(), 2);

    const CFont twice = font.WithSize(40);
    EXPECT_DOUBLE_EQ(twice.Ascender(), 2 * font.Ascender());
    EXPECT_DOUBLE_EQ(twice.LineHeight(), 2 * font.LineHeight());
    // Guards against metrics that ignore the face and depend on the size alone.
    EXPECT_NE(CFont::Named("Georgia", 20).Ascender(), font.Ascender());
    // A face whose OS/2 table is too old for them has no cap or x-height.
    const CFont cjk = CFont::Named("WenQuanYi Zen Hei", 20);
    EXPECT_EQ(cjk.CapHeight(), 0);
    EXPECT_EQ(cjk.XHeight(), 0);
    EXPECT_GT(cjk.LineHeight(), 0);
}

TEST(Font, AnUnknownNameIsLoggedOnce)
{
    // The capture has to exist before IsKnownName is called on the first font, because that call
    // triggers the lookup that logs the unknown name.
    CLogCapture capture;
    const CFont a = CFont::Named("Zapfino", 12);
    const CFont b = CFont::Named("Zapfino", 20);
    const CFont c = CFont::Named("Helvetica", 20);
    EXPECT_FALSE(a.IsKnownName());
    EXPECT_EQ(a.PostScriptName(), c.PostScriptName());
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Zapfino"), std::string::npos);
}

// A font is looked up in the catalogue and matched the first time more
// than its name and size is asked for; threads asking at once all get the
// one match.
TEST(Font, FirstUseFromSeveralThreadsMatchesOnce)
{
    const CFont font = CFont::Named("Times-Bold", 17.5);
    EXPECT_EQ(font.Name(), "Times-Bold");
    EXPECT_EQ(font.PointSize(), 17.5);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of vectors sized beforehand, so no lock is needed.
    // The flags are int because std::vector<bool> packs several flags into one word, and writing
    // neighbours from different threads would be a data race.
    std::vector<const std::string*> files(6);
    std::vector<int> bold(6);
    for (size_t i = 0; i < files.size(); ++i) {
        threads.emplace_back([&, i] {
            bold[i] = font.IsBold() ? 1 : 0;
            files[i] = &font.FileName();
        });
    }
    for (auto& thread : threads)
        thread.join();
    const CFont again = CFont::Named("Times-Bold", 17.5);
    for (size_t i = 0; i < files.size(); ++i) {
        // Comparing addresses and not text shows that the threads share one match, not six equal
        // ones. A second font made with the same name and size points to that match too.
        EXPECT_EQ(files[i], files[0]);
        EXPECT_EQ(bold[i], 1);
    }
    EXPECT_FALSE(files[0]->empty());
    EXPECT_EQ(&again.FileName(), files[0]);
    EXPECT_GT(font.LineHeight(), 0);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
