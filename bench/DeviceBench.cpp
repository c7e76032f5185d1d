// The drawing device against the rasteriser called directly, on the same
// work:
// DeviceFillPaths: 10,000 anti-aliased paths built, filled and stroked on a
//   1536 x 2048 page; both sides build every path inside the timed loop.
// DeviceGlyphBlend: 200,000 glyph coverage images of 16 to 24 pixels blended
//   in with the text gamma 1.6, against masking with the same coverage put
//   through the same gamma table (once per glyph image, as the device builds
//   its colour table once per colour).
// DeviceDrawImage: a 2000 x 3000 image drawn scaled and turned with bilinear
//   filtering.
#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Device/GlyphBlend.h"
#include "Engine/Render/Image/DrawBitmap.h"

#include <benchmark/benchmark.h>

#include "BenchRandom.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Draws the same three workloads through the drawing device and straight through cairo, one pair
// of benchmarks for each. Both halves of a pair take their shapes, glyphs, image pixels and matrix
// from the same helpers, which run before the timed loop, so only drawing is compared. Each
// benchmark owns a white Page in memory. The device is attached to its buffer and detached before
// the Page goes, while cairo wraps the same kind of pixels in a surface. The page is not cleared
// between iterations, so later passes paint over earlier ones.
constexpr int kPageWidth = 1536;
constexpr int kPageHeight = 2048;

struct Page {
    // Opaque white at the start. It must stay declared before buffer, because members are
    // initialised in order and buffer takes the address of these pixels. Copying a Page would
    // leave the copy's buffer pointing at the pixels of the source.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(kPageWidth) * kPageHeight, 0xFFFFFFFF);
    __EK_BITMAPBUFFER_DEV buffer{kPageWidth,     kPageHeight, kBitmapFormatOpaque,
                                 kPageWidth * 4, 96,          reinterpret_cast<unsigned char*>(pixels.data())};
    // The surface borrows the pixels and does not free them, so the Page has to outlive it. The
    // caller owns the returned surface and must destroy it.
    cairo_surface_t* Surface()
    {
        return cairo_image_surface_create_for_data(buffer.pData, CAIRO_FORMAT_ARGB32, kPageWidth, kPageHeight,
                                                   kPageWidth * 4);
    }
};

// One figure: a closed shape of lines and curves around a centre.
struct Shape {
    double points[14][2];
    uint32_t fill;
    uint32_t stroke;
    double width;
};

// Built once, on the first call, and then shared by both sides. The fixed seed gives the same
// shapes on every run, so changing the order or number of random draws below changes the whole
// workload.
const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> out(10000);
        BenchRandom r{7};
        for (Shape& s : out) {
            // Centres keep 20 pixels from the edges, but a point can lie up to 30 * 1.2 = 36
            // pixels from its centre. Some outlines therefore reach as far as 16 pixels off the
            // page and exercise clipping.
            double cx = r.Uniform(20, kPageWidth - 20), cy = r.Uniform(20, kPageHeight - 20);
            double radius = r.Uniform(6, 30);
            for (int i = 0; i < 14; ++i) {
                // The 14 points go round the centre in equal steps of about 25.7 degrees. Only the
                // distance varies, so a radius of 30 puts each point between 18 and 36 pixels out.
                double a = i * 2 * M_PI / 14, rr = radius * r.Uniform(0.6, 1.2);
                s.points[i][0] = cx + rr * std::cos(a);
                s.points[i][1] = cy + rr * std::sin(a);
            }
            // The alpha byte is forced to 255 and only the low 24 bits are random, so both colours
            // are opaque.
            s.fill = 0xFF000000u | (r.Next() & 0xFFFFFF);
            s.stroke = 0xFF000000u | (r.Next() & 0xFFFFFF);
            s.width = r.Uniform(0.8, 3);
        }
        return out;
    }();
    return shapes;
}

