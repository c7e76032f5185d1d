/*
 * Checks how TIFF files turn into bitmaps: which headers are claimed, when grey pictures become
 * indexed, and how alpha, tiles, page order and damage are handled. GreyPage fills a page from the
 * Ramp formula, EncodeTIFF makes it a file, Decode runs it through DecodeImageStream, and
 * Grey(Ramp(x, y)) gives the colour expected at any pixel. Tests can therefore check pixels
 * without keeping a reference picture.
 */
#include "Engine/Render/Image/TIFFImageDecoder.h"
#include "Engine/Render/Image/ImageDecoder.h"
#include "Engine/Render/Image/MemoryImageStream.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include "support/images/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace ORVIA_UNITY_ID {

using namespace testimage;

namespace {

bool Decode(const Bytes& file, CRasterBitmap* out, int mode = CImageDecoder::kDecodePixels)
{
    auto* stream = new CMemoryImageStream(file.data(), file.size());
    bool ok = DecodeImageStream(stream, out, mode);
    stream->Release();
    return ok;
}

// Grey ramp: value (x * 3 + y * 5) & 0xFF.
uint8_t Ramp(int x, int y) { return static_cast<uint8_t>((x * 3 + y * 5) & 0xFF); }

TiffPage GreyPage(int w, int h, int bits = 8)
{
    TiffPage page = TiffPage::Make(w, h, 1, bits, PHOTOMETRIC_MINISBLACK);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bits == 16) {
                // Multiplying by 257 repeats the byte in both halves: 200 becomes 51400, or
                // 0xC8C8. Reducing the sample to its high byte gives back exactly the ramp value.
                uint16_t v = static_cast<uint16_t>(Ramp(x, y) * 257);
                page.data.push_back(static_cast<uint8_t>(v)); // written in the file's own (little-endian) order
                page.data.push_back(static_cast<uint8_t>(v >> 8));
            } else {
                page.data.push_back(Ramp(x, y));
            }
        }
    return page;
}

uint32_t Grey(uint8_t v) { return 0xFF000000u | (uint32_t(v) << 16) | (uint32_t(v) << 8) | v; }

} // namespace

TEST(TIFFImageDecoderTest, ClaimsOnlyByteOrderMarks)
{
    struct Case {
        const char* bytes;
        bool claimed;
    } cases[] = {{"II*\0", true}, {"MM\0*", true}, {"IM*\0", false}, {"MI\0*", false}, {"I", false}};
    for (const Case& c : cases) {
        auto* stream = new CMemoryImageStream(c.bytes, 4);
        std::unique_ptr<CImageDecoder> decoder(SkTIFFImageDecoder::Factory(stream));
        stream->Release();
        EXPECT_EQ(decoder != nullptr, c.claimed) << c.bytes;
        if (decoder) {
            EXPECT_EQ(decoder->GetFormat(), 6);
        }
    }
}

TEST(TIFFImageDecoderTest, LargeGreyImagesBecomeIndexedGrey)
{
    struct Case {
        int w, h, bits;
        RasterFormat format;
    } cases[] = {
        {64, 64, 8, RasterFormat::kARGB32},  // 4096 pixels stay 32-bit
        {65, 64, 8, RasterFormat::kIndex8},  // one more pixel goes indexed
        {65, 64, 16, RasterFormat::kARGB32}, // deep samples stay 32-bit
    };
    for (const Case& c : cases) {
        CRasterBitmap bitmap;
        ASSERT_TRUE(Decode(EncodeTIFF({GreyPage(c.w, c.h, c.bits)}), &bitmap)) << c.w << "x" << c.h;
        EXPECT_EQ(bitmap.Format(), c.format) << c.w << "x" << c.h << "/" << c.bits;
        EXPECT_EQ(bitmap.Width(), c.w);
        for (int y = 0; y < c.h; y += 7)
            for (int x = 0; x < c.w; x += 9)
                ASSERT_EQ(bitmap.PixelAt(x, y), Grey(Ramp(x, y))) << x << "," << y;
        if (c.format == RasterFormat::kIndex8) {
            // The palette maps an index to the grey of the same value, so the stored byte is the
            // sample itself: Ramp(2, 1) is 11.
            EXPECT_EQ(bitmap.Palette()[0], 0xFF000000u);
            EXPECT_EQ(bitmap.Palette()[200], Grey(200));
            EXPECT_EQ(bitmap.Row8(1)[2], Ramp(2, 1));
        }
    }
}

