/*
 * Exercises the image type from encoded bytes, files, bundle names or adopted memory through to
 * single pixels, and back out through the PNG and JPEG encoders. Small pictures with known ARGB
 * values are encoded in memory, some are written to a scratch folder, and the decoded result is
 * compared with the source values or with an eager decode of the same bytes. Deferred images are
 * asked for size, opacity and parts before any pixel, because the first pixel request is what
 * triggers their decode. Two tests reach beyond their own objects: one changes the current device
 * facts and puts them back, the other limits address space and therefore runs in a child process.
 */
#include "Platform/Graphics/Image.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/ImageCodec.h"

#include "support/common/ScratchFolder.h"
#include "support/images/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

using testimage::Bytes;
using testimage::Picture;

// Splits a 0xAARRGGBB word into red, green, blue, alpha order without scaling colour by alpha:
// 0x80112233 gives red 0x11, green 0x22, blue 0x33, alpha 0x80.
CColor255 Plain(uint32_t argb) { return {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)}; }

// Opaque red and blue squares of 2 x 2 pixels.
Picture Checks() { return testimage::Checker(6, 4, 0xFFFF0000, 0xFF0000FF); }

// Lays the picture out as BMP expects 24-bit pixels: blue first, rows padded to four bytes, last
// row first. Alpha is dropped, so only opaque pictures survive the trip unchanged.
Bytes Bmp24(const Picture& pic)
{
    // Rounds up to a multiple of four: 6 pixels take 18 bytes, and (18 + 3) & ~3 gives 20. The two
    // spare bytes stay zero from the vector's initialisation.
    const int rowBytes = (pic.width * 3 + 3) & ~3;
    Bytes data(static_cast<size_t>(rowBytes) * pic.height);
    for (int y = 0; y < pic.height; ++y) {
        uint8_t* row = data.data() + static_cast<size_t>(pic.height - 1 - y) * rowBytes; // bottom-up
        for (int x = 0; x < pic.width; ++x) {
            const uint32_t c = pic.At(x, y);
            row[x * 3] = uint8_t(c);
            row[x * 3 + 1] = uint8_t(c >> 8);
            row[x * 3 + 2] = uint8_t(c >> 16);
        }
    }
    return testimage::EncodeBMP(pic.width, pic.height, 24, 0, {}, data);
}

// Packs the pixels as interleaved red, green, blue bytes with no row padding, in the order the
// picture stores them. Alpha is dropped, as in the BMP helper.
Bytes Tiff(const Picture& pic)
{
    auto page = testimage::TiffPage::Make(pic.width, pic.height, 3, 8, PHOTOMETRIC_RGB);
    for (uint32_t c : pic.argb) {
        page.data.push_back(uint8_t(c >> 16));
        page.data.push_back(uint8_t(c >> 8));
        page.data.push_back(uint8_t(c));
    }
    return testimage::EncodeTIFF({page});
}

TEST(Image, DecodesTheEngineFormats)
{
    const Picture pic = Checks();
    struct Case {
        const char* format;
        Bytes bytes;
        // Also selects the reference picture: any non-zero tolerance makes the loop compare with
        // the one-colour red picture, so a case that encodes the checks must keep 0 here.
        int tolerance;
    };
    // Chroma subsampling mixes the colours of small checks: JPEG gets one colour.
    const Picture red = testimage::Checker(6, 4, 0xFFFF0000, 0xFFFF0000);
    const Case cases[] = {
        {"PNG", testimage::EncodePNG(pic), 0},
        {"JPEG", testimage::EncodeJPEG(red, 3, 100), 4},
        {"GIF", testimage::EncodeGIF(pic), 0},
        {"TIFF", Tiff(pic), 0},
        {"BMP", Bmp24(pic), 0},
    };
    for (const Case& c : cases) {
        // The last argument is the scale, which leaves the pixel counts alone and divides the size
        // in points: 6 x 4 pixels at scale 2 are 3 x 2 points.
        const CImage image = CImage::FromData(c.bytes.data(), c.bytes.size(), 2);
        ASSERT_TRUE(image) << c.format;
        EXPECT_EQ(image.PixelWidth(), 6) << c.format;
        EXPECT_EQ(image.PixelHeight(), 4) << c.format;
        EXPECT_EQ(image.Size(), MakeSize(3, 2)) << c.format;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const CColor255 want = Plain(c.tolerance ? red.At(x, y) : pic.At(x, y)), got = image.PixelAt(x, y);
                // With tolerance 0 this is an exact comparison, so the one loop serves both the
                // lossless formats and JPEG.
                EXPECT_NEAR(got.red, want.red, c.tolerance) << c.format << " " << x << "," << y;
                EXPECT_NEAR(got.blue, want.blue, c.tolerance) << c.format << " " << x << "," << y;
                EXPECT_EQ(got.alpha, 255) << c.format;
            }
        }
    }
}

