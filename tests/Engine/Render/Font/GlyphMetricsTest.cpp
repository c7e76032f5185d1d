#include "Engine/Render/Font/GlyphMetrics.h"

#include <gtest/gtest.h>

#include <vector>

#include FT_ADVANCES_H

#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/GlyphRequest.h"
#include "support/fonts/TestFonts.h"
#include "support/fonts/TrueTypeFontBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

using testfonts::LatinTestFont;

// A face of the Latin test font read from memory through the process cache.
class GlyphMetricsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_font = LatinTestFont();
        m_bytes = m_font.Build();
        m_face = CFontCache::Process().OpenFaceOfProgram(m_bytes.data(), m_bytes.size(), 0);
        ASSERT_NE(m_face, nullptr);
    }
    void TearDown() override { CFontCache::Process().CloseFace(m_face); }

    TrueTypeFontBuilder m_font;
    std::vector<uint8_t> m_bytes;
    FT_Face m_face = nullptr;
};

// Metrics are the unscaled ones times the factors across and up, which the
// caches and the layout's engine take as size over em (and unit).
TEST_F(GlyphMetricsTest, MetricsAreTheUnscaledOnesTimesTheFactors)
{
    struct Case {
        uint32_t code;
        double kx, ky;
        GlyphMetrics expected;
    };
    const Case cases[] = {
        // Box 50..450 x 0..700, advance 500; vertical advance 1000, top 100.
        {'a', 0.01, 0.01, {4, 7, 0.5, 7, 5, 0, 1, 0}},
        {'a', 0.02, 0.01, {8, 7, 1, 7, 10, 0, 1, 0}},
        // '-' is 50..250 x 200..300, advance 300.
        {'-', 0.01, 0.02, {2, 2, 0.5, 6, 3, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        GlyphMetrics m;
        ASSERT_EQ(LoadGlyphMetrics(m_face, m_font.GlyphOf(c.code), c.kx, c.ky, &m), 0);
        EXPECT_DOUBLE_EQ(m.width, c.expected.width);
        EXPECT_DOUBLE_EQ(m.height, c.expected.height);
        EXPECT_DOUBLE_EQ(m.horiBearingX, c.expected.horiBearingX);
        EXPECT_DOUBLE_EQ(m.horiBearingY, c.expected.horiBearingY);
        EXPECT_DOUBLE_EQ(m.horiAdvance, c.expected.horiAdvance);
    }
    GlyphMetrics untouched;
    untouched.width = 42;
    EXPECT_NE(LoadGlyphMetrics(m_face, 60000, 1, 1, &untouched), 0);
    EXPECT_EQ(untouched.width, 42);
}

TEST_F(GlyphMetricsTest, EmBoxOfOutlinesOnly)
{
    GlyphBox box;
    ASSERT_TRUE(LoadGlyphEmBox(m_face, m_font.GlyphOf('a'), &box));
    EXPECT_DOUBLE_EQ(box.left, 0.05);
    EXPECT_DOUBLE_EQ(box.bottom, 0);
    EXPECT_DOUBLE_EQ(box.right, 0.45);
    EXPECT_DOUBLE_EQ(box.top, 0.7);
    // A glyph without contours is an outline with an empty box.
    ASSERT_TRUE(LoadGlyphEmBox(m_face, m_font.GlyphOf(' '), &box));
    EXPECT_DOUBLE_EQ(box.right - box.left, 0);
    // A glyph the face does not have, and no face, leave the box as it was.
    box = GlyphBox{1, 2, 3, 4};
    EXPECT_FALSE(LoadGlyphEmBox(m_face, 60000, &box));
    EXPECT_FALSE(LoadGlyphEmBox(nullptr, 1, &box));
    EXPECT_DOUBLE_EQ(box.top, 4);
}

// The advance table answers what FreeType answers, from the first read on,
// for every glyph of the face, and asks FreeType for glyphs past its end.
TEST_F(GlyphMetricsTest, AdvancesAreTheFacesReadOnce)
{
    CGlyphAdvances advances;
    for (int round = 0; round < 2; ++round) {
        for (FT_UInt glyph = 0; glyph < static_cast<FT_UInt>(m_face->num_glyphs); ++glyph) {
            FT_Fixed expected = -1;
            FT_Fixed got = -2;
            ASSERT_EQ(FT_Get_Advance(m_face, glyph, FT_LOAD_NO_SCALE, &expected), 0);
            ASSERT_TRUE(advances.Get(m_face, glyph, &got));
            EXPECT_EQ(got, expected) << glyph;
        }
    }
    FT_Fixed got = 0;
    EXPECT_TRUE(advances.Get(m_face, m_font.GlyphOf('-'), &got));
    EXPECT_EQ(got, 300);
    EXPECT_FALSE(advances.Get(m_face, static_cast<FT_UInt>(m_face->num_glyphs) + 5, &got));
    EXPECT_FALSE(advances.Get(nullptr, 0, &got));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
