/*
 * These tests pin down the static helpers of CMKDocEngineBuilder: character classes, string
 * conversion, box geometry, paint boxes, device records, page backgrounds, images made from raw
 * pixels and tile files. Where screen scale, margins or the shared page buffer matter, a KitScope
 * is set up first, usually with a chosen device profile, because the helpers take those values
 * from global state and not from arguments. Pixel tests build their input with Picture and read
 * results back with At, both of which assume four bytes a pixel, blue first. Most tests run a
 * table of cases through one loop, so a new case is normally a new row.
 */
#include "Classes/Kit/Core/DocEngineBuilder.h"

#include "Classes/Kit/Core/BitMap.h"
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "support/common/ScratchFolder.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

namespace ORVIA_UNITY_ID {

// Most rows sit on either side of a range's edge: 64 counts and 91 does not, 127 does not and 128
// does, 254 does and 255 does not, 65342 does and 65343 does not. Tab and space count as
// punctuation while newline does not.
TEST(DocEngineBuilderTest, PunctuationTable)
{
    const struct {
        int c;
        bool punct;
    } cases[] = {
        {65, false},   {46, true},    {12290, true}, {8216, true},  {8217, false}, {48, false},  {32, true},
        {47, true},    {58, true},    {64, true},    {91, false},   {96, false},   {123, false}, {127, false},
        {128, true},   {254, true},   {255, false},  {9, true},     {10, false},   {8220, true}, {8221, true},
        {65342, true}, {65343, false}, {12306, false}, {0x20000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMKDocEngineBuilder::isPunct(c.c), c.punct) << c.c;
}

// Only ASCII letters and digits count as alphanumeric, so 233 and 0x4E00 are refused although both
// are letters in Unicode. Tab and space are special; newline is not.
TEST(DocEngineBuilderTest, LettersDigitsAndSpaces)
{
    const struct {
        int c;
        bool alnum, special;
    } cases[] = {
        {'a', true, false}, {'Z', true, false}, {'5', true, false},  {233, false, false},
        {'_', false, false}, {9, false, true},  {32, false, true},   {10, false, false},
        {0x4E00, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CMKDocEngineBuilder::isAlphaOrNumber(c.c), c.alnum) << c.c;
        EXPECT_EQ(CMKDocEngineBuilder::isSpecial(c.c), c.special) << c.c;
    }
}

// Whole characters cross both ways: a character past the basic plane is one
// engine unit and comes back as itself.
TEST(DocEngineBuilderTest, WideStringsKeepWholeCharacters)
{
    const struct {
        std::u16string text;
        std::wstring wide;
    } cases[] = {
        {u"\U00020000", L"\U00020000"},
        {u"a\U00020000b\u4E66", L"a\U00020000b\u4E66"},
        {u"\U0001F600\U0010FFFF", L"\U0001F600\U0010FFFF"},
        {u"plain", L"plain"},
    };
    for (const auto& c : cases) {
        // The array belongs to the caller and goes back through deleteWChar once the round trip is
        // checked. U+20000 takes two units in the UTF-16 text but must fill a single wchar_t, so
        // the expected wide strings rely on a 32-bit wchar_t.
        wchar_t* wide = CMKDocEngineBuilder::NSStringToWCharArray(c.text);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::wstring(wide), c.wide);
        EXPECT_EQ(wide[c.wide.size()], L'\0');
        EXPECT_EQ(CMKDocEngineBuilder::WCharArrayToNSString(wide), c.text);
        CMKDocEngineBuilder::deleteWChar(wide);
    }
    // Empty text yields a null pointer and not an empty array, so callers must expect null. The
    // other two helpers accept that null, which lets an empty string make the full round trip
    // without a special case.
    EXPECT_EQ(CMKDocEngineBuilder::NSStringToWCharArray(u""), nullptr);
    EXPECT_EQ(CMKDocEngineBuilder::WCharArrayToNSString(nullptr), u"");
    CMKDocEngineBuilder::deleteWChar(nullptr);
}

TEST(DocEngineBuilderTest, BoxIntersection)
{
    // A box holds its four edges, not an origin and a size. The overlap takes the larger left and
    // top and the smaller right and bottom: {0, 0, 10, 10} with {5, 5, 20, 20} gives {5, 5, 10,
    // 10}. Boxes that only touch keep their place with zero width, while separate boxes collapse
    // to all zeros.
    const struct {
        __EK_BOX a, b, out;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}}, // touching: no width
        {{0, 0, 10, 10}, {11, 0, 20, 10}, {0, 0, 0, 0}},    // apart
        {{0, 0, 10, 10}, {0, 11, 10, 20}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const __EK_BOX got = CMKDocEngineBuilder::getBoxIntersect(c.a, c.b);
        EXPECT_EQ(got.left, c.out.left);
        EXPECT_EQ(got.top, c.out.top);
        EXPECT_EQ(got.right, c.out.right);
        EXPECT_EQ(got.bottom, c.out.bottom);
    }
}

