#include "Engine/Render/Device/PDFDrawDevice.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Image/DIBHeader.h"
#include "Engine/Render/Image/PDFDrawBitmap.h"

#include "support/images/ImageFileBuilder.h"
#include "support/render/PixelTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

struct Page {
    PixelTarget target;
    CPDFDrawDevice device;
    CDrawCanvas* canvas;
    Page(int w, int h, uint32_t fill = kWhite) : target(w, h, fill)
    {
        canvas = device.CreateTargetCanvas(1, &target.buffer, nullptr, nullptr);
        EXPECT_NE(canvas, nullptr);
    }
    ~Page() { device.ReleaseCanvas(canvas); }
    void Fill(double l, double t, double r, double b, uint32_t color, int aa = 4)
    {
        std::unique_ptr<CDrawBrush> brush(device.CreateSolidBrush(&color));
        CDoubleRect rect(l, t, r, b);
        device.FillRect(canvas, brush.get(), &rect, 1, aa, 0, 0);
    }
};

// A 24-bit DIB with its rows bottom-up, padded to whole words.
struct Dib {
    DIBInfoHeader header{};
    std::vector<uint8_t> bits;
    Dib(int w, int h, const std::vector<uint32_t>& topDownArgb)
    {
        header.size = 40;
        header.width = w;
        header.height = h;
        header.planes = 1;
        header.bitCount = 24;
        int row = (w * 3 + 3) & ~3;
        bits.assign(static_cast<size_t>(row) * h, 0);
        header.sizeImage = static_cast<uint32_t>(bits.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t c = topDownArgb[static_cast<size_t>(y) * w + x];
                uint8_t* p = &bits[static_cast<size_t>(h - 1 - y) * row + 3 * x];
                p[0] = static_cast<uint8_t>(c);
                p[1] = static_cast<uint8_t>(c >> 8);
                p[2] = static_cast<uint8_t>(c >> 16);
            }
    }
};

} // namespace

// Rows long enough for the check's wide steps: one pixel short of opaque
// anywhere in a row (first step, either half of a later one, the narrow
// steps, the last pixels) is found and the row made opaque; opaque rows stay
// as they were.
TEST(PDFDrawDeviceTest, TargetCanvasFindsTheOnePixelThatIsNotOpaque)
{
    const int width = 39;
    for (int at : {0, 5, 20, 24, 33, 36, 38}) {
        PixelTarget target(width, 2, 0xFFFFFFFF);
        target.pixels[width + at] = 0x7E010203;
        CPDFDrawDevice device;
        double x = 0, y = 0;
        CDrawCanvas* canvas = device.CreateTargetCanvas(1, &target.buffer, &x, &y);
        ASSERT_NE(canvas, nullptr);
        for (int i = 0; i < width; ++i) {
            EXPECT_EQ(target.At(i, 0), 0xFFFFFFFFu) << at;
            EXPECT_EQ(target.At(i, 1), i == at ? 0xFF010203u : 0xFFFFFFFFu) << at << " " << i;
        }
        device.ReleaseCanvas(canvas);
    }
}

TEST(PDFDrawDeviceTest, TargetCanvasMakesThePageOpaque)
{
    PixelTarget target(3, 2, 0x00000000);
    // Pixels go two at a time with the odd one last: each alpha is set,
    // half-opaque and opaque ones alike, and no colour changes.
    target.pixels[1] = 0x00123456;
    target.pixels[2] = 0x80ABCDEF;
    target.pixels[3] = 0xFF00FF00;
    target.pixels[4] = 0x7F010203;
    CPDFDrawDevice device;
    double x = 0, y = 0;
    target.buffer.nDpi = 150;
    CDrawCanvas* canvas = device.CreateTargetCanvas(1, &target.buffer, &x, &y);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 150);
    EXPECT_EQ(target.At(0, 0), 0xFF000000u);
    EXPECT_EQ(target.At(1, 0), 0xFF123456u);
    EXPECT_EQ(target.At(2, 0), 0xFFABCDEFu);
    EXPECT_EQ(target.At(0, 1), 0xFF00FF00u);
    EXPECT_EQ(target.At(1, 1), 0xFF010203u);
    EXPECT_EQ(target.At(2, 1), 0xFF000000u);
    device.GetResolution(&x, &y);
    EXPECT_EQ(x, 72);
    EXPECT_EQ(y, 72);
    device.ReleaseCanvas(canvas);

    target.buffer.nFormat = 3;
    EXPECT_EQ(device.CreateTargetCanvas(1, &target.buffer, &x, &y), nullptr);
    target.buffer.nFormat = 2;
    target.buffer.nStride = 8; // rows shorter than three pixels
    EXPECT_EQ(device.CreateTargetCanvas(1, &target.buffer, &x, &y), nullptr);
    EXPECT_EQ(device.CreateTargetCanvas(2, &target.buffer, &x, &y), nullptr);
}

