/*
 * Runs whole image dictionaries through CDPKImage, from loading to pixels drawn on a page.
 * ImageFile lays out stream bodies in memory: a body is added, a stream object with a dictionary
 * is made over it, and Load decodes it. An image then holds a finished bitmap, samples kept until
 * the drawn size is known, or undecoded JPEG data, and the Image tests check these states along
 * with masks, headers and refusals. The ImageDraw tests place loaded images through ImagePage,
 * which owns a pixel buffer, a canvas and a graphics state, and probe the device pixels.
 */
#include "Engine/PDF/Image/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Image/JpxHeader.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "support/bytes/CodecIo.h"
#include "support/images/ImageSamples.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfMemoryStream.h"
#include "support/pdf/PdfStreamFile.h"
#include "support/pdf/PdfValueBuilder.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;
using Entries = std::vector<std::pair<std::string, CDPKValue>>;

// Stream bodies laid out in one memory file, each with its dictionary, and
// images loaded from them. Bodies are added first; Stream(i) makes the
// stream object of body i.
class ImageFile {
public:
    ImageFile() : m_file(m_doc) { m_resources.Init(&m_doc, nullptr, nullptr, &m_cache, false); }

    size_t Add(const Bytes& body) { return m_file.Add(body); }
    CDPKValue Dict(const Entries& entries)
    {
        CDPKValue dict = m_doc.Dict({});
        for (const auto& entry : entries)
            dict.GetDict()->Set(m_doc.Name(entry.first.c_str()), entry.second);
        return dict;
    }
    CDPKValue Stream(size_t body, const Entries& entries)
    {
        // The number passed is the body's index plus one, so body 0 gets 1 and two bodies never
        // share one. Two streams made over the same body do share it, as in the comparison test,
        // which loads one body several times.
        return m_file.Stream(body, Dict(entries), int(body) + 1, 0);
    }
    CDPKValue Name(const char* text) { return m_doc.NameValue(text); }
    CDPKValue Array(std::initializer_list<CDPKValue> elements) { return m_doc.Array(elements); }
    CDPKValue Numbers(std::initializer_list<double> values) { return PdfNumbers(values, &m_doc); }

    // A decoded image over stream (mode 2).
    std::unique_ptr<CDPKImage> Load(const CDPKValue& stream, bool* loaded = nullptr)
    {
        // The resources are set before loading because Load fails without them. The image comes
        // back even when Load fails, so a caller that expects a refusal can inspect it; pass
        // loaded to learn the result.
        auto image = std::make_unique<CDPKImage>();
        image->SetResources(&m_resources);
        image->SetSource(stream, CDPKValue::None());
        const bool ok = image->Load(2);
        if (loaded)
            *loaded = ok;
        return image;
    }

    CPdfDocumentDouble& Doc() { return m_doc; }
    CDPKResources* Resources() { return &m_resources; }

private:
    // The order of the members matters: the stream file and the cache are built from the document,
    // and the resources are initialised with the document and the cache. Members are destroyed in
    // reverse, so the document outlives the rest.
    CPdfDocumentDouble m_doc;
    PdfStreamFile m_file;
    CDPKResourceCache m_cache{&m_doc};
    CDPKResources m_resources;
};

const uint8_t* Palette(const DPKBitmapHeader* header)
{
    // The palette follows the header directly, so its entries start 40 bytes in. This holds for
    // bitmaps with a palette; behind a 24-bit header there are no entries to read.
    return reinterpret_cast<const uint8_t*>(header) + sizeof(DPKBitmapHeader);
}

// Entries are four bytes each, in the order blue, green, red, zero. A red entry therefore reads 0,
// 0, 255, 0.
Bytes PaletteEntry(const DPKBitmapHeader* header, int index)
{
    const uint8_t* p = Palette(header) + 4 * index;
    return {p[0], p[1], p[2], p[3]};
}

Bytes Row(const CDPKImage& image, int row, int bytes)
{
    const DPKBitmapHeader* h = image.GetHeader();
    // Rows are stepped by the bitmap stride, which pads them: a 1-bit row of 4 pixels has half a
    // byte of data but starts its next row 4 bytes on. The bits must be present, so an image that
    // still holds its samples has to be converted first.
    const uint8_t* p = image.GetBits() + row * DPKBitmapStride(h->width, h->bitCount);
    return Bytes(p, p + bytes);
}

CDPKValue Int(int n) { return PdfInteger(n); }

// Colours converted through doubles may land one below the exact byte.
void ExpectColorNear(const Bytes& actual, const Bytes& expected)
{
    // A size mismatch ends this helper alone and the calling test goes on, but it keeps the loop
    // from reading past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1) << "byte " << i;
}

