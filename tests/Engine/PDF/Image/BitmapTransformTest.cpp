#include "Engine/PDF/Image/BitmapTransform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Pixel = std::array<uint8_t, 3>; // blue, green, red

// A bitmap built in test memory: header with palette, and rows.
struct TestBitmap {
    std::vector<uint8_t> header;
    std::vector<uint8_t> pixels;
    const DPKBitmapHeader* Header() const { return reinterpret_cast<const DPKBitmapHeader*>(header.data()); }
};

TestBitmap MakeBitmap(int32_t width, int32_t height, int bits, const std::vector<Pixel>& palette = {})
{
    TestBitmap b;
    b.header.assign(sizeof(DPKBitmapHeader) + palette.size() * 4, 0);
    DPKBitmapHeader h{};
    h.size = sizeof(DPKBitmapHeader);
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = static_cast<uint16_t>(bits);
    h.colorsUsed = static_cast<uint32_t>(palette.size());
    std::memcpy(b.header.data(), &h, sizeof h);
    for (size_t i = 0; i < palette.size(); ++i)
        std::memcpy(b.header.data() + sizeof h + i * 4, palette[i].data(), 3);
    b.pixels.assign(static_cast<size_t>(DPKBitmapStride(width, bits) * std::abs(height)), 0);
    return b;
}

