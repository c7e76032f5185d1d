// PathUnitDraw: 5,000 prepared path units, each an outline of lines, a
// circular arc and a cubic curve read from abbreviated data, filled and
// stroked through their page objects (ten draw parameters) on a 1536x2048
// buffer, with the render flags `orvia render` sets. Against the same outlines, colours and line widths drawn by direct
// Cairo calls. The units are made and prepared once, outside the timed loop,
// as the reference's geometry is.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "bench/BenchRandom.h"
#include "bench/BenchScreenDevice.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmPageScene.h"

namespace ORVIA_UNITY_ID {

namespace {

// Times the drawing of one page of vector outlines by the engine and by Cairo. Both sides call
// Outlines(), which gives them equal geometry, and take placement and colours from the same
// functions of the unit's index. The engine side turns each outline into path text, loads it into
// a path unit, hangs that on a page object and resolves the scene before the loop, so a timed
// round is one layer draw. The Cairo side keeps the plain numbers and issues its path calls inside
// the loop. Neither side clears its buffer between rounds.
constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
constexpr int kColumns = 50;
constexpr int kUnits = 5000;
constexpr int kParams = 10;
// The three id ranges stay apart: units take 1 to 5000, draw parameters 10000 to 10009 and objects
// 20000 to 24999. Raising kUnits past 9999 would run the unit ids into the parameters.
constexpr int32_t kFirstUnit = 1;
constexpr int32_t kFirstParam = 10000;
constexpr int32_t kFirstObject = 20000;
constexpr double kLineWidth = 1.5;

// One outline in its unit's space: a start, a line, a quarter circle of
// radius r turning clockwise on the page, a cubic back and a closing line.
struct Outline {
    // The line runs level from (x0, y0) to (x1, y0), and the arc ends at (x1 + r, y0 + r). c1 and
    // c2 are the cubic's control points and e its end.
    double x0, y0, x1, r, c1x, c1y, c2x, c2y, ex, ey;
};

Outline OutlineOf(BenchRandom& random)
{
    Outline o;
    // The draws are taken in statement order, and c1x and c1y build on x1, y0 and r, so those come
    // first.
    o.x0 = random.Uniform(0, 3);
    o.y0 = random.Uniform(0, 3);
    o.x1 = random.Uniform(10, 14);
    o.r = random.Uniform(3, 5);
    o.c1x = o.x1 + o.r + random.Uniform(-1, 1);
    o.c1y = o.y0 + o.r + random.Uniform(3, 5);
    o.c2x = random.Uniform(6, 10);
    o.c2y = random.Uniform(14, 17);
    o.ex = random.Uniform(1, 4);
    o.ey = random.Uniform(12, 16);
    return o;
}

std::wstring DataOf(const Outline& o)
{
    // to_wstring writes six decimals. With x1 = 12, y0 = 1 and r = 4 the arc reads "A 4.000000
    // 4.000000 0 0 1 16.000000 5.000000": two radii, three flags, then the end point.
    const auto n = [](double v) { return std::to_wstring(v); };
    return L"S " + n(o.x0) + L" " + n(o.y0) + L" L " + n(o.x1) + L" " + n(o.y0) + L" A " + n(o.r) + L" " + n(o.r) +
           L" 0 0 1 " + n(o.x1 + o.r) + L" " + n(o.y0 + o.r) + L" B " + n(o.c1x) + L" " + n(o.c1y) + L" " +
           n(o.c2x) + L" " + n(o.c2y) + L" " + n(o.ex) + L" " + n(o.ey) + L" C";
}

CFloatMatrix MatrixOf(int i)
{
    // The grid of 50 columns and 100 rows fills the buffer, as 50 * 30.72 = 1536 and 100 * 20.48 =
    // 2048. Unit 57 gets scale 1.1, column 7 and row 1, so it moves by (215.04, 20.48).
    const float scale = 1.0f + static_cast<float>(i % 5) * 0.05f;
    return {scale, 0, 0, scale, static_cast<float>((i % kColumns) * 30.72),
            static_cast<float>((i / kColumns) * 20.48)};
}

// p runs from 0 to 9, which keeps each channel within a byte: p = 3 gives 0xFF45A740.
uint32_t FillOf(int p) { return 0xFF000000u | (uint32_t(p * 23) << 16) | (uint32_t(200 - p * 11) << 8) | 0x40u; }
uint32_t StrokeOf(int p) { return 0xFF000000u | (uint32_t(p * 9) << 8); }

CColorValue Color(uint32_t argb)
{
    CColorValue c;
    c.SetARGB(0xFF, static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
              static_cast<int>(argb & 0xFF));
    return c;
}

std::vector<Outline> Outlines()
{
    // The generator starts from the same seed at each call, so the two benchmarks draw equal
    // outlines.
    BenchRandom random{20260613};
    std::vector<Outline> outlines;
    for (int i = 0; i < kUnits; ++i)
        outlines.push_back(OutlineOf(random));
    return outlines;
}

void PathUnitDraw_ours(benchmark::State& state)
{
    PixelTarget target(kWidth, kHeight);
    CDrawDevice device;
    if (!AttachScreenDevice(device, &target.buffer)) {
        state.SkipWithError("no device");
        return;
    }
    VelmPageScene scene;
    for (int p = 0; p < kParams; ++p) {
        auto* param = new CXEKDrawParam();
        param->id = kFirstParam + p;
        param->SetFillColor(Color(FillOf(p)));
        param->SetStrokeColor(Color(StrokeOf(p)));
        param->SetLineWidth(kLineWidth);
        scene.res.EnsureElement()->AddResource(param, 1, nullptr);
    }
    const std::vector<Outline> outlines = Outlines();
    CXEKPageBlock* block = scene.AddBlock();
    for (int i = 0; i < kUnits; ++i) {
        auto* unit = new CXEKPathUnit();
        unit->id = kFirstUnit + i;
        unit->fill = true;
        if (unit->SetAbbreviatedData(DataOf(outlines[static_cast<size_t>(i)]).c_str()) != 0) {
            state.SkipWithError("path data");
            return;
        }
        scene.res.EnsureElement()->AddResource(unit, 1, nullptr);
        CXEKPageObject* object = VelmPageScene::MakeObject(kFirstObject + i, unit->id, MatrixOf(i));
        object->drawParamId = kFirstParam + i % kParams;
        VelmPageScene::Place(block, object);
    }
    // Resolving comes after the last object is placed and before the first draw, and stays out of
    // the timing.
    scene.Resolve();
    for (auto _ : state) {
        CXEKDrawContext context(&device, CFloatMatrix());
        scene.layer.Draw(&device, CFloatMatrix(), &context, nullptr, false, nullptr);
        context.Release();
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kUnits);
}

void PathUnitDraw_ref(benchmark::State& state)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFFFFFFFF);
    // The surface borrows the vector's memory, so pixels must neither be resized nor destroyed
    // before the surface.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    const std::vector<Outline> outlines = Outlines();
    for (auto _ : state) {
        for (int i = 0; i < kUnits; ++i) {
            const Outline& o = outlines[static_cast<size_t>(i)];
            const CFloatMatrix m = MatrixOf(i);
            cairo_matrix_t matrix;
            cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.e, m.f);
            cairo_save(cr);
            cairo_set_matrix(cr, &matrix);
            cairo_new_path(cr);
            cairo_move_to(cr, o.x0, o.y0);
            cairo_line_to(cr, o.x1, o.y0);
            // The centre lies r below the line's end, so the arc starts exactly at the current
            // point and no joining segment appears. Cairo's angles grow clockwise when y points
            // down.
            cairo_arc(cr, o.x1, o.y0 + o.r, o.r, -M_PI / 2, 0);
            cairo_curve_to(cr, o.c1x, o.c1y, o.c2x, o.c2y, o.ex, o.ey);
            cairo_close_path(cr);
            const int p = i % kParams;
            const uint32_t fill = FillOf(p);
            const uint32_t stroke = StrokeOf(p);
            cairo_set_source_rgb(cr, ((fill >> 16) & 0xFF) / 255.0, ((fill >> 8) & 0xFF) / 255.0,
                                 (fill & 0xFF) / 255.0);
            // The path is kept, because the stroke below needs it again.
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, ((stroke >> 16) & 0xFF) / 255.0, ((stroke >> 8) & 0xFF) / 255.0,
                                 (stroke & 0xFF) / 255.0);
            cairo_set_line_width(cr, kLineWidth);
            // The stroke is made while the unit's matrix is still set, so the line width scales
            // with it: 1.5 becomes 1.8 at scale 1.2.
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(pixels.data());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(int64_t(state.iterations()) * kUnits);
}

} // namespace

BENCHMARK(PathUnitDraw_ours)->Name("PathUnitDraw/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PathUnitDraw_ref)->Name("PathUnitDraw/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
