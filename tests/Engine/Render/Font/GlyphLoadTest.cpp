#include "Engine/Render/Font/GlyphLoad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include FT_OUTLINE_H

#include "support/fonts/TestFonts.h"

namespace ORVIA_UNITY_ID {

namespace {

// A face of the Latin test font at 100 pixels an em: 'A' inks x 50..450 and
// y 0..700 of 1000 units, so 5..45 by 0..70 pixels.
class GlyphLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FT_Init_FreeType(&m_library), 0);
        m_program = testfonts::LatinFont("Latin");
        ASSERT_EQ(FT_New_Memory_Face(m_library, m_program.data(), FT_Long(m_program.size()), 0, &m_face), 0);
        ASSERT_EQ(FT_Set_Pixel_Sizes(m_face, 100, 100), 0);
        m_glyphA = FT_Get_Char_Index(m_face, 'A');
        ASSERT_NE(m_glyphA, 0u);
    }
    void TearDown() override
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }

    // The control box of 'A' loaded unhinted under the simulation, in
    // whole pixels; the advance in whole pixels too.
    struct Box {
        long xMin = 0, yMin = 0, xMax = 0, yMax = 0, advance = 0;
    };
    Box Load(const GlyphSimulation& simulation)
    {
        FT_Glyph glyph = nullptr;
        EXPECT_EQ(LoadSimulatedGlyph(m_face->size, m_glyphA, kUnhinted, simulation, &glyph), 0);
        Box box;
        if (glyph == nullptr)
            return box;
        FT_BBox cbox;
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_UNSCALED, &cbox);
        box = Box{cbox.xMin / 64, cbox.yMin / 64, cbox.xMax / 64, cbox.yMax / 64, glyph->advance.x >> 16};
        FT_Done_Glyph(glyph);
        return box;
    }

    static constexpr FT_Int32 kUnhinted = GlyphLoadFlags(GlyphLoadOptions{.hinting = false});
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    std::vector<uint8_t> m_program;
    FT_UInt m_glyphA = 0;
};