// Each damaged input must give an image that tests false, not a partly decoded one. The deferred
// tests further down expect something different for files whose header is intact.
TEST(Image, DamagedOrTruncatedDataGivesNoImage)
{
    const Bytes png = testimage::EncodePNG(testimage::Checker(64, 64, 0xFF102030, 0xFF405060));
    const Bytes jpeg = testimage::EncodeJPEG(testimage::Checker(64, 64, 0xFF102030, 0xFF405060));
    Bytes damaged = png;
    // Starts beyond the PNG signature and header chunk, which take the first 33 bytes, so the size
    // still reads and the failure has to come from the body. XOR with a non-zero value changes
    // every byte it touches.
    for (size_t i = 60; i < damaged.size() - 20; i += 7) {
        damaged[i] ^= 0x5A;
    }
    const Bytes noise = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_FALSE(CImage::FromData(png.data(), png.size() / 2));
    EXPECT_FALSE(CImage::FromData(jpeg.data(), jpeg.size() / 2));
    EXPECT_FALSE(CImage::FromData(png.data(), 8)); // the signature only
    EXPECT_FALSE(CImage::FromData(damaged.data(), damaged.size()));
    EXPECT_FALSE(CImage::FromData(noise.data(), noise.size()));
    EXPECT_FALSE(CImage::FromData(nullptr, 10));
    EXPECT_FALSE(CImage::FromFile("/nonexistent/picture.png"));
    // The control: the intact bytes decode, so the failures above are due to the damage and not to
    // the source picture.
    EXPECT_TRUE(CImage::FromData(png.data(), png.size()));
}

TEST(Image, NamedPicturesAreReadOnceAndShared)
{
    ScratchFolder folder;
    folder.WriteFile("Cover.png", testimage::EncodePNG(Checks()));
    const CBundle bundle(folder.Path());
    const CImage first = CImage::Named("Cover.png", bundle);
    ASSERT_TRUE(first);
    // The name without its extension finds the same PNG file.
    const CImage byStem = CImage::Named("Cover", bundle);
    ASSERT_TRUE(byStem);
    // With the file gone, the next lookup can only be answered from what the earlier ones kept in
    // memory. Removing it sooner would make the first lookup fail.
    std::remove(folder.Join("Cover.png").c_str());
    const CImage again = CImage::Named("Cover.png", bundle);
    // Equal surface pointers show that the two images share one set of pixels, which equal colours
    // alone would not.
    EXPECT_EQ(again.Surface(), first.Surface()); // from the cache, the file is gone
    EXPECT_FALSE(CImage::Named("Missing.png", bundle));
    // A name that leads out of the bundle's folder gives an empty image, and so does a
    // default-constructed bundle below.
    EXPECT_FALSE(CImage::Named("../Cover.png", bundle));
    EXPECT_FALSE(CImage::Named("", bundle));
    EXPECT_FALSE(CImage::Named("Cover.png", CBundle()));
}

