/*
 * Checks how glyph coverage is blended onto 32-bit pixels. A CTextGamma supplies a 256-entry
 * curve, a table builder combines it with the text colour into one premultiplied colour per
 * coverage value, and BlendGlyphCoverage looks up each coverage byte there and blends the result
 * over the destination inside a clip region. The table therefore has to be rebuilt after the gamma
 * or the colour changes. The tests draw into a Target, whose pixels can be read back directly, and
 * pass a scratch buffer that may be reused between calls.
 */
#include "Engine/Render/Device/GlyphBlend.h"
#include "Engine/Render/Device/Region.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// A pixel buffer with a raster laid over it: drawing through the raster changes the vector, and At
// reads the result. The raster holds a pointer into the vector, so the vector must not be resized
// and a Target should not be copied.
struct Target {
    std::vector<uint32_t> pixels;
    CRasterBitmap raster;
    int width;
    Target(int w, int h, uint32_t fill) : pixels(static_cast<size_t>(w) * h, fill), width(w)
    {
        raster.WrapExternal(reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 4);
    }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

GlyphCoverageImage Gray(const std::vector<uint8_t>& cov, int w, int h)
{
    // Mode 0 is one coverage byte per pixel, with rows w bytes apart. The image only points at the
    // caller's vector, which must outlive it.
    return GlyphCoverageImage{0, w, h, w, cov.data()};
}

void OpaqueTable(uint32_t color, const CTextGamma& gamma, uint32_t table[256])
{
    // The colour may have any alpha despite the function's name; it is premultiplied here because
    // the builder expects that form.
    BuildGlyphColorTable(PremultiplyColor(color), gamma.Table(), table);
}

} // namespace

TEST(TextGammaTest, OutOfRangeValuesFallBackToOne)
{
    for (double bad : {0.05, 10.5, -1.0, std::nan("")}) {
        CTextGamma gamma;
        // A valid gamma is set first, so the test can tell falling back to 1 from keeping the
        // previous value. NaN needs care in such a range check, because it compares false with
        // both limits.
        gamma.Set(2.0);
        gamma.Set(bad);
        EXPECT_EQ(gamma.Gamma(), 1.0) << bad;
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(gamma.Table()[i], i) << bad;
    }
}

TEST(TextGammaTest, TableFollowsInversePower)
{
    CTextGamma gamma;
    gamma.Set(2.0);
    // 255 * (128/255)^(1/2) is about 180.7 and is cut to 180, not rounded.
    EXPECT_EQ(gamma.Table()[128], 180);
    EXPECT_EQ(gamma.Table()[0], 0);
    EXPECT_EQ(gamma.Table()[255], 255);
    gamma.Set(0.5);
    EXPECT_EQ(gamma.Table()[128], static_cast<int>(std::pow(128 / 255.0, 2.0) * 255));
}

TEST(GlyphColorTableTest, ScalesThePremultipliedColour)
{
    CTextGamma gamma;
    uint32_t table[256];
    OpaqueTable(0xFF204080, gamma, table);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[255], 0xFF204080u);
    // Half-transparent red premultiplies to 0x80800000 and scales with coverage.
    OpaqueTable(0x80FF0000, gamma, table);
    EXPECT_EQ(table[255], 0x80800000u);
    // Coverage 127 is about half, so alpha and red both drop from 0x80 to 0x40.
    EXPECT_EQ(table[127], 0x40400000u);
}

TEST(GlyphColorTableTest, AlphaVariantPremultipliesWithGammaAlpha)
{
    CTextGamma gamma;
    uint32_t table[256];
    // Takes the colour without premultiplying it first: the gamma-corrected coverage becomes the
    // alpha of each entry, and the colour channels are premultiplied with that.
    BuildAlphaGlyphColorTable(0xFF0000FF, gamma.Table(), table);
    EXPECT_EQ(table[255], 0xFF0000FFu);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[128], PremultiplyARGB(128, 0, 0, 255));
}

TEST(GlyphBlendTest, CoverageBlendsOverDestination)
{
    Target t(4, 1, 0xFFFFFFFF);
    CTextGamma gamma;
    uint32_t table[256];
    OpaqueTable(0xFF000000, gamma, table);
    std::vector<uint8_t> cov = {0, 255, 128, 0};
    std::vector<uint8_t> scratch;
    CRegion clip(0, 0, 4, 1);
    BlendGlyphCoverage(t.raster, clip, Gray(cov, 4, 1), 0, 0, table, scratch);
    EXPECT_EQ(t.At(0, 0), 0xFFFFFFFFu); // coverage 0 leaves the pixel
    EXPECT_EQ(t.At(1, 0), 0xFF000000u); // full coverage writes the colour
    // The source here is black with alpha 128, so white becomes (255 * (256 - 128)) >> 8 = 127, or
    // 0x7F, and the alpha adds up to 128 + 127 = 255.
    EXPECT_EQ(t.At(2, 0), 0xFF7F7F7Fu);
}

