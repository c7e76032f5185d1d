/*
 * Runs the image decoders on small files held in memory and checks the bitmaps that come out.
 * Tests build a file with the testimage encoders, in some cases damage its bytes, and hand it to
 * Decode or Format, which wrap it in a stream for DecodeImageStream or CreateImageDecoder. The
 * parameterized tests put every FormatCase entry through the same two checks; the others cover
 * narrower points such as alpha, frame placement and damaged headers.
 */
#include "Engine/Render/Image/ImageDecoder.h"
#include "Engine/Render/Image/MemoryImageStream.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include "support/images/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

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

int Format(const Bytes& file)
{
    CMemoryImageStream* stream = new CMemoryImageStream(file.data(), file.size());
    // The stream is released before GetFormat is called, so the decoder has to answer without the
    // test's hold on it. A null decoder means nothing recognized the data.
    auto decoder = CreateImageDecoder(stream);
    stream->Release();
    return decoder ? decoder->GetFormat() : CImageDecoder::kUnknownFormat;
}

// Compares two colour words byte by byte, alpha included. With tolerance 3, 0x40 matches 0x43 but
// not 0x44. The bytes become int first because an unsigned difference would wrap below zero.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A 6 x 4 picture of flat colour blocks, kind to lossy coding.
Picture Blocks()
{
    Picture p{16, 16, {}};
    // Red and blue fill the top, green and white the bottom, each 8 x 8 pixels, the size of a JPEG
    // coding block.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            p.argb.push_back(x < 8 ? (y < 8 ? 0xFFFF0000 : 0xFF00FF00) : (y < 8 ? 0xFF0000FF : 0xFFFFFFFF));
    return p;
}

struct FormatCase {
    const char* name;
    std::function<Bytes(const Picture&)> encode;
    int format;
    // Largest difference allowed per channel: 0 demands exact pixels, while JPEG needs room for
    // its coding loss.
    int tolerance;
};

class DecoderFormatTest : public ::testing::TestWithParam<FormatCase> {};

} // namespace

TEST_P(DecoderFormatTest, DecodesColoursSizeAndBounds)
{
    const FormatCase& c = GetParam();
    Picture pic = Blocks();
    Bytes file = c.encode(pic);
    EXPECT_EQ(Format(file), c.format);

    CRasterBitmap bitmap;
    ASSERT_TRUE(Decode(file, &bitmap));
    ASSERT_EQ(bitmap.Format(), RasterFormat::kARGB32);
    EXPECT_EQ(bitmap.Width(), 16);
    EXPECT_EQ(bitmap.Height(), 16);
    EXPECT_FALSE(bitmap.IsOpaque());
    // The steps reach 1, 5, 9 and 13 on both axes, so each quadrant is sampled four times and
    // never on its border pixels.
    for (int y = 1; y < 16; y += 4)
        for (int x = 1; x < 16; x += 4)
            EXPECT_TRUE(Near(bitmap.PixelAt(x, y), pic.At(x, y), c.tolerance))
                << c.name << " @" << x << "," << y << " got " << std::hex << bitmap.PixelAt(x, y);

    // A fresh bitmap, because pixels left from the full decode would hide whether bounds mode
    // allocates any.
    CRasterBitmap bounds;
    ASSERT_TRUE(Decode(file, &bounds, CImageDecoder::kDecodeBounds));
    EXPECT_EQ(bounds.Width(), 16);
    EXPECT_EQ(bounds.Height(), 16);
    EXPECT_FALSE(bounds.HasPixels());
}