TEST(TIFFImageDecoderTest, BoundsOnlyReportsThirtyTwoBitSize)
{
    CRasterBitmap bitmap;
    ASSERT_TRUE(Decode(EncodeTIFF({GreyPage(65, 64)}), &bitmap, CImageDecoder::kDecodeBounds));
    // A full decode of this same picture gives kIndex8, so the format reported by bounds mode does
    // not foretell the one that pixels will have.
    EXPECT_EQ(bitmap.Format(), RasterFormat::kARGB32);
    EXPECT_EQ(bitmap.Width(), 65);
    EXPECT_EQ(bitmap.Height(), 64);
    EXPECT_FALSE(bitmap.HasPixels());
}

TEST(TIFFImageDecoderTest, FirstPageOfManyAndBothByteOrders)
{
    for (bool bigEndian : {false, true}) {
        TiffPage first = GreyPage(10, 6);
        TiffPage second = GreyPage(30, 30);
        CRasterBitmap bitmap;
        ASSERT_TRUE(Decode(EncodeTIFF({first, second}, bigEndian), &bitmap));
        EXPECT_EQ(bitmap.Width(), 10);
        EXPECT_EQ(bitmap.Height(), 6);
        // The last pixel of the first page: 9 * 3 + 5 * 5 is 52, so grey 0x34 is expected in both
        // byte orders.
        EXPECT_EQ(bitmap.PixelAt(9, 5), Grey(Ramp(9, 5)));
    }
}

TEST(TIFFImageDecoderTest, ColourKeepsChannelsInPlace)
{
    TiffPage page = TiffPage::Make(2, 1, 3, 8, PHOTOMETRIC_RGB);
    page.data = {255, 0, 0, 0, 0, 255};
    CRasterBitmap bitmap;
    ASSERT_TRUE(Decode(EncodeTIFF({page}), &bitmap));
    // Swapping red and blue would exchange these two pixels, so either check would catch it.
    EXPECT_EQ(bitmap.PixelAt(0, 0), 0xFFFF0000u); // red stays red
    EXPECT_EQ(bitmap.PixelAt(1, 0), 0xFF0000FFu);
}

TEST(TIFFImageDecoderTest, AssociatedAlphaNeverLeavesAChannelAboveAlpha)
{
    // Samples that claim to be premultiplied: the first pixel is, the
    // second has red and blue above its alpha, as a damaged file may.
    TiffPage colour = TiffPage::Make(2, 1, 4, 8, PHOTOMETRIC_RGB);
    colour.extraSample = EXTRASAMPLE_ASSOCALPHA;
    colour.data = {40, 30, 20, 128, 200, 10, 255, 100};
    TiffPage grey = TiffPage::Make(2, 1, 2, 8, PHOTOMETRIC_MINISBLACK);
    grey.extraSample = EXTRASAMPLE_ASSOCALPHA;
    grey.data = {50, 60, 250, 90};
    struct Case {
        TiffPage page;
        // Channels above alpha are cut down to it and the others stay as they are. With alpha 100
        // (0x64), 200 and 255 both become 0x64 while 10 stays 0x0A; in the grey page, 250 with
        // alpha 90 becomes 0x5A.
        uint32_t first, second;
    } cases[] = {{colour, 0x80281E14u, 0x64640A64u}, {grey, 0x3C323232u, 0x5A5A5A5Au}};
    for (const Case& c : cases) {
        CRasterBitmap bitmap;
        ASSERT_TRUE(Decode(EncodeTIFF({c.page}), &bitmap));
        EXPECT_EQ(bitmap.PixelAt(0, 0), c.first);
        EXPECT_EQ(bitmap.PixelAt(1, 0), c.second);
    }
}