// A group is drawn on the canvas it is begun on; the device hands that
// canvas back as the one to end on, never a layer of its own, and forgets it
// once it is released.
TEST(PDFDrawDeviceTest, GroupCanvasIsTheGivenOne)
{
    auto page = std::make_unique<Page>(4, 4);
    CPDFDrawDevice& device = page->device;
    EXPECT_FALSE(device.HasPendingCanvas());
    EXPECT_EQ(device.BeginGroup(page->canvas, 0, 4, 4, 0), page->canvas);
    EXPECT_TRUE(device.HasPendingCanvas());
    std::unique_ptr<CPDFDrawBitmap> layer(device.BeginLayer(2, 2));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(device.GetCurrentCanvas(), page->canvas);
    device.EndLayer();
    page->Fill(0, 0, 4, 4, 0xFF0000FF);
    EXPECT_EQ(page->target.At(2, 2), 0xFF0000FFu);
    device.ReleaseCanvas(page->canvas);
    page->canvas = nullptr;
    EXPECT_FALSE(device.HasPendingCanvas());
    EXPECT_EQ(device.GetCurrentCanvas(), nullptr);
}

// Glyphs inside the clip are blended straight into the store, those reaching
// past an edge go through the rasteriser: both give the same bytes on any
// background, in colours with any alpha and at every coverage.
TEST(PDFDrawDeviceTest, GlyphsBlendAsTheRasteriserDoes)
{
    std::vector<uint8_t> coverage(256);
    for (int i = 0; i < 256; ++i)
        coverage[i] = static_cast<uint8_t>(i * 37 + i / 16);
    const uint32_t colours[] = {0xFF000000, 0xFF0000FF, 0x80FF0000, 0x33123456, 0x01FFFFFF};
    const uint32_t backgrounds[] = {0xFFFFFFFF, 0xFF806040, 0x80402010, 0x00000000};
    for (uint32_t background : backgrounds) {
        for (uint32_t colour : colours) {
            // Sixteen columns of sixteen rows: one drawn at x = -1 loses its
            // first column to the edge; the other draws the remaining ones
            // wholly inside.
            Page cut(15, 16, background);
            Page whole(15, 16, background);
            GlyphCoverageImage past{0, 16, 16, 16, coverage.data()};
            GlyphCoverageImage inside{0, 15, 16, 16, coverage.data() + 1};
            cut.device.DrawGlyphBitmap(cut.canvas, &past, -1, 0, colour);
            whole.device.DrawGlyphBitmap(whole.canvas, &inside, 0, 0, colour);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 15; ++x)
                    ASSERT_EQ(whole.target.At(x, y), cut.target.At(x, y))
                        << std::hex << background << " " << colour << std::dec << " at " << x << "," << y;
        }
    }
}

TEST(PDFDrawDeviceTest, BlendModes)
{
    // A half-grey square drawn over a colour background with each mode.
    struct Case {
        int mode;
        uint32_t expect;
    } cases[] = {
        {1, 0xFF808080},  // normal
        {2, 0xFF406080},  // multiply: the product of the two, not the darker
        {5, 0xFF808080},  // darken: the smaller channel
        {6, 0xFF80C0FF},  // lighten
        {3, 0xFFC0E0FF},  // screen
        {13, 0xFFB3B3B3}, // hue: the grey source's hue and saturation at the backdrop's luminosity
        {0, 0xFF808080},
    };
    for (const Case& c : cases) {
        Page page(4, 4, 0xFF80C0FF);
        page.device.SetBlendMode(c.mode);
        page.Fill(0, 0, 4, 4, 0xFF808080);
        EXPECT_TRUE(NearColor(page.target.At(1, 1), c.expect, 2)) << c.mode << ": " << std::hex << page.target.At(1, 1);
    }
}