TEST(GlyphBlendTest, GammaBrightensPartialCoverage)
{
    Target plain(1, 1, 0xFFFFFFFF), bright(1, 1, 0xFFFFFFFF);
    std::vector<uint8_t> cov = {128};
    std::vector<uint8_t> scratch;
    CRegion clip(0, 0, 1, 1);
    uint32_t table[256];
    CTextGamma gamma;
    OpaqueTable(0xFF000000, gamma, table);
    BlendGlyphCoverage(plain.raster, clip, Gray(cov, 1, 1), 0, 0, table, scratch);
    gamma.Set(2.2);
    // The table holds the curve as it was when built, so the new gamma has no effect until this
    // rebuild.
    OpaqueTable(0xFF000000, gamma, table);
    BlendGlyphCoverage(bright.raster, clip, Gray(cov, 1, 1), 0, 0, table, scratch);
    // A higher gamma lifts coverage, so the black text gets darker.
    EXPECT_LT(bright.At(0, 0) & 0xFF, plain.At(0, 0) & 0xFF);
}

TEST(GlyphBlendTest, PositionRoundsHalfAwayFromZero)
{
    struct Case {
        double x, y;
        int col, row;
    } cases[] = {{2.5, 1.4, 3, 1}, {2.49, 1.5, 2, 2}, {-0.5, 0.0, -1, 0}};
    // At x = -0.5 the glyph starts in column -1, so its first column falls off the target and only
    // column 0 is painted.
    for (const Case& c : cases) {
        Target t(6, 4, 0);
        CTextGamma gamma;
        uint32_t table[256];
        OpaqueTable(0xFFFFFFFF, gamma, table);
        std::vector<uint8_t> cov = {255, 255};
        std::vector<uint8_t> scratch;
        BlendGlyphCoverage(t.raster, CRegion(0, 0, 6, 4), Gray(cov, 2, 1), c.x, c.y, table, scratch);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                bool inside = y == c.row && (x == c.col || x == c.col + 1);
                EXPECT_EQ(t.At(x, y), inside ? 0xFFFFFFFFu : 0u) << c.x << "," << c.y << " @" << x << "," << y;
            }
    }
}