TEST(DocEngineBuilderTest, FileNameAfterTheLastSlash)
{
    EXPECT_EQ(CMKDocEngineBuilder::getFileNameByExt(u"/a/b/c.txt"), u"c.txt");
    EXPECT_EQ(CMKDocEngineBuilder::getFileNameByExt(u"c.txt"), u"c.txt");
}

// The paint box and pixel size of a 320 x 480 page on each device: the EPUB
// page's size is its text area, the margins lie outside it.
TEST(DocEngineBuilderTest, RenderPageSizeOnEachDevice)
{
    // Left and top are margin times scale. On the phone, at scale 2 with margins 10 and 15, that
    // is 20 and 30. EPUB adds the margin to the far side, 2 * (320 + 10) = 660, and the other
    // types take it off, 2 * (320 - 10) = 620. The plain tablet has scale 1 and margins 40 and 50.
    // The pixel size is page size times scale for every type.
    const struct {
        pf::EDeviceProfile profile;
        int type;
        __EK_BOX box;
        int width, height;
    } cases[] = {
        {pf::EDeviceProfile::kPhone, kMKDocTypeEPUB, {20, 30, 660, 990}, 640, 960},
        {pf::EDeviceProfile::kPhone, kMKDocTypeTXT, {20, 30, 620, 930}, 640, 960},
        {pf::EDeviceProfile::kPhone, kMKDocTypeVELM, {20, 30, 620, 930}, 640, 960},
        {pf::EDeviceProfile::kTablet, kMKDocTypeEPUB, {40, 50, 360, 530}, 320, 480},
        {pf::EDeviceProfile::kTablet, kMKDocTypeTXT, {40, 50, 280, 430}, 320, 480},
        {pf::EDeviceProfile::kTabletRetina, kMKDocTypeEPUB, {80, 100, 720, 1060}, 640, 960},
        {pf::EDeviceProfile::kTabletRetina, kMKDocTypePDF, {80, 100, 560, 860}, 640, 960},
    };
    for (const auto& c : cases) {
        KitScope kit(c.profile);
        __EK_BOX box;
        int width = 0, height = 0;
        CMKDocEngineBuilder::getRenderPageSize({320, 480}, &box, &width, &height, c.type);
        EXPECT_EQ(box.left, c.box.left) << c.type;
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The offset call gets neither page size nor type, so it must agree with the box's corner
        // from the device and margins alone.
        __EK_POS offset;
        CMKDocEngineBuilder::getRenderOffset(&offset);
        EXPECT_EQ(offset.x, c.box.left);
        EXPECT_EQ(offset.y, c.box.top);
    }
    // The margins the application set are the ones taken.
    KitScope kit(pf::EDeviceProfile::kPhone);
    CMKSettingData::sharedSetting()->setNMarginX(10);
    CMKSettingData::sharedSetting()->setNMarginY(15);
    __EK_BOX box;
    // Both size outputs may be null when only the box is wanted. The half point must survive the
    // scaling: 2 * (320.5 + 10) is 661, whereas a width cut to 320 first would give 660.
    CMKDocEngineBuilder::getRenderPageSize({320.5f, 480.7f}, &box, nullptr, nullptr, kMKDocTypeEPUB);
    EXPECT_DOUBLE_EQ(box.right, 2 * (320.5f + 10.0));
}

