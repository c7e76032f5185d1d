#include "Engine/Render/Image/BMPImageDecoder.h"
#include "Engine/Render/Image/ImageDecoder.h"
#include "Engine/Render/Image/MemoryImageStream.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include "support/common/ResidentPeak.h"
#include "support/images/ImageFileBuilder.h"
#include "tools/gen/books/ByteBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace testimage;

namespace {

bool Decode(const Bytes& file, CRasterBitmap* out)
{
    auto* stream = new CMemoryImageStream(file.data(), file.size());
    bool ok = DecodeImageStream(stream, out, CImageDecoder::kDecodePixels);
    stream->Release();
    return ok;
}

const uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;

struct BmpCase {
    const char* name;
    Bytes file;
    // Expected 3 x 2 picture, top row first.
    std::vector<uint32_t> expect;
};

Bytes Masks(std::vector<uint32_t> m)
{
    ByteBuilder w;
    for (uint32_t v : m)
        w.U32(v);
    return w.Bytes();
}

std::vector<BmpCase> Cases()
{
    std::vector<uint32_t> table = {R, G, B, W};
    std::vector<BmpCase> cases;
    // Rows bottom-up, each padded to 4 bytes. Bottom row: W B G, top row: R G B.
    cases.push_back({"1bit", EncodeBMP(3, 2, 1, 0, {K, W}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}), {K, W, K, W, K, W}});
    cases.push_back({"4bit", EncodeBMP(3, 2, 4, 0, table, {0x32, 0x10, 0, 0, 0x01, 0x20, 0, 0}), {R, G, B, W, B, G}});
    cases.push_back({"8bit", EncodeBMP(3, 2, 8, 0, table, {3, 2, 1, 0, 0, 1, 2, 0}), {R, G, B, W, B, G}});
    cases.push_back({"24bit",
                     EncodeBMP(3, 2, 24, 0, {}, {255, 255, 255, 255, 0,   0, 0,   255, 0, 0, 0, 0,
                                                 0,   0,   255, 0,   255, 0, 255, 0,   0, 0, 0, 0}),
                     {R, G, B, W, B, G}});
    // Negative height: rows top-down.
    cases.push_back({"24bit-topdown",
                     EncodeBMP(3, -2, 24, 0, {}, {0,   0,   255, 0,   255, 0, 255, 0,   0, 0, 0, 0,
                                                  255, 255, 255, 255, 0,   0, 0,   255, 0, 0, 0, 0}),
                     {R, G, B, W, B, G}});
    // 5-5-5 by default.
    cases.push_back({"16bit",
                     EncodeBMP(3, 2, 16, 0, {},
                               {0xFF, 0x7F, 0x1F, 0x00, 0xE0, 0x03, 0, 0, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0}),
                     {R, G, B, W, B, G}});
    // 5-6-5 through bit fields after the header.
    cases.push_back({"16bit-565",
                     EncodeBMP(3, 2, 16, 3, {},
                               {0xFF, 0xFF, 0x1F, 0x00, 0xE0, 0x07, 0, 0, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0},
                               Masks({0xF800, 0x07E0, 0x001F})),
                     {R, G, B, W, B, G}});
    // 32 bits with a zero fourth byte everywhere: opaque.
    cases.push_back({"32bit-noalpha",
                     EncodeBMP(3, 2, 32, 0, {}, {255, 255, 255, 0, 255, 0,   0, 0, 0,   255, 0, 0,
                                                 0,   0,   255, 0, 0,   255, 0, 0, 255, 0,   0, 0}),
                     {R, G, B, W, B, G}});
    // 32 bits with alpha: premultiplied.
    cases.push_back({"32bit-alpha",
                     EncodeBMP(3, 2, 32, 0, {}, {255, 255, 255, 255, 255, 0,   0, 255, 0,   255, 0, 255,
                                                 0,   0,   255, 128, 0,   255, 0, 255, 255, 0,   0, 0}),
                     {0x80800000, G, 0, W, B, G}});
    // RLE8: a run of two index 3 and one index 2 on the bottom row, then an
    // absolute run on the top row.
    cases.push_back(
        {"rle8", EncodeBMP(3, 2, 8, 1, table, {2, 3, 1, 2, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1}), {R, G, B, W, W, B}});
    // RLE4: runs alternate the two nibbles.
    cases.push_back({"rle4", EncodeBMP(3, 2, 4, 2, table, {3, 0x32, 0, 0, 3, 0x01, 0, 1}), {R, G, R, W, B, W}});
    // The short OS/2 header with three-byte table entries.
    ByteBuilder core;
    core.U8('B').U8('M').U32(0).U32(0).U32(14 + 12 + 12);
    core.U32(12).U16(3).U16(2).U16(1).U16(8);
    for (uint32_t c : {R, G, B, W})
        core.U8(c).U8(c >> 8).U8(c >> 16);
    core.Raw({3, 2, 1, 0, 0, 1, 2, 0});
    cases.push_back({"core-header", core.Bytes(), {R, G, B, W, B, G}});
    return cases;
}

} // namespace

