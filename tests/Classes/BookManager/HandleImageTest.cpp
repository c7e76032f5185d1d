/*
 * Checks how HandleImage::rotateImage rearranges pixels for styles 0 to 7, and that a bad style or
 * an empty source gives no picture. Marked computes the colour for a source position and
 * MarkedPicture paints a whole picture from it. The tests then compare each output pixel they look
 * at with Marked at the source position it should show.
 */
#include "Classes/BookManager/HandleImage.h"

#include "Platform/Foundation/Log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Every pixel of a w x h picture told apart by its colour.
CColor255 Marked(int x, int y) { return {uint8_t(x * 6), uint8_t(y * 12), uint8_t(200 - x - y), 255}; }

// The scale is only passed on to the image; w and h count pixels whatever it is.
CImage MarkedPicture(int w, int h, float scale = 1)
{
    auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const CColor255 c = Marked(x, y);
            // Alpha is 255 throughout, so the premultiplied colours equal the plain ones and can
            // be compared with Marked directly.
            uint32_t word = uint32_t(c.alpha) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
            std::memcpy(pixels + (size_t(y) * w + x) * 4, &word, 4);
        }
    }
    // Rows are packed with no padding, hence a stride of w * 4. The buffer came from malloc, so
    // the release callback has to use free.
    return CImage::Adopt(pixels, w, h, w * 4, EPixelFormat::kPremultipliedARGB, scale, [](uint8_t* p) { std::free(p); });
}

// The mapping runs from output to source. For style 2 on a 40 x 20 source, output (0, 0) shows
// source (39, 0) and output (19, 39) shows (0, 19).
struct CStyleCase {
    int style;
    bool swaps;
    // The source pixel an output pixel (x, y) shows, for a w x h source.
    std::function<std::pair<int, int>(int x, int y, int w, int h)> source;
};

} // namespace

TEST(HandleImageTest, EachStyleMovesEveryPixelWhereItsOrientationPutsIt)
{
    const CStyleCase cases[] = {
        {0, false, [](int x, int y, int, int) { return std::pair{x, y}; }},
        {1, false, [](int x, int y, int w, int h) { return std::pair{w - 1 - x, h - 1 - y}; }},
        {2, true, [](int x, int y, int w, int) { return std::pair{w - 1 - y, x}; }},
        {3, true, [](int x, int y, int, int h) { return std::pair{y, h - 1 - x}; }},
        {4, false, [](int x, int y, int w, int) { return std::pair{w - 1 - x, y}; }},
        {5, false, [](int x, int y, int, int h) { return std::pair{x, h - 1 - y}; }},
        {6, true, [](int x, int y, int w, int h) { return std::pair{w - 1 - y, h - 1 - x}; }},
        {7, true, [](int x, int y, int, int) { return std::pair{y, x}; }},
    };
    // Unequal sides expose a missing swap. With x up to 39 and y up to 19 the colour bytes peak at
    // 234 and 228; x above 42 or y above 21 would wrap in Marked.
    const int w = 40, h = 20;
    const CImage source = MarkedPicture(w, h);
    ASSERT_TRUE(source);
    for (const CStyleCase& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        const CImage out = HandleImage::rotateImage(source, c.style);
        ASSERT_TRUE(out);
        EXPECT_EQ(out.PixelWidth(), c.swaps ? h : w);
        EXPECT_EQ(out.PixelHeight(), c.swaps ? w : h);
        EXPECT_EQ(out.Scale(), 1.0f);
        int wrong = 0;
        for (int y = 0; y < out.PixelHeight(); ++y) {
            for (int x = 0; x < out.PixelWidth(); ++x) {
                const auto [sx, sy] = c.source(x, y, w, h);
                // The counter moves only on a mismatch, so wrong holds the full total while just
                // the first three are printed.
                if (!(out.PixelAt(x, y) == Marked(sx, sy)) && wrong++ < 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is not source " << sx << "," << sy;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(HandleImageTest, KeepsPixelsNotPointsAndDrawsAtScaleOne)
{
    // At scale 2 these 40 x 20 pixels cover 20 x 10 points, so an output sized in points would
    // fail the size checks.
    const CImage source = MarkedPicture(40, 20, 2);
    const CImage mirrored = HandleImage::rotateImage(source, HandleImage::kUpMirrored);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrored.PixelWidth(), 40);
    EXPECT_EQ(mirrored.PixelHeight(), 20);
    EXPECT_EQ(mirrored.Scale(), 1.0f);
    EXPECT_EQ(mirrored.PixelAt(0, 0), Marked(39, 0));
    const CImage turned = HandleImage::rotateImage(source, HandleImage::kRight);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned.PixelWidth(), 20);
    EXPECT_EQ(turned.PixelHeight(), 40);
}

TEST(HandleImageTest, StyleOutsideTheEightIsLoggedAndGivesNoPicture)
{
    const CImage source = MarkedPicture(4, 2);
    // -1 and 8 sit just outside the two ends of the valid range. A new capture in each pass keeps
    // the count of one line per call.
    for (int style : {-1, 8, 1000}) {
        CLogCapture log;
        EXPECT_FALSE(HandleImage::rotateImage(source, style)) << style;
        ASSERT_EQ(log.Lines().size(), 1u) << style;
        EXPECT_NE(log.Lines()[0].find("invalid image orientation"), std::string::npos);
    }
}

TEST(HandleImageTest, EmptyPictureGivesNoPicture)
{
    for (int style = 0; style < 8; ++style) {
        EXPECT_FALSE(HandleImage::rotateImage(CImage(), style)) << style;
    }
}

}  // namespace ORVIA_UNITY_ID