TEST(DocEngineBuilderTest, DeviceRecords)
{
    KitScope kit(pf::EDeviceProfile::kTablet);
    uint8_t pixels[16];
    __EK_BITMAPBUFFER_DEV dev{};
    CMKDocEngineBuilder::setBaseDevOption(&dev, 96, 3, 2, pixels);
    EXPECT_EQ(dev.nWidth, 3);
    EXPECT_EQ(dev.nHeight, 2);
    EXPECT_EQ(dev.nFormat, 1);
    // Stride counts bytes: three pixels of four bytes each.
    EXPECT_EQ(dev.nStride, 12);
    EXPECT_EQ(dev.nDpi, 96);
    EXPECT_EQ(dev.pData, pixels);
    // Without pixels the pointer stays as it was.
    CMKDocEngineBuilder::setBaseDevOption(&dev, 5, 4, static_cast<uint8_t*>(nullptr));
    // This overload is given no resolution and takes the device's, 132 for the tablet profile. The
    // stride follows the new width, 5 * 4 = 20.
    EXPECT_EQ(dev.nDpi, 132);
    EXPECT_EQ(dev.nStride, 20);
    EXPECT_EQ(dev.pData, pixels);
    // Passing true points the record at the shared page buffer, so whatever is drawn through it
    // lands in the memory CMKBitMap owns.
    CMKDocEngineBuilder::setBaseDevOption(&dev, 5, 4, true);
    EXPECT_EQ(dev.pData, CMKDocEngineBuilder::getPageImageByte());
    EXPECT_EQ(dev.pData, CMKBitMap::sharedBitMap()->getMapBytes());
}

// A pixel of a buffer as (red, green, blue).
struct Rgb {
    int r, g, b;
    // EXPECT_EQ needs this comparison, and the stream operator below lets a failed check print the
    // three channels.
    bool operator==(const Rgb&) const = default;
};
// The width is the buffer's row length in pixels and must match how the buffer was filled, or the
// index lands in another row. Memory order is blue, green, red, hence the reversed reads; the
// fourth byte is ignored.
Rgb At(const std::vector<uint8_t>& buffer, int width, int x, int y)
{
    const uint8_t* p = &buffer[(size_t(y) * width + x) * 4];
    return {p[2], p[1], p[0]};
}
std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << c.r << "," << c.g << "," << c.b; }

// A picture of opaque rows, top first.
pf::CImage Picture(int width, const std::vector<Rgb>& rows)
{
    const int height = int(rows.size());
    // Release gives up the buffer's ownership and createImageByARGBData takes it over at the end,
    // so nothing here frees the pixels.
    uint8_t* pixels = CMKPageBuffer::Allocate(width, height).Release();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pixels + (size_t(y) * width + x) * 4;
            p[0] = uint8_t(rows[y].b);
            p[1] = uint8_t(rows[y].g);
            p[2] = uint8_t(rows[y].r);
            p[3] = 0xFF;
        }
    return CMKDocEngineBuilder::createImageByARGBData(pixels, width, height);
}