TEST(BMPImageDecoderTest, DecodesEveryPixelLayout)
{
    for (const BmpCase& c : Cases()) {
        CRasterBitmap bitmap;
        ASSERT_TRUE(Decode(c.file, &bitmap)) << c.name;
        ASSERT_EQ(bitmap.Width(), 3) << c.name;
        ASSERT_EQ(bitmap.Height(), 2) << c.name;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(bitmap.PixelAt(i % 3, i / 3), c.expect[i])
                << c.name << " pixel " << i << std::hex << " got " << bitmap.PixelAt(i % 3, i / 3);
    }
}

TEST(BMPImageDecoderTest, DamagedOrHostileFilesFail)
{
    Bytes good = EncodeBMP(3, 2, 24, 0, {}, Bytes(24, 0x80));
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        Bytes b = good;
        for (size_t i = 0; i < bytes.size(); ++i)
            b[at + i] = bytes[i];
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"truncated rows", Bytes(good.begin(), good.end() - 5)},
        {"width beyond limit", patched(18, {0x40, 0x9C, 0, 0})}, // 40000
        {"zero width", patched(18, {0, 0, 0, 0})},
        {"most negative height", patched(22, {0, 0, 0, 0x80})},
        {"unknown bit count", patched(28, {7, 0})},
        {"unknown compression", patched(30, {9, 0, 0, 0})},
        {"pixel offset past the end", patched(10, {0xFF, 0xFF, 0, 0})},
        {"header size too small", patched(14, {20, 0, 0, 0})},
        {"rle without end mark", EncodeBMP(3, 2, 8, 1, {R}, {3, 0, 0, 0})},
        {"rle absolute run past the end", EncodeBMP(3, 2, 8, 1, {R}, {0, 9, 1})},
    };
    for (const Case& c : cases) {
        CRasterBitmap bitmap;
        EXPECT_FALSE(Decode(c.file, &bitmap)) << c.name;
    }
    // A colour count beyond any table is clamped, not trusted.
    Bytes many = EncodeBMP(1, 1, 8, 0, {G}, {0, 0, 0, 0});
    many[46] = 0xFF;
    many[47] = 0xFF;
    CRasterBitmap bitmap;
    ASSERT_TRUE(Decode(many, &bitmap));
    EXPECT_EQ(bitmap.PixelAt(0, 0), G);
}

