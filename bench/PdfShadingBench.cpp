// PdfShadingBands: 500 axial and 500 radial shadings with stitching
// functions of two to five colours, each clipped to its box on a 1200 x 1600
// page, drawn through CDPKShading::Draw, against Cairo's linear and radial
// gradients with the same stops filling the same boxes on the same buffer.
#include <benchmark/benchmark.h>

#include "BenchRandom.h"

#include <cairo.h>

#include <memory>
#include <vector>

#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Both sides draw one seeded list of gradients, built on first use, so geometry and colours agree.
// On our side an entry becomes a PDF shading dictionary with a stitching function, and the shading
// objects are created from those before timing starts; on Cairo's side the same numbers go
// straight into a pattern. Each side paints into a Target of its own, through a matrix that turns
// page space into rows counted from the top. The buffer is not cleared between passes, so later
// passes paint over earlier ones.
constexpr int kPageWidth = 1200;
constexpr int kPageHeight = 1600;
constexpr int kEach = 500;

// stops and colors run in parallel, one RGB triple per stop. An axial gradient fills only the
// first four coords; the last two are left unset and must not be read.
struct Gradient {
    bool radial;
    double coords[6]; // x0 y0 x1 y1, or x0 y0 r0 x1 y1 r1, page space
    double box[4];    // x0 y0 x1 y1
    std::vector<double> stops;
    std::vector<std::vector<double>> colors;
    bool extend;
};

const std::vector<Gradient>& Gradients()
{
    static const std::vector<Gradient> list = [] {
        std::vector<Gradient> out;
        // The fixed seed and the order of the draws decide the scene, so adding or moving a draw
        // changes the gradients after it.
        BenchRandom r{22};
        for (int n = 0; n < 2 * kEach; ++n) {
            Gradient g;
            g.radial = n >= kEach;
            // The 300 kept free is the largest box side: x of at most 900 plus w of at most 300
            // ends at the page edge, 1200.
            const double x = r.Uniform(0, kPageWidth - 300), y = r.Uniform(0, kPageHeight - 300);
            const double w = r.Uniform(100, 300), h = r.Uniform(100, 300);
            g.box[0] = x;
            g.box[1] = y;
            g.box[2] = x + w;
            g.box[3] = y + h;
            if (g.radial) {
                const double cx = x + w / 2, cy = y + h / 2;
                // The start circle stays inside the end circle. In the tightest case, w = 300 and
                // h = 100, its centre is 37.5 off and its radius at most 10, so it reaches 47.5 of
                // the end radius 50.
                const double coords[6] = {cx - w / 8, cy, r.Uniform(0, 10), cx, cy, std::min(w, h) / 2};
                std::copy(coords, coords + 6, g.coords);
            } else {
                const double coords[4] = {x + w * 0.1, y + r.Uniform(0, h), x + w * 0.9, y + r.Uniform(0, h)};
                std::copy(coords, coords + 4, g.coords);
            }
            // Both the colour count and extend follow n: n % 4 of 0 to 3 gives 2 to 5 colours, and
            // since extend needs an even n, gradients of 2 or 4 colours extend and those of 3 or 5
            // do not.
            const int colors = 2 + n % 4;
            for (int i = 0; i < colors; ++i) {
                g.stops.push_back(double(i) / (colors - 1));
                g.colors.push_back({r.Uniform(0, 1), r.Uniform(0, 1), r.Uniform(0, 1)});
            }
            g.extend = n % 2 == 0;
            out.push_back(g);
        }
        return out;
    }();
    return list;
}

// Joins one linear function (type 2, exponent 1) per pair of neighbouring colours into a type 3
// function over 0 to 1. Four colours give three functions, bounds 1/3 and 2/3, and encode 0 1 0 1
// 0 1.
CDPKValue StitchingOf(const Gradient& g)
{
    namespace N = DPKNames;
    std::vector<CDPKValue> functions;
    std::vector<double> bounds;
    std::vector<double> encode;
    for (size_t i = 0; i + 1 < g.colors.size(); ++i) {
        functions.push_back(PdfDictOf({{N::FunctionType, PdfInteger(2)},
                                       {N::Domain, PdfNumbers({0, 1})},
                                       {N::C0, PdfNumbers(g.colors[i])},
                                       {N::C1, PdfNumbers(g.colors[i + 1])},
                                       {N::N, PdfInteger(1)}}));
        // Only inner stops are bounds, one fewer than the functions; two colours leave the array
        // empty.
        if (i + 2 < g.colors.size())
            bounds.push_back(g.stops[i + 1]);
        encode.push_back(0);
        encode.push_back(1);
    }
    return PdfDictOf({{N::FunctionType, PdfInteger(3)},
                      {N::Domain, PdfNumbers({0, 1})},
                      {N::Functions, PdfArrayOf(functions)},
                      {N::Bounds, PdfNumbers(bounds)},
                      {N::Encode, PdfNumbers(encode)}});
}

