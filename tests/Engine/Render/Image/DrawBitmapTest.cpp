#include "Engine/Render/Image/DrawBitmap.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/Render/Image/PDFDrawBitmap.h"

#include "support/common/ScratchFolder.h"
#include "support/images/ImageFileBuilder.h"
#include "support/render/PixelTarget.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace testimage;

namespace {

template <typename T>
std::unique_ptr<T> Filled(int w, int h, uint32_t premultiplied)
{
    auto b = std::make_unique<T>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->SetPixel(x, y, reinterpret_cast<const uint8_t*>(&premultiplied));
    return b;
}

uint32_t Pixel(IDrawBitmap& b, int x, int y)
{
    uint32_t p = 0;
    b.GetPixel(x, y, reinterpret_cast<uint8_t*>(&p));
    return p;
}

IEosStream* MemoryStream(Bytes& data)
{
    EosMemoryStreamParam param{data.data(), static_cast<int64_t>(data.size()), static_cast<int64_t>(data.size())};
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateStream(&stream, 2, &param, 0), 0);
    return stream;
}

// Pixel functions used by the tests.
int HalveAlpha(void*, int, double** c, int n)
{
    for (int i = 0; i < n; ++i)
        c[2][i] = c[0][i] * c[1][i] * 0.5;
    return 0;
}
int Invert(void*, int, double** c, int n)
{
    for (int i = 0; i < n; ++i) {
        c[4][i] = c[0][i];
        for (int k = 1; k < 4; ++k)
            c[4 + k][i] = 1 - c[k][i];
    }
    return 0;
}
int Multiply(void*, int, double** c, int n)
{
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            c[8 + k][i] = c[k][i] * c[4 + k][i];
    return 0;
}
int Refuse(void*, int, double**, int) { return 1; }
int CountCalls(void* context, int, double** c, int n)
{
    ++*static_cast<int*>(context);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            c[4 + k][i] = c[k][i];
    return 0;
}

} // namespace

TEST(DrawBitmapTest, ConstructorsAndPixels)
{
    CDrawBitmap blank(3, 2);
    EXPECT_TRUE(blank.HasPixels());
    EXPECT_EQ(blank.GetWidth(), 3);
    EXPECT_FALSE(blank.Raster().IsOpaque());
    uint8_t in[4] = {1, 2, 3, 200}, out[4] = {};
    blank.SetPixel(2, 1, in);
    EXPECT_EQ(blank.GetPixel(2, 1, out), 200);
    EXPECT_EQ(0, std::memcmp(in, out, 4));
    EXPECT_EQ(blank.GetPixel(3, 1, out), 0); // outside: nothing
    blank.SetPixel(-1, 0, in);
    for (auto size : {std::pair{0, 4}, std::pair{4, -1}, std::pair{40000, 1}}) {
        CDrawBitmap none(size.first, size.second);
        EXPECT_FALSE(none.HasPixels());
        EXPECT_EQ(none.GetSkBitmap(), nullptr);
        EXPECT_EQ(none.GetWidth(), 0);
    }
    EXPECT_EQ(blank.ReservedA(), 1);
    EXPECT_EQ(blank.ReservedB(), 0);

    // Decoded from a file at a wide path, with its transparency.
    ScratchFolder folder;
    Bytes png = EncodePNG(Picture{2, 1, {0x80FF0000, 0xFF00FF00}});
    folder.WriteFile("pic.png", std::string(png.begin(), png.end()));
    CDrawBitmap fromFile(folder.WideJoin("pic.png").c_str());
    ASSERT_TRUE(fromFile.HasPixels());
    EXPECT_EQ(fromFile.GetPixel(0, 0, out), 128);
    EXPECT_EQ(Pixel(fromFile, 0, 0), 0x80800000u);
    EXPECT_FALSE(CDrawBitmap(folder.WideJoin("missing.png").c_str()).HasPixels());

    // Decoded from an engine stream.
    IEosStream* stream = MemoryStream(png);
    CDrawBitmap fromStream(stream);
    EXPECT_EQ(Pixel(fromStream, 1, 0), 0xFF00FF00u);
    EXPECT_FALSE(stream->IsOpen()); // the adapter closes what it opened
    ReleaseStream(&stream);
}