TEST(PDFDrawDeviceTest, FillRectTakesAtLeastOnePixel)
{
    Page page(40, 40);
    page.Fill(10, 20, 10.5, 20.2, 0xFF000000);
    EXPECT_EQ(page.target.At(10, 20), 0xFF000000u);
    EXPECT_EQ(page.target.Count(0xFF000000), 1);
    // A reversed rectangle is normalised.
    page.Fill(30, 30, 25, 25, 0xFF0000FF, 0);
    EXPECT_EQ(page.target.At(27, 27), 0xFF0000FFu);
}

TEST(PDFDrawDeviceTest, FillRulesAndOutline)
{
    uint32_t black = 0xFF000000;
    for (int rule : {0, 1}) {
        Page page(100, 100);
        std::unique_ptr<CDrawPath> star(page.device.CreatePath(nullptr));
        for (int i = 0; i < 5; ++i) {
            double a = -M_PI / 2 + i * 4 * M_PI / 5;
            if (i == 0)
                star->MoveTo(50 + 45 * std::cos(a), 50 + 45 * std::sin(a));
            else
                star->LineTo(50 + 45 * std::cos(a), 50 + 45 * std::sin(a));
        }
        star->Close();
        std::unique_ptr<CDrawBrush> brush(page.device.CreateSolidBrush(&black));
        page.device.FillPath(page.canvas, brush.get(), star.get(), rule, 0, 0, 0, 0, 0);
        EXPECT_EQ(page.target.At(50, 52) == black, rule == 1) << rule;
        // The path's own rule is put back.
        EXPECT_EQ(star->Data()->FillRule(), PathFillRule::kWinding);
    }
    // The outline widens a thin fill by a hairline.
    Page page(20, 20);
    std::unique_ptr<CDrawBrush> brush(page.device.CreateSolidBrush(&black));
    std::unique_ptr<CDrawPath> sliver(page.device.CreatePath(nullptr));
    sliver->AddRectangle(5, 5.4, 10, 0.2);
    page.device.FillPath(page.canvas, brush.get(), sliver.get(), 1, 0, 0, 0, 0, 1);
    EXPECT_NE(page.target.At(10, 5), kWhite);
}

TEST(PDFDrawDeviceTest, StrokesWithPenAndWithBrush)
{
    Page page(40, 40);
    std::unique_ptr<CDrawPen> pen(page.device.CreatePen());
    EXPECT_TRUE(pen->Paint().antiAlias);
    pen->SetWidth(4);
    pen->SetColor(0xFFFF0000);
    CDoubleRect rect(10, 10, 30, 30);
    page.device.StrokeRect(page.canvas, pen.get(), &rect, 4, 0, 0);
    EXPECT_EQ(page.target.At(10, 20), 0xFFFF0000u);
    EXPECT_EQ(page.target.At(20, 20), kWhite);

    uint8_t from[4] = {255, 0, 0, 255}, to[4] = {0, 0, 255, 255};
    std::unique_ptr<CDrawBrush> gradient(page.device.CreateLinearGradientBrush(0, 0, 40, 0, from, to));
    std::unique_ptr<CDrawPath> line(page.device.CreatePath(nullptr));
    line->AddLine(0, 35, 40, 35);
    page.device.StrokePathWithBrush(page.canvas, gradient.get(), pen.get(), line.get(), 0, 4);
    EXPECT_TRUE(NearColor(page.target.At(2, 35), 0xFF0000FF, 24)) << std::hex << page.target.At(2, 35);
    EXPECT_TRUE(NearColor(page.target.At(37, 35), 0xFFFF0000, 24)) << std::hex << page.target.At(37, 35);
}