TEST(DocEngineBuilderTest, BackgroundOfEachKind)
{
    KitScope kit;
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, white{255, 255, 255};
    const int w = 4, h = 5;
    // 4 * 5 * 4 = 80 bytes, exactly one page; the refusal further down passes 79.
    const int64_t size = w * h * 4;

    std::vector<uint8_t> buffer(size, 0);
    uint8_t* pixels = buffer.data();
    // With neither colour nor picture the page turns white. Starting from zeros proves that every
    // byte was written.
    EXPECT_TRUE(CMKDocEngineBuilder::setEnvironmentBackgroundImageData(&pixels, w, h, size, std::nullopt, {}, false));
    EXPECT_EQ(buffer, std::vector<uint8_t>(size, 0xFF));

    // A colour wins over a picture: the blue picture is passed as well, yet the whole page must
    // come out red.
    EXPECT_TRUE(CMKDocEngineBuilder::setEnvironmentBackgroundImageData(&pixels, w, h, size, pf::MakeColor(1, 0, 0),
                                                                       Picture(1, {blue}), false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(At(buffer, w, x, y), red);

    // Stretched: the picture's top row over the upper part of the page.
    const pf::CImage twoRows = Picture(1, {red, blue});
    // Two picture rows over four page rows give each colour two rows. Row 2, the first below the
    // seam, must already be pure blue, so the colours may not blend there.
    std::vector<uint8_t> tall(4 * 4 * 4, 0);
    uint8_t* tallPixels = tall.data();
    EXPECT_TRUE(CMKDocEngineBuilder::setEnvironmentBackgroundImageData(&tallPixels, 4, 4, 64, std::nullopt, twoRows,
                                                                       true));
    EXPECT_EQ(At(tall, 4, 0, 0), red);
    EXPECT_EQ(At(tall, 3, 1, 1), red);
    EXPECT_EQ(At(tall, 4, 2, 2), blue);
    EXPECT_EQ(At(tall, 4, 3, 3), blue);

    // Tiled: whole copies stand on the bottom edge, upright.
    EXPECT_TRUE(CMKDocEngineBuilder::setEnvironmentBackgroundImageData(&pixels, w, h, size, std::nullopt, twoRows,
                                                                       false));
    // Counted from the bottom of a five-row page, two-row copies fill rows 3 to 4 and 1 to 2. Row
    // 0 has space for only the lower row of a third copy, which is blue.
    const Rgb rows[] = {blue, red, blue, red, blue};
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(At(buffer, w, 1, y), rows[y]) << y;

    // A byte count short of the page paints nothing.
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_FALSE(CMKDocEngineBuilder::setEnvironmentBackgroundImageData(&pixels, w, h, size - 1, pf::MakeColor(1, 0, 0),
                                                                        {}, false));
    EXPECT_EQ(buffer, std::vector<uint8_t>(size, 0));
    uint8_t* none = nullptr;
    EXPECT_FALSE(CMKDocEngineBuilder::setEnvironmentBackgroundImageData(&none, w, h, size, std::nullopt, {}, false));
    (void)white;
}

TEST(DocEngineBuilderTest, SharedBufferBackground)
{
    KitScope kit(pf::EDeviceProfile::kTablet);
    const std::shared_ptr<CMKBitMap> map = CMKBitMap::sharedBitMap();
    CMKDocEngineBuilder::reSizeMap({800, 1100});
    // The map was fetched before the resize and still reports the new size, so the shared object
    // grows in place and is not replaced.
    EXPECT_EQ(map->getMapSize(), (pf::CSize{800, 1100}));
    // The byte count is read after the resize, so it describes the 800 x 1100 buffer and not the
    // tablet's original one.
    EXPECT_TRUE(CMKDocEngineBuilder::setEnvironmentBackgroundWidth(800, 1100, map->imageSize(),
                                                                   pf::MakeColor(0, 0, 1), {}, false));
    EXPECT_EQ(map->getMapBytes()[0], 0xFF);
    EXPECT_EQ(map->getMapBytes()[2], 0x00);
    CMKDocEngineBuilder::erasePageImage();
    // Byte 2 is the red channel, which the blue fill left at zero. Byte 0 was 0xFF already and
    // could not show that the erase happened.
    EXPECT_EQ(map->getMapBytes()[2], 0xFF);
}

// The image takes the engine's buffer over; the copying form leaves the
// caller's buffer its own.
TEST(DocEngineBuilderTest, ImagesFromEngineBuffers)
{
    KitScope kit(pf::EDeviceProfile::kPhone);
    const pf::CImage adopted = Picture(2, {{10, 20, 30}, {40, 50, 60}});
    ASSERT_TRUE(adopted.IsValid());
    EXPECT_EQ(adopted.PixelWidth(), 2);
    EXPECT_EQ(adopted.PixelHeight(), 2);
    EXPECT_FLOAT_EQ(adopted.Scale(), 2.0f);
    EXPECT_EQ(adopted.PixelAt(1, 1), (pf::CColor255{40, 50, 60, 255}));

    // The fourth byte of each source pixel is zero, yet the image must read back with alpha 255:
    // the source's alpha is not used.
    std::vector<uint8_t> source = {30, 20, 10, 0, 60, 50, 40, 0};
    const pf::CImage copied = CMKDocEngineBuilder::createImageByARGBDataWithContext(source.data(), 2, 1);
    // Wiping the source before the image is read exposes an image that still points into the
    // caller's memory.
    source.assign(source.size(), 0);
    ASSERT_TRUE(copied.IsValid());
    EXPECT_EQ(copied.PixelAt(0, 0), (pf::CColor255{10, 20, 30, 255}));
    EXPECT_FALSE(CMKDocEngineBuilder::createImageByARGBDataWithContext(nullptr, 2, 1).IsValid());

    // A size no image may have: no image, and the buffer is not left behind.
    EXPECT_FALSE(CMKDocEngineBuilder::createImageByARGBData(static_cast<uint8_t*>(std::malloc(16)), 40000, 1).IsValid());
    EXPECT_TRUE(CMKDocEngineBuilder::generateBMPDatafromBytes(CMKPageBuffer::Allocate(2, 2).Release(), 0, 0, 2, 2)
                    .IsValid());
}

// Every tile lands in its own file with the pixels of its place on the page:
// a pixel's value encodes its position, so a tile cut from the wrong place or
// of the wrong size shows at once.
TEST(DocEngineBuilderTest, PageImagesStoredAsTiles)
{
    const struct {
        int width, height, tile;
        int rows, columns;
    } cases[] = {
        {600, 300, 256, 2, 3}, // the last column 88 wide, the last row 44 high
        {512, 512, 256, 2, 2}, // exact multiples: no sliver tiles
        {100, 50, 256, 1, 1},  // smaller than one tile
        {1, 257, 256, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<uint32_t> page(size_t(c.width) * c.height);
        // Red and green carry the low bytes of x and y, and blue packs their high parts into two
        // nibbles. Pixel (599, 299) becomes red 87, green 43 and blue 0x21. The nibbles keep
        // positions distinct up to 4095 on either axis.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                page[size_t(y) * c.width + x] = (uint32_t(x & 0xFF) << 16) | (uint32_t(y & 0xFF) << 8) |
                                                uint32_t(((x >> 8) << 4) | (y >> 8));
        // Each case gets its own folder because all of them use the prefix p7; tiles left by a
        // larger case would otherwise break the checks for absent files.
        ScratchFolder folder;
        ASSERT_TRUE(CMKDocEngineBuilder::saveTilesOfSize(
            {float(c.tile), float(c.tile)}, reinterpret_cast<const uint8_t*>(page.data()),
            {float(c.width), float(c.height)}, folder.Path(), "p7"));
        // Both loops run one step past the expected grid on purpose. For 512 x 512 this looks for
        // p7_0_2.png and p7_2_0.png, which must not exist.
        for (int row = 0; row <= c.rows; ++row) {
            for (int column = 0; column <= c.columns; ++column) {
                const std::string path =
                    folder.Join("p7_" + std::to_string(row) + "_" + std::to_string(column) + ".png");
                pf::CImage tile = pf::CImage::FromFile(path);
                if (row == c.rows || column == c.columns) {
                    EXPECT_FALSE(tile) << path;
                    continue;
                }
                ASSERT_TRUE(tile) << path;
                const int x0 = column * c.tile, y0 = row * c.tile;
                EXPECT_EQ(tile.PixelWidth(), std::min(c.tile, c.width - x0));
                EXPECT_EQ(tile.PixelHeight(), std::min(c.tile, c.height - y0));
                // The first and last pixels together catch a shifted origin and a wrong extent,
                // without decoding every pixel of every tile.
                for (auto [dx, dy] : {std::pair{0, 0}, std::pair{tile.PixelWidth() - 1, tile.PixelHeight() - 1}}) {
                    const int x = x0 + dx, y = y0 + dy;
                    const pf::CColor255 got = tile.PixelAt(dx, dy);
                    EXPECT_EQ(got.red, x & 0xFF);
                    EXPECT_EQ(got.green, y & 0xFF);
                    EXPECT_EQ(got.blue, ((x >> 8) << 4) | (y >> 8));
                }
            }
        }
    }
}

// Each call spoils one argument and keeps the others usable, so a refusal can be put down to that
// argument.
TEST(DocEngineBuilderTest, TilesRefusedWithoutPixelsSizesOrFolder)
{
    ScratchFolder folder;
    std::vector<uint32_t> page(64 * 64, 0xFFFFFF);
    const auto* pixels = reinterpret_cast<const uint8_t*>(page.data());
    EXPECT_FALSE(CMKDocEngineBuilder::saveTilesOfSize({256, 256}, nullptr, {64, 64}, folder.Path(), "a"));
    EXPECT_FALSE(CMKDocEngineBuilder::saveTilesOfSize({0, 256}, pixels, {64, 64}, folder.Path(), "a"));
    // NaN compares false with everything, so a plain test for sizes of zero or less would let it
    // through.
    EXPECT_FALSE(CMKDocEngineBuilder::saveTilesOfSize({256, NAN}, pixels, {64, 64}, folder.Path(), "a"));
    EXPECT_FALSE(CMKDocEngineBuilder::saveTilesOfSize({256, 256}, pixels, {0, 64}, folder.Path(), "a"));
    // A size no image may have is refused before the buffer is looked at.
    EXPECT_FALSE(CMKDocEngineBuilder::saveTilesOfSize({256, 256}, pixels, {1e9f, 64}, folder.Path(), "a"));
    // The folder is never created here; saving must fail and not report success.
    EXPECT_FALSE(CMKDocEngineBuilder::saveTilesOfSize({256, 256}, pixels, {64, 64}, folder.Join("none"), "a"));
}

}  // namespace ORVIA_UNITY_ID