// The device's screen scale picks the @2x picture or the plain one, each
// falling back to the other; the scale gives the size in points.
TEST(Image, NamedPicturesFollowTheScreenScale)
{
    // The current device is state shared with code outside this test, so it is saved here and set
    // again at the end.
    const CDeviceFacts before = CurrentDevice();
    ScratchFolder folder;
    const Picture single = Checks();
    // Twice the size in each direction, 12 x 8 pixels, so that at scale 2 it covers the same 6 x 4
    // points as the plain picture at scale 1.
    const Picture doubled = testimage::Checker(2 * single.width, 2 * single.height, 0xFF00FF00, 0xFF000000);
    folder.WriteFile("Both.png", testimage::EncodePNG(single));
    folder.WriteFile("Both@2x.png", testimage::EncodePNG(doubled));
    folder.WriteFile("Plain.png", testimage::EncodePNG(single));
    folder.WriteFile("Double@2x.png", testimage::EncodePNG(doubled));
    const CBundle bundle(folder.Path());
    struct Case {
        double screenScale;
        const char* name;
        int pixelWidth;
        float scale;
    };
    // Screen scale 3 takes the @2x file and 0 takes the plain one. A name that already carries @2x
    // gets that file with scale 2 even on a scale 1 screen, and for "Both.png" the suffix is
    // looked for before the extension.
    const Case cases[] = {
        {2, "Both", doubled.width, 2},     {2, "Both.png", doubled.width, 2}, {1, "Both", single.width, 1},
        {2, "Plain", single.width, 1},     {1, "Double", doubled.width, 2},   {2, "Double.png", doubled.width, 2},
        {1, "Both@2x", doubled.width, 2},  {3, "Both", doubled.width, 2},     {0, "Both", single.width, 1},
    };
    for (const Case& c : cases) {
        // Starts from the saved facts each time, so only the screen scale differs between cases.
        CDeviceFacts facts = before;
        facts.screenScale = c.screenScale;
        SetCurrentDevice(facts);
        // "Both" is requested at scales 2, 1, 3 and 0 from one bundle, so a cached picture must
        // not be handed out for a screen scale that calls for the other file.
        const CImage image = CImage::Named(c.name, bundle);
        ASSERT_TRUE(image) << c.name << " at " << c.screenScale;
        EXPECT_EQ(image.PixelWidth(), c.pixelWidth) << c.name << " at " << c.screenScale;
        EXPECT_EQ(image.Scale(), c.scale) << c.name << " at " << c.screenScale;
        // The width in points is 6 in every case, either 12 / 2 or 6 / 1: the choice of file
        // changes sharpness, never layout.
        EXPECT_EQ(image.Size().width, float(single.width)) << c.name << " at " << c.screenScale;
    }
    SetCurrentDevice(before);
}

