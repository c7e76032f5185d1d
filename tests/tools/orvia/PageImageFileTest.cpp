#include "tools/orvia/PageImageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

// The luma of one pixel (blue, green, red, alpha in memory), as written out.
uint8_t Expected(const uint8_t* p) { return uint8_t((p[2] * 19595u + p[1] * 38470u + p[0] * 7471u + 32768u) >> 16); }

// Rows of every length around the 16-pixel groups, grey and coloured pixels
// mixed in different shares, each at a start that is not aligned: every
// pixel has the luma of its own colours.
TEST(PageImageFileTest, GreyRowIsTheLumaOfEachPixel)
{
    std::mt19937 random(7);
    const struct {
        const char* what;
        int colouredEvery; // 0: all grey
        int inkEvery;      // 0: no white; else white with grey ink this often
    } mixes[] = {{"grey", 0, 0},
                 {"one coloured pixel in 37", 37, 0},
                 {"all coloured", 1, 0},
                 {"white, grey ink in 23, colour in 41", 41, 23}};
    for (const auto& mix : mixes) {
        for (int width : {1, 15, 16, 17, 31, 32, 33, 64, 100}) {
            std::vector<uint8_t> pixels(size_t(width) * 4 + 1);
            uint8_t* row = pixels.data() + 1;
            for (int x = 0; x < width; ++x) {
                const uint8_t v = uint8_t(random());
                uint8_t* p = row + 4 * x;
                p[0] = p[1] = p[2] = v;
                p[3] = uint8_t(random());
                if (mix.inkEvery != 0 && x % mix.inkEvery != 0)
                    p[0] = p[1] = p[2] = p[3] = 0xFF;
                if (mix.colouredEvery != 0 && x % mix.colouredEvery == 0) {
                    p[0] = uint8_t(random());
                    p[1] = uint8_t(random());
                    p[2] = uint8_t(random());
                }
            }
            // Colours differing in one channel only pass no grey test.
            if (width > 20 && mix.colouredEvery == 0) {
                row[4 * 5 + 2] ^= 1;
                row[4 * 18 + 0] ^= 0x80;
            }
            std::vector<uint8_t> out(size_t(width) + 1, 0xA5);
            GreyRow(row, width, out.data());
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(out[x], Expected(row + 4 * x)) << mix.what << " width " << width << " x " << x;
            EXPECT_EQ(out[width], 0xA5) << "written past the row";
            // The whitening form gives the same greys and leaves the row, and
            // only the row, opaque white.
            std::vector<uint8_t> copy(pixels.size() + 1, 0x5A);
            std::copy(pixels.begin(), pixels.end(), copy.begin());
            std::vector<uint8_t> whitened(size_t(width) + 1, 0xA5);
            GreyRowWhitening(copy.data() + 1, width, whitened.data());
            EXPECT_EQ(whitened, out) << mix.what << " width " << width;
            EXPECT_EQ(copy[0], pixels[0]);
            EXPECT_EQ(std::count(copy.begin() + 1, copy.end() - 1, uint8_t(0xFF)), 4 * width)
                << mix.what << " width " << width;
            EXPECT_EQ(copy.back(), 0x5A) << "whitened past the row";
        }
    }
}

// A grey file carries the luma of each pixel, row after row, whatever the
// stride; a colour file its red, green and blue. Pages tall enough to go out
// in several blocks keep every row, and a page without columns is a header.
TEST(PageImageFileTest, PnmFilesCarryEveryRow)
{
    const struct {
        int width, height, padding;
    } pages[] = {{21, 3, 12}, {4096, 300, 4}, {0, 2, 0}};
    for (const auto& page : pages) {
        SCOPED_TRACE(std::to_string(page.width) + " x " + std::to_string(page.height));
        ScratchFolder folder;
        const int width = page.width, height = page.height, stride = width * 4 + page.padding;
        std::vector<uint8_t> pixels(size_t(stride) * height + 1);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 7 + i / 5);
        const __EK_BITMAPBUFFER_DEV buffer{width, height, kBitmapFormatOpaque, stride, 72, pixels.data()};
        std::string error;
        ASSERT_TRUE(WritePageImage(buffer, folder.Join("p.pgm"), &error)) << error;
        ASSERT_TRUE(WritePageImage(buffer, folder.Join("p.ppm"), &error)) << error;
        const std::string size = std::to_string(width) + " " + std::to_string(height);
        std::string grey = "P5\n" + size + "\n255\n";
        std::string colour = "P6\n" + size + "\n255\n";
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = pixels.data() + size_t(y) * stride + 4 * x;
                grey += char(Expected(p));
                colour += {char(p[2]), char(p[1]), char(p[0])};
            }
        }
        const std::string files[][2] = {{grey, ScratchFolder::ReadFile(folder.Join("p.pgm"))},
                                        {colour, ScratchFolder::ReadFile(folder.Join("p.ppm"))}};
        for (const auto& [expected, written] : files) {
            ASSERT_EQ(written.size(), expected.size());
            // Where the first byte differs: the end when none does.
            const auto differ = std::mismatch(expected.begin(), expected.end(), written.begin()).first;
            EXPECT_EQ(size_t(differ - expected.begin()), expected.size());
        }

        // Asked to whiten, a colour file leaves the pixels alone; a grey file
        // is the same file and leaves every pixel of the rows opaque white,
        // reported only when no stride padding stays as it was.
        const std::vector<uint8_t> before = pixels;
        bool whitened = true;
        ASSERT_TRUE(WritePageImage(buffer, folder.Join("w.ppm"), &error, &whitened)) << error;
        EXPECT_FALSE(whitened);
        EXPECT_EQ(pixels, before);
        ASSERT_TRUE(WritePageImage(buffer, folder.Join("w.pgm"), &error, &whitened)) << error;
        EXPECT_EQ(ScratchFolder::ReadFile(folder.Join("w.pgm")), grey);
        EXPECT_EQ(whitened, page.padding == 0);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = pixels.data() + size_t(y) * stride;
            EXPECT_EQ(std::count(row, row + 4 * width, uint8_t(0xFF)), 4 * width) << "row " << y;
        }
        EXPECT_EQ(pixels.back(), before.back());
        // A file that cannot be written reports nothing white.
        whitened = true;
        EXPECT_FALSE(WritePageImage(buffer, folder.Join("missing/w.pgm"), &error, &whitened));
        EXPECT_FALSE(whitened);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
