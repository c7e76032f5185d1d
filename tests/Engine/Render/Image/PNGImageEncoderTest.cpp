#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "Engine/Render/Image/PNGImageEncoder.h"
#include "support/common/FailingAllocations.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;

bool Append(void* context, const uint8_t* bytes, size_t size)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), bytes, bytes + size);
    return true;
}

// Premultiplied ARGB words: noise over a gradient, so that rows neither
// repeat nor compress to nothing; every tenth row half transparent when
// asked; with a period, the rows repeat after that many. Rows are padded
// past the width to test the stride.
struct Picture {
    int width, height, stride;
    std::vector<uint32_t> words;

    Picture(int w, int h, bool holes, int period = 0)
        : width(w), height(h), stride((w + 3) * 4), words(size_t(w + 3) * h, 0xDEADBEEF)
    {
        uint32_t seed = 12345;
        for (int y = 0; y < h; ++y) {
            if (period > 0 && y >= period) {
                std::copy_n(&words[size_t(y - period) * (w + 3)], w, &words[size_t(y) * (w + 3)]);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                const uint32_t noise = (seed >> 16) & 0x0F;
                uint32_t a = 255;
                if (holes && y % 10 == 0)
                    a = x % 3 == 0 ? 0 : 128;
                const uint32_t r = ((x + noise) & 0xFF) * a / 255, g = ((y * 3) & 0xFF) * a / 255,
                               b = ((x ^ y) & 0xFF) * a / 255;
                words[size_t(y) * (w + 3) + x] = a << 24 | r << 16 | g << 8 | b;
            }
        }
    }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(words.data()); }

    // What a PNG reader should give back, as plain RGBA.
    Bytes ExpectedRgba() const
    {
        Bytes out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t w = words[size_t(y) * (width + 3) + x], a = w >> 24;
                for (int shift : {16, 8, 0}) {
                    const uint32_t c = (w >> shift) & 0xFF;
                    out.push_back(a == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)));
                }
                out.push_back(uint8_t(a));
            }
        }
        return out;
    }
};

Bytes DecodeRgba(const Bytes& png, png_uint_32* width, png_uint_32* height, std::string* why)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        *why = image.message;
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    Bytes rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        *why = image.message;
        return {};
    }
    *width = image.width;
    *height = image.height;
    return rgba;
}

// Pictures of one row up to many bands (a wide RGBA picture, a tall RGB
// one), each read back by libpng to the same pixels; an alpha picture that
// is all opaque comes out as RGB.
TEST(PNGImageEncoderTest, PicturesOfEverySizeReadBackAsTheyWere)
{
    const struct Case {
        int width, height;
        bool alpha, holes;
        uint8_t colourType;
    } cases[] = {
        {1, 1, false, false, 2},    {3, 2, true, true, 6},       {700, 1, true, false, 2},  {300, 700, false, false, 2},
        {1000, 300, true, true, 6}, {768, 1024, true, false, 2}, {40000, 3, true, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Picture picture(c.width, c.height, c.holes);
        Bytes png;
        std::string error;
        ASSERT_TRUE(EncodePNG(picture.Data(), c.width, c.height, picture.stride, c.alpha, Append, &png, &error))
            << error;
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[25], c.colourType);
        png_uint_32 w = 0, h = 0;
        std::string why;
        const Bytes rgba = DecodeRgba(png, &w, &h, &why);
        ASSERT_FALSE(rgba.empty()) << why;
        EXPECT_EQ(w, png_uint_32(c.width));
        EXPECT_EQ(h, png_uint_32(c.height));
        Bytes expected = picture.ExpectedRgba();
        if (!c.alpha) {
            for (size_t i = 3; i < expected.size(); i += 4)
                expected[i] = 255;
        }
        EXPECT_TRUE(rgba == expected);
    }
}