// A PNG picture of a bundle is decoded when its pixels are first asked
// for: before that its size is known and parts of it are deferred too; the
// pixels then equal an eager decode's. A body that does not decode reads as
// transparent pixels of the header's size.
TEST(Image, NamedPicturesDecodeWhenTheirPixelsAreAskedFor)
{
    ScratchFolder folder;
    // The second colour has alpha 0x80, which makes the picture non-opaque and lets the comparison
    // cover partly transparent pixels.
    const Picture pic = testimage::Checker(40, 30, 0xFFFF0000, 0x800000FF);
    const Bytes png = testimage::EncodePNG(pic);
    folder.WriteFile("Deferred.png", png);
    Bytes damaged = png;
    // Leaves the first 60 bytes alone, so the header still gives 40 x 30 and only the later decode
    // of the body can fail.
    for (size_t i = 60; i < damaged.size() - 20; i += 3) {
        damaged[i] ^= 0x5A;
    }
    folder.WriteFile("Damaged.png", damaged);
    const CBundle bundle(folder.Path());
    const CImage eager = CImage::FromData(png.data(), png.size());
    ASSERT_TRUE(eager);

    const CImage named = CImage::Named("Deferred.png", bundle);
    ASSERT_TRUE(named);
    EXPECT_EQ(named.PixelWidth(), 40);
    EXPECT_EQ(named.PixelHeight(), 30);
    EXPECT_FALSE(named.IsOpaque());
    // Taken before any pixel request, so the part has to remember its origin (5, 7) until the
    // decode happens.
    const CImage part = named.Part(MakeRect(5, 7, 20, 10));
    ASSERT_TRUE(part);
    EXPECT_EQ(part.PixelWidth(), 20);
    EXPECT_EQ(part.PixelHeight(), 10);
    // Asked from several threads at once, the pixels are made once.
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes only its own element and the vector never
    // reallocates, so no lock is needed around the results.
    std::vector<cairo_surface_t*> surfaces(4);
    for (size_t i = 0; i < surfaces.size(); ++i) {
        // The index is captured by value because the loop changes it while threads run. Even
        // threads ask the whole image and odd ones the part, so both routes to the shared decode
        // compete.
        threads.emplace_back([&, i] { surfaces[i] = (i % 2 ? part : named).Surface(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_NE(surfaces[0], nullptr);
    // Slots 0 and 2 came from the whole image, 1 and 3 from the part; a second decode would show
    // up as a different pointer within a pair.
    EXPECT_EQ(surfaces[2], surfaces[0]);
    EXPECT_EQ(surfaces[3], surfaces[1]);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(named.PixelAt(x, y), eager.PixelAt(x, y)) << x << "," << y;
        }
    }
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Pixel (0, 0) of the part is (5, 7) of the whole picture.
            ASSERT_EQ(part.PixelAt(x, y), eager.PixelAt(x + 5, y + 7)) << x << "," << y;
        }
    }

    const CImage broken = CImage::Named("Damaged.png", bundle);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken.PixelWidth(), 40);
    ASSERT_NE(broken.Surface(), nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(broken.Surface()), 40);
    EXPECT_EQ(broken.PixelAt(0, 0).alpha, 0);
    EXPECT_EQ(broken.Part(MakeRect(0, 0, 4, 4)).PixelAt(1, 1).alpha, 0);
    // A header that does not read gives no picture at all.
    folder.WriteFile("Cut.png", Bytes(png.begin(), png.begin() + 12));
    // Twelve bytes hold the eight-byte signature and the first chunk's length, but nothing of the
    // picture's size.
    EXPECT_FALSE(CImage::Named("Cut.png", bundle));
}