TEST(GlyphBlendTest, ClipAndStoreLimitTheGlyph)
{
    Target t(6, 6, 0xFF000000);
    CTextGamma gamma;
    uint32_t table[256];
    OpaqueTable(0xFFFFFFFF, gamma, table);
    std::vector<uint8_t> cov(16, 255);
    std::vector<uint8_t> scratch;
    // Two boxes: an L-shaped clip, and the glyph hangs over the right edge.
    CRegion clip(0, 0, 6, 2);
    // The clip is now the full width for rows 0 and 1 but only columns 0 to 2 below. The glyph
    // covers columns 3 to 6 and rows 1 to 4, so just three pixels are painted: row 1, columns 3 to
    // 5.
    clip.OpRect(0, 2, 3, 6, RegionOp::kUnion);
    BlendGlyphCoverage(t.raster, clip, Gray(cov, 4, 4), 3, 1, table, scratch);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            bool inGlyph = x >= 3 && y >= 1 && y < 5;
            bool inClip = clip.ContainsPoint(x, y);
            EXPECT_EQ(t.At(x, y), inGlyph && inClip ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    // An empty clip draws nothing.
    Target u(2, 2, 0);
    BlendGlyphCoverage(u.raster, CRegion(), Gray(cov, 2, 2), 0, 0, table, scratch);
    EXPECT_EQ(u.At(0, 0), 0u);
}

TEST(GlyphBlendTest, LcdModesUseSubPixelPhaseAndOrder)
{
    CTextGamma gamma;
    uint32_t table[256];
    OpaqueTable(0xFF000000, gamma, table);
    std::vector<uint8_t> scratch;
    // Three sub-pixels of full coverage.
    std::vector<uint8_t> cov = {255, 0, 0};
    // In these modes a coverage byte is one third of a pixel, so a width of 3 is one whole pixel.
    // The position is cut to a third instead of rounded to a pixel: 10.8 * 3 = 32.4 gives third
    // 32, which is column 10, phase 2. A touched pixel becomes opaque, while its neighbours keep
    // their zero alpha.
    struct Case {
        int mode;
        double x;
        int col;
        uint32_t expectCol, expectNext;
    } cases[] = {
        // phase 0: the red sub-pixel of column 10 is covered
        {1, 10.0, 10, 0xFF00FFFF, 0x00FFFFFF},
        // phase 1 (x = 10.5): the coverage shifts to green of column 10
        {1, 10.5, 10, 0xFFFF00FF, 0x00FFFFFF},
        // phase 2: blue of column 10
        {1, 10.8, 10, 0xFFFFFF00, 0x00FFFFFF},
        // blue-green-red order: the first sub-pixel is blue
        {2, 10.0, 10, 0xFFFFFF00, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        Target t(14, 1, 0x00FFFFFF); // white colour bytes, transparent alpha
        GlyphCoverageImage g{c.mode, 3, 1, 3, cov.data()};
        BlendGlyphCoverage(t.raster, CRegion(0, 0, 14, 1), g, c.x, 0, table, scratch);
        EXPECT_EQ(t.At(c.col, 0), c.expectCol) << c.mode << " " << c.x;
        EXPECT_EQ(t.At(c.col + 1, 0), c.expectNext) << c.mode << " " << c.x;
        EXPECT_EQ(t.At(c.col - 1, 0), 0x00FFFFFFu) << c.mode << " " << c.x;
    }
}

TEST(GlyphBlendTest, DegenerateGlyphsAreIgnored)
{
    Target t(2, 2, 0x12345678);
    CTextGamma gamma;
    uint32_t table[256];
    OpaqueTable(0xFF000000, gamma, table);
    std::vector<uint8_t> cov(4, 255);
    std::vector<uint8_t> scratch;
    CRegion clip(0, 0, 2, 2);
    // A zero width, a negative height and a null buffer, in that order.
    GlyphCoverageImage cases[] = {{0, 0, 2, 2, cov.data()}, {0, 2, -1, 2, cov.data()}, {0, 2, 2, 2, nullptr}};
    for (const GlyphCoverageImage& g : cases)
        BlendGlyphCoverage(t.raster, clip, g, 0, 0, table, scratch);
    // Neither 1e300 nor NaN fits an int, and converting them is undefined in C++, so they have to
    // be turned away before the position is rounded to a pixel.
    BlendGlyphCoverage(t.raster, clip, Gray(cov, 2, 2), 1e300, 0, table, scratch);
    BlendGlyphCoverage(t.raster, clip, Gray(cov, 2, 2), std::nan(""), 0, table, scratch);
    for (uint32_t p : t.pixels)
        EXPECT_EQ(p, 0x12345678u);
}

TEST(GlyphBlendTest, EveryPixelFollowsTheBlendFormula)
{
    // Random coverage over random pixels, widths that split into groups of
    // four and a remainder, against the formula written out per channel.
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // Width 1 is remainder only, 4 is one full group, and 13 is three groups and one pixel left
    // over.
    for (int width : {1, 4, 13}) {
        Target t(width, 3, 0);
        for (uint32_t& p : t.pixels) {
            unsigned a = next() & 0xFF;
            // The order in which the three calls run is up to the compiler, which does no harm:
            // the expected values come from the stored pixels.
            p = PremultiplyARGB(a, next() & 0xFF, next() & 0xFF, next() & 0xFF);
        }
        // Blending overwrites the destination, so the formula needs this copy.
        std::vector<uint32_t> before = t.pixels;
        std::vector<uint8_t> cov(static_cast<size_t>(width) * 3);
        // Extra zeros are mixed in so that untouched pixels fall among painted ones within a
        // group.
        for (uint8_t& c : cov)
            c = static_cast<uint8_t>(next() % 3 == 0 ? 0 : next());
        CTextGamma gamma;
        gamma.Set(1.4);
        uint32_t table[256];
        BuildGlyphColorTable(PremultiplyColor(0xC0336699), gamma.Table(), table);
        std::vector<uint8_t> scratch;
        BlendGlyphCoverage(t.raster, CRegion(0, 0, width, 3), Gray(cov, width, 3), 0, 0, table, scratch);
        for (size_t i = 0; i < cov.size(); ++i) {
            uint32_t src = table[cov[i]], dst = before[i], expect = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // The sum cannot spill into the next channel: with source alpha A the destination
                // part is at most 255 - A, and a premultiplied source channel is at most A.
                unsigned channel = ((src >> shift) & 0xFF) + ((((dst >> shift) & 0xFF) * (256 - (src >> 24))) >> 8);
                expect |= channel << shift;
            }
            ASSERT_EQ(t.pixels[i], expect) << "width " << width << " pixel " << i;
        }
    }
}

}  // namespace ORVIA_UNITY_ID