// Points 0, then lines to 1 and 2, a curve through 3 and 4 to 5, and so on:
// four lines and four cubic curves.
template <typename Move, typename Line, typename Curve>
void Trace(const Shape& s, Move move, Line line, Curve curve)
{
    // The three callbacks are template parameters, so the compiler can inline them and the shared
    // walk adds little to the time of either side.
    move(s.points[0][0], s.points[0][1]);
    // The index takes 1, 4, 7 and 10. The last curve has control points 11 and 12 and ends at
    // point 13, and the caller closes the figure back to point 0.
    for (int i = 1; i + 2 < 14; i += 3) {
        line(s.points[i][0], s.points[i][1]);
        curve(s.points[i + 1][0], s.points[i + 1][1], s.points[i + 2][0], s.points[i + 2][1], s.points[(i + 3) % 14][0],
              s.points[(i + 3) % 14][1]);
    }
}

void DeviceFillPathsOurs(benchmark::State& state)
{
    Page page;
    CDrawDevice device;
    device.AttachTarget(1, &page.buffer, 0, nullptr, nullptr);
    device.SetRenderFlags(0x0C);
    // The brush and pen are fetched once and only recoloured for each shape. They are reached
    // through plain pointers and not freed here.
    CDrawBrush* brush = device.GetBrush();
    CDrawPen* pen = device.GetPen();
    const std::vector<Shape>& shapes = Shapes();
    for (auto _ : state) {
        for (const Shape& s : shapes) {
            // A new path for every shape, so its creation and release are part of the measured
            // time.
            std::unique_ptr<CDrawPath> p(device.CreatePath(nullptr));
            Trace(
                s, [&](double x, double y) { p->MoveTo(x, y); }, [&](double x, double y) { p->LineTo(x, y); },
                [&](double x1, double y1, double x2, double y2, double x3, double y3) {
                    CDoubleVector c1(x1, y1), c2(x2, y2), e(x3, y3);
                    p->CubicTo(&c1, &c2, &e);
                });
            p->Close();
            brush->SetColor(s.fill);
            pen->SetColor(s.stroke);
            pen->SetWidth(s.width);
            // One call handles both the fill and the stroke, where the reference needs two.
            device.DrawPath(p.get(), true, true);
        }
    }
    device.DetachTarget();
}

// Splits 0xAARRGGBB into the 0 to 1 components cairo expects, not multiplied by alpha. For
// 0xFF202020 each colour component is 32 / 255, about 0.125, and alpha is 1.
void SetColor(cairo_t* cr, uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
}