TestBitmap Make24(int32_t width, int32_t height, const std::function<Pixel(int, int)>& at)
{
    TestBitmap b = MakeBitmap(width, height, 24);
    const int64_t stride = DPKBitmapStride(width, 24);
    for (int y = 0; y < std::abs(height); ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(&b.pixels[static_cast<size_t>(y * stride + x * 3)], at(x, y).data(), 3);
    return b;
}

void SetBit(TestBitmap& b, int x, int y)
{
    const int64_t stride = DPKBitmapStride(b.Header()->width, 1);
    b.pixels[static_cast<size_t>(y * stride + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Frees what a transform handed back.
struct Result {
    DPKBitmapHeader* header = nullptr;
    uint8_t* pixels = nullptr;
    ~Result()
    {
        std::free(header);
        std::free(pixels);
    }
    int Width() const { return header->width; }
    int Rows() const { return std::abs(header->height); }
    const uint8_t* Row(int y) const { return pixels + y * DPKBitmapStride(header->width, header->bitCount); }
    Pixel At24(int x, int memoryRow) const
    {
        const uint8_t* p = Row(memoryRow) + x * 3;
        return {p[0], p[1], p[2]};
    }
    int Bit(int x, int memoryRow) const { return (Row(memoryRow)[x / 8] >> (7 - x % 8)) & 1; }
};

CAffineMatrix Matrix(double a, double b, double c, double d, double e, double f)
{
    return CAffineMatrix(CLinearMatrix(a, b, c, d), CDoubleOffset(e, f));
}

// Every pixel of an asymmetric image distinct: column and row readable.
Pixel Probe(int x, int row) { return {static_cast<uint8_t>(10 + 40 * x), static_cast<uint8_t>(20 + 80 * row), 200}; }

// The device picture an image should make: the image pixel under each device
// pixel's centre, through the inverse of the unit-square matrix.
Pixel Expected(const CAffineMatrix& m, int w, int h, double deviceX, double deviceY)
{
    const double det = m.linear.Determinant();
    const double x = deviceX - m.offset.dx;
    const double y = deviceY - m.offset.dy;
    const double u = (x * m.linear.row1.y - y * m.linear.row1.x) / det;
    const double v = (y * m.linear.row0.x - x * m.linear.row0.y) / det;
    return Probe(static_cast<int>(std::floor(u * w)), static_cast<int>(std::floor((1 - v) * h)));
}

struct Orientation {
    const char* name;
    CAffineMatrix matrix;
    int boxWidth;
    int boxHeight;
};

// A 3 x 2 image (first row on top) placed pixel for pixel under every quarter
// turn and mirror: the stepwise result, read bottom-up as its positive height
// says, and the general mapping, read top-down, both show the image as the
// matrix places it.
TEST(BitmapTransform, QuarterTurnsAndMirrorsComeOutAsTheMatrixPlacesThem)
{
    const Orientation cases[] = {
        {"upright", Matrix(3, 0, 0, -2, 0, 2), 3, 2},
        {"90", Matrix(0, -3, -2, 0, 2, 3), 2, 3},
        {"180", Matrix(-3, 0, 0, 2, 3, 0), 3, 2},
        {"270", Matrix(0, 3, 2, 0, 0, 0), 2, 3},
        {"mirrored left-right", Matrix(-3, 0, 0, -2, 3, 2), 3, 2},
        {"mirrored top-bottom", Matrix(3, 0, 0, 2, 0, 0), 3, 2},
        {"90 mirrored", Matrix(0, 3, -2, 0, 2, 0), 2, 3},
    };
    const TestBitmap image = Make24(3, 2, Probe);
    for (const Orientation& c : cases) {
        SCOPED_TRACE(c.name);
        Result stepwise;
        int mapped = -1;
        const DPKBitmapRect rect{0, 0, c.boxWidth - 1, c.boxHeight - 1};
        ASSERT_EQ(DPKTransformBitmap24(image.Header(), image.pixels.data(), &stepwise.header, &stepwise.pixels,
                                       c.matrix, {0, 0, c.boxWidth, c.boxHeight}, rect, &mapped, 0, 1000),
                  1);
        EXPECT_EQ(mapped, 0);
        ASSERT_EQ(stepwise.Width(), c.boxWidth);
        ASSERT_EQ(stepwise.Rows(), c.boxHeight);
        Result general;
        ASSERT_EQ(DPKMapBitmap(image.Header(), image.pixels.data(), &general.header, &general.pixels, c.matrix), 1);
        ASSERT_EQ(general.Width(), c.boxWidth);
        ASSERT_EQ(general.Rows(), c.boxHeight);
        for (int y = 0; y < c.boxHeight; ++y) {
            for (int x = 0; x < c.boxWidth; ++x) {
                SCOPED_TRACE(testing::Message() << "device pixel " << x << "," << y);
                const Pixel want = Expected(c.matrix, 3, 2, x + 0.5, y + 0.5);
                EXPECT_EQ(stepwise.At24(x, c.boxHeight - 1 - y), want);
                EXPECT_EQ(general.At24(x, y), want);
            }
        }
    }
}

TEST(BitmapTransform, QuarterTurnsTransposeExactly)
{
    // 90 degrees: output row i, column j is input column i of row h-1-j;
    // 270: input column w-1-i of row j.
    const TestBitmap image = Make24(5, 3, Probe);
    for (const double degrees : {90.0, 270.0}) {
        SCOPED_TRACE(degrees);
        Result turned;
        ASSERT_EQ(DPKRotateBitmap(image.Header(), image.pixels.data(), &turned.header, &turned.pixels, degrees), 1);
        ASSERT_EQ(turned.Width(), 3);
        ASSERT_EQ(turned.Rows(), 5);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(turned.At24(j, i), degrees == 90 ? Probe(i, 2 - j) : Probe(4 - i, j));
    }
}

TEST(BitmapTransform, PathChoice)
{
    const TestBitmap image = Make24(40, 40, [](int x, int y) { return Pixel{uint8_t(x), uint8_t(y), 0}; });
    auto turned = [](double degrees, double scale, double skew) {
        const CLinearMatrix linear = CLinearMatrix::Compose(
            CMatrixDecomposition(scale * 40, scale * 40, skew * M_PI / 180, degrees * M_PI / 180));
        return CAffineMatrix(linear, CDoubleOffset(100, 100));
    };
    const struct {
        const char* name;
        CAffineMatrix matrix;
        int mapped;
    } cases[] = {
        {"1.5 degrees reduced", turned(1.5, 0.9, 0), 0}, {"1.5 degrees enlarged", turned(1.5, 1.5, 0), 1},
        {"2.5 degrees reduced", turned(2.5, 0.9, 0), 1}, {"quarter turn enlarged", turned(90, 1.5, 0), 1},
        {"shear alone", turned(0, 0.9, 20), 0},          {"shear and rotation", turned(1, 0.9, 20), 1},
        {"88.5 degrees", turned(88.5, 0.5, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result out;
        int mapped = -1;
        ASSERT_EQ(DPKTransformBitmap24(image.Header(), image.pixels.data(), &out.header, &out.pixels, c.matrix,
                                       {0, 0, 200, 200}, {0, 0, 59, 59}, &mapped, 0, 1000),
                  1);
        EXPECT_EQ(mapped, c.mapped);
    }
}

// A slight enlargement interpolates between sample centres, the same on
// both sides (no half-sample shift towards the first sample); from twice
// the size on each sample becomes a block, as a tiny image is drawn
// enlarged by other readers.
TEST(BitmapTransform, EnlargementSmoothsOrReplicatesAndReductionAverages)
{
    const TestBitmap image = Make24(2, 2, [](int x, int y) {
        const uint8_t v = static_cast<uint8_t>(x * 100 + y * 40);
        return Pixel{v, v, v};
    });
    Result slight;
    ASSERT_EQ(DPKScaleBitmap(image.Header(), image.pixels.data(), &slight.header, &slight.pixels, 1.5, 1.5,
                             {0, 0, 3, 3}, {0, 0, 2, 2}, 0),
              1);
    ASSERT_EQ(slight.Width(), 3);
    EXPECT_EQ(slight.At24(0, 0), (Pixel{0, 0, 0}));
    EXPECT_EQ(slight.At24(1, 0), (Pixel{50, 50, 50}));    // halfway between the centres
    EXPECT_EQ(slight.At24(2, 0), (Pixel{100, 100, 100})); // on the last sample, as the first is
    EXPECT_EQ(slight.At24(1, 1), (Pixel{70, 70, 70}));    // the mean of all four

    Result twice;
    ASSERT_EQ(DPKScaleBitmap(image.Header(), image.pixels.data(), &twice.header, &twice.pixels, 2, 2, {0, 0, 4, 4},
                             {0, 0, 3, 3}, 0),
              1);
    ASSERT_EQ(twice.Width(), 4);
    const uint8_t blocks[4][4] = {{0, 0, 100, 100}, {0, 0, 100, 100}, {40, 40, 140, 140}, {40, 40, 140, 140}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(twice.At24(x, y)[0], blocks[y][x]) << x << "," << y;
    }

    Result down;
    ASSERT_EQ(DPKScaleBitmap(image.Header(), image.pixels.data(), &down.header, &down.pixels, 0.5, 0.5, {0, 0, 1, 1},
                             {0, 0, 0, 0}, 0),
              1);
    ASSERT_EQ(down.Width(), 1);
    ASSERT_EQ(down.Rows(), 1);
    EXPECT_EQ(down.At24(0, 0), (Pixel{70, 70, 70})); // (0 + 100 + 40 + 140) / 4
}

TEST(BitmapTransform, ReductionBlocksAndWindows)
{
    // 6 columns to 4: blocks of 2, 1, 2, 1 (ends at ceil(k * 6 / 4)).
    const TestBitmap image = Make24(6, 1, [](int x, int) { return Pixel{uint8_t(x * 10), 0, 0}; });
    Result out;
    ASSERT_EQ(DPKScaleBitmap(image.Header(), image.pixels.data(), &out.header, &out.pixels, 0.66, 1, {0, 0, 4, 1},
                             {0, 0, 3, 0}, 0),
              1);
    const int want[] = {5, 20, 35, 50};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(out.At24(x, 0)[0], want[x]) << x;

    // The window's rows count from the bottom of a bottom-up bitmap: the top
    // device row is the last memory row.
    const TestBitmap tall = Make24(1, 4, [](int, int y) { return Pixel{uint8_t(y), 0, 0}; });
    Result top;
    ASSERT_EQ(DPKScaleBitmap(tall.Header(), tall.pixels.data(), &top.header, &top.pixels, 1, 1, {0, 0, 1, 1},
                             {0, 0, 0, 3}, 0),
              1);
    ASSERT_EQ(top.Rows(), 1);
    EXPECT_EQ(top.At24(0, 0)[0], 3);
}

TEST(BitmapTransform, OneBitBlocksVoteOrTurnGrey)
{
    // A 2 x 2 block with 2 of 4 set: 2 * 2 >= 4 sets the bit; grey 2 * 255 / 4.
    TestBitmap image = MakeBitmap(2, 2, 1, {{0, 0, 0}, {255, 255, 255}});
    SetBit(image, 0, 0);
    SetBit(image, 1, 1);
    Result bit;
    ASSERT_EQ(DPKScaleBitmap(image.Header(), image.pixels.data(), &bit.header, &bit.pixels, 0.5, 0.5, {0, 0, 1, 1},
                             {0, 0, 0, 0}, 0),
              1);
    EXPECT_EQ(bit.header->bitCount, 1);
    EXPECT_EQ(bit.Bit(0, 0), 1);
    Result grey;
    ASSERT_EQ(DPKScaleBitmap(image.Header(), image.pixels.data(), &grey.header, &grey.pixels, 0.5, 0.5, {0, 0, 1, 1},
                             {0, 0, 0, 0}, 1),
              1);
    EXPECT_EQ(grey.header->bitCount, 8);
    EXPECT_EQ(grey.Row(0)[0], 127);
    // The grey palette runs from the first entry to the second.
    const uint8_t* ramp = DPKBitmapPalette(grey.header);
    EXPECT_EQ(ramp[127 * 4], 127);
    EXPECT_EQ(ramp[255 * 4 + 2], 255);
}

TEST(BitmapTransform, PaletteBitmapsExpandThroughTheirPalette)
{
    TestBitmap image = MakeBitmap(3, 1, 4, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    image.pixels[0] = 0x21; // indices 2, 1
    image.pixels[1] = 0x70; // index 7: beyond the palette
    EXPECT_EQ(DPKBitmapPaletteIndex(image.Header(), image.pixels.data(), 1, 0), 1);
    EXPECT_EQ(DPKBitmapPaletteIndex(image.Header(), image.pixels.data(), 9, 0), 0x21);
    Result out;
    ASSERT_EQ(DPKBitmapTo24(image.Header(), image.pixels.data(), &out.header, &out.pixels), 1);
    EXPECT_EQ(out.header->colorsUsed, 0u);
    EXPECT_EQ(out.At24(0, 0), (Pixel{7, 8, 9}));
    EXPECT_EQ(out.At24(1, 0), (Pixel{4, 5, 6}));
    EXPECT_EQ(out.At24(2, 0), (Pixel{255, 255, 255}));
}

TEST(BitmapTransform, FlipMirrorAndShear)
{
    const TestBitmap image = Make24(3, 2, Probe);
    Result flipped;
    ASSERT_EQ(DPKFlipBitmap(image.Header(), image.pixels.data(), &flipped.header, &flipped.pixels), 1);
    EXPECT_EQ(flipped.At24(0, 0), Probe(0, 1));
    Result mirrored;
    ASSERT_EQ(DPKMirrorBitmap(image.Header(), image.pixels.data(), &mirrored.header, &mirrored.pixels, true, true), 1);
    EXPECT_EQ(mirrored.At24(0, 0), Probe(2, 1));

    // 45 degrees over 2 rows: 2 extra columns; row 0 shifted by 2, row 1 by 1,
    // with the edge pixels repeated into the gaps.
    Result sheared;
    ASSERT_EQ(DPKShearBitmap(image.Header(), image.pixels.data(), &sheared.header, &sheared.pixels, 45), 1);
    ASSERT_EQ(sheared.Width(), 5);
    EXPECT_EQ(sheared.At24(2, 0), Probe(0, 0));
    EXPECT_EQ(sheared.At24(1, 0), Probe(0, 0));
    EXPECT_EQ(sheared.At24(1, 1), Probe(0, 1));
    EXPECT_EQ(sheared.At24(4, 1), Probe(2, 1));
}

// Outside the turned image, a 4-bit result takes the palette's white entry
// (or else its last entry that is not black), in both nibbles.
TEST(BitmapTransform, GeneralMappingFillsFourBitCornersWithWhite)
{
    const struct {
        const char* name;
        std::vector<Pixel> palette;
        uint8_t fill;
    } cases[] = {
        {"white entry", {{0, 0, 0}, {9, 9, 9}, {255, 255, 255}, {5, 5, 5}}, 0x22},
        {"no white", {{0, 0, 0}, {9, 9, 9}, {0, 0, 0}}, 0x11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TestBitmap image = MakeBitmap(8, 8, 4, c.palette); // all index 0
        const double t = 30 * M_PI / 180;
        Result out;
        ASSERT_EQ(
            DPKMapBitmap(image.Header(), image.pixels.data(), &out.header, &out.pixels,
                         Matrix(20 * std::cos(t), -20 * std::sin(t), -20 * std::sin(t), -20 * std::cos(t), 10, 27.32)),
            1);
        EXPECT_EQ(out.header->bitCount, 4);
        EXPECT_EQ(out.Row(0)[0], c.fill);
        // The middle lies inside the image: index 0.
        EXPECT_EQ(out.Row(out.Rows() / 2)[out.Width() / 4] & 0xF0, 0);
    }
}

TEST(BitmapTransform, RefusesWhatItCannotDo)
{
    const TestBitmap image = Make24(4, 4, Probe);
    Result out;
    int mapped = 0;
    // Singular matrix, zero-sized box, bad windows and destinations.
    EXPECT_EQ(DPKMapBitmap(image.Header(), image.pixels.data(), &out.header, &out.pixels, Matrix(1, 1, 1, 1, 0, 0)), 0);
    EXPECT_EQ(DPKMapBitmap(image.Header(), image.pixels.data(), &out.header, &out.pixels, Matrix(0.2, 0, 0, 0.2, 0, 0)),
              0);
    const DPKBitmapWindow badWindows[] = {{-1, 0, 4, 4}, {0, 0, 0, 4}, {4, 0, 4, 4}, {0, 4, 4, 4}};
    for (const DPKBitmapWindow& w : badWindows)
        EXPECT_EQ(
            DPKScaleBitmap(image.Header(), image.pixels.data(), &out.header, &out.pixels, 1, 1, w, {0, 0, 3, 3}, 0), 0);
    EXPECT_EQ(DPKScaleBitmap(image.Header(), image.pixels.data(), &out.header, &out.pixels, 1, 1, {0, 0, 4, 4},
                             {5, 0, 3, 3}, 0),
              0);
    const double inf = HUGE_VAL;
    EXPECT_EQ(DPKTransformBitmap24(image.Header(), image.pixels.data(), &out.header, &out.pixels,
                                   Matrix(inf, 0, 0, 1, 0, 0), {0, 0, 4, 4}, {0, 0, 3, 3}, &mapped, 0, 1000),
              0);
    // Depths the bitmaps never have.
    TestBitmap odd = MakeBitmap(4, 4, 16);
    EXPECT_EQ(DPKBitmapTo24(odd.Header(), odd.pixels.data(), &out.header, &out.pixels), 0);
    EXPECT_EQ(out.header, nullptr);
    EXPECT_EQ(out.pixels, nullptr);
}

// Sizes that would need more than the image budget fail before any
// allocation: a huge scaled window, the general mapping's box, a wide shear.
TEST(BitmapTransform, IntermediatesStayWithinTheBudget)
{
    const TestBitmap image = Make24(4, 4, Probe);
    Result out;
    EXPECT_EQ(DPKScaleBitmap(image.Header(), image.pixels.data(), &out.header, &out.pixels, 5000, 5000,
                             {0, 0, 20000, 20000}, {0, 0, 19999, 19999}, 0),
              0);
    // A tiny window of a huge destination is fine.
    EXPECT_EQ(DPKScaleBitmap(image.Header(), image.pixels.data(), &out.header, &out.pixels, 5e5, 5e5,
                             {1000, 1000, 8, 8}, {0, 0, 1999999, 1999999}, 0),
              1);
    Result mapped;
    EXPECT_EQ(DPKMapBitmap(image.Header(), image.pixels.data(), &mapped.header, &mapped.pixels,
                           Matrix(30000, 1000, 1000, 30000, 0, 0)),
              0);
    Result sheared;
    EXPECT_EQ(DPKShearBitmap(image.Header(), image.pixels.data(), &sheared.header, &sheared.pixels, 89.99999999), 0);
    // The general mapping of a huge turned image maps only the window that
    // is seen, so it draws instead of failing.
    int flag = 0;
    Result seen;
    EXPECT_EQ(DPKTransformBitmap24(image.Header(), image.pixels.data(), &seen.header, &seen.pixels,
                                   Matrix(1e9, 1e7, 1e7, 1e9, 0, 0), {0, 0, 64, 64}, {0, 0, 63, 63}, &flag, 0, 1000),
              1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(seen.Width(), 64);
    EXPECT_EQ(seen.Rows(), 64);
}

// A window of the general mapping holds exactly the pixels the whole mapping
// has there, and a window reaching past the box is cut at its edge.
TEST(BitmapTransform, GeneralMappingProducesOnlyItsWindow)
{
    const TestBitmap image = Make24(4, 4, Probe);
    const CAffineMatrix turned = Matrix(30, 12, -12, 30, 20, 20);
    int flag = 0;
    Result whole;
    ASSERT_EQ(DPKTransformBitmap24(image.Header(), image.pixels.data(), &whole.header, &whole.pixels, turned,
                                   {0, 0, 1000, 1000}, {0, 0, 999, 999}, &flag, 0, 1000),
              1);
    ASSERT_EQ(flag, 1);
    const struct {
        DPKBitmapWindow window;
        int width, rows;
    } cases[] = {{{5, 7, 10, 9}, 10, 9}, {{0, 0, 3, 3}, 3, 3}, {{whole.Width() - 4, whole.Rows() - 2, 50, 50}, 4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.x);
        Result part;
        ASSERT_EQ(DPKTransformBitmap24(image.Header(), image.pixels.data(), &part.header, &part.pixels, turned,
                                       c.window, {0, 0, 999, 999}, &flag, 0, 1000),
                  1);
        ASSERT_EQ(part.Width(), c.width);
        ASSERT_EQ(part.Rows(), c.rows);
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(part.At24(x, y), whole.At24(c.window.x + x, c.window.y + y)) << x << "," << y;
    }
    Result outside;
    EXPECT_EQ(DPKTransformBitmap24(image.Header(), image.pixels.data(), &outside.header, &outside.pixels, turned,
                                   {whole.Width(), 0, 8, 8}, {0, 0, 999, 999}, &flag, 0, 1000),
              0);
}

} // namespace

} // namespace ORVIA_UNITY_ID
