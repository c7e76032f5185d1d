// Scenes drawn through the drawing device on small buffers, each checked by
// pixel probes and kept as a PNG in the build tree (device-scenes/).
#include "Engine/Render/Device/DrawDevice.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawClip.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Device/GlyphBlend.h"
#include "Engine/Render/Device/Shading.h"
#include "Engine/Render/Image/DrawBitmap.h"

#include "support/render/PixelTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Colours are 32-bit words with alpha in the top byte, then red, green and blue.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// One pixel to look at after a scene is drawn. A tolerance of 0 is used where the pixel is fully
// covered or untouched, and a larger one where an edge, a blend or filtering may round
// differently.
struct Probe {
    int x, y;
    uint32_t color;
    int tolerance;
};

// One picture: renderFlags are set on a freshly attached device before draw runs, and the probes
// are checked once the target is detached. The name labels failures and is handed to SavePNG, so
// two scenes should not share one.
struct Scene {
    std::string name;
    int renderFlags;
    std::function<void(CDrawDevice&)> draw;
    std::vector<Probe> probes;
};

// Takes a position and a size, unlike ClipRect and CDoubleRect, which take left, top, right and
// bottom. The caller owns the path.
std::unique_ptr<CDrawPath> Rect(CDrawDevice& d, double x, double y, double w, double h)
{
    std::unique_ptr<CDrawPath> p(d.CreatePath(nullptr));
    p->AddRectangle(x, y, w, h);
    return p;
}

std::unique_ptr<CDrawPath> Circle(CDrawDevice& d, double cx, double cy, double r)
{
    std::unique_ptr<CDrawPath> p(d.CreatePath(nullptr));
    p->AddEllipse(cx - r, cy - r, 2 * r, 2 * r);
    return p;
}

// The colour stays on the device's brush afterwards, so later fills and glyphs use it until it is
// set again.
void Fill(CDrawDevice& d, CDrawPath* path, uint32_t color)
{
    d.GetBrush()->SetColor(color);
    d.FillPath(path);
}

// A round dot of coverage, as a glyph image would carry it.
std::vector<uint8_t> Dot(int size)
{
    std::vector<uint8_t> cov(static_cast<size_t>(size) * size);
    // The centre lies between pixels for an even size: 7.5 for 16.
    double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double d = std::hypot(x - c, y - c);
            // Coverage is full up to three pixels from the rim and then falls in a straight line
            // to 0. For size 16 that is 255 up to distance 5, 127 at 6.5 and 0 from 8 outwards;
            // the clamp keeps the cast within a byte.
            cov[y * size + x] = static_cast<uint8_t>(std::clamp((c + 0.5 - d) * 255.0 / 3, 0.0, 255.0));
        }
    return cov;
}