// A JPEG file waits as a PNG does: its header gives the size, its pixels
// are an eager decode's, and a body cut short reads as transparent pixels.
TEST(Image, JpegFilesDecodeWhenTheirPixelsAreAskedFor)
{
    ScratchFolder folder;
    const Bytes jpeg = testimage::EncodeJPEG(testimage::Checker(64, 48, 0xFF102030, 0xFF405060));
    folder.WriteFile("photo.jpg", jpeg);
    folder.WriteFile("cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    // Four bytes end before the frame header, which is where a JPEG stores its width and height.
    folder.WriteFile("header-cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + 4));
    const CImage eager = CImage::FromData(jpeg.data(), jpeg.size());
    ASSERT_TRUE(eager);
    const CImage lazy = CImage::DeferredFromFile(folder.Join("photo.jpg"));
    ASSERT_TRUE(lazy);
    EXPECT_EQ(lazy.PixelWidth(), 64);
    EXPECT_EQ(lazy.PixelHeight(), 48);
    EXPECT_EQ(lazy.IsOpaque(), eager.IsOpaque());
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(lazy.PixelAt(x, y), eager.PixelAt(x, y)) << x << "," << y;
    // Half a file is enough here because the size is read from the header, whereas FromData
    // rejects the same kind of cut at once since it decodes immediately.
    const CImage cut = CImage::DeferredFromFile(folder.Join("cut.jpg"));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut.PixelWidth(), 64);
    EXPECT_EQ(cut.PixelAt(10, 40).alpha, 0);
    EXPECT_FALSE(CImage::DeferredFromFile(folder.Join("header-cut.jpg")));
    EXPECT_FALSE(CImage::DeferredFromFile(folder.Join("missing.jpg")));
}

// Copies share the caller's buffer, and the release function runs when the last of them goes. The
// inner block ends their lifetime before the count is checked, while the captured counter is still
// alive.
TEST(Image, AdoptedPixelsAreFreedOnceByTheLastCopy)
{
    int freed = 0;
    // Four bytes per pixel, 2 pixels per row and 3 rows: 24 bytes, with the 8 bytes per row that
    // are passed to Adopt.
    auto* pixels = new uint8_t[4 * 2 * 3];
    for (int i = 0; i < 24; i += 4) {
        pixels[i] = 0x30;     // blue
        pixels[i + 1] = 0x20; // green
        pixels[i + 2] = 0x10; // red
        // Zero would mean transparent if it were taken as alpha; the check below expects 255 all
        // the same.
        pixels[i + 3] = 0x00; // not read
    }
    {
        CImage image = CImage::Adopt(pixels, 2, 3, 8, EPixelFormat::kOpaqueXRGB, 2, [&](uint8_t* p) {
            ++freed;
            delete[] p;
        });
        ASSERT_TRUE(image);
        EXPECT_TRUE(image.IsOpaque());
        EXPECT_EQ(image.PixelAt(1, 2), (CColor255{0x10, 0x20, 0x30, 255}));
        CImage copy = image;
        // Dropping the original must not release the buffer, because the copy still uses it.
        image = CImage();
        EXPECT_EQ(freed, 0);
        pixels[0] = 0x99; // not copied: the image shows the caller's bytes
        EXPECT_EQ(copy.PixelAt(0, 0).blue, 0x99);
    }
    EXPECT_EQ(freed, 1);
    // One pixel needs only 4 bytes, but a row length of 6 is not a multiple of four, as rows of
    // 32-bit pixels require, so Adopt refuses it.
    uint8_t odd[12] = {};
    EXPECT_FALSE(CImage::Adopt(odd, 1, 2, 6, EPixelFormat::kOpaqueXRGB, 1, nullptr));
}

TEST(Image, PartsAndClearedCopies)
{
    const Bytes png = testimage::EncodePNG(Checks());
    const CImage image = CImage::FromData(png.data(), png.size(), 2);
    // The rectangle is in pixels, not points: a width of 3 gives 3 pixels although the scale is 2.
    const CImage part = image.Part(MakeRect(1, 1, 3, 2));
    ASSERT_TRUE(part);
    EXPECT_EQ(part.PixelWidth(), 3);
    EXPECT_EQ(part.PixelHeight(), 2);
    EXPECT_EQ(part.Scale(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(part.PixelAt(x, y), image.PixelAt(x + 1, y + 1));
        }
    }
    // The left edge 4.5 moves out to 4 and the right edge is cut to 6, leaving 2 columns; rows -3
    // to 7 are cut to 0 to 4, leaving 4.
    const CImage cut = image.Part(MakeRect(4.5, -3, 10, 10)); // made whole and cut to the image
    EXPECT_EQ(cut.PixelWidth(), 2);
    EXPECT_EQ(cut.PixelHeight(), 4);
    // Starts exactly at the right edge of the 6-pixel image, so nothing overlaps and the result is
    // empty.
    EXPECT_FALSE(image.Part(MakeRect(6, 0, 3, 3)));
    EXPECT_FALSE(image.Part(NullRect()));

    // Points at scale 2: (0, 0, 1.5, 1) is three columns and two rows.
    const CImage cleared = image.WithClearedRect(MakeRect(0, 0, 1.5, 1));
    EXPECT_EQ(cleared.Scale(), 2);
    EXPECT_FALSE(cleared.IsOpaque());
    // Pixel (2, 1) is the last corner of the cleared area; (3, 1) and (0, 2) are its nearest
    // neighbours to the right and below, and must be untouched.
    EXPECT_EQ(cleared.PixelAt(2, 1).alpha, 0);
    EXPECT_EQ(cleared.PixelAt(3, 1), image.PixelAt(3, 1));
    EXPECT_EQ(cleared.PixelAt(0, 2), image.PixelAt(0, 2));
}

TEST(Image, PngRoundTripIsExact)
{
    auto context = CGraphicsContext::CreateBitmap(nullptr, 16, 8, 0, EPixelFormat::kPremultipliedARGB);
    for (int x = 0; x < 16; ++x) {
        // Each column has its own colour and alpha, from 1/16 up to fully opaque, so rounding
        // between premultiplied and plain colour is tried at sixteen alpha levels.
        context->SetFillColor(MakeColor(x / 15.0, 1 - x / 15.0, 0.3, (x + 1) / 16.0));
        context->FillRect(MakeRect(x, 0, 1, 8));
    }
    // Adds one row of fully transparent pixels, which the fills above do not produce.
    context->ClearRect(MakeRect(0, 0, 16, 1));
    const CImage image = context->MakeImage();
    std::vector<uint8_t> png;
    ASSERT_EQ(EncodePNG(image, &png), kOk);
    const CImage back = CImage::FromData(png.data(), png.size());
    ASSERT_TRUE(back);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(back.PixelAt(x, y), image.PixelAt(x, y)) << x << "," << y;
        }
    }
    // Opaque images are written without alpha.
    auto opaque = CGraphicsContext::CreateBitmap(nullptr, 3, 3, 0, EPixelFormat::kOpaqueXRGB);
    opaque->SetFillColor(MakeColor255(12, 34, 56));
    opaque->FillRect(MakeRect(0, 0, 3, 3));
    // The vector still holds the previous file. The checks that follow read from its start, so the
    // encoder has to replace the contents and not append to them.
    ASSERT_EQ(EncodePNG(opaque->MakeImage(), &png), kOk);
    // Byte 25 follows the signature (8), the chunk's length and type (8), width and height (8) and
    // the bit depth (1).
    EXPECT_EQ(png[25], 2); // colour type RGB
    EXPECT_EQ(CImage::FromData(png.data(), png.size()).PixelAt(2, 2), (CColor255{12, 34, 56, 255}));
    // So are images with alpha whose pixels are all opaque; one pixel that
    // is not keeps the alpha channel.
    auto covered = CGraphicsContext::CreateBitmap(nullptr, 4, 3, 0, EPixelFormat::kPremultipliedARGB);
    covered->SetFillColor(MakeColor255(200, 100, 50));
    covered->FillRect(MakeRect(0, 0, 4, 3));
    ASSERT_EQ(EncodePNG(covered->MakeImage(), &png), kOk);
    EXPECT_EQ(png[25], 2);
    EXPECT_EQ(CImage::FromData(png.data(), png.size()).PixelAt(3, 2), (CColor255{200, 100, 50, 255}));
    covered->ClearRect(MakeRect(3, 2, 1, 1));
    const CImage holed = covered->MakeImage();
    ASSERT_EQ(EncodePNG(holed, &png), kOk);
    EXPECT_EQ(png[25], 6); // colour type RGBA
    const CImage back2 = CImage::FromData(png.data(), png.size());
    int transparent = 0;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(back2.PixelAt(x, y), holed.PixelAt(x, y)) << x << "," << y;
            // Counting makes sure the cleared pixel really is in the image, wherever it lies;
            // without it, the comparison could pass on a picture with no hole.
            transparent += holed.PixelAt(x, y).alpha == 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(transparent, 1);
    EXPECT_EQ(EncodePNG(CImage(), &png), kInvalidArgument);
}