TEST(Image, GrayImagesWithAbbreviatedKeysBecomeEightBitPaletteBitmaps)
{
    ImageFile f;
    const size_t body = f.Add({0, 64, 128, 255, 1, 2, 3, 4});
    const CDPKValue stream = f.Stream(body, {{"W", Int(4)}, {"H", Int(2)}, {"BPC", Int(8)}, {"CS", f.Name("G")}});
    bool loaded = false;
    auto image = f.Load(stream, &loaded);
    ASSERT_TRUE(loaded);
    const DPKBitmapHeader* h = image->GetHeader();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->size, 40u);
    EXPECT_EQ(h->width, 4);
    EXPECT_EQ(h->height, 2);
    EXPECT_EQ(h->bitCount, 8);
    EXPECT_EQ(h->colorsUsed, 256u);
    // The two ends of the gray ramp must be exact, while the middle entry passes through doubles
    // and may be one off.
    EXPECT_EQ(PaletteEntry(h, 0), (Bytes{0, 0, 0, 0}));
    ExpectColorNear(PaletteEntry(h, 128), {128, 128, 128, 0});
    EXPECT_EQ(PaletteEntry(h, 255), (Bytes{255, 255, 255, 0}));
    // First image row first, unchanged.
    EXPECT_EQ(Row(*image, 0, 4), (Bytes{0, 64, 128, 255}));
    EXPECT_EQ(Row(*image, 1, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(image->GetFlags(), kDPKImageDecoded);
    EXPECT_EQ(image->GetWidth(), 4);
    EXPECT_EQ(image->GetBitsPerPixel(), 8);
    EXPECT_FALSE(image->HoldsSamples());
    EXPECT_FALSE(image->HoldsDCTData());
}

// Blue, green, red of a DeviceCMYK colour converted by formula.
Bytes CmykByFormula(std::initializer_list<double> cmyk)
{
    CDPKColorSpace* space = CDPKColorSpace::Create(PdfName(DPKNames::DeviceCMYK));
    // The space is used between its own AddRef and Release, so it must not be touched after the
    // Release below.
    space->AddRef();
    double rgb[3];
    space->ToRGB(std::data(cmyk), rgb, 1);
    space->Release();
    uint8_t packed[4];
    DPKPackRGB(rgb[0], rgb[1], rgb[2], packed);
    return {packed[0], packed[1], packed[2]};
}

// How each kind of image comes out: its bitmap depth, whether it holds its
// samples until drawn, and its first pixel once at full size (blue, green,
// red for 24 bits, the palette entry of the first index otherwise).
TEST(Image, EveryKindOfImageDecodesToItsBitmap)
{
    struct Case {
        const char* name;
        Bytes body;
        // A function rather than a ready list, because names and arrays are made by the document
        // of the ImageFile, and each case gets a fresh one inside the loop.
        std::function<Entries(ImageFile&)> dict;
        int bitCount;
        bool held;
        Bytes firstPixel;
    };
    const Case cases[] = {
        {"RGB 8 bits, pixels copied blue first",
         {10, 20, 30, 40, 50, 60},
         [](ImageFile& f) {
             return Entries{{"Width", Int(2)}, {"Height", Int(1)}, {"ColorSpace", f.Name("DeviceRGB")}};
         },
         24,
         false,
         {30, 20, 10}},
        {"RGB with its own Decode converts",
         {255, 0, 0},
         [](ImageFile& f) {
             // Red runs backwards here, so the sample 255 maps to 0 and the pixel (255, 0, 0)
             // comes out black. Because of the Decode array the samples are held instead of being
             // copied straight to a bitmap.
             return Entries{{"Width", Int(1)},
                            {"Height", Int(1)},
                            {"ColorSpace", f.Name("DeviceRGB")},
                            {"Decode", f.Numbers({1, 0, 0, 1, 0, 1})}};
         },
         24,
         true,
         {0, 0, 0}},
        {"2-bit gray has no palette bitmap",
         {0x6C},
         [](ImageFile& f) {
             // 0x6C is 01 10 11 00, so the first sample is 1 of at most 3, and 255 / 3 gives the
             // gray 85.
             return Entries{{"Width", Int(4)},
                            {"Height", Int(1)},
                            {"BitsPerComponent", Int(2)},
                            {"ColorSpace", f.Name("DeviceGray")}};
         },
         24,
         true,
         {85, 85, 85}},
        {"CMYK by formula",
         {0, 255, 255, 0},
         [](ImageFile& f) {
             return Entries{{"Width", Int(1)}, {"Height", Int(1)}, {"ColorSpace", f.Name("DeviceCMYK")}};
         },
         24,
         true,
         CmykByFormula({0, 1, 1, 0})},
        {"16-bit gray converts to 24 bits by its high bytes",
         {0x80, 0xFF, 0xFF, 0xFF},
         [](ImageFile& f) {
             // The first sample is 0x80FF; its high byte 0x80 gives 128, and the low byte is
             // dropped.
             return Entries{{"Width", Int(2)},
                            {"Height", Int(1)},
                            {"BitsPerComponent", Int(16)},
                            {"ColorSpace", f.Name("DeviceGray")}};
         },
         24,
         true,
         {128, 128, 128}},
        {"4-bit Indexed keeps its indices",
         {0x10},
         [](ImageFile& f) {
             // 0x10 holds the indices 1 and 0. The first pixel is therefore lookup entry 1, the
             // bytes 0, 0, 255, which is blue and reads 255, 0, 0 with blue first.
             return Entries{{"Width", Int(2)},
                            {"Height", Int(1)},
                            {"BitsPerComponent", Int(4)},
                            {"ColorSpace", f.Array({f.Name("Indexed"), f.Name("DeviceRGB"), Int(1),
                                                    PdfStringOf(Bytes{255, 0, 0, 0, 0, 255})})}};
         },
         4,
         false,
         {255, 0, 0, 0}},
        {"1-bit gray",
         {0x80},
         [](ImageFile& f) {
             // The top bit of 0x80 is 1, so the first pixel uses palette entry 1, white.
             return Entries{{"Width", Int(3)},
                            {"Height", Int(1)},
                            {"BitsPerComponent", Int(1)},
                            {"ColorSpace", f.Name("DeviceGray")}};
         },
         1,
         false,
         {255, 255, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFile f;
        const size_t body = f.Add(c.body);
        bool loaded = false;
        auto image = f.Load(f.Stream(body, c.dict(f)), &loaded);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(image->GetHeader()->bitCount, c.bitCount);
        EXPECT_EQ(image->HoldsSamples(), c.held);
        // A held image has a header but no bits yet, so GetBits returns null until a conversion is
        // asked for. Converting at full size also gives up the samples, which is what HoldsSamples
        // reports afterwards.
        if (c.held) {
            EXPECT_EQ(image->GetBits(), nullptr);
            image->DecodeAtTargetSize();
            EXPECT_FALSE(image->HoldsSamples());
        }
        ASSERT_NE(image->GetBits(), nullptr);
        if (c.bitCount == 24) {
            ExpectColorNear(Row(*image, 0, 3), c.firstPixel);
        } else {
            // The first pixel sits in the top bits of its byte, so the shift leaves its index
            // alone: 4 bits shift by 4 and turn 0x10 into 1, 1 bit shifts by 7 and turns 0x80 into
            // 1.
            const int shift = 8 - c.bitCount;
            ExpectColorNear(PaletteEntry(image->GetHeader(), image->GetBits()[0] >> shift), c.firstPixel);
        }
    }
}

// The highest index given is 2, so the lookup string has three entries of three bytes and
// colorsUsed is 3, not the 256 of a gray image. The string is red first while the palette is blue
// first, so the first entry 255, 0, 0 is expected as 0, 0, 255.
TEST(Image, IndexedPaletteTakesOneEntryPerLookupEntry)
{
    ImageFile f;
    const size_t body = f.Add({0, 1, 2});
    auto image =
        f.Load(f.Stream(body, {{"Width", Int(3)},
                               {"Height", Int(1)},
                               {"ColorSpace", f.Array({f.Name("Indexed"), f.Name("DeviceRGB"), Int(2),
                                                       PdfStringOf(Bytes{255, 0, 0, 0, 255, 0, 10, 20, 30})})}}));
    const DPKBitmapHeader* h = image->GetHeader();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->bitCount, 8);
    EXPECT_EQ(h->colorsUsed, 3u);
    EXPECT_EQ(PaletteEntry(h, 0), (Bytes{0, 0, 255, 0}));
    EXPECT_EQ(PaletteEntry(h, 1), (Bytes{0, 255, 0, 0}));
    ExpectColorNear(PaletteEntry(h, 2), {30, 20, 10, 0});
}

// A stencil keeps its sample bits as they are in the stream. Decode [1 0] changes the palette and
// the inverted flag, not the bits, so the row checks below are the same for both directions.
TEST(Image, ImageMasksBecomeOneBitStencils)
{
    struct Case {
        const char* name;
        Entries extra;
        bool loads;
        bool inverted;
    };
    const Case cases[] = {
        {"no BitsPerComponent", {}, true, false},
        {"BPC 1", {{"BitsPerComponent", Int(1)}}, true, false},
        {"BPC 2 refused", {{"BitsPerComponent", Int(2)}}, false, false},
        {"Decode [1 0] swaps the palette", {{"Decode", PdfNumbers({1, 0})}}, true, true},
        {"Decode of the wrong kind", {{"Decode", Int(1)}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFile f;
        const size_t body = f.Add({0xA0, 0x50});
        Entries entries = {{"Width", Int(4)}, {"Height", Int(2)}, {"ImageMask", PdfBool(true)}};
        // The case's own entries go in after the common ones, so a case can add a key to the
        // dictionary without repeating the size.
        entries.insert(entries.end(), c.extra.begin(), c.extra.end());
        bool loaded = false;
        auto image = f.Load(f.Stream(body, entries), &loaded);
        EXPECT_EQ(loaded, c.loads);
        if (!c.loads) {
            EXPECT_FALSE(image->IsDecoded());
            continue;
        }
        EXPECT_TRUE(image->IsStencil());
        EXPECT_EQ(image->GetMaskMode(), kDPKMaskImageMask);
        EXPECT_EQ(image->IsInverted(), c.inverted);
        const DPKBitmapHeader* h = image->GetHeader();
        EXPECT_EQ(h->bitCount, 1);
        // The header reports 0 colours although two palette entries follow it; for a 1-bit bitmap
        // zero means the full two. Code that sizes the palette from colorsUsed must allow for
        // this.
        EXPECT_EQ(h->colorsUsed, 0u);
        const Bytes black = {0, 0, 0, 0};
        const Bytes white = {255, 255, 255, 0};
        EXPECT_EQ(PaletteEntry(h, 0), c.inverted ? white : black);
        EXPECT_EQ(PaletteEntry(h, 1), c.inverted ? black : white);
        // Four 1-bit pixels need half a byte, but rows are padded to 4 bytes, so two rows take 8.
        EXPECT_EQ(image->GetBitsSize(), 8);
        EXPECT_EQ(Row(*image, 0, 1), (Bytes{0xA0}));
        EXPECT_EQ(Row(*image, 1, 1), (Bytes{0x50}));
        uint8_t low[4], high[4];
        // The low colour is the palette entry of sample 1 and the high colour that of sample 0.
        // Without Decode this gives white and black, and the inverted palette swaps both.
        image->GetMaskColors(low, high);
        EXPECT_EQ(Bytes(low, low + 4), c.inverted ? black : white);
        EXPECT_EQ(Bytes(high, high + 4), c.inverted ? white : black);
    }
}

TEST(Image, ColorKeyMasksAreClampedAndBounded)
{
    struct Case {
        const char* name;
        // One pair of numbers per component, lowest key first. Gray has one component, so only the
        // first two numbers count: in the last case 10 and 20 are used and the rest must not run
        // over the key storage.
        std::vector<double> mask;
        Bytes low;
        Bytes high;
    };
    const Case cases[] = {
        {"[0 0] keys black", {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"[300 400] is limited to 255", {300, 400}, {255, 255, 255, 0}, {255, 255, 255, 0}},
        {"negative keys are 0", {-5, 128}, {0, 0, 0, 0}, {128, 128, 128, 0}},
        {"missing keys are 0", {200}, {200, 200, 200, 0}, {0, 0, 0, 0}},
        {"more numbers than components are ignored",
         {10, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {10, 10, 10, 0},
         {20, 20, 20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFile f;
        const size_t body = f.Add({1, 2});
        bool loaded = false;
        auto image = f.Load(f.Stream(body, {{"Width", Int(2)},
                                            {"Height", Int(1)},
                                            {"ColorSpace", f.Name("DeviceGray")},
                                            {"Mask", PdfNumbers(c.mask)}}),
                            &loaded);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(image->GetMaskMode(), kDPKMaskColorKey);
        // The keys come back as colours, blue first with a zero fourth byte, so a gray key appears
        // three times. With only {200} given the high key is 0, below the low one, and the image
        // still loads as colour keyed.
        uint8_t low[4], high[4];
        image->GetMaskColors(low, high);
        ExpectColorNear(Bytes(low, low + 4), c.low);
        ExpectColorNear(Bytes(high, high + 4), c.high);
        // Keyed images are converted to 24 bits, never palette bitmaps.
        EXPECT_EQ(image->GetHeader()->bitCount, 24);
    }
}

TEST(Image, StencilMaskStreamsDecodeIntoTheMask)
{
    ImageFile f;
    const size_t pixels = f.Add({1, 2, 3, 4});
    const size_t maskBody = f.Add({0xC0, 0x40});
    // The mask carries Decode [1 0], so its palette starts with white and the image reports itself
    // inverted. The mask bits stay as stored: 0xC0 opens the first row and 0x40 the second, which
    // begins at byte 4 because of the row padding.
    const CDPKValue mask = f.Stream(maskBody, {{"Width", Int(2)},
                                               {"Height", Int(2)},
                                               {"BitsPerComponent", Int(1)},
                                               {"Decode", PdfNumbers({1, 0})},
                                               {"ImageMask", PdfBool(true)}});
    bool loaded = false;
    auto image = f.Load(
        f.Stream(pixels, {{"Width", Int(2)}, {"Height", Int(2)}, {"ColorSpace", f.Name("DeviceGray")}, {"Mask", mask}}),
        &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(image->GetMaskMode(), kDPKMaskStencil);
    ASSERT_NE(image->GetMaskHeader(), nullptr);
    EXPECT_EQ(image->GetMaskHeader()->bitCount, 1);
    EXPECT_EQ(PaletteEntry(image->GetMaskHeader(), 0), (Bytes{255, 255, 255, 0}));
    EXPECT_EQ(image->GetMaskBits()[0], 0xC0);
    EXPECT_EQ(image->GetMaskBits()[4], 0x40);
    EXPECT_TRUE(image->IsInverted());
    // The image's own pixels stay a palette bitmap.
    EXPECT_EQ(image->GetHeader()->bitCount, 8);

    // A mask dictionary that cannot be used leaves the image unmasked.
    ImageFile g;
    const size_t pixels2 = g.Add({1, 2, 3, 4});
    const size_t bad = g.Add({0xC0, 0x40});
    // Eight bits per component and no ImageMask entry make this unusable as a stencil. The image
    // must still load, because a bad mask is dropped and does not fail the picture it belongs to.
    const CDPKValue badMask = g.Stream(bad, {{"Width", Int(2)}, {"Height", Int(2)}, {"BitsPerComponent", Int(8)}});
    auto plain = g.Load(
        g.Stream(pixels2,
                 {{"Width", Int(2)}, {"Height", Int(2)}, {"ColorSpace", g.Name("DeviceGray")}, {"Mask", badMask}}),
        &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(plain->GetMaskMode(), kDPKMaskNone);
    EXPECT_EQ(plain->GetMaskBits(), nullptr);
}

// The image carries both an SMask and a colour key Mask, and the soft mask wins. The soft mask has
// an SMask of its own, which shows that the loading stops after one level; following it further
// would let a file chain masks without end.
TEST(Image, SoftMasksLendTheirPixelsAndDoNotChain)
{
    ImageFile f;
    const size_t pixels = f.Add({1, 2, 3, 4, 5, 6});
    const size_t alpha = f.Add({0, 255});
    const size_t alphaOfAlpha = f.Add({7, 7});
    const CDPKValue inner =
        f.Stream(alphaOfAlpha, {{"Width", Int(2)}, {"Height", Int(1)}, {"ColorSpace", f.Name("DeviceGray")}});
    const CDPKValue softMask = f.Stream(
        alpha, {{"Width", Int(2)}, {"Height", Int(1)}, {"ColorSpace", f.Name("DeviceGray")}, {"SMask", inner}});
    bool loaded = false;
    auto image = f.Load(f.Stream(pixels, {{"Width", Int(2)},
                                          {"Height", Int(1)},
                                          {"ColorSpace", f.Name("DeviceRGB")},
                                          {"SMask", softMask},
                                          {"Mask", PdfNumbers({0, 0, 0, 0, 0, 0})}}),
                        &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(image->GetMaskMode(), kDPKMaskSoft);
    EXPECT_TRUE(image->HasSoftMask());
    CDPKImage* mask = image->GetSoftMaskImage();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->IsSoftMask());
    // The pointers are the same, not equal copies: the image shows the soft mask's own bitmap as
    // its mask. They are therefore good only as long as the soft mask image and its bitmap are.
    EXPECT_EQ(image->GetMaskHeader(), mask->GetHeader());
    EXPECT_EQ(image->GetMaskBits(), mask->GetBits());
    EXPECT_EQ(Row(*mask, 0, 2), (Bytes{0, 255}));
    // The soft mask's own SMask is not followed.
    EXPECT_FALSE(mask->HasSoftMask());
    EXPECT_EQ(mask->GetSoftMaskImage(), nullptr);
    // An image with a soft mask never hands its JPEG data or samples out
    // unconverted to the device alone; plain RGB here is copied.
    EXPECT_EQ(image->GetHeader()->bitCount, 24);
}

// A 16-bit gray image on its own holds its samples until it is drawn and has no bits before that.
// As a soft mask it must have its pixels right after Load, since GetMaskBits hands them out
// directly, so it is converted at once and to 24 bits.
TEST(Image, SixteenBitSoftMasksAreConvertedAtOnce)
{
    ImageFile f;
    const size_t pixels = f.Add({1, 2, 3});
    const size_t alpha = f.Add({0x80, 0xFF});
    const CDPKValue softMask = f.Stream(
        alpha,
        {{"Width", Int(1)}, {"Height", Int(1)}, {"BitsPerComponent", Int(16)}, {"ColorSpace", f.Name("DeviceGray")}});
    auto image = f.Load(f.Stream(
        pixels, {{"Width", Int(1)}, {"Height", Int(1)}, {"ColorSpace", f.Name("DeviceRGB")}, {"SMask", softMask}}));
    ASSERT_NE(image->GetMaskBits(), nullptr);
    EXPECT_EQ(image->GetMaskHeader()->bitCount, 24);
    EXPECT_NEAR(image->GetMaskBits()[0], 128, 1);
}

TEST(Image, JpegImagesInGrayOrRgbAreHeldUndecoded)
{
    const int w = 16, h = 8;
    for (int components : {1, 3}) {
        SCOPED_TRACE(components);
        const Bytes jpeg = ImageSamples::MakeJpeg(ImageSamples::Pattern(w, h, components), w, h, components, 95, false);
        ImageFile f;
        const size_t body = f.Add(jpeg);
        bool loaded = false;
        auto image = f.Load(f.Stream(body, {{"Width", Int(w)},
                                            {"Height", Int(h)},
                                            {"ColorSpace", f.Name(components == 1 ? "DeviceGray" : "DeviceRGB")},
                                            {"Filter", f.Name("DCTDecode")}}),
                            &loaded);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(image->HoldsDCTData());
        EXPECT_EQ(image->GetBitsSize(), int32_t(jpeg.size()));
        // The bits are the JPEG data itself, byte for byte, and the size fields give its length.
        // The header says 24 bits for the gray image too, so neither it nor the row stride may be
        // used to address pixels until the data has been decoded.
        EXPECT_EQ(Bytes(image->GetBits(), image->GetBits() + jpeg.size()), jpeg);
        EXPECT_EQ(image->GetHeader()->bitCount, 24);
        EXPECT_EQ(image->GetHeader()->sizeImage, uint32_t(jpeg.size()));

        // Decoded on request, as libjpeg decodes it.
        ASSERT_TRUE(image->DecodeFully());
        const DPKBitmapHeader* full = image->GetFullDecodeHeader();
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->bitCount, components == 1 ? 8 : 24);
        const Bytes reference = ImageSamples::DecodeJpeg(jpeg);
        ASSERT_EQ(reference.size(), size_t(w * h * components));
        // The decoded bitmap has one byte per component, 8 bits for gray and 24 for colour, so the
        // component count serves as the step between pixels.
        const int64_t stride = DPKBitmapStride(w, full->bitCount);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* pixel = image->GetFullDecodeBits() + y * stride + x * components;
                // The bitmap is blue first and the reference red first, so the components are
                // compared in reverse: for three of them byte 0 meets reference byte 2. For gray
                // the index is 0 on both sides. The reference rows have no padding, so they are
                // addressed by y * w + x.
                for (int k = 0; k < components; ++k)
                    ASSERT_EQ(pixel[k], reference[size_t((y * w + x) * components + components - 1 - k)])
                        << x << "," << y;
            }
        }
        // The flipped copy is made from the decoded pixels, upside down.
        ASSERT_TRUE(image->PrepareFlippedImage());
        // Making the flipped copy gives up the full decode, so pointers taken from it before this
        // call are no longer good. A second call returns false because the copy is already there.
        EXPECT_EQ(image->GetFullDecodeHeader(), nullptr);
        const DPKBitmapHeader* flipped = image->GetFlippedHeader();
        ASSERT_NE(flipped, nullptr);
        EXPECT_EQ(flipped->width, w);
        EXPECT_EQ(std::abs(flipped->height), h);
        EXPECT_FALSE(image->PrepareFlippedImage());
    }
}

TEST(Image, JpegDataBehindAnotherFilterOrUnderAMaskIsDecoded)
{
    const int w = 8, h = 8;
    const Bytes jpeg = ImageSamples::MakeJpeg(ImageSamples::Pattern(w, h, 3), w, h, 3, 95, false);
    {
        ImageFile f;
        // The JPEG data is wrapped in a Flate layer, so the raw stream bytes are not a JPEG file
        // and cannot be handed out as one. The image is decoded while loading instead.
        const size_t body = f.Add(CodecIo::Encode(4, jpeg, nullptr).bytes);
        auto image = f.Load(f.Stream(body, {{"Width", Int(w)},
                                            {"Height", Int(h)},
                                            {"ColorSpace", f.Name("DeviceRGB")},
                                            {"Filter", f.Array({f.Name("FlateDecode"), f.Name("DCTDecode")})}}));
        EXPECT_TRUE(image->IsDecoded());
        EXPECT_FALSE(image->HoldsDCTData());
        // The size is that of a finished bitmap: 8 pixels of 3 bytes make a row of 24, and 8 rows
        // make 192 bytes.
        EXPECT_EQ(image->GetBitsSize(), DPKBitmapStride(w, 24) * h);
    }
    {
        ImageFile f;
        const size_t body = f.Add(jpeg);
        // A colour key is compared with pixel values, so the JPEG data cannot stay undecoded even
        // though DCTDecode is the only filter.
        auto image = f.Load(f.Stream(body, {{"Width", Int(w)},
                                            {"Height", Int(h)},
                                            {"ColorSpace", f.Name("DeviceRGB")},
                                            {"Mask", PdfNumbers({0, 10, 0, 10, 0, 10})},
                                            {"Filter", f.Name("DCTDecode")}}));
        EXPECT_TRUE(image->IsDecoded());
        EXPECT_FALSE(image->HoldsDCTData());
        EXPECT_EQ(image->GetMaskMode(), kDPKMaskColorKey);
    }
}

TEST(Image, JpxImagesWithoutColorSpaceTakeItFromTheirHeader)
{
    using ImageSamples::JpxComponent;
    const std::vector<int32_t> samples = {0, 50, 100, 150, 200, 250};
    struct Case {
        const char* name;
        int components;
        bool jp2;
        int family;
    };
    const Case cases[] = {
        {"bare codestream is RGB", 3, false, kDPKFamilyDeviceRGB},
        {"JP2 gray", 1, true, kDPKFamilyDeviceGray},
        {"JP2 RGB", 3, true, kDPKFamilyDeviceRGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The planes share the same samples, so the RGB cases come out gray. Row 1 begins with
        // sample 150, which gives 150 three times for the first RGB pixel, while the gray image
        // shows 150, 200, 250 for three pixels.
        std::vector<JpxComponent> planes(size_t(c.components), JpxComponent{3, 2, 8, false, 1, 1, samples});
        const Bytes jpx = ImageSamples::MakeJpx(planes, c.jp2);
        ImageFile f;
        const size_t body = f.Add(jpx);
        bool loaded = false;
        auto image =
            f.Load(f.Stream(body, {{"Width", Int(3)}, {"Height", Int(2)}, {"Filter", f.Name("JPXDecode")}}), &loaded);
        ASSERT_TRUE(loaded);
        ASSERT_NE(image->GetColorSpace(), nullptr);
        EXPECT_EQ(image->GetColorSpace()->GetFamily(), c.family);
        image->DecodeAtTargetSize();
        if (c.family == kDPKFamilyDeviceGray) {
            EXPECT_EQ(image->GetHeader()->bitCount, 8);
            EXPECT_EQ(Row(*image, 1, 3), (Bytes{150, 200, 250}));
        } else {
            EXPECT_EQ(Row(*image, 1, 3), (Bytes{150, 150, 150}));
        }
    }
}

// Box layouts the header reader must walk or refuse.
TEST(Image, JpxHeadersAreReadFromTheBoxesOrRefused)
{
    // Builds one box: a 4-byte length with the high byte first, a 4-byte type, then the payload.
    // The length is the payload plus the 8 header bytes unless one is passed in, which lets a case
    // state a length that does not match its contents.
    auto box = [](const char* type, const Bytes& payload, int64_t length = -1) {
        const uint32_t n = length < 0 ? uint32_t(payload.size() + 8) : uint32_t(length);
        Bytes b = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8),  uint8_t(n),
                   uint8_t(type[0]), uint8_t(type[1]), uint8_t(type[2]), uint8_t(type[3])};
        for (uint8_t byte : payload)
            b.push_back(byte);
        return b;
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // The 14-byte payload is height 2, width 3, 4 components and a depth byte of 7, which stores
    // the depth less one and so means 8 bits; three more bytes follow.
    const Bytes ihdr = box("ihdr", {0, 0, 0, 2, 0, 0, 0, 3, 0, 4, 7, 7, 0, 0});
    // The same header with a length field of 1, which means that the real length follows the type
    // in 8 bytes: 30, made of 16 header bytes and the 14 of the payload.
    const Bytes longIhdr = {0,  0, 0, 1, 'i', 'h', 'd', 'r', 0, 0, 0, 0, 0, 0, 0,
                            30, 0, 0, 0, 2,   0,   0,   0,   3, 0, 4, 7, 7, 0, 0};
    struct Case {
        const char* name;
        Bytes data;
        bool ok;
        int components;
        int bits;
    };
    // The good cases end in four components of 8 bits; a bare codestream reports three components
    // and leaves the bit depth alone. Among the refused ones, a length of 0 runs the box to the
    // end of the data, so the jp2h after it is never a box, and a length of 3 is less than the 8
    // bytes just read and would not move the walk forward.
    const Case cases[] = {
        {"codestream", {0xFF, 0x4F, 0xFF, 0x51}, true, 3, 99},
        {"signature, ftyp, jp2h", cat({box("jP  ", {13, 10, 0x87, 10}), box("ftyp", {1, 2, 3, 4}), box("jp2h", ihdr)}),
         true, 4, 8},
        {"8-byte ihdr length", cat({box("jp2h", longIhdr)}), true, 4, 8},
        {"jp2c before jp2h", cat({box("jp2c", {1, 2}), box("jp2h", ihdr)}), false, 0, 0},
        {"box to the end of the data", cat({box("xml ", {1, 2}, 0), box("jp2h", ihdr)}), false, 0, 0},
        {"box running off the end", cat({box("xml ", {1, 2}, 4000)}), false, 0, 0},
        {"length shorter than its header", cat({box("xml ", {}, 3), box("jp2h", ihdr)}), false, 0, 0},
        {"ihdr not first", cat({box("jp2h", cat({box("colr", {1}), ihdr}))}), false, 0, 0},
        {"ihdr too long", cat({box("jp2h", box("ihdr", Bytes(15, 0)))}), false, 0, 0},
        {"truncated ihdr", cat({box("jp2h", Bytes(ihdr.begin(), ihdr.begin() + 12))}), false, 0, 0},
        {"64-bit length", cat({Bytes{0, 0, 0, 1, 'x', 'm', 'l', ' ', 0, 0, 0, 1, 0, 0, 0, 0}, box("jp2h", ihdr)}),
         false, 0, 0},
        {"empty", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* stream = new CPdfMemoryStream(c.data, kDPKStreamWindow);
        stream->AddRef();
        // The depth starts at 99 so that an untouched value can be told from a written one: the
        // codestream case expects 99 back, the box cases 8.
        int32_t components = 0, bits = 99;
        EXPECT_EQ(DPKReadJPXHeader(stream, &components, &bits), c.ok);
        if (c.ok) {
            EXPECT_EQ(components, c.components);
            EXPECT_EQ(bits, c.bits);
        }
        stream->Release();
    }
}

// Sizes from the file are checked before anything is allocated.
TEST(Image, ImpossibleSizesAndDictionariesAreRefused)
{
    struct Case {
        const char* name;
        std::function<Entries(ImageFile&)> dict;
    };
    const Case cases[] = {
        {"no Width",
         [](ImageFile& f) {
             return Entries{{"Height", Int(1)}, {"ColorSpace", f.Name("DeviceGray")}};
         }},
        {"Width a name",
         [](ImageFile& f) {
             return Entries{{"Width", f.Name("DeviceGray")}, {"Height", Int(1)}, {"ColorSpace", f.Name("DeviceGray")}};
         }},
        {"negative Height",
         [](ImageFile& f) {
             return Entries{{"Width", Int(2)}, {"Height", Int(-2)}, {"ColorSpace", f.Name("DeviceGray")}};
         }},
        {"ImageMask a number",
         [](ImageFile& f) {
             return Entries{
                 {"Width", Int(2)}, {"Height", Int(1)}, {"ImageMask", Int(1)}, {"ColorSpace", f.Name("DeviceGray")}};
         }},
        {"BitsPerComponent a name",
         [](ImageFile& f) {
             return Entries{{"Width", Int(2)},
                            {"Height", Int(1)},
                            {"BitsPerComponent", f.Name("DeviceGray")},
                            {"ColorSpace", f.Name("DeviceGray")}};
         }},
        {"3 bits per component",
         [](ImageFile& f) {
             return Entries{{"Width", Int(2)},
                            {"Height", Int(1)},
                            {"BitsPerComponent", Int(3)},
                            {"ColorSpace", f.Name("DeviceGray")}};
         }},
        {"no colour space",
         [](ImageFile&) {
             return Entries{{"Width", Int(2)}, {"Height", Int(1)}};
         }},
        {"Decode too short",
         [](ImageFile& f) {
             // Three components need three pairs, six numbers, and this array has two.
             return Entries{{"Width", Int(2)},
                            {"Height", Int(1)},
                            {"ColorSpace", f.Name("DeviceRGB")},
                            {"Decode", PdfNumbers({0, 1})}};
         }},
        {"2^32 pixels (wraps 32 bits)",
         [](ImageFile& f) {
             // 65536 x 65536 is 2^32, which becomes 0 in 32 bits, so a size check done in that
             // width would let this image through with a tiny buffer.
             return Entries{{"Width", Int(65536)}, {"Height", Int(65536)}, {"ColorSpace", f.Name("DeviceCMYK")}};
         }},
        {"above the sample budget",
         [](ImageFile& f) {
             // The product is 1.2 billion sample bytes, which still fits a signed 32-bit number,
             // so this one is caught by the limit on samples and not by overflow.
             return Entries{{"Width", Int(20000)}, {"Height", Int(20000)}, {"ColorSpace", f.Name("DeviceRGB")}};
         }},
        {"huge stencil",
         [](ImageFile&) {
             return Entries{{"Width", Int(1 << 30)}, {"Height", Int(1 << 30)}, {"ImageMask", PdfBool(true)}};
         }},
        {"one column, 2^28 rows",
         [](ImageFile&) {
             // One pixel per row is one bit, but each bitmap row is padded to 4 bytes, so 2^28
             // rows need 2^30 bytes. Counting the pixels alone, 2^28 bits or 32 MB, would miss it.
             return Entries{{"Width", Int(1)}, {"Height", Int(1 << 28)}, {"ImageMask", PdfBool(true)}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFile f;
        const size_t body = f.Add({1, 2, 3, 4, 5, 6});
        // Starts as true so that the check below proves that Load returned false.
        bool loaded = true;
        auto image = f.Load(f.Stream(body, c.dict(f)), &loaded);
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(image->IsDecoded());
        // The flag says that decoding was tried, not that it worked. That is why the second Load
        // returns true without doing the work again, and why callers must ask IsDecoded before
        // they use the pixels.
        EXPECT_EQ(image->GetFlags(), kDPKImageDecoded);
        EXPECT_EQ(image->GetBits(), nullptr);
        // A failed image stays failed.
        EXPECT_TRUE(image->Load(2));
        EXPECT_FALSE(image->IsDecoded());
    }
}

TEST(Image, SizeIsReadOnceAndDecodingFollowsOnRequest)
{
    ImageFile f;
    const size_t body = f.Add({9, 9, 9, 9});
    // The width is a real number, 2.9, and is cut to 2 instead of being rounded to 3.
    const CDPKValue stream =
        f.Stream(body, {{"Width", PdfReal(2.9)}, {"Height", Int(2)}, {"ColorSpace", f.Name("DeviceGray")}});
    CDPKImage image;
    image.SetSource(stream, CDPKValue::None());
    // Nothing loads without resources.
    EXPECT_FALSE(image.Load(1));
    image.SetResources(f.Resources());
    // Mode 1 reads the size alone: the flag records it and there is no header yet. The change of
    // the dictionary that follows shows when it is read again, since the width stays 2 at mode 1
    // and becomes 7 at mode 2.
    ASSERT_TRUE(image.Load(1));
    EXPECT_EQ(image.GetFlags(), kDPKImageSizeRead);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeader(), nullptr);
    // The dictionary is not read again at mode 1.
    static_cast<CDPKStream*>(stream.GetObject())->GetDict()->Set(DPKNames::Width, Int(7));
    ASSERT_TRUE(image.Load(1));
    EXPECT_EQ(image.GetWidth(), 2);
    // The new width asks for 7 x 2 = 14 bytes where the body has 4. The load still succeeds, so a
    // body that is too short does not make an image fail.
    ASSERT_TRUE(image.Load(2));
    EXPECT_EQ(image.GetFlags(), kDPKImageDecoded);
    EXPECT_EQ(image.GetWidth(), 7);
    EXPECT_EQ(image.GetHeight(), 2);

    // Width without Height is not a size, so even mode 1 fails.
    CDPKImage noSize;
    noSize.SetResources(f.Resources());
    noSize.SetSource(f.Stream(body, {{"Width", Int(2)}}), CDPKValue::None());
    EXPECT_FALSE(noSize.Load(1));
}

TEST(Image, HeldSamplesConvertAtTheDrawnSize)
{
    // 8 x 4 RGB pixels with a Decode of their own (so their samples are held
    // until drawn): red is the column x 30, green the row x 60.
    const int w = 8, h = 4;
    Bytes body;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            body.insert(body.end(), {uint8_t(x * 30), uint8_t(y * 60), 0});
    ImageFile f;
    const size_t index = f.Add(body);
    auto image = f.Load(f.Stream(index, {{"Width", Int(w)},
                                         {"Height", Int(h)},
                                         {"ColorSpace", f.Name("DeviceRGB")},
                                         {"Decode", f.Numbers({0, 1, 0, 1, 0, 1})}}));
    ASSERT_TRUE(image->HoldsSamples());

    // Below half on both sides: reduced by nearest neighbour, still held.
    image->ConvertAtSize(3, 1.4);
    ASSERT_NE(image->GetBits(), nullptr);
    EXPECT_EQ(image->GetHeader()->width, 3);
    EXPECT_EQ(image->GetHeader()->height, 1);
    EXPECT_TRUE(image->HoldsSamples());
    // Columns ceil(8/3) = 3, ceil(16/3) = 6 and the last, 7; the last row.
    const int columns[] = {3, 6, 7};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(image->GetBits()[3 * i + 2], columns[i] * 30, 1) << i;
    EXPECT_NEAR(image->GetBits()[1], 180, 1);

    // Half the size or more on one side: the full size, and done.
    image->ConvertAtSize(3, 2);
    EXPECT_EQ(image->GetHeader()->width, w);
    EXPECT_EQ(image->GetHeader()->height, h);
    EXPECT_FALSE(image->HoldsSamples());
    // Byte 2 of a pixel is red, so column 5 gives 5 x 30 = 150. The next check reads byte 1,
    // green, in row 2: 2 x 60 = 120.
    EXPECT_NEAR(image->GetBits()[3 * 5 + 2], 150, 1);
    EXPECT_NEAR(image->GetBits()[DPKBitmapStride(w, 24) * 2 + 1], 120, 1);
    // Nothing for an empty size or once converted.
    image->ConvertAtSize(0, 10);
    image->ConvertAtSize(1, 1);
    EXPECT_EQ(image->GetHeader()->width, w);
}

TEST(Image, FlippedCopiesReverseTheRows)
{
    ImageFile f;
    const size_t pixels = f.Add({1, 2, 3, 4, 5, 6});
    const size_t maskBody = f.Add({0x80, 0x40, 0x00});
    // One bit per component is enough for a usable stencil mask here, without an ImageMask entry.
    const CDPKValue mask = f.Stream(maskBody, {{"Width", Int(2)}, {"Height", Int(3)}, {"BitsPerComponent", Int(1)}});
    auto image = f.Load(f.Stream(
        pixels, {{"Width", Int(2)}, {"Height", Int(3)}, {"ColorSpace", f.Name("DeviceGray")}, {"Mask", mask}}));
    ASSERT_TRUE(image->PrepareFlippedImage());
    const DPKBitmapHeader* flipped = image->GetFlippedHeader();
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(flipped->width, 2);
    EXPECT_EQ(std::abs(flipped->height), 3);
    const int64_t stride = DPKBitmapStride(2, flipped->bitCount);
    // The copy may be a palette bitmap or 24 bits deep. Gray has the same value in its three
    // colour bytes, so reading the first byte of a pixel works for both: the step is 1 byte or 3.
    const int bytesPerPixel = flipped->bitCount / 8;
    // Row 0 of the copy is the image's last row (gray 5 and 6), whatever its
    // depth.
    const uint8_t* first = image->GetFlippedBits();
    EXPECT_EQ(first[0], 5);
    EXPECT_EQ(first[bytesPerPixel], 6);
    EXPECT_EQ(first[2 * stride], 1);

    ASSERT_TRUE(image->PrepareFlippedMask());
    const uint8_t* maskRows = image->GetFlippedMaskBits();
    // Only the first two bits of each row are pixels.
    EXPECT_EQ(maskRows[0] & 0xC0, 0x00);
    // Mask rows are 4 bytes apart. The stored rows 0x80, 0x40, 0x00 must come back as 0x00, 0x40,
    // 0x80. The flipped image and the flipped mask are prepared by separate calls, and each call
    // reports true once.
    EXPECT_EQ(maskRows[4] & 0xC0, 0x40);
    EXPECT_EQ(maskRows[8] & 0xC0, 0x80);
    EXPECT_FALSE(image->PrepareFlippedMask());
}

TEST(Image, ScaleSamplesNearestPicksTheCeilingColumn)
{
    // 5 x 2 samples of 2 components (rows padded to 12 bytes) into 2 x 1.
    const Bytes source = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0};
    Bytes target(4, 0xEE);
    // The second source row begins at byte 12, after two bytes of padding. Column 3 of it is 16,
    // 17 and column 4 is 18, 19. Reading the rows without the padding would start at byte 10 and
    // shift the result.
    DPKScaleSamplesNearest(source.data(), 5, 2, target.data(), 2, 1, 2);
    // Column ceil(5/2) = 3, then the last column; the last row.
    EXPECT_EQ(target, (Bytes{16, 17, 18, 19}));
}

TEST(Image, EqualDecodedImagesCompareEqual)
{
    ImageFile f;
    const size_t a = f.Add({1, 2, 3, 4});
    const size_t b = f.Add({1, 2, 3, 5});
    const size_t rgb = f.Add({1, 2, 3, 4, 5, 6});
    auto gray = [&](size_t body, const Entries& extra = {}) {
        // The extra entries let the same pixels be loaded with a colour key, so a difference
        // between two such images can come from the mask alone.
        Entries entries = {{"W", Int(2)}, {"H", Int(2)}, {"CS", f.Name("G")}};
        entries.insert(entries.end(), extra.begin(), extra.end());
        return f.Load(f.Stream(body, entries));
    };
    auto first = gray(a);
    auto same = gray(a);
    auto other = gray(b);
    auto keyed = gray(a, {{"Mask", PdfNumbers({1, 1})}});
    auto keyedElsewhere = gray(a, {{"Mask", PdfNumbers({2, 2})}});
    auto color = f.Load(f.Stream(rgb, {{"W", Int(2)}, {"H", Int(1)}, {"CS", f.Name("RGB")}}));

    // CompareDecoded is an ordering that tells whether the first image sorts before the second.
    // Two images are equal when neither sorts before the other, so both directions must be asked.
    // With one direction alone, an image that sorts after the other would pass as equal.
    auto equal = [](CDPKImage* x, CDPKImage* y) {
        return !CDPKImage::CompareDecoded(x, y) && !CDPKImage::CompareDecoded(y, x);
    };
    EXPECT_TRUE(equal(first.get(), same.get()));
    EXPECT_FALSE(equal(first.get(), other.get()));
    EXPECT_TRUE(CDPKImage::CompareDecoded(first.get(), other.get()));
    // The palette bitmap's longer header orders first.
    EXPECT_TRUE(CDPKImage::CompareDecoded(first.get(), color.get()));
    // Same pixels but different keys, 1 and 2. They draw differently, so they must not be treated
    // as one image.
    EXPECT_FALSE(equal(keyed.get(), keyedElsewhere.get()));
}

TEST(Image, MatrixBoundsHitTestsAndRectangles)
{
    CDPKImage image;
    EXPECT_EQ(image.GetKind(), kDPKResourceImage);
    // Filled with 5 so that each side must be written. The result is the unit square with its top
    // at 1, since PDF images are placed by mapping that square and y points up there.
    DPKRect box{5, 5, 5, 5};
    image.GetBBox(&box, nullptr);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 1);
    EXPECT_EQ(box.bottom, 0);

    DPKRect bounds;
    // A quarter turn: a point (u, v) goes to (100 - 10v, 50 + 20u), so the unit square covers x
    // from 90 to 100 and y from 50 to 70. In these bounds top is the smaller y, unlike the box
    // above.
    const DPKMatrix turned{0, 20, -10, 0, 100, 50};
    image.SetMatrix(&turned, bounds);
    EXPECT_DOUBLE_EQ(bounds.left, 90);
    EXPECT_DOUBLE_EQ(bounds.top, 50);
    EXPECT_DOUBLE_EQ(bounds.right, 100);
    EXPECT_DOUBLE_EQ(bounds.bottom, 70);
    // Without a matrix the bounds keep the values of the call before.
    image.SetMatrix(nullptr, bounds);
    EXPECT_DOUBLE_EQ(bounds.right, 100);

    const DPKMatrix placed{10, 0, 0, 10, 5, 5};
    // The matrix puts the unit square on 5 to 15 in both directions, so (6, 14) is inside and x =
    // 16 is outside. A point on the border does not count as a hit.
    EXPECT_TRUE(image.HitTest(6, 14, placed));
    EXPECT_FALSE(image.HitTest(5, 10, placed)); // on the edge
    EXPECT_FALSE(image.HitTest(16, 10, placed));

    // The rectangle is 2 wide and 5 high whatever the order of its sides. The scales 2 and 1.5
    // turn that into 4 by 7.5, and the expected result starts at the origin, 4 across and 8 down,
    // with the bottom negative.
    DPKRect rect{3, 7, 1, 2};
    image.TransformRect(rect, DPKMatrix{2, 0, 0, -1.5, 0.25, 0});
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 4);
    EXPECT_EQ(rect.bottom, -8);
}

// Drawing: a page of a small buffer with the PDF device on it, the image
// placed by the state's CTM, the page turned into the y-down device.
class ImagePage {
public:
    // The device matrix turns y over: page y becomes height - y, so page row 0 is the bottom of
    // the buffer. The state starts with the full page as its rectangle, top at height and bottom
    // at 0.
    ImagePage(int width, int height, uint32_t background = 0xFFFFFFFF)
        : target(width, height, background), toDevice{1, 0, 0, -1, 0, double(height)}
    {
        canvas = device.CreateTargetCanvas(1, &target.buffer, nullptr, nullptr);
        state = CDPKGState::Construct(CDPKGState::Create(), 0, DPKRect{0, double(height), double(width), 0});
    }
    // The state and the canvas are released here, while the device and the pixel buffer they work
    // with still exist; as members those are destroyed after this body.
    ~ImagePage()
    {
        delete state;
        device.ReleaseCanvas(canvas);
    }
    // The state and the canvas are owned by plain pointers, so a copy would release both a second
    // time.
    ImagePage(const ImagePage&) = delete;
    ImagePage& operator=(const ImagePage&) = delete;

    void SetFill(double r, double g, double b)
    {
        // The colour space is made on the first call and kept with one reference; later calls
        // change the three numbers. Without a call the state keeps the fill it was created with.
        if (state->fillColorSpace == nullptr) {
            state->fillColorSpace = CDPKColorSpace::Create(PdfName(DPKNames::DeviceRGB));
            state->fillColorSpace->AddRef();
        }
        state->fillColor[0] = r;
        state->fillColor[1] = g;
        state->fillColor[2] = b;
    }
    int Draw(CDPKImage& image, const DPKMatrix& ctm, void* passThrough = nullptr)
    {
        // SetCTM places the unit square of the image on the page, so it must come before the draw.
        // The returned number is that of CDPKImage::Draw: 1 when the image was drawn, 0 when it
        // was not.
        state->SetCTM(ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f);
        return image.Draw(&device, canvas, toDevice, nullptr, 0, state, passThrough, nullptr);
    }
    // The device pixel inside image pixel (column, row) of a width x height
    // image placed by ctm: the first image row is the top of the unit
    // square. Probed at the centre, or (inset below 0.5) that far into the
    // pixel's device box from its top-left corner, where an enlargement that
    // blends each pixel with the next still shows the pixel's own colour.
    uint32_t AtImagePixel(const DPKMatrix& ctm, int width, int height, int column, int row, double insetX = 0.5,
                          double insetY = 0.5) const
    {
        // Takes the four corners of the pixel through both matrices and keeps the smallest and
        // largest device coordinates, so a turned pixel gets its surrounding box. For a 4 x 4
        // image at {80, 0, 0, 80, 20, 20} on a page 120 high, pixel (0, 0) covers page y 80 to
        // 100, device y 20 to 40, and its centre is (30, 30).
        double left = 0, top = 0, right = 0, bottom = 0;
        for (int corner = 0; corner < 4; ++corner) {
            const double u = double(column + corner % 2) / width;
            // Image rows count downwards while v counts upwards, so row 0 begins at v = 1.
            const double v = 1 - double(row + corner / 2) / height;
            double px, py, dx, dy;
            DPKTransformPoint(u, v, px, py, ctm);
            DPKTransformPoint(px, py, dx, dy, toDevice);
            left = corner ? std::min(left, dx) : dx;
            right = corner ? std::max(right, dx) : dx;
            top = corner ? std::min(top, dy) : dy;
            bottom = corner ? std::max(bottom, dy) : dy;
        }
        return target.At(int(std::floor(left + insetX * (right - left))),
                         int(std::floor(top + insetY * (bottom - top))));
    }

    // Declared first and so destroyed last: the canvas draws into this buffer, and the device must
    // be able to release the canvas before the buffer goes.
    PixelTarget target;
    CPDFDrawDevice device;
    CDrawCanvas* canvas = nullptr;
    CDPKGState* state = nullptr;
    DPKMatrix toDevice;
};

// Packs a colour the way the buffer is read: alpha in the top byte, then red, green and blue.
// Fully red is 0xFFFF0000.
uint32_t Opaque(uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

// A 4 x 4 image whose every pixel differs: red from the column, green from
// the row, so a picture turned or mirrored the wrong way shows.
uint32_t Distinct(int column, int row) { return Opaque(uint8_t(30 + 60 * column), uint8_t(30 + 60 * row), 90); }

Bytes DistinctRgb(int w, int h)
{
    Bytes rgb;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            const uint32_t c = Distinct(column, row);
            // The samples go in red first, as the image stream expects them, not in the blue first
            // order of the bitmaps.
            rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    return rgb;
}

struct Placement {
    const char* name;
    DPKMatrix ctm;
    // Where in each pixel's device box to look at a transformed palette
    // bitmap (see AtImagePixel): the corner the enlargement blends from.
    double insetX;
    double insetY;
};

// Each image pixel lands where the matrix puts it: upright, under quarter
// turns (exact transposition), mirrored and under an angle that takes the
// general mapping; as a 24-bit bitmap handed to the device with a matrix,
// and as a palette bitmap transformed and blitted (enlarged by blending each
// pixel into the next, so looked at near the start of each pixel).
TEST(ImageDraw, EveryPixelLandsWhereTheMatrixPutsIt)
{
    // Side length 80 times the cosine and sine of 30 degrees, for a square turned without scaling.
    const double c30 = 80 * std::cos(3.1415926 / 6), s30 = 80 * std::sin(3.1415926 / 6);
    // The insets follow the corner that the enlargement starts from: the upright palette bitmap is
    // probed near the lower left of each pixel, the turned and mirrored ones near the upper left,
    // and the 30-degree one at the centre, because its pixels do not fill their boxes.
    const Placement placements[] = {
        {"upright", {80, 0, 0, 80, 20, 20}, 0.15, 0.85},    {"90", {0, 80, -80, 0, 100, 20}, 0.15, 0.15},
        {"270", {0, -80, 80, 0, 20, 100}, 0.15, 0.15},      {"180", {-80, 0, 0, -80, 100, 100}, 0.15, 0.15},
        {"mirrored", {-80, 0, 0, 80, 100, 20}, 0.15, 0.15}, {"30-degrees", {c30, s30, -s30, c30, 60, 10}, 0.5, 0.5},
    };
    const int w = 4, h = 4;
    for (const bool palette : {false, true}) {
        for (const Placement& p : placements) {
            SCOPED_TRACE(std::string(p.name) + (palette ? " palette" : " 24-bit"));
            ImageFile f;
            Bytes body;
            CDPKValue space;
            if (palette) {
                // Indexed over the same colours, one index per pixel.
                body.resize(w * h);
                for (int i = 0; i < w * h; ++i)
                    body[size_t(i)] = uint8_t(i);
                // The highest index is 15, one below the 16 pixels, and the lookup string has 48
                // bytes. Pixel i has index i, so the picture is the same as the 24-bit one and
                // only the drawing path differs.
                space =
                    f.Array({f.Name("Indexed"), f.Name("DeviceRGB"), Int(w * h - 1), PdfStringOf(DistinctRgb(w, h))});
            } else {
                body = DistinctRgb(w, h);
                space = f.Name("DeviceRGB");
            }
            const size_t index = f.Add(body);
            auto image = f.Load(f.Stream(index, {{"Width", Int(w)}, {"Height", Int(h)}, {"ColorSpace", space}}));
            // Guards the point of the loop: if both images loaded with the same depth, one of the
            // two drawing paths would go untested without a failure.
            ASSERT_EQ(image->GetHeader()->bitCount, palette ? 8 : 24);
            ImagePage page(120, 120);
            EXPECT_EQ(page.Draw(*image, p.ctm), 1);
            page.target.SavePNG(std::string("pdf-image-") + (palette ? "palette-" : "rgb-") + p.name);
            // The device scales 24-bit bitmaps itself, sampling pixel centres.
            const double insetX = palette ? p.insetX : 0.5;
            const double insetY = palette ? p.insetY : 0.5;
            for (int row = 0; row < h; ++row)
                for (int column = 0; column < w; ++column)
                    EXPECT_TRUE(NearColor(page.AtImagePixel(p.ctm, w, h, column, row, insetX, insetY),
                                          Distinct(column, row), 12))
                        << "image pixel " << column << "," << row << ": " << std::hex
                        << page.AtImagePixel(p.ctm, w, h, column, row, insetX, insetY);
        }
    }
}

// JPEG data held undecoded reaches the device, which decodes it; it comes
// out the right way up.
TEST(ImageDraw, HeldJpegImagesAreDrawnUpright)
{
    const int w = 16, h = 16;
    Bytes pixels;
    // The upper half is red and the lower half blue, so a picture drawn upside down swaps the two
    // probes below.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.insert(pixels.end(), y < h / 2 ? std::initializer_list<uint8_t>{230, 20, 20}
                                                  : std::initializer_list<uint8_t>{20, 20, 230});
    ImageFile f;
    const size_t index = f.Add(ImageSamples::MakeJpeg(pixels, w, h, 3, 95, false));
    auto image = f.Load(f.Stream(
        index,
        {{"Width", Int(w)}, {"Height", Int(h)}, {"ColorSpace", f.Name("DeviceRGB")}, {"Filter", f.Name("DCTDecode")}}));
    ASSERT_TRUE(image->HoldsDCTData());
    ImagePage page(64, 64);
    // The image covers 16 to 48 in both directions. The probes at y 20 and y 44 lie well inside
    // the halves, away from the edge at 32, and the tolerance of 24 leaves room for the loss of
    // JPEG coding.
    const DPKMatrix ctm{32, 0, 0, 32, 16, 16};
    page.Draw(*image, ctm);
    page.target.SavePNG("pdf-image-jpeg");
    EXPECT_TRUE(NearColor(page.target.At(32, 20), Opaque(230, 20, 20), 24)) << std::hex << page.target.At(32, 20);
    EXPECT_TRUE(NearColor(page.target.At(32, 44), Opaque(20, 20, 230), 24)) << std::hex << page.target.At(32, 44);
    EXPECT_EQ(page.target.At(5, 5), 0xFFFFFFFFu);
}

// A 2 x 2 stencil: samples 0 1 / 1 0. Painted samples take the fill colour,
// the others leave the page alone; Decode [1 0] swaps them; inside a Type 3
// glyph the palette takes the fill colour and the picture stays the same.
TEST(ImageDraw, StencilsPaintTheFillColour)
{
    struct Case {
        const char* name;
        bool inverted;
        bool type3;
    };
    const Case cases[] = {{"plain", false, false}, {"Decode [1 0]", true, false}, {"Type 3 glyph", false, true}};
    const uint32_t red = Opaque(255, 0, 0);
    const uint32_t white = 0xFFFFFFFF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFile f;
        // The rows are 01 and 10 in their top two bits. A sample of 0 paints unless Decode turns
        // it round, so pixels (0, 0) and (1, 1) take the colour in the plain case.
        const size_t index = f.Add({0x40, 0x80});
        Entries entries = {{"Width", Int(2)}, {"Height", Int(2)}, {"ImageMask", PdfBool(true)}};
        if (c.inverted)
            entries.push_back({"Decode", PdfNumbers({1, 0})});
        auto image = f.Load(f.Stream(index, entries));
        ImagePage page(40, 40);
        page.SetFill(1, 0, 0);
        // Must be set before the draw, which chooses the palette treatment by it.
        page.state->type3Glyph = c.type3 ? 1 : 0;
        const DPKMatrix ctm{20, 0, 0, 20, 10, 10};
        page.Draw(*image, ctm);
        page.target.SavePNG(std::string("pdf-image-stencil-") + (c.inverted ? "inverted"
                                                                 : c.type3  ? "type3"
                                                                            : "plain"));
        const uint32_t painted = red, unpainted = white;
        EXPECT_TRUE(NearColor(page.AtImagePixel(ctm, 2, 2, 0, 0), c.inverted ? unpainted : painted, 8));
        EXPECT_TRUE(NearColor(page.AtImagePixel(ctm, 2, 2, 1, 0), c.inverted ? painted : unpainted, 8));
        EXPECT_TRUE(NearColor(page.AtImagePixel(ctm, 2, 2, 0, 1), c.inverted ? painted : unpainted, 8));
        EXPECT_TRUE(NearColor(page.AtImagePixel(ctm, 2, 2, 1, 1), c.inverted ? unpainted : painted, 8));
        EXPECT_EQ(page.target.At(2, 2), white);
        // Reads the entry of the painted samples, which is entry 1 when the Decode swaps them and
        // entry 0 otherwise. Inside a glyph it has become red, blue first, so drawing changes the
        // loaded image itself; in the other cases it is still black.
        const uint8_t* palette = reinterpret_cast<const uint8_t*>(image->GetHeader()) + sizeof(DPKBitmapHeader);
        const Bytes entry(palette + (c.inverted ? 4 : 0), palette + (c.inverted ? 8 : 4));
        EXPECT_EQ(entry, c.type3 ? (Bytes{0, 0, 255, 0}) : (Bytes{0, 0, 0, 0}));
    }
}

// The masks: a colour key leaves the keyed pixels out, a stencil mask the
// pixels its 1 samples mark, a soft mask scales the image by its gray, all
// over a blue page.
TEST(ImageDraw, MasksLeaveTheirPixelsOut)
{
    const uint32_t blue = Opaque(0, 0, 255);
    const DPKMatrix ctm{40, 0, 0, 20, 10, 10};
    {
        SCOPED_TRACE("colour key");
        ImageFile f;
        // The key [0 0] matches the gray 0 alone. The first pixel lets the blue page through and
        // the second, 128, is drawn.
        const size_t index = f.Add({0, 128});
        auto image = f.Load(f.Stream(index, {{"Width", Int(2)},
                                             {"Height", Int(1)},
                                             {"ColorSpace", f.Name("DeviceGray")},
                                             {"Mask", PdfNumbers({0, 0})}}));
        ImagePage page(60, 40, blue);
        page.Draw(*image, ctm);
        page.target.SavePNG("pdf-image-color-key");
        EXPECT_TRUE(NearColor(page.AtImagePixel(ctm, 2, 1, 0, 0), blue, 8));
        EXPECT_TRUE(NearColor(page.AtImagePixel(ctm, 2, 1, 1, 0), Opaque(128, 128, 128), 8));
    }
    {
        SCOPED_TRACE("stencil mask");
        ImageFile f;
        const size_t pixels = f.Add({255, 0, 0, 255, 0, 0});
        // The top bits of 0x40 are 01, so the second pixel is marked and left out, and the first
        // one is drawn.
        const size_t maskBody = f.Add({0x40});
        const CDPKValue mask =
            f.Stream(maskBody, {{"Width", Int(2)}, {"Height", Int(1)}, {"BitsPerComponent", Int(1)}});
        auto image = f.Load(f.Stream(
            pixels, {{"Width", Int(2)}, {"Height", Int(1)}, {"ColorSpace", f.Name("DeviceRGB")}, {"Mask", mask}}));
        ASSERT_EQ(image->GetMaskMode(), kDPKMaskStencil);
        ImagePage page(60, 40, blue);
        page.Draw(*image, ctm);
        page.target.SavePNG("pdf-image-stencil-mask");
        EXPECT_TRUE(NearColor(page.AtImagePixel(ctm, 2, 1, 0, 0), Opaque(255, 0, 0), 8));
        EXPECT_TRUE(NearColor(page.AtImagePixel(ctm, 2, 1, 1, 0), blue, 8));
    }
    {
        SCOPED_TRACE("soft mask at alpha 0.5");
        ImageFile f;
        const size_t pixels = f.Add({255, 0, 0, 255, 0, 0});
        const size_t alpha = f.Add({255, 0});
        const CDPKValue softMask =
            f.Stream(alpha, {{"Width", Int(2)}, {"Height", Int(1)}, {"ColorSpace", f.Name("DeviceGray")}});
        auto image = f.Load(f.Stream(
            pixels, {{"Width", Int(2)}, {"Height", Int(1)}, {"ColorSpace", f.Name("DeviceRGB")}, {"SMask", softMask}}));
        ImagePage page(60, 40, blue);
        // The alpha multiplies with the mask: where the mask is 255, half of the red mixes with
        // half of the blue page to 128, 0, 128. Where it is 0, the page stays blue.
        page.state->fillAlpha = 0.5;
        page.Draw(*image, ctm);
        page.target.SavePNG("pdf-image-soft-mask");
        // The mask is blended from 255 to 0 while it is enlarged, so the first pixel is probed 3
        // percent in, at its first device column, before the mask has faded. The centre would
        // already show more blue than expected.
        EXPECT_TRUE(NearColor(page.AtImagePixel(ctm, 2, 1, 0, 0, 0.03), Opaque(128, 0, 128), 12))
            << std::hex << page.AtImagePixel(ctm, 2, 1, 0, 0, 0.03);
        EXPECT_TRUE(NearColor(page.AtImagePixel(ctm, 2, 1, 1, 0, 0.1), blue, 12));
    }
}

// A stencil mask finer than its image (4 x 2 samples over a 2 x 1 image)
// cuts each image pixel along its own grid, upright and turned a quarter.
TEST(ImageDraw, StencilMasksKeepTheirOwnGrid)
{
    const uint32_t blue = Opaque(0, 0, 255);
    // Samples of 1 leave the image out: 1 0 0 1 / 0 1 1 0.
    const int masked[2][4] = {{1, 0, 0, 1}, {0, 1, 1, 0}};
    const Placement placements[] = {{"upright", {40, 0, 0, 20, 10, 10}, 0.5, 0.5},
                                    {"90", {0, 40, -20, 0, 35, 10}, 0.5, 0.5}};
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        ImageFile f;
        const size_t pixels = f.Add({255, 0, 0, 0, 255, 0});
        // The top four bits are the samples: 0x90 is 1001 and 0x60 is 0110, the same pattern as
        // the table above.
        const size_t maskBody = f.Add({0x90, 0x60});
        const CDPKValue mask =
            f.Stream(maskBody, {{"Width", Int(4)}, {"Height", Int(2)}, {"BitsPerComponent", Int(1)}});
        auto image = f.Load(f.Stream(
            pixels, {{"Width", Int(2)}, {"Height", Int(1)}, {"ColorSpace", f.Name("DeviceRGB")}, {"Mask", mask}}));
        ASSERT_EQ(image->GetMaskMode(), kDPKMaskStencil);
        ImagePage page(60, 60, blue);
        // The fill is yellow, and the last two checks expect pure red and green, so a mask that
        // painted the fill colour instead of the image would be noticed.
        page.SetFill(1, 1, 0);
        page.Draw(*image, p.ctm);
        page.target.SavePNG(std::string("pdf-image-stencil-mask-grid-") + p.name);
        // The enlarged image blends from red into green, so an unmasked
        // sample is known by the page's blue being gone.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 4; ++column) {
                // The probes use the 4 x 2 grid of the mask, not the 2 x 1 grid of the image. A
                // mask reduced to the image's size would lose the pattern and fail here.
                const uint32_t seen = page.AtImagePixel(p.ctm, 4, 2, column, row, p.insetX, p.insetY);
                if (masked[row][column])
                    EXPECT_EQ(seen, blue) << "mask sample " << column << "," << row << ": " << std::hex << seen;
                else
                    EXPECT_LT(seen & 0xFF, 16u) << "mask sample " << column << "," << row << ": " << std::hex << seen;
            }
        // Samples 0 and 3 of the second row are unmasked and lie at the outer ends of the image,
        // where red and green have not yet mixed.
        EXPECT_TRUE(NearColor(page.AtImagePixel(p.ctm, 4, 2, 0, 1, 0.1, 0.5), Opaque(255, 0, 0), 24));
        EXPECT_TRUE(NearColor(page.AtImagePixel(p.ctm, 4, 2, 3, 1, 0.9, 0.5), Opaque(0, 255, 0), 24));
    }
}

TEST(ImageDraw, NothingIsDrawnWithoutStateDeviceOrPixels)
{
    ImageFile f;
    const size_t index = f.Add({1, 2});
    // There is no Height, so loading fails, and the image returned has no pixels to draw.
    auto image = f.Load(f.Stream(index, {{"Width", Int(3)}}));
    ImagePage page(20, 20);
    EXPECT_EQ(page.Draw(*image, DPKMatrix{10, 0, 0, 10, 5, 5}), 0);
    // All 20 x 20 = 400 pixels are still white, so a failed image leaves the page as it was.
    EXPECT_EQ(page.target.Count(0xFFFFFFFF), 400);
    auto good = f.Load(f.Stream(index, {{"Width", Int(2)}, {"Height", Int(1)}, {"ColorSpace", f.Name("G")}}));
    EXPECT_EQ(good->Draw(nullptr, page.canvas, page.toDevice, nullptr, 0, page.state, nullptr, nullptr), 0);
    EXPECT_EQ(good->Draw(&page.device, page.canvas, page.toDevice, nullptr, 0, nullptr, nullptr, nullptr), 0);
}

// Held samples are converted for the drawn size: a large image drawn small
// converts small.
TEST(ImageDraw, HeldSamplesConvertForTheDrawnSize)
{
    const int w = 64, h = 64;
    ImageFile f;
    // Four bytes per pixel, one for each CMYK component. CMYK is converted by colour, so its
    // samples are held after loading.
    const size_t index = f.Add(Bytes(size_t(w * h * 4), 40));
    auto image = f.Load(f.Stream(index, {{"Width", Int(w)}, {"Height", Int(h)}, {"ColorSpace", f.Name("DeviceCMYK")}}));
    ASSERT_TRUE(image->HoldsSamples());
    ImagePage page(40, 40);
    page.Draw(*image, DPKMatrix{10, 0, 0, 10, 10, 10});
    // 11 device pixels at 1.5 times: 17 of 64.
    EXPECT_EQ(image->GetHeader()->width, 17);
    EXPECT_TRUE(image->HoldsSamples());
    // At 30 units the same count gives 31 device pixels and 46.5 after the factor, more than half
    // of 64. The image is therefore converted at full size, and its samples are given up.
    page.Draw(*image, DPKMatrix{30, 0, 0, 30, 5, 5});
    EXPECT_EQ(image->GetHeader()->width, 64);
    EXPECT_FALSE(image->HoldsSamples());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