std::vector<Scene> Scenes()
{
    std::vector<Scene> s;
    // The rectangle spans 10.3 to 30.7. Without anti-aliasing a pixel is painted whole when its
    // centre is inside, so 10 (centre 10.5) and 30 (30.5) are red, while 9 and 31 stay white.
    s.push_back({"fill-hard-edges",
                 0,
                 [](CDrawDevice& d) { Fill(d, Rect(d, 10.3, 10.3, 20.4, 20.4).get(), kRed); },
                 {{10, 10, kRed, 0}, {30, 30, kRed, 0}, {9, 20, kWhite, 0}, {31, 20, kWhite, 0}}});
    s.push_back({"fill-circle-antialiased",
                 0x04,
                 [](CDrawDevice& d) { Fill(d, Circle(d, 32, 32, 19.5).get(), kBlue); },
                 // The top edge runs through the middle of row 12: half covered.
                 {{32, 32, kBlue, 0}, {5, 5, kWhite, 0}, {32, 12, 0xFF7F7FFF, 24}}});
    // Half the width is 5, so the line covers rows 27 to 36 and its caps reach from x = 10 to x =
    // 54. Pixel (10, 27) tells a round cap from a square one: a square cap would paint it, but its
    // nearest corner is 5.7 from the end of the line.
    s.push_back({"stroke-round-caps",
                 0x04,
                 [](CDrawDevice& d) {
                     CDrawPen* pen = d.GetPen();
                     pen->SetWidth(10);
                     pen->SetLineCap(2);
                     pen->SetColor(kBlack);
                     std::unique_ptr<CDrawPath> p(d.CreatePath(nullptr));
                     p->AddLine(15, 32, 49, 32);
                     d.StrokePath(p.get());
                 },
                 {{32, 32, kBlack, 0},
                  {32, 36, kBlack, 0},
                  {32, 40, kWhite, 0},
                  {11, 32, kBlack, 20},
                  {53, 32, kBlack, 20},
                  {10, 27, kWhite, 0},
                  {56, 32, kWhite, 0}}});
    s.push_back({"stroke-dashed",
                 0,
                 [](CDrawDevice& d) {
                     CDrawPen* pen = d.GetPen();
                     pen->SetWidth(4);
                     pen->SetColor(kRed);
                     // Dash lengths are in drawing units and are not multiplied by the pen width:
                     // ink from 0 to 8, a gap to 12, ink to 20, a gap to 24. The probes at 3, 9,
                     // 15 and 21 fall into these in turn.
                     double dashes[] = {8, 4};
                     pen->SetDashes(dashes, 2, 0);
                     pen->SetDashStyle(3);
                     std::unique_ptr<CDrawPath> p(d.CreatePath(nullptr));
                     p->AddLine(0, 32, 64, 32);
                     d.StrokePath(p.get());
                 },
                 {{3, 32, kRed, 0}, {9, 32, kWhite, 0}, {15, 32, kRed, 0}, {21, 32, kWhite, 0}}});
    // The fill covers the whole buffer, so the clip alone gives the shape. The centre of pixel
    // (16, 16) is 21.9 from the middle, outside the radius of 20, though it would lie inside the
    // circle's bounding box.
    s.push_back({"clip-circle",
                 0,
                 [](CDrawDevice& d) {
                     std::unique_ptr<CDrawPath> c = Circle(d, 32, 32, 20);
                     d.ClipPath(c.get(), 1);
                     Fill(d, Rect(d, 0, 0, 64, 64).get(), kBlue);
                 },
                 {{32, 32, kBlue, 0}, {16, 16, kWhite, 0}, {32, 13, kBlue, 0}, {32, 10, kWhite, 0}}});
    s.push_back({"clip-xor",
                 0,
                 [](CDrawDevice& d) {
                     d.ClipRect(8, 8, 40, 40, 0);
                     std::unique_ptr<CDrawClip> other(d.CreateClip());
                     other->IntersectRect(24, 24, 56, 56);
                     // Operation 3 keeps what is in exactly one of the two squares: (12, 12) is in
                     // the first, (50, 50) in the second, (30, 30) in both and (50, 12) in
                     // neither.
                     d.ClipRegion(other.get(), 3);
                     Fill(d, Rect(d, 0, 0, 64, 64).get(), kBlack);
                 },
                 {{12, 12, kBlack, 0}, {30, 30, kWhite, 0}, {50, 50, kBlack, 0}, {50, 12, kWhite, 0}}});
    s.push_back({"layer-opacity",
                 0,
                 [](CDrawDevice& d) {
                     Fill(d, Rect(d, 0, 0, 64, 32).get(), kBlue);
                     // The caller owns the layer and must keep it until DrawLayer has used it.
                     // EndLayer has to come first, so that drawing goes to the page again.
                     std::unique_ptr<CDrawBitmap> layer(d.BeginLayer(64, 64));
                     Fill(d, Rect(d, 16, 16, 32, 32).get(), kRed);
                     d.EndLayer();
                     // Red at half strength gives 0xFF7F0080 over the blue upper half and
                     // 0xFFFF8080 over the white lower half. The untouched parts of the layer are
                     // transparent and leave the page as it was.
                     d.DrawLayer(layer.get(), 0, 0, 0.5f, nullptr);
                 },
                 {{20, 20, 0xFF7F0080, 2}, {20, 40, 0xFFFF8080, 2}, {5, 5, kBlue, 0}, {5, 60, kWhite, 0}}});
    s.push_back({"image-turned-and-filtered",
                 0x02,
                 [](CDrawDevice& d) {
                     // A 2 x 2 checker scaled up 16 times and turned a quarter.
                     std::unique_ptr<CDrawBitmap> checker(d.CreateBitmap(2, 2));
                     uint32_t colors[4] = {kRed, kBlue, kBlue, kRed};
                     for (int i = 0; i < 4; ++i)
                         checker->SetPixel(i % 2, i / 2, reinterpret_cast<const uint8_t*>(&colors[i]));
                     CFloatMatrix m;
                     CFloatMatrix::FromRotation(90, m);
                     m.e = 48;
                     m.f = 16;
                     // The rectangle is given before the matrix is applied. The turn and the shift
                     // carry it to 16 to 48 in both directions, so the four squares meet at (32,
                     // 32), where filtering mixes red and blue.
                     CDoubleRect r(0, 0, 32, 32);
                     d.DrawBitmap(checker.get(), &r, 1.0f, &m);
                 },
                 // x' = 48 - y, y' = 16 + x: the top-left red square lands top right.
                 {{44, 20, kRed, 0},
                  {20, 20, kBlue, 0},
                  {20, 44, kRed, 0},
                  {44, 44, kBlue, 0},
                  {32, 32, 0xFF800080, 50},
                  {4, 4, kWhite, 0}}});
    s.push_back({"even-odd-ring",
                 0,
                 [](CDrawDevice& d) {
                     std::unique_ptr<CDrawPath> ring = Circle(d, 32, 32, 28);
                     ring->AddEllipse(16, 16, 32, 32);
                     // Rule 0 is even-odd: the middle lies inside both circles and stays empty.
                     // Pixel (32, 8) is about 23.5 from the centre, between the radii 16 and 28,
                     // and is painted.
                     ring->SetFillRule(0);
                     Fill(d, ring.get(), kBlack);
                 },
                 {{32, 32, kWhite, 0}, {32, 8, kBlack, 0}, {8, 32, kBlack, 0}}});
    for (double gamma : {1.0, 1.8, 2.6}) {
        char name[32];
        std::snprintf(name, sizeof name, "glyphs-gamma-%.1f", gamma);
        s.push_back({name,
                     0,
                     [gamma](CDrawDevice& d) {
                         d.SetTextGamma(gamma);
                         d.GetBrush()->SetColor(kBlack);
                         std::vector<uint8_t> cov = Dot(16);
                         GlyphCoverageImage g{0, 16, 16, 16, cov.data()};
                         for (int i = 0; i < 3; ++i)
                             d.DrawGlyphBitmap(&g, 4 + 20 * i, 24);
                     },
                     // The dot's rim at coverage about 128: darker as gamma rises.
                     {{11, 31, kBlack, 0}, {2, 2, kWhite, 0}}});
    }
    // Each row holds 48 samples, three for each of 16 pixels. The offset of 0.4 pixel is taken as
    // one sample, so coverage moves from samples 10 to 37 to samples 11 to 38. Sample 38 is the
    // last third of pixel 12, which makes column 32 fully black and leaves column 33 white.
    s.push_back({"glyph-lcd",
                 0x18,
                 [](CDrawDevice& d) {
                     d.GetBrush()->SetColor(kBlack);
                     std::vector<uint8_t> cov(48 * 16, 0);
                     for (int y = 0; y < 16; ++y)
                         for (int x = 10; x < 38; ++x)
                             cov[y * 48 + x] = 255;
                     GlyphCoverageImage g{1, 48, 16, 48, cov.data()};
                     d.DrawGlyphBitmap(&g, 20.4, 24);
                 },
                 // Sub-pixel phase 1 moves coverage from sub-pixel 10 to 11, the
                 // blue third of column 23: a yellow fringe on the left edge.
                 {{23, 30, 0xFFFFFF00, 0},
                  {24, 30, kBlack, 0},
                  {32, 30, kBlack, 0},
                  {33, 30, kWhite, 0},
                  {19, 30, kWhite, 0}}});
    return s;
}

} // namespace