// Peak signal-to-noise ratio in decibels over red, green and blue, ignoring alpha. Loops over the
// size of the first image, so the second must be at least as large.
double Psnr(const CImage& a, const CImage& b)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < a.PixelHeight(); ++y) {
        for (int x = 0; x < a.PixelWidth(); ++x) {
            const CColor255 p = a.PixelAt(x, y), q = b.PixelAt(x, y);
            for (int d : {p.red - q.red, p.green - q.green, p.blue - q.blue}) {
                sum += d * d;
                ++count;
            }
        }
    }
    // Equal images would divide by zero, so they get 99, as does an empty first image, where the
    // count is zero too. A mean squared error of 1 gives about 48.1.
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / count));
}

TEST(Image, JpegAtBestQualityKeepsThePicture)
{
    auto context = CGraphicsContext::CreateBitmap(nullptr, 64, 64, 0, EPixelFormat::kOpaqueXRGB);
    context->DrawLinearGradient({{0, MakeColor(0.9, 0.2, 0.1)}, {1, MakeColor(0.1, 0.5, 0.9)}}, MakePoint(0, 0),
                                MakePoint(64, 64), kGradientDrawsBeforeStart | kGradientDrawsAfterEnd);
    context->SetFillColor(MakeColor(1, 1, 0.8));
    context->FillEllipseInRect(MakeRect(16, 16, 32, 24));
    const CImage image = context->MakeImage();
    std::vector<uint8_t> best, small;
    ASSERT_EQ(EncodeJPEG(image, 1.0, &best), kOk);
    ASSERT_EQ(EncodeJPEG(image, 0.1, &small), kOk);
    EXPECT_LT(small.size(), best.size());
    const CImage back = CImage::FromData(best.data(), best.size());
    ASSERT_TRUE(back);
    // 40 dB allows a mean squared error of about 6.5 per channel, since 255 * 255 / 6.5 is roughly
    // 10000.
    EXPECT_GE(Psnr(image, back), 40.0);
    EXPECT_EQ(EncodeJPEG(CImage(), 1.0, &best), kInvalidArgument);
}

