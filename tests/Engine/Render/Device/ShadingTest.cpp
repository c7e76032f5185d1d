#include "Engine/Render/Device/Shading.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Image/DrawBitmap.h"

#include "support/render/DeviceOnTarget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

namespace ORVIA_UNITY_ID {

namespace {

void Color(uint8_t* out, uint32_t argb)
{
    out[0] = static_cast<uint8_t>(argb);
    out[1] = static_cast<uint8_t>(argb >> 8);
    out[2] = static_cast<uint8_t>(argb >> 16);
    out[3] = static_cast<uint8_t>(argb >> 24);
}

uint32_t Argb(const uint8_t* c)
{
    return (uint32_t(c[3]) << 24) | (uint32_t(c[2]) << 16) | (uint32_t(c[1]) << 8) | c[0];
}

RadialShadingParams Radial(int mode, double period, double cx0, double r0, double cx1, double r1)
{
    RadialShadingParams p{};
    p.mapMode = mode;
    p.period = period;
    p.startX = cx0;
    p.endX = cx1;
    p.startRadius = r0;
    p.endRadius = r1;
    Color(p.startColor, 0xFF000000);
    Color(p.endColor, 0xFFC8C8C8);
    return p;
}

} // namespace

TEST(RadialShadingStopsTest, RingsFollowMapModeAndPeriod)
{
    struct Case {
        const char* name;
        RadialShadingParams params;
        std::vector<std::pair<double, uint32_t>> stops;
    } cases[] = {
        {"pad, concentric", Radial(0, 0, 0, 10, 0, 50), {{0, 0xFF000000}, {1, 0xFFC8C8C8}}},
        // D = 100, a = 40: b = 2, f = 0.5, the last ring half way.
        {"reflect",
         Radial(2, 40, 0, 0, 100, 0),
         {{0, 0xFF000000}, {0.4, 0xFFC8C8C8}, {0.8, 0xFF000000}, {1.0, 0xFF646464}}},
        // D = 100, a = 50: hard edges where each repetition starts.
        {"repeat",
         Radial(1, 50, 0, 0, 100, 0),
         {{0, 0xFF000000}, {0.5, 0xFFC8C8C8}, {0.5, 0xFF000000}, {1.0, 0xFFC8C8C8}, {1.0, 0xFF000000}}},
        // Concentric circles take no period.
        {"repeat, concentric", Radial(1, 10, 0, 10, 0, 50), {{0, 0xFF000000}, {1, 0xFFC8C8C8}, {1, 0xFF000000}}},
        // The radius difference is larger: the step scales by D / distance.
        {"repeat, radius-led",
         Radial(1, 10, 0, 0, 20, 40),
         {{0, 0xFF000000}, {0.5, 0xFFC8C8C8}, {0.5, 0xFF000000}, {1.0, 0xFFC8C8C8}, {1.0, 0xFF000000}}},
    };
    for (const Case& c : cases) {
        std::vector<RadialStop> stops = RadialShadingStops(c.params);
        ASSERT_EQ(stops.size(), c.stops.size()) << c.name;
        for (size_t i = 0; i < stops.size(); ++i) {
            EXPECT_NEAR(stops[i].position, c.stops[i].first, 1e-9) << c.name << " stop " << i;
            EXPECT_EQ(Argb(stops[i].color), c.stops[i].second) << c.name << " stop " << i;
        }
    }
    EXPECT_TRUE(RadialShadingStops(Radial(0, 0, 5, 7, 5.00001, 7)).empty());
}

TEST(ShadingTest, AxialExtendLimitsThePaintedBand)
{
    for (int extend : {0, 3}) {
        DeviceOnTarget a(160, 20);
        AxialShadingParams p{};
        p.extend = extend;
        p.startX = 30;
        p.endX = 130;
        p.startY = p.endY = 10;
        Color(p.startColor, 0xFFFF0000);
        Color(p.endColor, 0xFF0000FF);
        a.device.DrawAxialShading(&p);
        a.target.SavePNG(extend ? "axial-extend-both" : "axial-extend-none");
        EXPECT_TRUE(NearColor(a.target.At(31, 10), 0xFFFF0000, 8)) << std::hex << a.target.At(31, 10);
        EXPECT_TRUE(NearColor(a.target.At(80, 10), 0xFF800080, 8)) << std::hex << a.target.At(80, 10);
        EXPECT_TRUE(NearColor(a.target.At(129, 10), 0xFF0000FF, 8));
        if (extend == 0) {
            EXPECT_EQ(a.target.At(10, 10), 0xFFFFFFFFu);
            EXPECT_EQ(a.target.At(150, 10), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(a.target.At(0, 0), 0xFFFF0000u);
            EXPECT_EQ(a.target.At(159, 19), 0xFF0000FFu);
        }
    }
}

TEST(ShadingTest, AxialFollowsAnyDirectionAndRepeats)
{
    DeviceOnTarget a(100, 100);
    AxialShadingParams p{};
    p.extend = 3;
    p.mapMode = 1;
    p.period = 20;
    p.startX = 0;
    p.startY = 100;
    p.endX = 0;
    p.endY = 0; // upwards
    Color(p.startColor, 0xFF000000);
    Color(p.endColor, 0xFFFFFFFF);
    ShadingStop mid = {0.5, {0, 0, 255, 255}};
    p.stops = &mid;
    p.stopCount = 1;
    a.device.DrawAxialShading(&p);
    a.target.SavePNG("axial-repeat-up");
    // Every 20 pixels up the pattern starts again: black, red half way.
    EXPECT_TRUE(NearColor(a.target.At(50, 99), 0xFF000000, 24)) << std::hex << a.target.At(50, 99);
    EXPECT_TRUE(NearColor(a.target.At(50, 90), 0xFFFF0000, 24)) << std::hex << a.target.At(50, 90);
    EXPECT_TRUE(NearColor(a.target.At(50, 70), 0xFFFF0000, 24));
    EXPECT_EQ(a.target.At(10, 90), a.target.At(90, 90)); // bands run across

    // Start and end within 0.0001: nothing.
    DeviceOnTarget b(10, 10);
    p.endX = 0.00005;
    p.endY = 100.00005;
    b.device.DrawAxialShading(&p);
    EXPECT_EQ(b.target.Count(0xFFFFFFFF), 100);
}

TEST(ShadingTest, RadialPaintsRingsAndRespectsExtend)
{
    struct Case {
        const char* name;
        int extend;
        bool centreInside, outsidePainted;
    } cases[] = {{"radial-no-extend", 0, false, false}, {"radial-extend-both", 3, true, true}};
    for (const Case& c : cases) {
        DeviceOnTarget a(100, 100);
        RadialShadingParams p = Radial(0, 0, 50, 10, 50, 40);
        p.startY = p.endY = 50;
        p.extend = c.extend;
        a.device.DrawRadialShading(&p);
        a.target.SavePNG(c.name);
        EXPECT_EQ(a.target.At(50, 50) != 0xFFFFFFFF, c.centreInside) << c.name; // inside the start ring
        EXPECT_EQ(a.target.At(2, 2) != 0xFFFFFFFF, c.outsidePainted) << c.name; // beyond the end ring
        EXPECT_TRUE(NearColor(a.target.At(50 + 25, 50), 0xFF646464, 6)) << c.name << std::hex << a.target.At(75, 50);
        // The rings are circles: equal distance, equal colour.
        EXPECT_TRUE(NearColor(a.target.At(50, 50 + 25), a.target.At(50 + 25, 50), 2)) << c.name;
    }
}

TEST(ShadingTest, RadialEccentricityMakesEllipses)
{
    DeviceOnTarget a(120, 120);
    RadialShadingParams p = Radial(0, 0, 60, 0, 60, 50);
    p.startY = p.endY = 60;
    p.eccentricity = 0.8; // minor axis 0.6 of the major
    p.angle = 0;
    a.device.DrawRadialShading(&p);
    a.target.SavePNG("radial-ellipse");
    EXPECT_NE(a.target.At(60 + 40, 60), 0xFFFFFFFFu); // along the major axis
    EXPECT_EQ(a.target.At(60, 60 + 40), 0xFFFFFFFFu); // beyond the minor axis
    EXPECT_NE(a.target.At(60, 60 + 25), 0xFFFFFFFFu);
    // Turned a quarter: the major axis runs down.
    DeviceOnTarget b(120, 120);
    p.angle = 90;
    b.device.DrawRadialShading(&p);
    EXPECT_EQ(b.target.At(60 + 40, 60), 0xFFFFFFFFu);
    EXPECT_NE(b.target.At(60, 60 + 40), 0xFFFFFFFFu);
}

TEST(ShadingTest, TriangleInterpolatesAtWholePixels)
{
    DeviceOnTarget a(64, 64);
    TriangleShadingParams t{};
    t.vertices[0] = {0, 0, {}};
    t.vertices[1] = {60, 0, {}};
    t.vertices[2] = {0, 60, {}};
    Color(t.vertices[0].color, 0xFFFF0000);
    Color(t.vertices[1].color, 0xFF00FF00);
    Color(t.vertices[2].color, 0xFF0000FF);
    a.device.DrawTriangleShading(&t);
    a.target.SavePNG("triangle");
    EXPECT_EQ(a.target.At(0, 0), 0xFFFF0000u); // evaluated at (0, 0) itself
    uint32_t mid = a.target.At(30, 0);
    EXPECT_TRUE(NearColor(mid, 0xFF7F7F00, 1)) << std::hex << mid;
    EXPECT_EQ(a.target.At(50, 50), 0xFFFFFFFFu);     // outside: untouched
    EXPECT_EQ(a.target.At(58, 0) >> 8 & 0xFF, 246u); // 255 * 58 / 60, truncated
    EXPECT_EQ(a.target.At(59, 0), 0xFFFFFFFFu);      // its centre lies on the edge

    // Two triangles sharing a diagonal leave no gap between them.
    DeviceOnTarget b(40, 40, 0xFFFFFFFF);
    TriangleShadingParams upper{}, lower{};
    upper.vertices[0] = {0.3, 0.3, {0, 0, 0, 255}};
    upper.vertices[1] = {30.7, 0.3, {0, 0, 0, 255}};
    upper.vertices[2] = {30.7, 30.7, {0, 0, 0, 255}};
    lower.vertices[0] = {0.3, 0.3, {0, 0, 0, 255}};
    lower.vertices[1] = {30.7, 30.7, {0, 0, 0, 255}};
    lower.vertices[2] = {0.3, 30.7, {0, 0, 0, 255}};
    b.device.DrawTriangleShading(&upper);
    b.device.DrawTriangleShading(&lower);
    for (int y = 1; y <= 30; ++y)
        for (int x = 1; x <= 30; ++x)
            ASSERT_EQ(b.target.At(x, y), 0xFF000000u) << x << "," << y;

    // A triangle inside one pixel touches at most that pixel.
    DeviceOnTarget c(4, 4);
    TriangleShadingParams tiny{};
    tiny.vertices[0] = {1.1, 1.1, {0, 0, 0, 255}};
    tiny.vertices[1] = {1.9, 1.2, {0, 0, 0, 255}};
    tiny.vertices[2] = {1.5, 1.9, {0, 0, 0, 255}};
    c.device.DrawTriangleShading(&tiny);
    EXPECT_GE(c.target.Count(0xFFFFFFFF), 15);
}

TEST(ShadingTest, TiledBitmapMirrorsAndCutsCells)
{
    // A 4 x 2 tile: left half red, right half green.
    CDrawBitmap tile(4, 2);
    uint32_t red = 0xFFFF0000, green = 0xFF00FF00;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            tile.SetPixel(x, y, reinterpret_cast<const uint8_t*>(x < 2 ? &red : &green));
    const uint32_t white = 0xFFFFFFFF;
    struct Case {
        const char* name;
        int reflect;
        double step;
        std::vector<std::pair<int, uint32_t>> probes; // column of row 1, colour
    } cases[] = {
        {"tiles-plain", 0, 0, {{0, red}, {2, green}, {4, red}, {7, green}, {8, red}}},
        // Odd columns mirrored left to right.
        {"tiles-mirror-columns", 1, 0, {{0, red}, {3, green}, {4, green}, {7, red}, {8, red}, {12, green}}},
        // Cells wider than the tile leave gaps.
        {"tiles-wide-cells", 0, 6, {{0, red}, {3, green}, {5, white}, {6, red}, {9, green}, {11, white}, {12, red}}},
        // Cells narrower than the tile cut it.
        {"tiles-narrow-cells", 0, 3, {{0, red}, {2, green}, {3, red}, {5, green}, {6, red}}},
    };
    for (const Case& c : cases) {
        DeviceOnTarget a(24, 8);
        CDoubleRect area(0, 0, 24, 8);
        a.device.DrawTiledBitmap(&tile, c.step, 0, 0, 0, &area, c.reflect, nullptr);
        a.target.SavePNG(c.name);
        for (const auto& [x, colour] : c.probes)
            EXPECT_EQ(a.target.At(x, 1), colour) << c.name << " column " << x << std::hex << " " << a.target.At(x, 1);
    }
    // Mirrored rows: odd rows upside down.
    CDrawBitmap stripes(2, 2);
    for (int x = 0; x < 2; ++x) {
        stripes.SetPixel(x, 0, reinterpret_cast<const uint8_t*>(&red));
        stripes.SetPixel(x, 1, reinterpret_cast<const uint8_t*>(&green));
    }
    DeviceOnTarget b(4, 8);
    CDoubleRect area(0, 0, 4, 8);
    b.device.DrawTiledBitmap(&stripes, 0, 0, 0, 0, &area, 2, nullptr);
    uint32_t expect[8] = {red, green, green, red, red, green, green, red};
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(b.target.At(0, y), expect[y]) << y;
}

TEST(ShadingTest, TiledBitmapClipsToAreaAndMovesOrigin)
{
    CDrawBitmap tile(2, 2);
    uint32_t blue = 0xFF0000FF;
    for (int i = 0; i < 4; ++i)
        tile.SetPixel(i % 2, i / 2, reinterpret_cast<const uint8_t*>(&blue));
    DeviceOnTarget a(20, 20);
    CDoubleRect area(15, 3, 5, 13); // reversed: normalised
    // An origin far to the left and above still lines the grid up with it.
    a.device.DrawTiledBitmap(&tile, 4, 4, -101, -97, &area, 0, nullptr);
    EXPECT_EQ(a.target.At(4, 4), 0xFFFFFFFFu); // outside the area
    EXPECT_EQ(a.target.At(16, 8), 0xFFFFFFFFu);
    // Cells start at x = -101 + 4k: 7, 11 (tiles 2 wide) and y = -97 + 4k: 3, 7, 11.
    EXPECT_EQ(a.target.At(7, 3), blue);
    EXPECT_EQ(a.target.At(9, 3), 0xFFFFFFFFu);
    EXPECT_EQ(a.target.At(12, 8), blue);
    EXPECT_EQ(a.target.At(5, 7), 0xFFFFFFFFu); // cell at x = 3 is cut by the area's left edge at 5
}

TEST(ShadingTest, HugeTileGridsFinishQuickly)
{
    CDrawBitmap tile(2, 2);
    uint32_t black = 0xFF000000;
    for (int i = 0; i < 4; ++i)
        tile.SetPixel(i % 2, i / 2, reinterpret_cast<const uint8_t*>(&black));
    DeviceOnTarget a(1000, 1000);
    CDoubleRect area(0, 0, 1000, 1000);
    auto start = std::chrono::steady_clock::now();
    // Steps of a hundredth of a pixel: ten billion cells.
    a.device.DrawTiledBitmap(&tile, 0.01, 0.01, 0, 0, &area, 3, nullptr);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0);
    EXPECT_TRUE(NearColor(a.target.At(500, 500), 0xFF000000, 2)) << std::hex << a.target.At(500, 500);
}

namespace {

// A block of device pixels over a vector, cleared to transparent.
struct PixelBlock {
    std::vector<uint32_t> words;
    ShadingPixels pixels;