TEST(DrawBitmapTest, CloneKeepsTheVariantAndExpandsIndices)
{
    auto pdf = Filled<CPDFDrawBitmap>(2, 2, 0xFF112233);
    std::unique_ptr<IDrawBitmap> copy(pdf->Clone());
    EXPECT_NE(dynamic_cast<CPDFDrawBitmap*>(copy.get()), nullptr);
    EXPECT_EQ(Pixel(*copy, 1, 1), 0xFF112233u);
    pdf->SetPixel(0, 0, reinterpret_cast<const uint8_t*>("\0\0\0\0"));
    EXPECT_EQ(Pixel(*copy, 0, 0), 0xFF112233u); // a deep copy

    CDrawBitmap indexed;
    indexed.Raster().Allocate(2, 1, RasterFormat::kIndex8);
    indexed.Raster().Palette()[7] = 0xFF070707;
    indexed.Raster().Row8(0)[0] = 7;
    indexed.Raster().Row8(0)[1] = 7;
    EXPECT_EQ(Pixel(indexed, 1, 0), 0xFF070707u);
    std::unique_ptr<IDrawBitmap> expanded(indexed.Clone());
    EXPECT_EQ(expanded->GetSkBitmap()->Format(), RasterFormat::kARGB32);
    EXPECT_EQ(Pixel(*expanded, 0, 0), 0xFF070707u);
}