TEST(DrawDeviceSceneTest, ScenesMatchTheirProbes)
{
    for (const Scene& scene : Scenes()) {
        PixelTarget target(64, 64, kWhite);
        // A new device and target for each scene keep brush, pen, clip and gamma from leaking into
        // the next one.
        CDrawDevice device;
        ASSERT_TRUE(device.AttachTarget(1, &target.buffer, 0, nullptr, nullptr)) << scene.name;
        // Set after attaching, because the choice of LCD text depends on the target and detaching
        // clears the flags.
        device.SetRenderFlags(scene.renderFlags);
        scene.draw(device);
        device.DetachTarget();
        target.SavePNG(scene.name);
        for (const Probe& p : scene.probes)
            EXPECT_TRUE(NearColor(target.At(p.x, p.y), p.color, p.tolerance))
                << scene.name << " at " << p.x << "," << p.y << ": " << std::hex << target.At(p.x, p.y) << " expected "
                << p.color;
    }
}

TEST(DrawDeviceSceneTest, HigherGammaDarkensPartialCoverage)
{
    // Starts above the largest channel value, so the first level passes whatever it is. Black on a
    // white page gives grey, so the blue byte stands for all three channels.
    int previous = 256;
    for (double gamma : {1.0, 1.8, 2.6}) {
        PixelTarget target(16, 16, kWhite);
        CDrawDevice device;
        device.AttachTarget(1, &target.buffer, 0, nullptr, nullptr);
        device.SetTextGamma(gamma);
        device.GetBrush()->SetColor(kBlack);
        std::vector<uint8_t> cov(16 * 16, 100);
        GlyphCoverageImage g{0, 16, 16, 16, cov.data()};
        device.DrawGlyphBitmap(&g, 0, 0);
        int level = static_cast<int>(target.At(8, 8) & 0xFF);
        EXPECT_LT(level, previous) << gamma;
        previous = level;
    }
}