    PixelBlock(int left, int top, int width, int height)
        : words(static_cast<size_t>(width) * height, 0u),
          pixels{reinterpret_cast<uint8_t*>(words.data()), width * 4, left, top, width, height}
    {
    }
    uint32_t At(int x, int y) const { return pixels.Row(y)[x - pixels.left]; }
};

} // namespace

TEST(ShadingBandsTest, FindTakesTheBandHoldingEachParameter)
{
    ShadingBands bands;
    bands.start = 0;
    bands.ends = {0.25, 0.5, 1.0};
    bands.colors = {1, 2, 3};
    const std::pair<double, int> cases[] = {{-0.01, -1}, {0, 0},   {0.25, 0}, {0.2500001, 1},
                                            {0.5, 1},    {0.7, 2}, {1.0, 2},  {1.0001, -1}};
    for (const auto& [s, band] : cases)
        EXPECT_EQ(bands.Find(s), band) << s;
    EXPECT_EQ(ShadingBands{}.Find(0), -1);
}

TEST(RadialConeTest, ParameterIsTheLaterCircleThroughThePoint)
{
    // Circles from radius 10 to 50 about the origin: s = (d - 10) / 40.
    const RadialCone grows{0, 0, 0, 0, 10, 40, 0, 1};
    // Centres moving right with a constant radius 10.
    const RadialCone moves{0, 0, 100, 0, 10, 0, 0, 1};
    struct Case {
        const char* name;
        RadialCone cone;
        double x, y;
        bool found;
        double s;
    } cases[] = {
        {"between the circles", grows, 30, 0, true, 0.5},
        {"inside the first circle", grows, 5, 0, false, 0},
        {"beyond the last circle", grows, 0, 60, false, 0},
        {"extended outward", {0, 0, 0, 0, 10, 40, 0, HUGE_VAL}, 90, 0, true, 2},
        {"extended inward to radius 0", {0, 0, 0, 0, 10, 40, -HUGE_VAL, 1}, 2, 0, true, -0.2},
        // Two circles pass through (50, 0): the later one wins.
        {"moving circles", moves, 50, 0, true, 0.6},
        // y distances halved by the ratio: (0, 10) lies on the circle of s 0.
        {"ellipse", {0, 0, 0, 0, 5, 40, 0, 1, 2}, 0, 10, true, 0},
    };
    for (const Case& c : cases) {
        double s = -99;
        EXPECT_EQ(c.cone.ParameterAt(c.x, c.y, &s), c.found) << c.name;
        if (c.found) {
            EXPECT_NEAR(s, c.s, 1e-9) << c.name;
        }
    }
}

TEST(ShadingPixelsTest, AxialAndRadialPaintPixelCentresThroughTheRamp)
{
    ShadingBands bands;
    bands.start = 0;
    bands.ends = {0.5, 1.0};
    bands.colors = {0xFF0000FF, 0xFFFF0000};
    ShadingRamp ramp;
    ramp.bands = &bands;

    // s = x / 10 over a block that starts at device (2, 3).
    PixelBlock axial(2, 3, 12, 2);
    PaintAxialPixels(axial.pixels, 0, 0.1, 0, ramp);
    EXPECT_EQ(axial.At(2, 3), 0xFF0000FFu); // s 0.25
    EXPECT_EQ(axial.At(4, 4), 0xFF0000FFu); // s 0.45
    EXPECT_EQ(axial.At(5, 3), 0xFFFF0000u); // s 0.55
    EXPECT_EQ(axial.At(9, 4), 0xFFFF0000u); // s 0.95
    EXPECT_EQ(axial.At(10, 3), 0u);         // s 1.05: beyond the bands
    EXPECT_EQ(axial.At(13, 4), 0u);

    // Circles of radius 0 to 10 about (10, 10); a table of two colours.
    const uint32_t table[2] = {0xFF000000, 0xFFFFFFFF};
    ShadingRamp sampled;
    sampled.table = table;
    sampled.tableSize = 2;
    PixelBlock radial(0, 0, 20, 20);
    const RadialCone cone{10, 10, 0, 0, 0, 10, 0, 1};
    PaintRadialPixels(radial.pixels, cone, nullptr, nullptr, sampled);
    EXPECT_EQ(radial.At(10, 10), 0xFF000000u); // s 0.07
    EXPECT_EQ(radial.At(17, 10), 0xFFFFFFFFu); // s 0.75
    EXPECT_EQ(radial.At(0, 0), 0u);            // outside the last circle

    // A local bound in the cone's space, reached through a matrix that
    // halves device coordinates.
    cairo_matrix_t half;
    cairo_matrix_init_scale(&half, 0.5, 0.5);
    const CDoubleRect bound(0, 0, 5, 20);
    PixelBlock bounded(0, 0, 20, 20);
    PaintRadialPixels(bounded.pixels, RadialCone{5, 5, 0, 0, 0, 5, 0, 1}, &half, &bound, sampled);
    EXPECT_EQ(bounded.At(9, 10), 0xFF000000u);
    EXPECT_EQ(bounded.At(11, 10), 0u); // local x 5.75: outside the bound
}

// Many bands, narrower than a pixel's step or crowded into a corner of the
// parameter range, with pixels whose parameters jump, run backwards and
// land on band ends: every pixel takes the colour of the band Find names.
TEST(ShadingPixelsTest, ManyBandsPaintTheBandHoldingEachPixel)
{
    const auto even = [](int count, double start, double end) {
        ShadingBands bands;
        bands.start = start;
        for (int k = 1; k <= count; ++k) {
            bands.ends.push_back(k == count ? end : start + k / double(count) * (end - start));
            bands.colors.push_back(0xFF000000u | static_cast<uint32_t>(k));
        }
        return bands;
    };
    ShadingBands crowded;
    crowded.start = 0;
    for (int k = 1; k <= 40; ++k) {
        // 36 bands below 0.01, then four wide ones.
        crowded.ends.push_back(k <= 36 ? k * 0.01 / 36 : 0.01 + (k - 36) * 0.2475);
        crowded.colors.push_back(0xFF000000u | static_cast<uint32_t>(k));
    }
    const struct {
        const char* what;
        ShadingBands bands;
    } ramps[] = {{"256 even bands", even(256, 0, 1)},
                 {"9 even bands", even(9, 0.25, 0.75)},
                 {"crowded bands", crowded}};
    const auto expected = [](const ShadingBands& bands, double s) {
        const int k = bands.Find(s);
        return k < 0 ? 0u : bands.colors[static_cast<size_t>(k)];
    };
    for (const auto& r : ramps) {
        ShadingRamp ramp;
        ramp.bands = &r.bands;
        // Axial: s = 0.013 x - 0.2 y over a block of 90 x 8, so rows run
        // from below the bands to past them; steps of 1/90 land on ends.
        for (const double sx : {0.013, -0.007, 1 / 90.0}) {
            PixelBlock axial(0, 0, 90, 8);
            PaintAxialPixels(axial.pixels, 0.02, sx, -0.02, ramp);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 90; ++x) {
                    const double s = 0.02 + sx * (x + 0.5) + -0.02 * (y + 0.5);
                    ASSERT_EQ(axial.At(x, y), expected(r.bands, s)) << r.what << " axial " << sx << " at " << x;
                }
        }
        // Radial: circles of radius 0 to 30 about (32, 32), so a row's
        // parameter falls and rises again.
        const RadialCone cone{32, 32, 0, 0, 0, 30, 0, 1};
        PixelBlock radial(0, 0, 64, 64);
        PaintRadialPixels(radial.pixels, cone, nullptr, nullptr, ramp);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                double s = 0;
                const uint32_t want = cone.ParameterAt(x + 0.5, y + 0.5, &s) ? expected(r.bands, s) : 0u;
                ASSERT_EQ(radial.At(x, y), want) << r.what << " radial at " << x << ", " << y;
            }
    }
}

