#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Engine/Render/Image/JPEGImageEncoder.h"
#include "support/ImageSamples.h"

namespace ORVIA_UNITY_ID {

namespace {

using ImageSamples::Bytes;

// Grey, RGB and CMYK rows come back from libjpeg's own decoder close to what
// went in, baseline or progressive.
TEST(JPEGImageEncoderTest, RowsRoundTripThroughLibjpeg)
{
    struct Case {
        int components;
        bool progressive;
        uint8_t frameMarker;
    };
    for (const Case c : {Case{1, false, 0xC0}, Case{3, false, 0xC0}, Case{4, false, 0xC0}, Case{3, true, 0xC2}}) {
        const Bytes pixels = ImageSamples::Pattern(24, 16, c.components);
        unsigned char* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(EncodeJPEG(pixels.data(), 24, 16, c.components, 95, c.progressive, &data, &size)) << c.components;
        const Bytes file(data, data + size);
        std::free(data);
        bool frame = false;
        for (size_t i = 0; i + 1 < file.size() && !frame; ++i)
            frame = file[i] == 0xFF && file[i + 1] == c.frameMarker;
        EXPECT_TRUE(frame) << c.components;
        const Bytes decoded = ImageSamples::DecodeJpeg(file);
        ASSERT_EQ(decoded.size(), pixels.size()) << c.components;
        int worst = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(decoded[i]) - int(pixels[i])));
        EXPECT_LT(worst, 40) << c.components;
    }
}

// What libjpeg would refuse (or could not be stored) is refused before it
// starts, and nothing is handed over.
TEST(JPEGImageEncoderTest, BadRequestsHandNothingOver)
{
    const Bytes pixels = ImageSamples::Pattern(8, 8, 3);
    struct Case {
        const char* name;
        const uint8_t* samples;
        int width;
        int height;
        int components;
        int quality;
    };
    const Case cases[] = {
        {"no samples", nullptr, 8, 8, 3, 80},   {"no width", pixels.data(), 0, 8, 3, 80},
        {"no height", pixels.data(), 8, -1, 3, 80}, {"two components", pixels.data(), 8, 8, 2, 80},
        {"quality 0", pixels.data(), 8, 8, 3, 0}, {"quality 101", pixels.data(), 8, 8, 3, 101},
        {"too wide", pixels.data(), 70000, 1, 3, 80},
    };
    for (const Case& c : cases) {
        unsigned char* data = reinterpret_cast<unsigned char*>(&data);
        size_t size = 7;
        EXPECT_FALSE(EncodeJPEG(c.samples, c.width, c.height, c.components, c.quality, false, &data, &size)) << c.name;
        EXPECT_EQ(data, nullptr) << c.name;
        EXPECT_EQ(size, 0u) << c.name;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