TEST_P(DecoderFormatTest, TruncatedFilesFailAndKeepThePreviousBitmap)
{
    const FormatCase& c = GetParam();
    Bytes file = c.encode(Checker(40, 40, 0xFF102030, 0xFFA0B0C0));
    CRasterBitmap bitmap;
    // The target starts with a marked 2 x 2 picture, so a decoder that resized or overwrote it
    // before failing would show here.
    ASSERT_TRUE(bitmap.Allocate(2, 2, RasterFormat::kARGB32));
    bitmap.Row32(0)[0] = 0x12345678;
    for (size_t keep : {file.size() / 2, file.size() * 3 / 4}) {
        Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(keep));
        EXPECT_FALSE(Decode(cut, &bitmap)) << c.name << " cut to " << keep;
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(bitmap.PixelAt(0, 0), 0x12345678u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecoderFormatTest,
    ::testing::Values(
        FormatCase{"png", [](const Picture& p) { return EncodePNG(p); }, CImageDecoder::kPNGFormat, 0},
        FormatCase{"png-interlaced", [](const Picture& p) { return EncodePNG(p, PngKind::kRGB, true); },
                   CImageDecoder::kPNGFormat, 0},
        FormatCase{"jpeg", [](const Picture& p) { return EncodeJPEG(p); }, CImageDecoder::kJPEGFormat, 24},
        FormatCase{"gif", [](const Picture& p) { return EncodeGIF(p); }, CImageDecoder::kGIFFormat, 0},
        FormatCase{"gif-interlaced", [](const Picture& p) { return EncodeGIF(p, true); }, CImageDecoder::kGIFFormat, 0},
        FormatCase{"tiff",
                   [](const Picture& p) {
                       TiffPage page = TiffPage::Make(p.width, p.height, 3, 8, PHOTOMETRIC_RGB);
                       // The page has three samples per pixel, so alpha is dropped; the pictures
                       // passed in are opaque and lose nothing.
                       for (uint32_t c : p.argb) {
                           page.data.push_back(static_cast<uint8_t>(c >> 16));
                           page.data.push_back(static_cast<uint8_t>(c >> 8));
                           page.data.push_back(static_cast<uint8_t>(c));
                       }
                       page.rowsPerStrip = 4;
                       return EncodeTIFF({page});
                   },
                   CImageDecoder::kTIFFFormat, 0},
        FormatCase{"bmp",
                   [](const Picture& p) {
                       Bytes rows;
                       // BMP stores the bottom row first and each pixel as blue, green, red, so
                       // the rows run backwards and the low byte goes first.
                       for (int y = p.height - 1; y >= 0; --y) {
                           for (int x = 0; x < p.width; ++x) {
                               uint32_t c = p.At(x, y);
                               rows.push_back(static_cast<uint8_t>(c));
                               rows.push_back(static_cast<uint8_t>(c >> 8));
                               rows.push_back(static_cast<uint8_t>(c >> 16));
                           }
                           // Each row must end on a four-byte boundary. The total size can be
                           // tested because earlier rows are already padded; widths 16 and 40 give
                           // 48 and 120 bytes and need no padding.
                           while (rows.size() % 4)
                               rows.push_back(0);
                       }
                       return EncodeBMP(p.width, p.height, 24, 0, {}, rows);
                   },
                   CImageDecoder::kBMPFormat, 0}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so
        // png-interlaced becomes png_interlaced.
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == '-')
                ch = '_';
        return n;
    });

TEST(ImageDecoderTest, AlphaIsPremultipliedAndKept)
{
    Picture pic{2, 1, {0x80FF0000, 0x00FFFFFF}};
    for (PngKind kind : {PngKind::kRGBA, PngKind::kPalette}) {
        CRasterBitmap bitmap;
        ASSERT_TRUE(Decode(EncodePNG(pic, kind), &bitmap));
        // Red 0xFF times alpha 0x80 over 255 gives 0x80; the fully transparent white loses its
        // colour and becomes zero.
        EXPECT_EQ(bitmap.PixelAt(0, 0), 0x80800000u);
        EXPECT_EQ(bitmap.PixelAt(1, 0), 0u);
    }
    // A transparent GIF colour stays transparent.
    CRasterBitmap gif;
    ASSERT_TRUE(Decode(EncodeGIF(Picture{2, 1, {0xFF00FF00, 0x00000000}}), &gif));
    EXPECT_EQ(gif.PixelAt(0, 0), 0xFF00FF00u);
    EXPECT_EQ(gif.PixelAt(1, 0), 0u);
}

TEST(ImageDecoderTest, GreyAndCmykJpegsBecomeOpaqueColour)
{
    Picture pic = Blocks();
    CRasterBitmap grey;
    ASSERT_TRUE(Decode(EncodeJPEG(Checker(16, 16, 0xFF404040, 0xFF404040), 1), &grey));
    EXPECT_TRUE(Near(grey.PixelAt(3, 3), 0xFF404040, 3));
    CRasterBitmap cmyk;
    ASSERT_TRUE(Decode(EncodeJPEG(pic, 4), &cmyk));
    EXPECT_TRUE(Near(cmyk.PixelAt(2, 2), 0xFFFF0000, 24)) << std::hex << cmyk.PixelAt(2, 2);
    EXPECT_TRUE(Near(cmyk.PixelAt(12, 12), 0xFFFFFFFF, 24)) << std::hex << cmyk.PixelAt(12, 12);
}