TEST(ShadingPixelsTest, GouraudTriangleUnderBothCoverageRules)
{
    const auto vertex = [](double x, double y, uint32_t argb) {
        GouraudVertex v{x, y, {}};
        for (int k = 0; k < 4; ++k)
            v.channels[k] = (argb >> (8 * k)) & 0xFF;
        return v;
    };
    const GouraudVertex triangle[3] = {vertex(0, 0, 0xFFFF0000), vertex(10, 0, 0xFF00FF00), vertex(0, 10, 0xFF0000FF)};
    struct Case {
        TriangleCoverage coverage;
        int examined;        // the triangle's box within the block
        bool lastColumnLit;  // the pixel at (9, 0)
        bool pointOnEdgeLit; // (5, 5) lies on the hypotenuse
    } cases[] = {
        {TriangleCoverage::kIntegerPoints, 10 * 10, true, true},
        {TriangleCoverage::kPathCoverage, 11 * 11, false, false},
    };
    for (const Case& c : cases) {
        PixelBlock block(0, 0, 16, 16);
        EXPECT_EQ(PaintGouraudTriangle(block.pixels, triangle, c.coverage), c.examined);
        EXPECT_EQ(block.At(0, 0), 0xFFFF0000u); // the vertex colour exactly
        EXPECT_EQ(block.At(4, 0), 0xFF996600u); // 255 * 6 / 10 and 255 * 4 / 10, truncated
        EXPECT_EQ(block.At(9, 0) != 0, c.lastColumnLit);
        EXPECT_EQ(block.At(5, 5) != 0, c.pointOnEdgeLit);
        EXPECT_EQ(block.At(8, 8), 0u);
    }
    // Vertices of one colour keep it exactly everywhere, and a translucent
    // colour comes out premultiplied.
    const GouraudVertex grey[3] = {vertex(0, 0, 0x80FFFFFF), vertex(9, 1, 0x80FFFFFF), vertex(2, 9, 0x80FFFFFF)};
    PixelBlock flat(0, 0, 10, 10);
    PaintGouraudTriangle(flat.pixels, grey, TriangleCoverage::kIntegerPoints);
    for (uint32_t p : flat.words)
        EXPECT_TRUE(p == 0 || p == 0x80808080u) << std::hex << p;
    // A triangle on one row, and one outside the block, paint nothing.
    const GouraudVertex line[3] = {vertex(1, 5, 0xFF000000), vertex(5, 5, 0xFF000000), vertex(9, 5, 0xFF000000)};
    const GouraudVertex away[3] = {vertex(40, 40, 0xFF000000), vertex(50, 40, 0xFF000000), vertex(40, 50, 0xFF000000)};
    PixelBlock empty(0, 0, 10, 10);
    PaintGouraudTriangle(empty.pixels, line, TriangleCoverage::kIntegerPoints);
    EXPECT_EQ(PaintGouraudTriangle(empty.pixels, away, TriangleCoverage::kPathCoverage), 0);
    for (uint32_t p : empty.words)
        ASSERT_EQ(p, 0u);
}

}  // namespace ORVIA_UNITY_ID