TEST(DrawBitmapTest, DibConstructors)
{
    // Raw rows: a 2 x 1 24-bit DIB.
    DIBInfoHeader h{};
    h.size = 40;
    h.width = 2;
    h.height = 1;
    h.planes = 1;
    h.bitCount = 24;
    uint8_t bits[8] = {0, 0, 255, 255, 0, 0, 0, 0};
    CDrawBitmap raw(&h, bits, false);
    EXPECT_EQ(Pixel(raw, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(raw, 1, 0), 0xFF0000FFu);
    // An encoded image of the header's image-size bytes.
    Bytes jpeg = EncodeJPEG(Checker(8, 8, 0xFF808080, 0xFF808080));
    h.sizeImage = static_cast<uint32_t>(jpeg.size());
    CDrawBitmap encoded(&h, jpeg.data(), true);
    EXPECT_EQ(encoded.GetWidth(), 8);
    h.sizeImage = 10; // cut short: nothing
    EXPECT_FALSE(CDrawBitmap(&h, jpeg.data(), true).HasPixels());
    EXPECT_FALSE(CDrawBitmap(nullptr, bits, false).HasPixels());
}

TEST(DrawBitmapTest, SampleMaskScalesPixels)
{
    struct Case {
        const char* name;
        int bits;
        std::vector<uint8_t> data;
        int maskWidth, maskHeight;
        uint32_t expectLeft, expectRight; // of a 4 x 1 bitmap of 0xFF804020
    } cases[] = {
        {"ones", 1, {0xFF}, 8, 1, 0xFF804020, 0xFF804020},
        {"zeros", 1, {0x00}, 8, 1, 0, 0},
        // Two 2-bit samples 3 and 1 stretched over four pixels.
        {"two bits", 2, {0xD0}, 2, 1, 0xFF804020, 0x552A150A},
        {"bytes", 8, {255, 0}, 2, 1, 0xFF804020, 0},
        // Too few samples for the right half: those pixels stay.
        {"short data", 8, {0}, 2, 1, 0, 0xFF804020},
    };
    for (const Case& c : cases) {
        auto bitmap = Filled<CDrawBitmap>(4, 1, 0xFF804020);
        PixelSampleMask mask{c.maskWidth, c.maskHeight, c.bits, c.data.data(), static_cast<int>(c.data.size())};
        PixelFunctionDesc desc{1, 0, nullptr, nullptr, nullptr, &mask};
        bitmap->ApplyPixelFunction(&desc);
        EXPECT_EQ(Pixel(*bitmap, 0, 0), c.expectLeft) << c.name;
        EXPECT_EQ(Pixel(*bitmap, 3, 0), c.expectRight) << c.name << std::hex << " " << Pixel(*bitmap, 3, 0);
    }
    // With a function: the new alpha comes from it and colours follow.
    auto bitmap = Filled<CDrawBitmap>(2, 1, 0xFF804020);
    uint8_t ones = 0xFF;
    PixelSampleMask mask{8, 1, 1, &ones, 1};
    int context = 0;
    PixelFunctionDesc desc{1, 2, HalveAlpha, &context, nullptr, &mask};
    bitmap->ApplyPixelFunction(&desc);
    EXPECT_EQ(Pixel(*bitmap, 0, 0), 0x7F3F1F0Fu);
    // Bad bit depths and modes change nothing.
    for (auto [bits, mode] : {std::pair{3, 0}, std::pair{8, 1}, std::pair{8, 4}}) {
        auto b = Filled<CDrawBitmap>(2, 1, 0xFF804020);
        PixelSampleMask m{2, 1, bits, &ones, 1};
        PixelFunctionDesc d{1, mode, nullptr, nullptr, nullptr, &m};
        b->ApplyPixelFunction(&d);
        EXPECT_EQ(Pixel(*b, 0, 0), 0xFF804020u) << bits << "/" << mode;
    }
}

// An 8-bit mask gives the pixels the same mask in 16 bits (every sample
// times 257) gives, and in 4 bits where its samples are multiples of 17:
// the same fraction of every byte, truncated, over bitmaps stretched and
// shrunk against the mask, and the same pixels left when the data runs out.
TEST(DrawBitmapTest, ByteMasksMatchOtherDepths)
{
    const struct {
        const char* what;
        int bitmapWidth, bitmapHeight, maskWidth, maskHeight;
        int samplesGiven; // of maskWidth * maskHeight
    } cases[] = {
        {"same size", 16, 8, 16, 8, 128},      {"stretched", 37, 23, 6, 5, 30},
        {"shrunk", 7, 5, 64, 33, 64 * 33},     {"one pixel", 1, 1, 3, 3, 9},
        {"data ends mid-row", 16, 8, 16, 8, 45}, {"data ends mid-row, stretched", 33, 17, 5, 4, 13},
    };
    for (const auto& c : cases) {
        const int count = c.maskWidth * c.maskHeight;
        std::vector<uint8_t> bytes, words, nibbles((static_cast<size_t>(c.samplesGiven) + 1) / 2);
        for (int i = 0; i < c.samplesGiven; ++i) {
            // Every level of 4 bits, 0 and 255 among them, in a shuffled order.
            const uint8_t sample = static_cast<uint8_t>(((i * 7 + i / 5) % 16) * 17);
            bytes.push_back(sample);
            words.push_back(sample); // 257 * sample, either byte order
            words.push_back(sample);
            nibbles[static_cast<size_t>(i) / 2] |= static_cast<uint8_t>((sample / 17) << (i % 2 ? 0 : 4));
        }
        const struct {
            int bits;
            const std::vector<uint8_t>* data;
        } masks[] = {{8, &bytes}, {16, &words}, {4, &nibbles}};
        std::vector<std::vector<uint32_t>> results;
        for (const auto& m : masks) {
            CDrawBitmap bitmap(c.bitmapWidth, c.bitmapHeight);
            for (int y = 0; y < c.bitmapHeight; ++y)
                for (int x = 0; x < c.bitmapWidth; ++x) {
                    // Premultiplied pixels of every kind: opaque, clear, partly covered.
                    const uint32_t a = static_cast<uint32_t>((x * 53 + y * 31) % 256);
                    const uint32_t p = (a << 24) | ((a * 3 / 4) << 16) | ((a * x % (a + 1)) << 8) | (a / 3);
                    bitmap.SetPixel(x, y, reinterpret_cast<const uint8_t*>(&p));
                }
            const PixelSampleMask mask{c.maskWidth, c.maskHeight, m.bits, m.data->data(),
                                       static_cast<int>(m.data->size())};
            const PixelFunctionDesc desc{1, 0, nullptr, nullptr, nullptr, &mask};
            bitmap.ApplyPixelFunction(&desc);
            std::vector<uint32_t> pixels;
            for (int y = 0; y < c.bitmapHeight; ++y)
                for (int x = 0; x < c.bitmapWidth; ++x)
                    pixels.push_back(Pixel(bitmap, x, y));
            results.push_back(std::move(pixels));
        }
        ASSERT_LE(c.samplesGiven, count) << c.what;
        EXPECT_EQ(results[0], results[1]) << c.what << ": 8 against 16 bits";
        // Four bits hold half bytes: an odd count leaves one sample more.
        if (c.samplesGiven % 2 == 0) {
            EXPECT_EQ(results[0], results[2]) << c.what << ": 8 against 4 bits";
        }
    }
}

TEST(DrawBitmapTest, ColourFunctionsWorkOnPlainColour)
{
    auto bitmap = Filled<CDrawBitmap>(2, 1, 0x80402010); // plain 0x80804020 premultiplied
    uint32_t clear = 0;
    bitmap->SetPixel(1, 0, reinterpret_cast<const uint8_t*>(&clear));
    PixelFunctionDesc invert{3, 0, Invert, nullptr, nullptr, nullptr};
    bitmap->ApplyPixelFunction(&invert);
    // Plain (0x80, 0x40, 0x20) inverted to (0x7F, 0xBF, 0xDF), premultiplied at alpha 0x80.
    EXPECT_TRUE(NearColor(Pixel(*bitmap, 0, 0), 0x803F5F6F, 1)) << std::hex << Pixel(*bitmap, 0, 0);
    EXPECT_EQ(Pixel(*bitmap, 1, 0), 0u); // transparent pixels are skipped

    auto other = Filled<CDrawBitmap>(1, 1, 0xFF808080);
    auto target = Filled<CDrawBitmap>(2, 1, 0xFFFF0000);
    PixelFunctionDesc multiply{2, 3, Multiply, nullptr, other.get(), nullptr};
    target->ApplyPixelFunction(&multiply);
    EXPECT_TRUE(NearColor(Pixel(*target, 0, 0), 0xFF800000, 1)) << std::hex << Pixel(*target, 0, 0);
    EXPECT_EQ(Pixel(*target, 1, 0), 0xFFFF0000u); // outside the second bitmap

    PixelFunctionDesc refuse{3, 0, Refuse, nullptr, nullptr, nullptr};
    target->ApplyPixelFunction(&refuse);
    EXPECT_EQ(Pixel(*target, 1, 0), 0xFFFF0000u);

    // Batches of 4096 pixels: 5000 pixels take two calls.
    auto big = Filled<CDrawBitmap>(100, 50, 0xFF000000);
    int calls = 0;
    PixelFunctionDesc count{3, 0, CountCalls, &calls, nullptr, nullptr};
    big->ApplyPixelFunction(&count);
    EXPECT_EQ(calls, 2);

    // The PDF variant has no pixel functions.
    auto pdf = Filled<CPDFDrawBitmap>(1, 1, 0xFF000000);
    pdf->ApplyPixelFunction(&invert);
    EXPECT_EQ(Pixel(*pdf, 0, 0), 0xFF000000u);
}

TEST(DrawBitmapTest, SoftMasksScaleByLuminance)
{
    auto image = Filled<CPDFDrawBitmap>(4, 2, 0xFF804020);
    struct Case {
        const char* name;
        uint32_t mask;
        uint32_t expect;
    } cases[] = {{"white", 0xFFFFFFFF, 0xFF804020}, {"black", 0xFF000000, 0}, {"grey", 0xFF808080, 0x80402010}};
    for (const Case& c : cases) {
        auto mask = Filled<CPDFDrawBitmap>(4, 2, c.mask);
        std::unique_ptr<IDrawBitmap> out(image->ApplySoftMask(mask.get(), nullptr, nullptr, nullptr));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Pixel(*out, 2, 1), c.expect) << c.name << std::hex << " " << Pixel(*out, 2, 1);
    }
    EXPECT_EQ(Pixel(*image, 0, 0), 0xFF804020u); // the source stays

    // A mask area smaller than the destination: the rest goes transparent.
    auto white = Filled<CPDFDrawBitmap>(2, 2, 0xFFFFFFFF);
    CDoubleRect dest(1, 0, 4, 2);
    std::unique_ptr<IDrawBitmap> cut(image->ApplySoftMask(white.get(), &dest, nullptr, nullptr));
    EXPECT_EQ(Pixel(*cut, 0, 0), 0xFF804020u); // outside the destination
    EXPECT_EQ(Pixel(*cut, 2, 0), 0xFF804020u);
    EXPECT_EQ(Pixel(*cut, 3, 0), 0u);

    // A transfer function and an indexed mask (the red of its colours).
    CPDFDrawBitmap indexed;
    indexed.Raster().Allocate(4, 2, RasterFormat::kIndex8);
    indexed.Raster().Palette()[1] = 0xFFFF0000;
    for (int y = 0; y < 2; ++y)
        std::memset(indexed.Raster().Row8(y), 1, 4);
    SoftMaskTransfer none{[](int, void*) { return 0; }, nullptr};
    std::unique_ptr<IDrawBitmap> red(image->ApplySoftMask(&indexed, nullptr, nullptr, nullptr));
    EXPECT_EQ(Pixel(*red, 0, 0), 0xFF804020u);
    std::unique_ptr<IDrawBitmap> gone(image->ApplySoftMask(&indexed, nullptr, nullptr, &none));
    EXPECT_EQ(Pixel(*gone, 0, 0), 0u);

    // The plain variant has no soft masks.
    auto plain = Filled<CDrawBitmap>(1, 1, 0xFF000000);
    EXPECT_EQ(plain->ApplySoftMask(white.get(), nullptr, nullptr, nullptr), nullptr);
}

