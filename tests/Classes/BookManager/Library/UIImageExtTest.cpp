// Scaling and cropping an image into a size, and tinting it.
#include "Classes/BookManager/Library/UIImageExt.h"
#include "Platform/Foundation/Device.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ORVIA_UNITY_ID {

namespace {

// An image whose top half is red and bottom half blue (rows top-down).
pf::CImage TwoBands(int width, int height, uint8_t alpha = 255)
{
    auto* pixels = new uint8_t[size_t(width) * size_t(height) * 4];
    auto* words = reinterpret_cast<uint32_t*>(pixels);
    const uint32_t a = uint32_t(alpha) << 24;
    for (int y = 0; y < height; ++y)
        std::fill(words + y * width, words + (y + 1) * width, y < height / 2 ? a | (uint32_t(alpha) << 16) : a | alpha);
    return pf::CImage::Adopt(pixels, width, height, width * 4, pf::EPixelFormat::kPremultipliedARGB, 1,
                             [](uint8_t* p) { delete[] p; });
}

TEST(UIImageExtTest, RectFillsAndCentres)
{
    struct Case {
        pf::CSize source, target;
        double x, y, w, h;
    };
    const Case cases[] = {
        {{100, 200}, {50, 50}, 0, -25, 50, 100},
        {{200, 100}, {50, 50}, -25, 0, 100, 50},
        {{100, 100}, {50, 50}, 0, 0, 50, 50},
        {{60, 80}, {60, 80}, 0, 0, 60, 80},
        {{100, 100}, {200, 100}, 0, -50, 200, 200},
    };
    for (const Case& c : cases) {
        const pf::CRect r = ScalingAndCroppingRect(c.source, c.target);
        EXPECT_DOUBLE_EQ(r.origin.x, c.x);
        EXPECT_DOUBLE_EQ(r.origin.y, c.y);
        EXPECT_DOUBLE_EQ(r.size.width, c.w);
        EXPECT_DOUBLE_EQ(r.size.height, c.h);
    }
    // A source without area is never divided by.
    EXPECT_EQ(ScalingAndCroppingRect({0, 100}, {50, 50}).size.width, 0);
    EXPECT_EQ(ScalingAndCroppingRect({100, 0}, {50, 50}).size.height, 0);
}

TEST(UIImageExtTest, ScaledImageShowsTheMiddle)
{
    // 100 x 200 into 50 x 50: drawn 50 x 100 at y = -25, so the upper half
    // shows the red band's lower half and the lower half the blue band's top.
    const pf::CImage scaled = imageByScalingAndCroppingForSize(TwoBands(100, 200), pf::MakeSize(50, 50));
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled.PixelWidth(), 50);
    EXPECT_EQ(scaled.PixelHeight(), 50);
    EXPECT_GT(scaled.PixelAt(25, 10).red, 200);
    EXPECT_GT(scaled.PixelAt(25, 40).blue, 200);
    EXPECT_FALSE(imageByScalingAndCroppingForSize(pf::CImage(), pf::MakeSize(50, 50)));
    EXPECT_FALSE(imageByScalingAndCroppingForSize(TwoBands(10, 10), pf::MakeSize(-1, 50)));
}

TEST(UIImageExtTest, TintKeepsTheShape)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    const pf::CColor purple{96 / 255.0f, 72 / 255.0f, 120 / 255.0f, 1};
    const pf::CImage clear = imageWithTintColor(TwoBands(8, 8, 0), purple);
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear.PixelAt(4, 4).alpha, 0);
    EXPECT_EQ(clear.PixelAt(4, 1).alpha, 0);

    // Mid-grey under the overlay takes the tint's hue.
    auto* pixels = new uint8_t[16 * 16 * 4];
    std::fill(reinterpret_cast<uint32_t*>(pixels), reinterpret_cast<uint32_t*>(pixels) + 256, 0xFF808080u);
    const pf::CImage grey =
        pf::CImage::Adopt(pixels, 16, 16, 64, pf::EPixelFormat::kPremultipliedARGB, 1, [](uint8_t* p) { delete[] p; });
    const pf::CImage tinted = imageWithTintColor(grey, purple);
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted.PixelWidth(), 16);
    const pf::CColor255 c = tinted.PixelAt(8, 8);
    EXPECT_EQ(c.alpha, 255);
    EXPECT_GT(c.blue, c.green);
    EXPECT_GT(c.red, c.green);
    EXPECT_FALSE(imageWithTintColor(pf::CImage(), purple));
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