// Each option is the one load flag it names, and they combine.
TEST(GlyphLoadFlagsTest, EachOptionIsItsFlag)
{
    struct Row {
        GlyphLoadOptions options;
        FT_Int32 flags;
    };
    const Row rows[] = {
        {GlyphLoadOptions{}, FT_LOAD_NO_BITMAP},
        {GlyphLoadOptions{.hinting = false}, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP},
        {GlyphLoadOptions{.forceAutohint = true}, FT_LOAD_FORCE_AUTOHINT | FT_LOAD_NO_BITMAP},
        {GlyphLoadOptions{.embeddedBitmaps = true}, FT_LOAD_DEFAULT},
        {GlyphLoadOptions{.monochrome = true}, FT_LOAD_MONOCHROME | FT_LOAD_NO_BITMAP},
        {GlyphLoadOptions{.ignoreGlobalAdvance = true}, FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_BITMAP},
        {GlyphLoadOptions{.target = GlyphLoadOptions::kTargetMono}, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP},
        {GlyphLoadOptions{.target = GlyphLoadOptions::kTargetLcd}, FT_LOAD_TARGET_LCD | FT_LOAD_NO_BITMAP},
        {GlyphLoadOptions{.target = GlyphLoadOptions::kTargetLcdV}, FT_LOAD_TARGET_LCD_V | FT_LOAD_NO_BITMAP},
        {GlyphLoadOptions{.hinting = false, .forceAutohint = true, .ignoreGlobalAdvance = true},
         FT_LOAD_NO_HINTING | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_BITMAP},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(GlyphLoadFlags(rows[i].options), rows[i].flags) << "row " << i;
}

// Weight widens or thins the ink, a slant leans its top right by
// slant x height, the placement maps and moves the outline (and the matrix
// its advance); nothing asked leaves the glyph as loaded.
TEST_F(GlyphLoadTest, SimulationShapesTheOutline)
{
    const Box plain = Load(GlyphSimulation{});
    EXPECT_EQ(plain.xMin, 5);
    EXPECT_EQ(plain.xMax, 45);
    EXPECT_EQ(plain.yMax, 70);
    EXPECT_GT(plain.advance, 0);

    const Box bold = Load(GlyphSimulation{.weight = 700});
    EXPECT_GT(bold.xMax - bold.xMin, plain.xMax - plain.xMin);
    const Box thin = Load(GlyphSimulation{.weight = 200});
    EXPECT_LT(thin.xMax - thin.xMin, plain.xMax - plain.xMin);

    // tan 45 degrees: the top row (y 70) moves right by 70 pixels.
    const FT_Fixed slant = SlantOfAngle(45);
    EXPECT_NEAR(double(slant), 65536.0, 1.0);
    const Box leaning = Load(GlyphSimulation{.slant = slant});
    EXPECT_NEAR(double(leaning.xMax), double(plain.xMax + 70), 1.0);
    EXPECT_EQ(leaning.xMin, plain.xMin);

    GlyphSimulation mirror;
    mirror.place = true;
    mirror.matrix = FT_Matrix{-0x10000, 0, 0, 0x10000};
    mirror.shift = FT_Vector{10 * 64, -5 * 64};
    const Box mirrored = Load(mirror);
    EXPECT_EQ(mirrored.xMin, -plain.xMax + 10);
    EXPECT_EQ(mirrored.xMax, -plain.xMin + 10);
    EXPECT_EQ(mirrored.yMin, plain.yMin - 5);
    EXPECT_EQ(mirrored.advance, -plain.advance);
}

// The slot road leaves the same outline in the face's slot as the glyph
// road hands out, point for point.
TEST_F(GlyphLoadTest, SlotAndGlyphRoadsAgree)
{
    GlyphSimulation simulation;
    simulation.weight = 600;
    simulation.slant = SlantOfAngle(12);
    simulation.place = true;
    simulation.matrix = FT_Matrix{0xB505, -0xB505, 0xB505, 0xB505};
    simulation.shift = FT_Vector{16, 0};
    FT_Glyph glyph = nullptr;
    ASSERT_EQ(LoadSimulatedGlyph(m_face->size, m_glyphA, kUnhinted, simulation, &glyph), 0);
    ASSERT_EQ(glyph->format, FT_GLYPH_FORMAT_OUTLINE);
    const FT_Outline& held = reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    std::vector<FT_Vector> points(held.points, held.points + held.n_points);
    FT_Done_Glyph(glyph);

    ASSERT_EQ(LoadSimulatedOutline(m_face->size, m_glyphA, kUnhinted, simulation), 0);
    const FT_Outline& slot = m_face->glyph->outline;
    ASSERT_EQ(size_t(slot.n_points), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(slot.points[i].x, points[i].x) << i;
        EXPECT_EQ(slot.points[i].y, points[i].y) << i;
    }
}

// An outline renders in the mode asked for into a new bitmap glyph; the
// source stays the caller's. A glyph that does not exist loads as an error
// and hands nothing out.
TEST_F(GlyphLoadTest, RasterisedInTheModeAsked)
{
    FT_Glyph glyph = nullptr;
    ASSERT_EQ(LoadSimulatedGlyph(m_face->size, m_glyphA, kUnhinted, GlyphSimulation{}, &glyph), 0);
    const struct {
        FT_Render_Mode mode;
        unsigned char pixelMode;
    } rows[] = {{FT_RENDER_MODE_NORMAL, FT_PIXEL_MODE_GRAY}, {FT_RENDER_MODE_MONO, FT_PIXEL_MODE_MONO}};
    for (const auto& row : rows) {
        FT_Glyph rendered = nullptr;
        ASSERT_EQ(RasteriseGlyph(glyph, row.mode, &rendered), 0);
        ASSERT_NE(rendered, glyph);
        ASSERT_EQ(rendered->format, FT_GLYPH_FORMAT_BITMAP);
        const FT_BitmapGlyph bitmap = reinterpret_cast<FT_BitmapGlyph>(rendered);
        EXPECT_EQ(bitmap->bitmap.pixel_mode, row.pixelMode);
        EXPECT_EQ(bitmap->bitmap.width, 40u);
        EXPECT_EQ(bitmap->bitmap.rows, 70u);
        EXPECT_EQ(bitmap->left, 5);
        EXPECT_EQ(bitmap->top, 70);
        FT_Done_Glyph(rendered);
    }
    EXPECT_EQ(glyph->format, FT_GLYPH_FORMAT_OUTLINE);
    FT_Done_Glyph(glyph);

    FT_Glyph missing = reinterpret_cast<FT_Glyph>(1);
    EXPECT_NE(LoadSimulatedGlyph(m_face->size, 60000, kUnhinted, GlyphSimulation{}, &missing), 0);
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(LoadSimulatedGlyph(nullptr, m_glyphA, kUnhinted, GlyphSimulation{}, &missing), 0);
    EXPECT_NE(LoadSimulatedOutline(nullptr, m_glyphA, kUnhinted, GlyphSimulation{}), 0);
}

// A bitmap-only face's glyph loads as a bitmap: no simulation touches it,
// and rasterising copies it.
TEST(GlyphLoadBitmapTest, BitmapGlyphsAreCopiedAsLoaded)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const std::string program = testfonts::BitmapOnlyFont();
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()), FT_Long(program.size()), 0,
                                 &face),
              0);
    ASSERT_EQ(FT_Select_Size(face, 0), 0);
    GlyphSimulation simulation{.weight = 900, .slant = SlantOfAngle(30), .place = true};
    simulation.matrix = FT_Matrix{-0x10000, 0, 0, 0x10000};
    FT_Glyph glyph = nullptr;
    ASSERT_EQ(LoadSimulatedGlyph(face->size, FT_Get_Char_Index(face, 'A'),
                                 GlyphLoadFlags(GlyphLoadOptions{.embeddedBitmaps = true}), simulation, &glyph),
              0);
    ASSERT_EQ(glyph->format, FT_GLYPH_FORMAT_BITMAP);
    const FT_BitmapGlyph loaded = reinterpret_cast<FT_BitmapGlyph>(glyph);
    FT_Glyph copy = nullptr;
    ASSERT_EQ(RasteriseGlyph(glyph, FT_RENDER_MODE_NORMAL, &copy), 0);
    ASSERT_NE(copy, glyph);
    const FT_BitmapGlyph copied = reinterpret_cast<FT_BitmapGlyph>(copy);
    EXPECT_EQ(copied->left, loaded->left);
    EXPECT_EQ(copied->top, loaded->top);
    ASSERT_EQ(copied->bitmap.rows, loaded->bitmap.rows);
    ASSERT_EQ(copied->bitmap.pitch, loaded->bitmap.pitch);
    const size_t bytes = size_t(loaded->bitmap.rows) * size_t(std::abs(loaded->bitmap.pitch));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copied->bitmap.buffer), bytes),
              std::string(reinterpret_cast<char*>(loaded->bitmap.buffer), bytes));
    FT_Done_Glyph(copy);
    FT_Done_Glyph(glyph);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