TEST(ImageDecoderTest, GifFrameIsPlacedOnTheScreen)
{
    CRasterBitmap bitmap;
    ASSERT_TRUE(
        Decode(EncodeGIF(Picture{2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}}, false, 5, 4, 3, 1), &bitmap));
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.Height(), 4);
    // The 2 x 2 frame starts at column 3, row 1, so it covers columns 3 to 4 and rows 1 to 2.
    // Pixel (2, 1), just left of it, stays transparent.
    EXPECT_EQ(bitmap.PixelAt(3, 1), 0xFFFF0000u);
    EXPECT_EQ(bitmap.PixelAt(4, 2), 0xFFFF0000u);
    EXPECT_EQ(bitmap.PixelAt(0, 0), 0u);
    EXPECT_EQ(bitmap.PixelAt(2, 1), 0u);
}

TEST(ImageDecoderTest, HostileDimensionsAreRefusedBeforeAllocation)
{
    // A PNG header claiming 100000 x 100000 pixels followed by nothing.
    Bytes png = EncodePNG(Checker(4, 4, 0xFF000000, 0xFFFFFFFF));
    auto put32 = [](Bytes& b, size_t at, uint32_t v) {
        b[at] = static_cast<uint8_t>(v >> 24);
        b[at + 1] = static_cast<uint8_t>(v >> 16);
        b[at + 2] = static_cast<uint8_t>(v >> 8);
        b[at + 3] = static_cast<uint8_t>(v);
    };
    // The 8-byte signature and 8 bytes of chunk length and type come first, so the width is at 16
    // and the height at 20, both big-endian.
    put32(png, 16, 100000);
    put32(png, 20, 100000);
    CRasterBitmap bitmap;
    EXPECT_FALSE(Decode(png, &bitmap));

    // Screen and frame sizes of a GIF beyond the limit.
    Bytes gif = EncodeGIF(Checker(4, 4, 0xFF000000, 0xFFFFFFFF));
    // The logical screen width is at offset 6, low byte first, so it becomes 65535; the height is
    // left alone.
    gif[6] = gif[7] = 0xFF;
    EXPECT_FALSE(Decode(gif, &bitmap));

    // A JPEG frame header of 60000 x 60000.
    Bytes jpeg = EncodeJPEG(Checker(8, 8, 0xFF000000, 0xFFFFFFFF));
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // Two length bytes and one precision byte follow the marker, then height and width,
            // high byte first; 0xEA60 is 60000.
            jpeg[i + 5] = jpeg[i + 7] = 0xEA;
            jpeg[i + 6] = jpeg[i + 8] = 0x60;
            break;
        }
    EXPECT_FALSE(Decode(jpeg, &bitmap));
    EXPECT_FALSE(bitmap.HasPixels());
}

TEST(ImageDecoderTest, DamagedJpegDataIsAFailure)
{
    Bytes jpeg = EncodeJPEG(Checker(64, 64, 0xFF102030, 0xFFA0B0C0));
    // An end-of-image marker in the middle of the picture data.
    size_t scan = 0;
    // Without a break, the last start-of-scan marker wins. Zero can stand for not found because a
    // JPEG opens with a different marker.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    ASSERT_GT(scan, 0u);
    size_t middle = scan + (jpeg.size() - scan) / 2;
    // Unlike a plain truncation, this file ends with a proper end marker, so the loss has to be
    // noticed from the picture data itself.
    Bytes broken(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(middle));
    broken.push_back(0xFF);
    broken.push_back(0xD9);
    CRasterBitmap bitmap;
    EXPECT_FALSE(Decode(broken, &bitmap));
    EXPECT_TRUE(Decode(jpeg, &bitmap));
}

TEST(ImageDecoderTest, UnknownDataFindsNoDecoder)
{
    for (const char* text : {"", "I", "IM\x2a\x00", "hello world", "\x89PNG but not really"}) {
        // strlen stops at the first zero byte, so the third text is three bytes long. The last one
        // shares only the first four bytes of the eight-byte PNG signature.
        Bytes b(text, text + std::strlen(text));
        EXPECT_EQ(Format(b), CImageDecoder::kUnknownFormat) << text;
        CRasterBitmap bitmap;
        EXPECT_FALSE(Decode(b, &bitmap));
    }
}

}  // namespace ORVIA_UNITY_ID
