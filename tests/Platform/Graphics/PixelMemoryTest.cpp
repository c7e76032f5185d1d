/*
 * Checks the pixel buffers and the cairo surfaces built for drawing. Buffers are filled with a
 * pattern, freed and requested again, so clearing is tested on memory that may be recycled.
 * Surfaces are read through their raw data before and after a red fill, at the first byte and the
 * last pixel. Impossible sizes must give null.
 */
#include "Platform/Graphics/PixelMemory.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// Small and huge-page sizes alike come zeroed when asked and hold all their
// bytes; nothing is no memory.
TEST(PixelMemory, BuffersOfEverySizeAreWholeAndCleared)
{
    // The sizes fall just under, on and past 2 MiB; the last, 3145740 bytes, is no whole number of
    // pages.
    for (const size_t bytes : {size_t(1), size_t(4096), (size_t(2) << 20) - 4, size_t(2) << 20, (size_t(3) << 20) + 12}) {
        SCOPED_TRACE(bytes);
        uint8_t* pixels = AllocatePixelMemory(bytes, true);
        ASSERT_NE(pixels, nullptr);
        // Steps of 997 can miss the end: for 4096 bytes the last one lands on 3988, so byte 4095
        // is checked separately.
        for (size_t i = 0; i < bytes; i += 997)
            ASSERT_EQ(pixels[i], 0);
        EXPECT_EQ(pixels[bytes - 1], 0);
        std::memset(pixels, 0xAB, bytes);
        std::free(pixels);
        uint8_t* again = AllocatePixelMemory(bytes, true);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again[0], 0);
        EXPECT_EQ(again[bytes - 1], 0);
        std::free(again);
        uint8_t* raw = AllocatePixelMemory(bytes, false);
        ASSERT_NE(raw, nullptr);
        raw[bytes - 1] = 1;
        std::free(raw);
    }
    EXPECT_EQ(AllocatePixelMemory(0, true), nullptr);
    // So near SIZE_MAX, rounding the size up could wrap to a small number.
    EXPECT_EQ(AllocatePixelMemory(SIZE_MAX - 8, false), nullptr);
}

// A surface of either kind starts black or transparent, rows of whole
// words, and takes its memory with it.
TEST(PixelMemory, SurfacesStartClearedInTheirFormat)
{
    const struct Case {
        int width, height;
        bool opaque;
    } cases[] = {{1, 1, true}, {768, 1024, false}, {1000, 700, true}};
    for (const Case& c : cases) {
        cairo_surface_t* surface = CreatePixelSurface(c.width, c.height, c.opaque);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(cairo_image_surface_get_format(surface), c.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32);
        EXPECT_EQ(cairo_image_surface_get_width(surface), c.width);
        EXPECT_EQ(cairo_image_surface_get_height(surface), c.height);
        const int stride = cairo_image_surface_get_stride(surface);
        EXPECT_GE(stride, c.width * 4);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        // Row padding is left out: 1x1 with a stride of 4 gives 3.
        const size_t last = size_t(stride) * size_t(c.height - 1) + size_t(c.width) * 4 - 1;
        EXPECT_EQ(data[0], 0);
        EXPECT_EQ(data[last], 0);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Cairo requires a flush before its pixels are read directly.
        cairo_surface_flush(surface);
        uint32_t word;
        std::memcpy(&word, data + last - 3, 4);
        // The mask drops the top byte, which is alpha in ARGB32 and undefined in RGB24.
        EXPECT_EQ(word & 0xFFFFFF, 0xFF0000u);
        cairo_surface_destroy(surface);
    }
    EXPECT_EQ(CreatePixelSurface(0, 5, true), nullptr);
    EXPECT_EQ(CreatePixelSurface(5, -1, false), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