// Run-length images are often far smaller than their pixels: end-of-line,
// delta and end-of-bitmap codes leave whole stretches clear. Each code on a
// 4 x 3 image; pixels are written top row first, '.' for a pixel the data
// leaves clear, else the table colour R, G, B, W (indices 0-3).
TEST(BMPImageDecoderTest, CompactRunLengthImagesDecodeCodeByCode)
{
    using Runs = BmpRunWriter;
    const struct Case {
        const char* name;
        bool fourBit;
        Runs runs;
        const char* expect;
    } cases[] = {
        {"end of line", false, Runs().Run(2, 0).EndOfLine().Run(4, 1).EndOfLine().Run(1, 2).EndOfBitmap(),
         "B..." "GGGG" "RR.."},
        {"end of bitmap after the first row", false, Runs().Run(4, 3).EndOfBitmap(), "...." "...." "WWWW"},
        {"delta", false, Runs().Run(1, 0).Delta(2, 1).Run(1, 1).EndOfBitmap(), "...." "...G" "R..."},
        {"absolute run with odd padding", false,
         Runs().Absolute({0, 1, 2}).Run(1, 3).EndOfLine().Absolute({3, 2, 1, 0}).EndOfBitmap(), "...." "WBGR" "RGBW"},
        {"rows ended without the end mark", false,
         Runs().Run(4, 0).EndOfLine().Run(4, 1).EndOfLine().Run(4, 2).EndOfLine(), "BBBB" "GGGG" "RRRR"},
        {"run past the right edge", false, Runs().Run(9, 3).EndOfLine().Run(1, 0).EndOfBitmap(), "...." "R..." "WWWW"},
        {"delta past the right edge", false,
         Runs().Run(1, 0).Delta(200, 0).Run(3, 1).EndOfLine().Run(1, 2).EndOfBitmap(), "...." "B..." "R..."},
        {"delta past the top", false, Runs().Run(1, 0).Delta(0, 200), "...." "...." "R..."},
        {"4-bit runs, absolute run and delta", true,
         Runs(true).Run(4, 0x12).EndOfLine().Absolute({3, 2, 1}).Delta(0, 1).Run(1, 0x30).EndOfBitmap(),
         "...W" "WBG." "GBGB"},
        {"4-bit absolute run with odd padding", true,
         Runs(true).Absolute({1, 2, 3, 0, 1, 2}).EndOfLine().Run(4, 0x33).EndOfBitmap(), "...." "WWWW" "GBWR"},
    };
    const std::vector<uint32_t> table = {R, G, B, W};
    for (const Case& c : cases) {
        const Bytes file = EncodeBMP(4, 3, c.fourBit ? 4 : 8, c.fourBit ? 2 : 1, table, c.runs.Data());
        CRasterBitmap bitmap;
        ASSERT_TRUE(Decode(file, &bitmap)) << c.name;
        std::string got;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint32_t pixel = bitmap.PixelAt(x, y);
                got += pixel == 0 ? '.' : pixel == R ? 'R' : pixel == G ? 'G' : pixel == B ? 'B' : pixel == W ? 'W' : '?';
            }
        EXPECT_EQ(got, c.expect) << c.name;
    }

    // A million pixels in 38 bytes: two pixels in opposite corners, reached
    // by deltas.
    Runs corners;
    corners.Run(1, 0).Delta(0, 255).Delta(0, 255).Delta(0, 255).Delta(0, 234);
    corners.Delta(255, 0).Delta(255, 0).Delta(255, 0).Delta(232, 0).Run(1, 1).EndOfBitmap();
    const Bytes file = EncodeBMP(1000, 1000, 8, 1, table, corners.Data());
    ASSERT_EQ(corners.Data().size(), 38u);
    CRasterBitmap bitmap;
    ASSERT_TRUE(Decode(file, &bitmap));
    EXPECT_EQ(bitmap.PixelAt(0, 999), R);
    EXPECT_EQ(bitmap.PixelAt(998, 0), G);
    EXPECT_EQ(bitmap.PixelAt(999, 0), 0u);
    EXPECT_EQ(bitmap.PixelAt(500, 500), 0u);
}

// A header may declare more pixels than the budget every decoder keeps, or
// run-length data that breaks off, or plain rows its data does not hold;
// such a file is refused before the bitmap is allocated, so a few bytes
// cannot make the decoder take hundreds of megabytes.
TEST(BMPImageDecoderTest, HostileRunLengthAndShortDataAreRefusedBeforeAllocation)
{
    const struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        // 16384 x 8192 pixels, twice the budget, in 60 bytes.
        {"huge dimensions", EncodeBMP(16384, 8192, 8, 1, {R}, BmpRunWriter().EndOfBitmap().Data())},
        // Within the budget (256 MiB as a bitmap) but broken off.
        {"truncated runs", EncodeBMP(8192, 8192, 8, 1, {R}, BmpRunWriter().Run(255, 0).Data())},
        {"truncated absolute run", EncodeBMP(8192, 8192, 8, 1, {R}, {0, 9, 1})},
        {"truncated delta", EncodeBMP(8192, 8192, 8, 1, {R}, {0, 2, 1})},
        {"truncated 4-bit absolute run", EncodeBMP(8192, 8192, 4, 2, {R}, {0, 5, 0x12, 0x30})},
        // Plain rows, with one row of data.
        {"short plain rows", EncodeBMP(8192, 8192, 8, 0, {R}, Bytes(8192, 0))},
    };
    for (const Case& c : cases) {
        CResidentPeak peak;
        if (!peak.Start())
            GTEST_SKIP() << "the peak resident size cannot be reset here";
        CRasterBitmap bitmap;
        EXPECT_FALSE(Decode(c.file, &bitmap)) << c.name;
        EXPECT_LT(peak.Growth(), 16 << 20) << c.name;
    }
}

}  // namespace ORVIA_UNITY_ID