TEST(DrawBitmapTest, ImageFileSizeReadsOnlyTheBounds)
{
    Bytes jpeg = EncodeJPEG(Checker(640, 480, 0xFF000000, 0xFFFFFFFF), 3, 50);
    // Cut after the headers: the size is still known.
    jpeg.resize(jpeg.size() / 3);
    IEosStream* stream = MemoryStream(jpeg);
    int w = -1, h = -1;
    EXPECT_EQ(GetImageFileSize(stream, &w, &h), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ReleaseStream(&stream);

    Bytes junk(100, 0x41);
    stream = MemoryStream(junk);
    w = h = -7;
    EXPECT_EQ(GetImageFileSize(stream, &w, &h), 0);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
    ReleaseStream(&stream);
}

TEST(DrawStreamAdapterTest, StreamsOfUnknownSizeAreReadThroughMemory)
{
    // A TIFF behind a deflate decorator: the decorator cannot tell its size,
    // and the TIFF decoder asks for it.
    TiffPage page = TiffPage::Make(3, 2, 1, 8, PHOTOMETRIC_MINISBLACK);
    page.data = {0, 50, 100, 150, 200, 250};
    Bytes tiff = EncodeTIFF({page});
    uLongf packedSize = compressBound(tiff.size());
    Bytes packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, tiff.data(), tiff.size()), Z_OK);
    packed.resize(packedSize);
    IEosStream* inner = MemoryStream(packed);
    EosDeflateStreamParam param{inner, 0};
    IEosStream* deflate = nullptr;
    ASSERT_EQ(CreateStream(&deflate, 5, &param, 0), 0);
    {
        CDrawBitmap bitmap(deflate);
        ASSERT_TRUE(bitmap.HasPixels());
        EXPECT_EQ(Pixel(bitmap, 2, 1), 0xFFFAFAFAu);
    }
    // The caller's stream is still the caller's: it opens and reads again.
    ASSERT_EQ(deflate->Open(1), 0);
    uint8_t head[2];
    int64_t got = 0;
    EXPECT_EQ(deflate->Read(head, 2, &got), 0);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(head[0], 'I');
    ReleaseStream(&deflate);
}

}  // namespace ORVIA_UNITY_ID