TEST(PDFDrawDeviceTest, BitmapAlphaBytes)
{
    struct Case {
        double alpha;
        uint32_t expect; // a white square over black
    } cases[] = {{0.5, 0xFF7F7F7F}, {0.0, 0xFF010101}, {1.0, 0xFFFFFFFF}, {2.0, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        Page page(4, 4, 0xFF000000);
        std::unique_ptr<CPDFDrawBitmap> white(page.device.CreateBitmap(2, 2));
        for (int i = 0; i < 4; ++i)
            white->SetPixel(i % 2, i / 2, reinterpret_cast<const uint8_t*>(&kWhite));
        page.device.DrawBitmapAlpha(page.canvas, 1, 1, c.alpha, white.get());
        EXPECT_EQ(page.target.At(1, 1), c.expect) << c.alpha;
        EXPECT_EQ(page.target.At(0, 0), 0xFF000000u);
    }
    // Darken keeps the darker of the two.
    Page page(2, 1, 0xFF00FF00);
    std::unique_ptr<CPDFDrawBitmap> red(page.device.CreateBitmap(2, 1));
    uint32_t r = 0xFFFF0000;
    red->SetPixel(0, 0, reinterpret_cast<const uint8_t*>(&r));
    red->SetPixel(1, 0, reinterpret_cast<const uint8_t*>(&r));
    page.device.DrawBitmapDarken(page.canvas, 0, 0, 1.0, red.get());
    EXPECT_EQ(page.target.At(0, 0), 0xFF000000u);
}

TEST(PDFDrawDeviceTest, ColourKeyAndStencil)
{
    // Colour key [10, 20]: (15, 12, 18) goes, (21, 15, 15) stays.
    Dib image(2, 1, {0xFF120C0F, 0xFF0F0F15});
    uint8_t low[3] = {10, 10, 10}, high[3] = {20, 20, 20};
    Page page(2, 1, 0xFF000000);
    CDoubleRect dest(0, 0, 2, 1);
    page.device.DrawDIBRectColorKey(page.canvas, low, high, &dest, 0, 0, 2, 1, &image.header, image.bits.data());
    EXPECT_EQ(page.target.At(0, 0), 0xFF000000u);
    EXPECT_EQ(page.target.At(1, 0), 0xFF0F0F15u);
    // A reversed key masks nothing.
    Page all(2, 1, 0xFF000000);
    page.device.DrawDIBColorKey(all.canvas, high, low, dest, 0, 0, 2, 1, &image.header, image.bits.data());
    EXPECT_EQ(all.target.At(0, 0), 0xFF120C0Fu);

    // Stencil: mask luminance 128 or more clears the image pixel.
    Dib red(2, 1, {0xFFFF0000, 0xFFFF0000});
    Dib mask(2, 1, {0xFF7F7F7F, 0xFF808080});
    Page stencil(2, 1, 0xFF0000FF);
    stencil.device.DrawDIBWithStencil(stencil.canvas, 0, 0, &red.header, red.bits.data(), &mask.header,
                                      mask.bits.data());
    EXPECT_EQ(stencil.target.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(stencil.target.At(1, 0), 0xFF0000FFu);
}

// A 2 x 2 red image at (1, 1) on a blue 5 x 4 page, drawn through a mask
// placed and sized on its own: the image shows only where a dark mask pixel
// lies under it.
TEST(PDFDrawDeviceTest, MasksArePlacedByTheirOwnPosition)
{
    const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF, d = 0xFF000000, l = 0xFFFFFFFF;
    const struct {
        const char* name;
        double maskX, maskY;
        int maskWidth, maskHeight;
        std::vector<uint32_t> mask;
        std::vector<std::pair<int, int>> painted;
    } kCases[] = {
        {"same place", 1, 1, 2, 2, {d, d, d, d}, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {"one to the right", 2, 1, 2, 2, {d, d, d, d}, {{2, 1}, {2, 2}}},
        {"larger, from the corner", 0, 0, 4, 4, {l, l, l, l, l, d, l, l, l, l, l, l, l, l, l, l}, {{1, 1}}},
        {"smaller, inside", 2, 2, 1, 1, {d}, {{2, 2}}},
        {"light mask", 1, 1, 2, 2, {l, l, l, l}, {}},
        {"far away", 1e12, -1e12, 2, 2, {d, d, d, d}, {}},
    };
    Dib image(2, 2, {red, red, red, red});
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Dib mask(c.maskWidth, c.maskHeight, c.mask);
        Page page(5, 4, blue);
        page.device.DrawDIBMasked(page.canvas, 1, 1, &image.header, image.bits.data(), c.maskX, c.maskY, &mask.header,
                                  mask.bits.data(), nullptr, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool painted =
                    std::find(c.painted.begin(), c.painted.end(), std::make_pair(x, y)) != c.painted.end();
                EXPECT_EQ(page.target.At(x, y), painted ? red : blue) << x << "," << y;
            }
    }
    // In the image-mask mode the image's dark samples take the colour.
    Dib stencil(2, 1, {d, l});
    Dib mask(2, 1, {d, d});
    uint8_t green[3] = {0, 200, 0};
    Page page(2, 1, blue);
    page.device.DrawDIBMasked(page.canvas, 0, 0, &stencil.header, stencil.bits.data(), 0, 0, &mask.header,
                              mask.bits.data(), green, CPDFDrawDevice::kImageMaskMode);
    EXPECT_EQ(page.target.At(0, 0), 0xFF00C800u);
    EXPECT_EQ(page.target.At(1, 0), blue);
}

TEST(PDFDrawDeviceTest, ImageMaskTintsDarkSamples)
{
    Dib image(2, 1, {0xFF000000, 0xFFFFFFFF});
    uint8_t green[3] = {0, 200, 0};
    Page page(2, 1);
    page.device.DrawMaskDIBAt(page.canvas, 0, 0, &image.header, image.bits.data(), green,
                              CPDFDrawDevice::kImageMaskMode);
    EXPECT_EQ(page.target.At(0, 0), 0xFF00C800u);
    EXPECT_EQ(page.target.At(1, 0), kWhite);
    // Any other mode draws the image itself.
    Page plain(2, 1);
    plain.device.DrawMaskDIBAt(plain.canvas, 0, 0, &image.header, image.bits.data(), green, 1);
    EXPECT_EQ(plain.target.At(0, 0), 0xFF000000u);
}

TEST(PDFDrawDeviceTest, DrawDIBPlacesTheImage)
{
    // Two rows red, two rows blue.
    uint32_t r = 0xFFFF0000, b = 0xFF0000FF;
    Dib image(2, 4, {r, r, r, r, b, b, b, b});
    {
        // A vertical flip (the PDF image space) lands on whole pixels with the
        // picture's top at the bottom: (2, 8.2)-(10, 0.2) snaps to (2, 8)-(10, 0).
        Page page(12, 10);
        CFloatMatrix m;
        m.a = 4;
        m.d = -2;
        m.e = 2;
        m.f = 8.2f;
        page.device.DrawDIB(page.canvas, &m, &image.header, image.bits.data(), nullptr, 0, 0, 0, 0);
        EXPECT_EQ(page.target.At(3, 6), r);
        EXPECT_EQ(page.target.At(9, 1), b);
        EXPECT_EQ(page.target.At(1, 3), kWhite);
        EXPECT_EQ(page.target.At(10, 3), kWhite);
        EXPECT_EQ(page.target.At(3, 8), kWhite);
    }
    {
        // Encoded data stores its top row first: it is turned to match.
        testimage::Picture pic{2, 2, {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF}};
        testimage::Bytes png = testimage::EncodePNG(pic);
        DIBInfoHeader header{};
        header.size = 40;
        header.width = 2;
        header.height = 2;
        header.bitCount = 24;
        header.sizeImage = static_cast<uint32_t>(png.size());
        Page page(2, 2);
        page.device.DrawDIB(page.canvas, nullptr, &header, png.data(), nullptr, 0, 0, 0, 1);
        EXPECT_EQ(page.target.At(0, 0), 0xFF0000FFu);
        EXPECT_EQ(page.target.At(0, 1), 0xFFFF0000u);
    }
    {
        // Part of the image scaled into a rectangle.
        Page page(8, 8);
        CDoubleRect dest(0, 0, 8, 8);
        page.device.DrawDIBRect(page.canvas, &dest, 0, 2.4, 2, 3.4, &image.header, image.bits.data());
        EXPECT_EQ(page.target.At(4, 4), b); // source rounded to row 2, all blue
        EXPECT_EQ(page.target.At(7, 7), b);
    }
}

TEST(PDFDrawDeviceTest, LayersClipsAndGlyphs)
{
    Page page(20, 20);
    page.device.EndLayer();
    page.device.TranslateLayer(page.canvas, 5, 5); // no layer: nothing
    std::unique_ptr<CPDFDrawBitmap> layer(page.device.BeginLayer(10, 10));
    ASSERT_NE(layer, nullptr);
    page.device.TranslateLayer(page.canvas, -5, -5);
    page.Fill(5, 5, 10, 10, 0xFF00FF00, 0); // lands at (0, 0) of the layer
    page.device.EndLayer();
    uint8_t px[4];
    EXPECT_EQ(layer->GetPixel(2, 2, px), 255);
    EXPECT_EQ(page.target.At(7, 7), kWhite);
    page.device.DrawBitmapAlpha(page.canvas, 10, 10, 1.0, layer.get());
    EXPECT_EQ(page.target.At(12, 12), 0xFF00FF00u);

    // A clip limits glyphs; their colour's alpha and the gamma apply.
    Page text(10, 10);
    CDoubleRect clip(0, 0, 5, 10);
    text.device.ClipRect(text.canvas, &clip, 1);
    CDoubleRect bounds;
    ASSERT_TRUE(text.device.GetClipBounds(text.canvas, &bounds));
    EXPECT_EQ(bounds, CDoubleRect(0, 0, 5, 10));
    EXPECT_EQ(text.device.SaveCanvas(text.canvas), 1);
    float square[] = {0, 0, 3, 0, 3, 3, 0, 3};
    int counts[] = {4, 0};
    text.device.ClipPolygons(text.canvas, square, counts, 2, 1);
    text.device.RestoreCanvas(text.canvas);
    std::vector<uint8_t> cov(8 * 8, 255);
    GlyphCoverageImage g{0, 8, 8, 8, cov.data()};
    text.device.DrawGlyphBitmap(text.canvas, &g, 1, 1, 0xFF0000FF);
    EXPECT_EQ(text.target.At(4, 4), 0xFF0000FFu);
    EXPECT_EQ(text.target.At(5, 4), kWhite);
    text.device.SetTextGamma(3.0);
    cov.assign(cov.size(), 60);
    text.device.DrawGlyphBitmap(text.canvas, &g, 0, 0, 0x80FF0000);
    uint32_t p = text.target.At(0, 0);
    EXPECT_GT((p >> 8) & 0xFF, 90u); // partly covered and half transparent: light red
    EXPECT_LT((p >> 8) & 0xFF, 200u);
    EXPECT_EQ(text.device.Lock(), 1);
    EXPECT_EQ(text.device.Unlock(), 1);
}

// The backdrop of a layer about to open is read from the canvas drawn into
// now: the page, or a layer shifted to its own device corner; what lies
// beyond that canvas reads as transparent.
TEST(PDFDrawDeviceTest, CopyBackdropReadsTheCurrentCanvasAtItsDevicePlace)
{
    Page page(20, 20);
    page.Fill(4, 4, 8, 8, 0xFFFF0000, 0);
    std::unique_ptr<CPDFDrawBitmap> into(page.device.CreateBitmap(4, 4));
    ASSERT_NE(into, nullptr);
    uint8_t px[4];
    ASSERT_TRUE(page.device.CopyBackdrop(page.canvas, 6, 6, into.get()));
    EXPECT_EQ(into->Raster().Row32(0)[0], 0xFFFF0000u); // page (6, 6)
    EXPECT_EQ(into->Raster().Row32(2)[2], kWhite);      // page (8, 8)
    ASSERT_TRUE(page.device.CopyBackdrop(page.canvas, 18, -1, into.get()));
    EXPECT_EQ(into->Raster().Row32(0)[0], 0u); // above the page
    EXPECT_EQ(into->Raster().Row32(1)[1], kWhite);
    EXPECT_EQ(into->Raster().Row32(1)[2], 0u); // right of the page

    // Inside a layer whose corner is device (10, 10), device (12, 13) is
    // the layer's pixel (2, 3).
    std::unique_ptr<CPDFDrawBitmap> layer(page.device.BeginLayer(8, 8));
    ASSERT_NE(layer, nullptr);
    page.device.TranslateLayer(page.canvas, -10, -10);
    page.Fill(12, 13, 13, 14, 0xFF0000FF, 0);
    ASSERT_TRUE(page.device.CopyBackdrop(page.canvas, 11, 12, into.get()));
    EXPECT_EQ(into->Raster().Row32(1)[1], 0xFF0000FFu);
    EXPECT_EQ(into->Raster().Row32(0)[0], 0u);
    EXPECT_EQ(layer->GetPixel(2, 3, px), 255);
    page.device.EndLayer();
}

} // namespace ORVIA_UNITY_ID