void DeviceFillPathsRef(benchmark::State& state)
{
    Page page;
    cairo_surface_t* surface = page.Surface();
    cairo_t* cr = cairo_create(surface);
    const std::vector<Shape>& shapes = Shapes();
    for (auto _ : state) {
        for (const Shape& s : shapes) {
            Trace(
                s, [&](double x, double y) { cairo_move_to(cr, x, y); },
                [&](double x, double y) { cairo_line_to(cr, x, y); },
                [&](double x1, double y1, double x2, double y2, double x3, double y3) {
                    cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
                });
            cairo_close_path(cr);
            SetColor(cr, s.fill);
            // Keeps the path for the stroke below. A plain cairo_fill would clear it and leave
            // nothing to stroke.
            cairo_fill_preserve(cr);
            SetColor(cr, s.stroke);
            cairo_set_line_width(cr, s.width);
            // Stroking clears the current path, so the next shape starts from an empty one instead
            // of adding to all the earlier outlines.
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

struct Glyphs {
    // Coverage rows padded to whole words, as the mask surfaces need them.
    std::vector<std::vector<uint8_t>> coverage;
    // Both width and height of the coverage image at the same index. The row pitch is not stored,
    // so every user has to repeat the rounding (size + 3) & ~3.
    std::vector<int> size;
    // Top left corners. Place i is drawn with glyph i modulo the number of glyphs.
    std::vector<std::pair<int, int>> places;
};

const Glyphs& GlyphSet()
{
    static const Glyphs glyphs = [] {
        Glyphs g;
        BenchRandom r{11};
        for (int i = 0; i < 64; ++i) {
            // Sizes cycle through 16 to 24.
            int size = 16 + i % 9;
            // Rounds up to a multiple of four bytes: 17 becomes 20, while 24 stays 24.
            int pitch = (size + 3) & ~3;
            std::vector<uint8_t> cov(static_cast<size_t>(pitch) * size, 0);
            // Strokes of a letter-like shape with soft edges.
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    // How far the pixel is from the nearest of three strokes: one upright, one
                    // level and one slanting. For size 16 and i = 0 they lie at x = 4.8, y = 8 and
                    // x + y = 16. The i % 7 term shifts the slanting one a little between glyphs.
                    double d = std::min({std::fabs(x - size * 0.3), std::fabs(y - size * 0.5),
                                         std::fabs(x + y - size * (1.0 + 0.02 * (i % 7)))});
                    // Coverage falls off with distance: 220 on the stroke itself, 110 one unit
                    // away and 0 from two units on. The clamp keeps the negative values beyond
                    // that from wrapping in the byte.
                    cov[y * pitch + x] = static_cast<uint8_t>(std::clamp((2.0 - d) * 110, 0.0, 255.0));
                }
            g.coverage.push_back(std::move(cov));
            g.size.push_back(size);
        }
        // Taking 24 off the page size leaves x at 1511 or less and y at 2023 or less, so even the
        // largest glyph lies wholly on the page and no clipping is involved.
        for (int i = 0; i < 200000; ++i)
            g.places.push_back(
                {static_cast<int>(r.Next() % (kPageWidth - 24)), static_cast<int>(r.Next() % (kPageHeight - 24))});
        return g;
    }();
    return glyphs;
}

constexpr double kTextGamma = 1.6;

void DeviceGlyphBlendOurs(benchmark::State& state)
{
    Page page;
    CDrawDevice device;
    device.AttachTarget(1, &page.buffer, 0, nullptr, nullptr);
    device.SetTextGamma(kTextGamma);
    device.GetBrush()->SetColor(0xFF202020);
    const Glyphs& g = GlyphSet();
    // The entries point into the shared glyph set, which is static and so outlives them.
    std::vector<GlyphCoverageImage> images;
    for (size_t i = 0; i < g.coverage.size(); ++i)
        images.push_back({0, g.size[i], g.size[i], (g.size[i] + 3) & ~3, g.coverage[i].data()});
    for (auto _ : state) {
        for (size_t i = 0; i < g.places.size(); ++i)
            device.DrawGlyphBitmap(&images[i % images.size()], g.places[i].first, g.places[i].second);
    }
    device.DetachTarget();
}

void DeviceGlyphBlendRef(benchmark::State& state)
{
    Page page;
    cairo_surface_t* surface = page.Surface();
    cairo_t* cr = cairo_create(surface);
    const Glyphs& g = GlyphSet();
    CTextGamma gamma;
    gamma.Set(kTextGamma);
    // Holds the bytes that the mask surfaces below point into, so it must stay alive and unchanged
    // until those surfaces are destroyed.
    std::vector<std::vector<uint8_t>> corrected;
    corrected.reserve(g.coverage.size());
    std::vector<cairo_surface_t*> masks;
    for (size_t i = 0; i < g.coverage.size(); ++i) {
        // A copy, because the glyph set is shared with the other benchmark and must keep its
        // uncorrected coverage.
        corrected.push_back(g.coverage[i]);
        for (uint8_t& v : corrected.back())
            v = gamma.Table()[v];
        masks.push_back(cairo_image_surface_create_for_data(corrected.back().data(), CAIRO_FORMAT_A8, g.size[i],
                                                            g.size[i], (g.size[i] + 3) & ~3));
    }
    // Masking leaves the source in place, so the colour is set once for all glyphs.
    SetColor(cr, 0xFF202020);
    for (auto _ : state) {
        for (size_t i = 0; i < g.places.size(); ++i)
            cairo_mask_surface(cr, masks[i % masks.size()], g.places[i].first, g.places[i].second);
    }
    // The masks go before the corrected rows they borrow, which are freed when the function
    // returns.
    for (cairo_surface_t* m : masks)
        cairo_surface_destroy(m);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

constexpr int kImageWidth = 2000;
constexpr int kImageHeight = 3000;

// The stride counts pixels, not bytes. Red grows with x, green with y, and blue is the low byte of
// x ^ y, which changes from pixel to pixel and gives the filter fine detail to work on. At x =
// 1000 red is 127.
void FillImage(uint32_t* pixels, int stride)
{
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            pixels[static_cast<size_t>(y) * stride + x] =
                0xFF000000u | ((x * 255 / kImageWidth) << 16) | ((y * 255 / kImageHeight) << 8) | ((x ^ y) & 0xFF);
}

// The image fitted to the page and turned by 10 degrees about its centre.
CFloatMatrix ImageMatrix()
{
    // A point maps to (a*x + c*y + e, b*x + d*y + f). The image origin lands at (250, 60) and the
    // corner (2000, 3000) at about (1119, 2041), while (0, 3000) falls near x = -63, beyond the
    // left edge.
    double scale = 0.6, angle = 10 * M_PI / 180;
    CFloatMatrix m;
    m.a = static_cast<float>(scale * std::cos(angle));
    m.b = static_cast<float>(scale * std::sin(angle));
    m.c = static_cast<float>(-scale * std::sin(angle));
    m.d = static_cast<float>(scale * std::cos(angle));
    m.e = 250;
    m.f = 60;
    return m;
}

void DeviceDrawImageOurs(benchmark::State& state)
{
    Page page;
    CDrawDevice device;
    device.AttachTarget(1, &page.buffer, 0, nullptr, nullptr);
    device.SetRenderFlags(0x06);
    std::unique_ptr<CDrawBitmap> image(device.CreateBitmap(kImageWidth, kImageHeight));
    // Filled from row 0 with a stride of kImageWidth pixels, which relies on the bitmap's rows
    // following each other without padding.
    FillImage(image->Raster().Row32(0), kImageWidth);
    CFloatMatrix m = ImageMatrix();
    CDoubleRect rect(0, 0, kImageWidth, kImageHeight);
    for (auto _ : state)
        device.DrawBitmap(image.get(), &rect, 1.0f, &m);
    device.DetachTarget();
}

void DeviceDrawImageRef(benchmark::State& state)
{
    Page page;
    cairo_surface_t* surface = page.Surface();
    cairo_t* cr = cairo_create(surface);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kImageWidth, kImageHeight);
    // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards,
    // so that it does not go on using anything it had cached.
    cairo_surface_flush(image);
    FillImage(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image)),
              cairo_image_surface_get_stride(image) / 4);
    cairo_surface_mark_dirty(image);
    CFloatMatrix m = ImageMatrix();
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.e, m.f);
    for (auto _ : state) {
        cairo_save(cr);
        cairo_set_matrix(cr, &cm);
        // Cairo fixes a source to the user space in force when it is set, so the matrix has to be
        // set first for the image to be turned along with the rectangle.
        cairo_set_source_surface(cr, image, 0, 0);
        // The call above makes a new pattern each time, so the filter has to be set again in every
        // iteration, or cairo's default one would be used.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_rectangle(cr, 0, 0, kImageWidth, kImageHeight);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(image);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

// Both halves of a pair share the name before the slash, so one benchmark filter can select them
// together.
BENCHMARK(DeviceFillPathsOurs)->Name("DeviceFillPaths/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceFillPathsRef)->Name("DeviceFillPaths/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceGlyphBlendOurs)->Name("DeviceGlyphBlend/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceGlyphBlendRef)->Name("DeviceGlyphBlend/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceDrawImageOurs)->Name("DeviceDrawImage/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DeviceDrawImageRef)->Name("DeviceDrawImage/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