struct ShadingDeleter {
    void operator()(CDPKShading* s) const { s->Release(); }
};

// Returns the shadings in list order, or an empty vector as soon as one cannot be created; those
// already made are then released by their deleters.
std::vector<std::unique_ptr<CDPKShading, ShadingDeleter>> MakeShadings()
{
    namespace N = DPKNames;
    std::vector<std::unique_ptr<CDPKShading, ShadingDeleter>> out;
    for (const Gradient& g : Gradients()) {
        const CDPKValue dict = PdfDictOf(
            {{N::ShadingType, PdfInteger(g.radial ? 3 : 2)},
             {N::ColorSpace, PdfName(N::DeviceRGB)},
             {N::Coords, g.radial ? PdfNumbers({g.coords[0], g.coords[1], g.coords[2], g.coords[3], g.coords[4],
                                                g.coords[5]})
                                  : PdfNumbers({g.coords[0], g.coords[1], g.coords[2], g.coords[3]})},
             {N::BBox, PdfNumbers({g.box[0], g.box[1], g.box[2], g.box[3]})},
             {N::Extend, PdfArrayOf({PdfBool(g.extend), PdfBool(g.extend)})},
             {N::Function, StitchingOf(g)}});
        CDPKShading* shading = CDPKShading::Create(dict, nullptr);
        if (shading == nullptr)
            return {};
        // Takes the reference that ShadingDeleter gives back.
        shading->AddRef();
        out.emplace_back(shading);
    }
    return out;
}

struct Target {
    // Must stay declared before buffer, whose initialiser takes the address of these pixels. A
    // copied Target would still point at the first one's pixels.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kPageWidth) * kPageHeight, 0xFFFFFFFF);
    __EK_BITMAPBUFFER_DEV buffer{kPageWidth,     kPageHeight, kBitmapFormatOpaque,
                                 kPageWidth * 4, 96,          reinterpret_cast<unsigned char*>(pixels.data())};
};

void PdfShadingBandsOurs(benchmark::State& state)
{
    auto shadings = MakeShadings();
    if (shadings.empty()) {
        state.SkipWithError("shadings did not load");
        return;
    }
    Target target;
    CPDFDrawDevice device;
    CDrawCanvas* canvas = device.CreateTargetCanvas(1, &target.buffer, nullptr, nullptr);
    CDPKGState* gstate = CDPKGState::Construct(CDPKGState::Create(), 0, DPKRect{0, kPageHeight, kPageWidth, 0});
    // Flips y: page y = 1600 lands on row 0 and y = 0 on 1600.
    const DPKMatrix toDevice{1, 0, 0, -1, 0, kPageHeight};
    for (auto _ : state) {
        for (auto& shading : shadings)
            shading->Draw(&device, canvas, toDevice, nullptr, 4, gstate, nullptr, nullptr);
    }
    // The state and the canvas are given up by hand while device and target are still alive.
    delete gstate;
    device.ReleaseCanvas(canvas);
}

void PdfShadingBandsRef(benchmark::State& state)
{
    Target target;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(target.buffer.pData, CAIRO_FORMAT_RGB24, kPageWidth, kPageHeight,
                                            kPageWidth * 4);
    cairo_t* cr = cairo_create(surface);
    // Page space (y up) to the buffer, as on our side.
    cairo_matrix_t flip;
    cairo_matrix_init(&flip, 1, 0, 0, -1, 0, kPageHeight);
    // Set before the patterns are, because Cairo fixes a pattern to the user space in force at
    // cairo_set_source.
    cairo_set_matrix(cr, &flip);
    for (auto _ : state) {
        for (const Gradient& g : Gradients()) {
            // Patterns are created and destroyed inside the timed loop, while our shadings exist
            // before it.
            cairo_pattern_t* pattern =
                g.radial ? cairo_pattern_create_radial(g.coords[0], g.coords[1], g.coords[2], g.coords[3],
                                                       g.coords[4], g.coords[5])
                         : cairo_pattern_create_linear(g.coords[0], g.coords[1], g.coords[2], g.coords[3]);
            for (size_t i = 0; i < g.stops.size(); ++i)
                cairo_pattern_add_color_stop_rgb(pattern, g.stops[i], g.colors[i][0], g.colors[i][1],
                                                 g.colors[i][2]);
            // PAD carries the end colours on past both ends, as Extend with two trues does; NONE
            // paints nothing there.
            cairo_pattern_set_extend(pattern, g.extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
            cairo_set_source(cr, pattern);
            cairo_rectangle(cr, g.box[0], g.box[1], g.box[2] - g.box[0], g.box[3] - g.box[1]);
            cairo_fill(cr);
            // The context holds its own reference to the current source, so this drops only ours.
            cairo_pattern_destroy(pattern);
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(PdfShadingBandsOurs)->Name("PdfShadingBands/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PdfShadingBandsRef)->Name("PdfShadingBands/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
