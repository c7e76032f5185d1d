#include "Engine/PDF/Graphics/ClutConverter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "support/common/FailingAllocations.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kGrid = CDPKClutConverter::kGridPoints;

size_t Offset(int c, int m, int y, int k) { return size_t((((c * kGrid + m) * kGrid + y) * kGrid + k) * 3); }

// A table whose three outputs at grid point (c, m, y, k) come from value.
std::vector<uint8_t> Table(const std::function<uint8_t(int, int, int, int, int)>& value)
{
    std::vector<uint8_t> table(CDPKClutConverter::kTableSize);
    for (int c = 0; c < kGrid; ++c)
        for (int m = 0; m < kGrid; ++m)
            for (int y = 0; y < kGrid; ++y)
                for (int k = 0; k < kGrid; ++k)
                    for (int ch = 0; ch < 3; ++ch)
                        table[Offset(c, m, y, k) + size_t(ch)] = value(c, m, y, k, ch);
    return table;
}

struct Rgb {
    int r, g, b;
};

Rgb Convert(CDPKClutConverter& converter, int c, int m, int y, int k)
{
    uint8_t pc = uint8_t(c), pm = uint8_t(m), py = uint8_t(y), pk = uint8_t(k);
    EXPECT_EQ(converter.ConvertBytes(&pc, &pm, &py, &pk, 1), 0);
    EXPECT_EQ(pk, k) << "the black plane keeps its values";
    return {pc, pm, py};
}

TEST(ClutConverterTest, StridesAndGridPoints)
{
    // Each channel numbers the grid point along one axis.
    const std::vector<uint8_t> table = Table([](int c, int m, int y, int k, int ch) {
        return uint8_t(ch == 0 ? 15 * c + k : ch == 1 ? 15 * m : 15 * y);
    });
    CDPKClutConverter converter(table.data());
    ASSERT_TRUE(converter.IsReady());
    EXPECT_EQ(converter.GetStatus(), 0);
    // Bytes 16 g (g < 16) are grid points with no fraction: exact entries.
    for (int g = 0; g < 16; ++g) {
        const Rgb out = Convert(converter, 16 * g, 16 * ((g + 3) % 16), 16 * ((g + 7) % 16), 16 * ((g + 1) % 16));
        EXPECT_EQ(out.r, 15 * g + (g + 1) % 16);
        EXPECT_EQ(out.g, 15 * ((g + 3) % 16));
        EXPECT_EQ(out.b, 15 * ((g + 7) % 16));
    }
    // All inks 0 give the first entry.
    const Rgb zero = Convert(converter, 0, 0, 0, 0);
    EXPECT_EQ(zero.r, table[0]);
    EXPECT_EQ(zero.g, table[1]);
    EXPECT_EQ(zero.b, table[2]);
}

TEST(ClutConverterTest, StepsTowardsALargerVertexStopOneShort)
{
    // Red rises by 16 per cyan grid step and falls by 16 per magenta step.
    const std::vector<uint8_t> table = Table([](int c, int m, int, int, int ch) {
        return uint8_t(ch == 0 ? 16 * c - (c == 16) : ch == 1 ? 255 - 15 * m : 0);
    });
    CDPKClutConverter converter(table.data());
    const struct {
        int c, m;
        int r, g;
    } cases[] = {
        // (d f + 8) / 15 truncated toward zero: d = -16, f = 15 gives -15.
        {15, 0, 15, 255},
        {8, 0, 8, 255}, // (-128 + 8) / 15 = -8
        {1, 0, 0, 255}, // (-16 + 8) / 15 = 0
        {31, 0, 31, 255},
        // Towards a smaller vertex the step arrives: 255 - 15 = 240.
        {0, 15, 0, 240},
        {0, 7, 0, 248}, // 255 - (15 * 7 + 8) / 15 = 255 - 7
        {0, 255, 0, 15},
    };
    for (const auto& c : cases) {
        const Rgb out = Convert(converter, c.c, c.m, 0, 0);
        EXPECT_EQ(out.r, c.r) << c.c << " " << c.m;
        EXPECT_EQ(out.g, c.g) << c.c << " " << c.m;
    }
}

TEST(ClutConverterTest, AllInksFullLandOnTheLastGridPoint)
{
    // Channel 0: the last point is above every path's third vertex, so the
    // last step stops one short; channel 1: the last point is below, reached
    // exactly; channel 2: a flat table stays flat.
    const std::vector<uint8_t> table = Table([](int c, int m, int y, int k, int ch) {
        const bool last = c == 16 && m == 16 && y == 16 && k == 16;
        if (ch == 0)
            return uint8_t(last ? 250 : 100);
        if (ch == 1)
            return uint8_t(last ? 20 : 100);
        return uint8_t(77);
    });
    CDPKClutConverter converter(table.data());
    const Rgb out = Convert(converter, 255, 255, 255, 255);
    EXPECT_EQ(out.r, 249);
    EXPECT_EQ(out.g, 20);
    EXPECT_EQ(out.b, 77);
}

