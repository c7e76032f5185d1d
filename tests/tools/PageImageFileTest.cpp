#include "tools/PageImageFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"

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
    } mixes[] = {{"grey", 0}, {"one coloured pixel in 37", 37}, {"all coloured", 1}};
    for (const auto& mix : mixes) {
        for (int width : {1, 15, 16, 17, 31, 32, 33, 64, 100}) {
            std::vector<uint8_t> pixels(size_t(width) * 4 + 1);
            uint8_t* row = pixels.data() + 1;
            for (int x = 0; x < width; ++x) {
                const uint8_t v = uint8_t(random());
                uint8_t* p = row + 4 * x;
                p[0] = p[1] = p[2] = v;
                p[3] = uint8_t(random());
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
        }
    }
}

// A grey file carries the luma of each pixel, row after row, whatever the
// stride; a colour file its red, green and blue.
TEST(PageImageFileTest, PnmFilesCarryEveryRow)
{
    ScratchFolder folder;
    const int width = 21, height = 3, stride = width * 4 + 12;
    std::vector<uint8_t> pixels(size_t(stride) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + i / 5);
    const __EK_BITMAPBUFFER_DEV buffer{width, height, kBitmapFormatOpaque, stride, 72, pixels.data()};
    std::string error;
    ASSERT_TRUE(WritePageImage(buffer, folder.Join("p.pgm"), &error)) << error;
    ASSERT_TRUE(WritePageImage(buffer, folder.Join("p.ppm"), &error)) << error;
    const std::string grey = ScratchFolder::ReadFile(folder.Join("p.pgm"));
    const std::string colour = ScratchFolder::ReadFile(folder.Join("p.ppm"));
    const std::string greyHeader = "P5\n21 3\n255\n";
    const std::string colourHeader = "P6\n21 3\n255\n";
    ASSERT_EQ(grey.size(), greyHeader.size() + width * height);
    ASSERT_EQ(colour.size(), colourHeader.size() + width * height * 3);
    EXPECT_EQ(grey.substr(0, greyHeader.size()), greyHeader);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixels.data() + size_t(y) * stride + 4 * x;
            const size_t at = size_t(y) * width + x;
            EXPECT_EQ(uint8_t(grey[greyHeader.size() + at]), Expected(p)) << x << "," << y;
            EXPECT_EQ(uint8_t(colour[colourHeader.size() + 3 * at]), p[2]);
            EXPECT_EQ(uint8_t(colour[colourHeader.size() + 3 * at + 1]), p[1]);
            EXPECT_EQ(uint8_t(colour[colourHeader.size() + 3 * at + 2]), p[0]);
        }
    }
}

} // namespace