// Encodes a noisy picture with too little memory left for libjpeg's output
// and exits 0 when that came back as a failure (libjpeg's own handler would
// end the process with another status).
[[noreturn]] void EncodeWithoutMemory()
{
    constexpr int side = 1200;
    auto context = CGraphicsContext::CreateBitmap(nullptr, side, side, 0, EPixelFormat::kOpaqueXRGB);
    uint8_t* data = context->Data();
    uint32_t seed = 7;
    for (int i = 0; i < side * side * 4; ++i) {
        // A linear congruential generator with a fixed seed gives the same noise on each run, and
        // unsigned overflow wraps as it needs. Noise compresses badly, so the JPEG outgrows the
        // little memory left.
        seed = seed * 1103515245u + 12345u;
        // Takes the higher bits because the low bits of such a generator repeat after short
        // cycles.
        data[i] = static_cast<uint8_t>(seed >> 16);
    }
    const CImage image = context->MakeImage();
    // Whatever the context alone holds has to be released before the size is measured; freed
    // later, it would become extra room under the limit.
    context.reset();
    std::vector<uint8_t> out;
    out.reserve(64);
    // Large blocks from fresh mappings, so the limit below holds.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    // Returns free heap memory to the system, so that it is neither counted below nor available to
    // the encoder afterwards.
    malloc_trim(0);
    long pages = 0;
    // The first field of statm is the total virtual size in pages, the same quantity that
    // RLIMIT_AS restricts.
    std::ifstream("/proc/self/statm") >> pages;
    rlimit limit{};
    // Leaves 2 MiB above the present size: 5000 pages of 4096 bytes would give 20480000 + 2097152
    // = 22577152. The hard limit drops as well, so an ordinary process cannot raise it again.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (2 << 20);
    setrlimit(RLIMIT_AS, &limit);
    const int result = EncodeJPEG(image, 1.0, &out);
    // Success needs both the error code and an empty output, so a partly written JPEG counts as a
    // failure. _Exit skips destructors and exit handlers, which might need memory themselves.
    std::_Exit(result == kIOError && out.empty() ? 0 : 1);
}

TEST(Image, JpegEncodingErrorIsAFailureNotAnExit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address-space limit leaves the sanitizer's own allocator no room";
#endif
    // A fresh process: the heap and the arenas of earlier tests would hold
    // the output under the limit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process takes the memory limit and the malloc settings with it when it ends, so
    // later tests run without them.
    EXPECT_EXIT(EncodeWithoutMemory(), ::testing::ExitedWithCode(0), "");
}

} // namespace
}  // namespace ORVIA_UNITY_ID