TEST(TIFFImageDecoderTest, GreyWithAlphaKeepsItsAlpha)
{
    TiffPage page = TiffPage::Make(80, 60, 2, 8, PHOTOMETRIC_MINISBLACK);
    page.extraSample = EXTRASAMPLE_UNASSALPHA;
    for (int i = 0; i < 80 * 60; ++i) {
        page.data.push_back(200);
        page.data.push_back(128);
    }
    CRasterBitmap bitmap;
    ASSERT_TRUE(Decode(EncodeTIFF({page}), &bitmap));
    // At 4800 pixels the page is large enough for indexed grey, but its alpha keeps it in 32 bits.
    EXPECT_EQ(bitmap.Format(), RasterFormat::kARGB32);
    uint32_t p = bitmap.PixelAt(5, 5);
    EXPECT_EQ(p >> 24, 128u);
    // This alpha is not yet multiplied in, so the decoder does it: 200 * 128 / 255 is about 100,
    // with 2 allowed for rounding.
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 100, 2);
}

TEST(TIFFImageDecoderTest, BilevelAndTiledGrey)
{
    // One bit per pixel, white is zero: bit 1 is black.
    TiffPage bilevel = TiffPage::Make(100, 50, 1, 1, PHOTOMETRIC_MINISWHITE);
    // A row of 100 one-bit pixels takes 13 bytes, the last four bits being padding. Rows 0 to 24
    // are black and the rest white.
    for (int y = 0; y < 50; ++y)
        for (int b = 0; b < 13; ++b)
            bilevel.data.push_back(y < 25 ? 0xFF : 0x00);
    CRasterBitmap bitmap;
    ASSERT_TRUE(Decode(EncodeTIFF({bilevel}), &bitmap));
    EXPECT_EQ(bitmap.Format(), RasterFormat::kIndex8);
    EXPECT_EQ(bitmap.PixelAt(50, 10), 0xFF000000u);
    EXPECT_EQ(bitmap.PixelAt(50, 40), 0xFFFFFFFFu);

    TiffPage tiled = GreyPage(80, 72);
    // Neither 80 nor 72 is a multiple of 32, so the tiles at the right and bottom reach past the
    // picture and must be clipped.
    tiled.tileSize = 32;
    ASSERT_TRUE(Decode(EncodeTIFF({tiled}), &bitmap));
    EXPECT_EQ(bitmap.Format(), RasterFormat::kIndex8);
    for (int y = 0; y < 72; y += 5)
        for (int x = 0; x < 80; x += 7)
            ASSERT_EQ(bitmap.PixelAt(x, y), Grey(Ramp(x, y))) << x << "," << y;
}

TEST(TIFFImageDecoderTest, DamagedDataIsAFailure)
{
    // Widths 20 and 90 give 1200 and 5400 pixels, one on each side of the 4096-pixel limit.
    for (int w : {20, 90}) { // 32-bit and indexed paths
        TiffPage page = GreyPage(w, 60);
        page.compression = COMPRESSION_ADOBE_DEFLATE;
        page.rowsPerStrip = 10;
        Bytes file = EncodeTIFF({page});
        // The first strip follows the 8-byte file header; break its zlib header.
        file[8] ^= 0xFF;
        file[9] ^= 0xFF;
        CRasterBitmap bitmap;
        EXPECT_FALSE(Decode(file, &bitmap)) << w;
        EXPECT_FALSE(bitmap.HasPixels());
    }
    // A directory that points past the data.
    Bytes file = EncodeTIFF({GreyPage(20, 20)});
    // The 8-byte header survives the cut, so the directory offset can still be read although the
    // directory itself is gone.
    file.resize(200);
    CRasterBitmap bitmap;
    EXPECT_FALSE(Decode(file, &bitmap));
}

}  // namespace ORVIA_UNITY_ID