// One pixel short of opaque keeps the alpha channel wherever it is (first,
// last, in the middle of a later band), and what lies in a row's padding
// past the width is never taken for a pixel.
TEST(PNGImageEncoderTest, OnePixelBelowOpaqueKeepsTheAlpha)
{
    const int width = 300, height = 1000;
    const Picture picture(width, height, false);
    const struct Case {
        int x, y;
    } cases[] = {{0, 0}, {width - 1, height - 1}, {137, 777}, {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Picture changed = picture;
        if (c.x >= 0) {
            uint32_t& word = changed.words[size_t(c.y) * (width + 3) + c.x];
            word = (word & 0x00FFFFFFu) | 0xFE000000u;
        }
        Bytes png;
        ASSERT_TRUE(EncodePNG(changed.Data(), width, height, changed.stride, true, Append, &png, nullptr));
        ASSERT_GT(png.size(), 26u);
        // The padding words (0xDEADBEEF) are not opaque: none is read.
        EXPECT_EQ(png[25], c.x >= 0 ? 6 : 2);
        png_uint_32 w = 0, h = 0;
        std::string why;
        const Bytes rgba = DecodeRgba(png, &w, &h, &why);
        ASSERT_FALSE(rgba.empty()) << why;
        EXPECT_TRUE(rgba == changed.ExpectedRgba());
    }
}

// A large picture deflated in bands is about as small as one stream of it
// would be, even where its rows repeat across the bands' seams, and the same
// pixels always give the same bytes.
TEST(PNGImageEncoderTest, BandsCostLittleAndTheBytesAreStable)
{
    const Picture picture(768, 1024, false, 8);
    Bytes first, second;
    ASSERT_TRUE(EncodePNG(picture.Data(), 768, 1024, picture.stride, false, Append, &first, nullptr));
    ASSERT_TRUE(EncodePNG(picture.Data(), 768, 1024, picture.stride, false, Append, &second, nullptr));
    EXPECT_TRUE(first == second);
    // The scanlines in one zlib stream at the default level.
    Bytes raw;
    for (int y = 0; y < 1024; ++y) {
        raw.push_back(0);
        for (int x = 0; x < 768; ++x) {
            const uint32_t w = picture.words[size_t(y) * (768 + 3) + x];
            raw.insert(raw.end(), {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    Bytes single(size);
    ASSERT_EQ(compress2(single.data(), &size, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION), Z_OK);
    EXPECT_LT(double(first.size()), double(size) * 1.02 + 200);
}

struct FailingSink {
    int callsLeft;
    int calls = 0;
};

bool FailAfter(void* context, const uint8_t*, size_t)
{
    auto* sink = static_cast<FailingSink*>(context);
    ++sink->calls;
    return sink->callsLeft-- > 0;
}

// A write refused at any point stops the encoding with the reason.
TEST(PNGImageEncoderTest, AFailedWriteAnywhereIsReported)
{
    const Picture picture(500, 600, true);
    FailingSink count{1 << 30};
    ASSERT_TRUE(EncodePNG(picture.Data(), 500, 600, picture.stride, true, FailAfter, &count, nullptr));
    ASSERT_GT(count.calls, 10);
    for (int n = 0; n < count.calls; ++n) {
        FailingSink sink{n};
        std::string error;
        EXPECT_FALSE(EncodePNG(picture.Data(), 500, 600, picture.stride, true, FailAfter, &sink, &error)) << n;
        EXPECT_EQ(error, "write failed") << n;
        EXPECT_EQ(sink.calls, n + 1) << "nothing is written after a refusal";
    }
}

// The encoder's buffers (each band's output room, each worker's scanline
// buffers) are made on the calling thread before any helper starts, so that
// the helpers allocate nothing: a buffer the caller cannot have stops the
// encoding with the reason, whichever thread would have used it.
TEST(PNGImageEncoderTest, BuffersAreMadeByTheCaller)
{
    const Picture picture(768, 1024, false);
    for (const size_t smallest : {size_t(100 * 1024), size_t(8 * 1024)}) {
        SCOPED_TRACE(smallest);
        Bytes png;
        std::string error;
        const CFailingAllocations failing(smallest);
        EXPECT_FALSE(EncodePNG(picture.Data(), 768, 1024, picture.stride, false, Append, &png, &error));
        EXPECT_EQ(error, "out of memory");
        EXPECT_GT(failing.Refused(), 0);
        EXPECT_TRUE(png.empty());
    }
}

TEST(PNGImageEncoderTest, UnusableBuffersAreRefusedUnread)
{
    const uint32_t pixel = 0xFF000000;
    const auto* p = reinterpret_cast<const uint8_t*>(&pixel);
    const struct Case {
        const uint8_t* pixels;
        int width, height, stride;
        const char* why;
    } cases[] = {
        {nullptr, 1, 1, 4, "invalid pixel buffer"},
        {p, 0, 1, 4, "invalid pixel buffer"},
        {p, 1, -1, 4, "invalid pixel buffer"},
        {p, 2, 1, 4, "invalid pixel buffer"},
        {p, 1000001, 1, 4000004, "image too large for PNG"},
        {p, 1, 1000001, 4, "image too large for PNG"},
    };
    for (const Case& c : cases) {
        Bytes png;
        std::string error;
        EXPECT_FALSE(EncodePNG(c.pixels, c.width, c.height, c.stride, false, Append, &png, &error));
        EXPECT_EQ(error, c.why);
        EXPECT_TRUE(png.empty());
    }
}

} // namespace

} // namespace ORVIA_UNITY_ID
