/*
 * Checks the conversion of a glyph bitmap into a device-independent bitmap: a 40-byte header with
 * a grey palette behind it in one block, and the pixel rows in another. The tests read the header
 * back by byte offset: 4 for width, 8 for height, 32 for the colour count and 40 for the first
 * palette entry. On success the caller frees both blocks with std::free.
 */
#include "Engine/Render/Font/GlyphDib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Reads little-endian. The top byte is made unsigned first, since 128 or more shifted by 24 does
// not fit a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

TEST(GlyphDibTest, RowsArePaddedToFourBytes)
{
    struct Case {
        int width;
        int pitch;
        int bits;
        size_t stride;
    };
    // An 8-bit row 3 wide with pitch 5 is stored in 4 bytes, leaving out the source's spare ones.
    // A 1-bit row of 33 pixels needs 5 bytes and is padded to 8.
    const Case cases[] = {
        {1, 1, 8, 4}, {3, 5, 8, 4}, {4, 4, 8, 4},  {5, 8, 8, 8},
        {8, 8, 8, 8}, {9, 2, 1, 4}, {33, 5, 1, 8}, {20, 4, 1, 4},
    };
    for (const Case& c : cases) {
        const int rows = 3;
        std::vector<uint8_t> source(static_cast<size_t>(c.pitch) * rows);
        for (size_t i = 0; i < source.size(); ++i) {
            source[i] = static_cast<uint8_t>(i + 1);
        }
        uint8_t* header = nullptr;
        uint8_t* pixels = nullptr;
        ASSERT_TRUE(MakeGlyphDib(c.width, rows, c.pitch, c.bits, 256, source.data(), &header, &pixels)) << c.width;
        EXPECT_EQ(U32(header + 4), static_cast<uint32_t>(c.width));
        EXPECT_EQ(U32(header + 8), 3u);
        // One-bit rows are compared over the whole pitch, which works only while the pitch does
        // not exceed the stride, as in these cases.
        const size_t rowLength = c.bits == 8 ? static_cast<size_t>(c.width) : static_cast<size_t>(c.pitch);
        for (int y = 0; y < rows; ++y) {
            for (size_t x = 0; x < rowLength; ++x) {
                EXPECT_EQ(pixels[y * c.stride + x], source[y * c.pitch + x]) << c.width << " " << y << " " << x;
            }
        }
        std::free(header);
        std::free(pixels);
    }
}

TEST(GlyphDibTest, PaletteRunsFromWhiteToBlack)
{
    struct Case {
        int levels;
        std::vector<uint8_t> greys;
    };
    // The greys match 255 - i * 255 / (levels - 1) in whole numbers: with five levels, entry 1 is
    // 255 - 63 = 192. A single level would divide by zero there and is expected to be white.
    const Case cases[] = {
        {1, {255}},
        {2, {255, 0}},
        {4, {255, 170, 85, 0}},
        {5, {255, 192, 128, 64, 0}},
    };
    const uint8_t pixel = 0;
    for (const Case& c : cases) {
        uint8_t* header = nullptr;
        uint8_t* pixels = nullptr;
        ASSERT_TRUE(MakeGlyphDib(1, 1, 1, 8, c.levels, &pixel, &header, &pixels));
        EXPECT_EQ(U32(header + 32), static_cast<uint32_t>(c.levels));
        for (size_t i = 0; i < c.greys.size(); ++i) {
            const uint8_t g = c.greys[i];
            EXPECT_EQ(U32(header + 40 + 4 * i), uint32_t(g) | (uint32_t(g) << 8) | (uint32_t(g) << 16)) << c.levels;
        }
        // The header block has to reach past the last level: with five levels this reads bytes 60
        // to 63.
        EXPECT_EQ(U32(header + 40 + 4 * c.greys.size()), 0u);
        std::free(header);
        std::free(pixels);
    }
}

TEST(GlyphDibTest, RefusesWhatItCannotDescribe)
{
    const uint8_t pixels[16] = {};
    struct Case {
        int width, rows, pitch, bits;
        const uint8_t* data;
    };
    const Case cases[] = {
        {4, 4, 4, 4, pixels},                                    // 4-bit
        {0, 4, 4, 8, pixels},                                    // no width
        {4, 0, 4, 8, pixels},                                    // no rows
        {4, 4, 3, 8, pixels},                                    // pitch shorter than a row
        {17, 1, 2, 1, pixels},                                   // 17 pixels need 3 bytes
        {4, 4, -4, 8, pixels},                                   // bottom-up rows
        {4, 4, 4, 8, nullptr}, {1 << 30, 8, 1 << 30, 8, pixels}, // beyond any sane glyph
    };
    for (const Case& c : cases) {
        // Starting from a non-null value shows that the refusal itself clears both pointers.
        uint8_t* header = reinterpret_cast<uint8_t*>(1);
        uint8_t* block = reinterpret_cast<uint8_t*>(1);
        EXPECT_FALSE(MakeGlyphDib(c.width, c.rows, c.pitch, c.bits, 256, c.data, &header, &block)) << c.width;
        EXPECT_EQ(header, nullptr);
        EXPECT_EQ(block, nullptr);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