// The brush colour is the same for both glyphs and just the gamma changes in between. A coverage
// table remembered by colour alone would make the right half match the left and fail the test.
TEST(DrawDeviceSceneTest, GammaChangesReachGlyphsOfTheSameColour)
{
    PixelTarget target(32, 16, kWhite);
    CDrawDevice device;
    device.AttachTarget(1, &target.buffer, 0, nullptr, nullptr);
    device.GetBrush()->SetColor(kBlack);
    std::vector<uint8_t> cov(16 * 16, 100);
    GlyphCoverageImage g{0, 16, 16, 16, cov.data()};
    device.DrawGlyphBitmap(&g, 0, 0);
    device.SetTextGamma(2.4);
    device.DrawGlyphBitmap(&g, 16, 0);
    EXPECT_LT(target.At(24, 8) & 0xFF, target.At(8, 8) & 0xFF);
}

namespace {

// A page of everything at once: shapes, strokes, a clip, shadings, an image
// and text-like glyphs.
void DrawComposite(CDrawDevice& d)
{
    d.SetRenderFlags(0x0E);
    AxialShadingParams sky{};
    sky.extend = 3;
    sky.startX = sky.endX = 48;
    sky.startY = 0;
    sky.endY = 60;
    uint8_t top[4] = {0xF0, 0xC0, 0x60, 0xFF}, bottom[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::copy_n(top, 4, sky.startColor);
    std::copy_n(bottom, 4, sky.endColor);
    d.DrawAxialShading(&sky);

    RadialShadingParams sun{};
    sun.startX = sun.endX = 70;
    sun.startY = sun.endY = 22;
    sun.startRadius = 2;
    sun.endRadius = 14;
    // The rim has the colour of the core with alpha 0, so the sun fades into the sky instead of
    // changing hue.
    uint8_t core[4] = {0x40, 0xE0, 0xFF, 0xFF}, rim[4] = {0x40, 0xE0, 0xFF, 0x00};
    std::copy_n(core, 4, sun.startColor);
    std::copy_n(rim, 4, sun.endColor);
    sun.extend = 1;
    d.DrawRadialShading(&sun);

    // Keeps the hill clip to the ground: without the restore below, the house, window and dots
    // would be cut by it as well.
    CDrawState* saved = d.SaveState();
    std::unique_ptr<CDrawPath> hill(d.CreatePath(nullptr));
    hill->MoveTo(0, 70);
    CDoubleVector c1(30, 40), c2(60, 90), e(96, 60);
    hill->CubicTo(&c1, &c2, &e);
    hill->LineTo(96, 96);
    hill->LineTo(0, 96);
    hill->Close();
    d.ClipPath(hill.get(), 1);
    // The triangle reaches beyond the page, and the hill clip gives the ground its visible
    // outline.
    TriangleShadingParams ground{};
    ground.vertices[0] = {0, 40, {0x30, 0xA0, 0x30, 0xFF}};
    ground.vertices[1] = {200, 96, {0x10, 0x50, 0x20, 0xFF}};
    ground.vertices[2] = {0, 200, {0x20, 0x70, 0x90, 0xFF}};
    d.DrawTriangleShading(&ground);
    d.RestoreState(saved);

    CDrawPen* pen = d.GetPen();
    pen->SetColor(0xFF303030);
    pen->SetWidth(2);
    pen->SetLineJoin(2);
    d.GetBrush()->SetColor(0xFFB04020);
    std::unique_ptr<CDrawPath> house = Rect(d, 14.5, 52.5, 22, 18);
    d.DrawPath(house.get(), true, true);
    std::unique_ptr<CDrawPath> roof(d.CreatePath(nullptr));
    roof->MoveTo(11, 53);
    roof->LineTo(25.5, 40);
    roof->LineTo(40, 53);
    roof->Close();
    d.GetBrush()->SetColor(0xFF602010);
    d.DrawPath(roof.get(), true, true);

    std::unique_ptr<CDrawBitmap> window(d.CreateBitmap(2, 2));
    uint32_t panes[4] = {0xFFFFF0A0, 0xFF806030, 0xFF806030, 0xFFFFF0A0};
    for (int i = 0; i < 4; ++i)
        window->SetPixel(i % 2, i / 2, reinterpret_cast<const uint8_t*>(&panes[i]));
    // Corners, not a size: the 2 x 2 bitmap is stretched to 8 x 8 pixels at opacity 0.9.
    CDoubleRect pane(19, 56, 27, 64);
    d.DrawBitmap(window.get(), &pane, 0.9f, nullptr);

    d.GetBrush()->SetColor(0xFF101010);
    d.SetTextGamma(1.4);
    std::vector<uint8_t> dot = Dot(7);
    GlyphCoverageImage g{0, 7, 7, 7, dot.data()};
    // The last dot starts at x = 88 and ends at 95, still inside the page; odd dots sit one pixel
    // lower.
    for (int i = 0; i < 8; ++i)
        d.DrawGlyphBitmap(&g, 46 + 6 * i, 82 + (i % 2));
}

} // namespace

TEST(DrawDeviceSceneTest, CompositeMatchesItsGoldenPicture)
{
    PixelTarget target(96, 96, kWhite);
    CDrawDevice device;
    ASSERT_TRUE(device.AttachTarget(1, &target.buffer, 0, nullptr, nullptr));
    DrawComposite(device);
    device.DetachTarget();
    target.SavePNG("composite");

    std::string golden = std::string(ORVIA_TEST_DATA_DIR) + "/Render/device-composite.png";
    // The variable just has to exist; its value is not read. The new picture is then loaded and
    // compared like an old one, so an update run also checks the file that it wrote.
    if (std::getenv("ORVIA_UPDATE_GOLDEN")) {
        // Writes a new golden picture; look at it before keeping it.
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        // The surface uses the target's pixels without copying them, so it must be destroyed
        // before the target goes.
        cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.pixels.data()),
                                                                 CAIRO_FORMAT_ARGB32, 96, 96, 96 * 4);
        cairo_surface_write_to_png(s, golden.c_str());
        cairo_surface_destroy(s);
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(golden.c_str());
    // For a missing or broken file cairo returns an error surface rather than null, so the status
    // is what has to be tested.
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << golden;
    ASSERT_EQ(cairo_image_surface_get_width(expected), 96);
    cairo_surface_flush(expected);
    const unsigned char* data = cairo_image_surface_get_data(expected);
    int stride = cairo_image_surface_get_stride(expected);
    int differing = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            // Rows are stepped by cairo's own stride, which need not equal 96 * 4.
            uint32_t want = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
            if (!NearColor(target.At(x, y), want, 3))
                ++differing;
        }
    cairo_surface_destroy(expected);
    // Rounding may move a few edge pixels; the picture itself must hold.
    EXPECT_LE(differing, 20) << "see device-scenes/composite.png";
}

}  // namespace ORVIA_UNITY_ID