TEST(ClutConverterTest, EqualFractionsWalkCyanBeforeMagenta)
{
    // Only the cell at the origin matters: (1,0,0,0) = 200, (0,1,0,0) = 0,
    // (1,1,0,0) = 100. Cyan first: 0 -> 106 -> 103; magenta first would give
    // 0 -> 0 -> 52.
    const std::vector<uint8_t> table = Table([](int c, int m, int y, int k, int) {
        if (y != 0 || k != 0)
            return uint8_t(0);
        if (c == 1 && m == 0)
            return uint8_t(200);
        if (c == 1 && m == 1)
            return uint8_t(100);
        return uint8_t(0);
    });
    CDPKClutConverter converter(table.data());
    EXPECT_EQ(Convert(converter, 8, 8, 0, 0).r, 103);
    // A larger magenta fraction puts magenta first.
    EXPECT_EQ(Convert(converter, 8, 9, 0, 0).r, 52);
}

TEST(ClutConverterTest, PlanesWordsAndFloats)
{
    std::mt19937 random(7);
    std::vector<uint8_t> table(CDPKClutConverter::kTableSize);
    for (uint8_t& b : table)
        b = uint8_t(random());
    CDPKClutConverter converter(table.data());

    // Many pixels at once give what each gives alone.
    const int count = 1000;
    std::vector<uint8_t> c(count), m(count), y(count), k(count);
    for (int i = 0; i < count; ++i) {
        c[size_t(i)] = uint8_t(random());
        m[size_t(i)] = uint8_t(random());
        y[size_t(i)] = uint8_t(random());
        k[size_t(i)] = uint8_t(random());
    }
    std::vector<uint8_t> r = c, g = m, b = y, kk = k;
    ASSERT_EQ(converter.ConvertBytes(r.data(), g.data(), b.data(), kk.data(), count), 0);
    EXPECT_EQ(kk, k);
    for (int i = 0; i < count; i += 97) {
        const Rgb one = Convert(converter, c[size_t(i)], m[size_t(i)], y[size_t(i)], k[size_t(i)]);
        EXPECT_EQ(one.r, r[size_t(i)]);
        EXPECT_EQ(one.g, g[size_t(i)]);
        EXPECT_EQ(one.b, b[size_t(i)]);
    }
    uint8_t unused = 0;
    EXPECT_EQ(converter.ConvertBytes(&unused, &unused, &unused, &unused, 0), 0);

    // Words: grid points are x 256 exact; the last point by fraction 4095.
    uint16_t wc = 0x1000, wm = 0x2000, wy = 0x3000, wk = 0x4000;
    ASSERT_EQ(converter.ConvertWords(&wc, &wm, &wy, &wk, 1), 0);
    EXPECT_EQ(wc, 256 * table[Offset(1, 2, 3, 4)]);
    EXPECT_EQ(wm, 256 * table[Offset(1, 2, 3, 4) + 1]);
    EXPECT_EQ(wy, 256 * table[Offset(1, 2, 3, 4) + 2]);
    EXPECT_EQ(wk, 0x4000);
    wc = wm = wy = wk = 0xFFFF;
    converter.ConvertWords(&wc, &wm, &wy, &wk, 1);
    for (int ch = 0; ch < 3; ++ch) {
        const int last = 256 * table[Offset(16, 16, 16, 16) + size_t(ch)];
        const int got = ch == 0 ? wc : ch == 1 ? wm : wy;
        EXPECT_LE(std::abs(got - last), 16) << ch;
    }

    // Floats: x 255 truncated, the byte result / 255.
    float fc = 0.5f, fm = 0.25f, fy = 1.0f, fk = 0.1f;
    converter.ConvertFloats(&fc, &fm, &fy, &fk);
    const Rgb bytes = Convert(converter, 127, 63, 255, 25);
    EXPECT_FLOAT_EQ(fc, bytes.r / 255.0f);
    EXPECT_FLOAT_EQ(fm, bytes.g / 255.0f);
    EXPECT_FLOAT_EQ(fy, bytes.b / 255.0f);
    EXPECT_FLOAT_EQ(fk, 0.1f);
    // Out-of-range floats are held to the byte range.
    fc = -3;
    fm = 7;
    fy = NAN;
    fk = 0;
    converter.ConvertFloats(&fc, &fm, &fy, &fk);
    const Rgb held = Convert(converter, 0, 255, 0, 0);
    EXPECT_FLOAT_EQ(fc, held.r / 255.0f);
    EXPECT_FLOAT_EQ(fm, held.g / 255.0f);
}

TEST(ClutConverterTest, FailedSetUpAnswersItsStatus)
{
    std::vector<uint8_t> table(CDPKClutConverter::kTableSize, 9);
    CFailingAllocations failing(8192 * sizeof(int32_t));
    CDPKClutConverter converter(table.data());
    EXPECT_FALSE(converter.IsReady());
    EXPECT_EQ(converter.GetStatus(), CDPKClutConverter::kStatusNoMemory);
    uint8_t c = 1, m = 2, y = 3, k = 4;
    EXPECT_EQ(converter.ConvertBytes(&c, &m, &y, &k, 1), 65534);
    EXPECT_EQ(c, 1);
    uint16_t w = 5;
    EXPECT_EQ(converter.ConvertWords(&w, &w, &w, &w, 1), 65534);
}

TEST(ClutConverterTest, BaseConverterConvertsNothing)
{
    CDPKColorConverter base;
    uint8_t c = 1;
    uint16_t w = 2;
    float f = 0.5f;
    EXPECT_EQ(base.ConvertBytes(&c, &c, &c, &c, 1), 0);
    EXPECT_EQ(base.ConvertWords(&w, &w, &w, &w, 1), 0);
    base.ConvertFloats(&f, &f, &f, &f);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(f, 0.5f);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
