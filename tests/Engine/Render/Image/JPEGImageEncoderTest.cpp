#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Render/Image/JPEGImageEncoder.h"
#include "support/images/ImageSamples.h"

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

// 32-bit pixel words with padded rows come out as the RGB of each word: the
// padding and the alpha are never read, so a transparent pixel keeps its
// stored colour and the result equals the RGB rows encoded directly.
TEST(JPEGImageEncoderTest, PixelWordsEncodeAsTheirRgbRows)
{
    constexpr int kWidth = 24;
    constexpr int kHeight = 16;
    constexpr int kStride = kWidth * 4 + 12;
    const Bytes rgb = ImageSamples::Pattern(kWidth, kHeight, 3);
    std::vector<uint8_t> words(static_cast<size_t>(kStride) * kHeight, 0xAB);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* c = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
            const uint32_t alpha = (x + y) % 3 == 0 ? 0 : 0xFF;
            const uint32_t word = alpha << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
            std::memcpy(&words[static_cast<size_t>(y) * kStride + static_cast<size_t>(x) * 4], &word, 4);
        }
    }
    unsigned char* fromWords = nullptr;
    unsigned char* fromRows = nullptr;
    size_t wordsSize = 0;
    size_t rowsSize = 0;
    ASSERT_TRUE(EncodeJPEGFromPixels(words.data(), kWidth, kHeight, kStride, 90, false, &fromWords, &wordsSize));
    ASSERT_TRUE(EncodeJPEG(rgb.data(), kWidth, kHeight, 3, 90, false, &fromRows, &rowsSize));
    const Bytes a(fromWords, fromWords + wordsSize);
    const Bytes b(fromRows, fromRows + rowsSize);
    std::free(fromWords);
    std::free(fromRows);
    EXPECT_EQ(a, b);

    // A row shorter than its pixels is refused before anything is read.
    unsigned char* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(EncodeJPEGFromPixels(words.data(), kWidth, kHeight, kWidth * 4 - 4, 90, false, &data, &size));
    EXPECT_FALSE(EncodeJPEGFromPixels(nullptr, kWidth, kHeight, kStride, 90, false, &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
