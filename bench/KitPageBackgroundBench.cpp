// KitPageBackground: the reading kit's page background, 500 pages of
// 1536 x 2048 painted by the engine builder in turn with a colour, a 64 x 64
// picture tiled from the bottom edge and the picture stretched over the page,
// against the same fills by direct Cairo calls on the same buffers (each
// side makes its Cairo surface and context per page, as the kit does).
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
constexpr int kPages = 500;
constexpr int kBuffers = 2;

// A 64 x 64 picture: a gradient with a disc, as a page texture might be.
pf::CImage Texture()
{
    auto context = pf::CGraphicsContext::CreateBitmap(nullptr, 64, 64, 0, pf::EPixelFormat::kOpaqueXRGB);
    context->DrawLinearGradient({{0, pf::MakeColor(0.95, 0.92, 0.85)}, {1, pf::MakeColor(0.85, 0.80, 0.70)}},
                                pf::MakePoint(0, 0), pf::MakePoint(64, 64),
                                pf::kGradientDrawsBeforeStart | pf::kGradientDrawsAfterEnd);
    context->SetFillColor(pf::MakeColor(0.7, 0.6, 0.5));
    context->FillEllipseInRect(pf::MakeRect(16, 16, 32, 32));
    return context->MakeImage();
}

struct Pages {
    std::vector<std::vector<uint8_t>> buffers;
    pf::CImage texture = Texture();
    pf::CColor colour = pf::MakeColor(0.97, 0.96, 0.94);
    Pages() : buffers(kBuffers, std::vector<uint8_t>(size_t(kWidth) * kHeight * 4, 0)) {}
};

Pages& ThePages()
{
    static Pages pages;
    return pages;
}

void KitPageBackgroundOurs(benchmark::State& state)
{
    Pages& pages = ThePages();
    const int64_t size = int64_t(kWidth) * kHeight * 4;
    for (auto _ : state) {
        for (int page = 0; page < kPages; ++page) {
            uint8_t* pixels = pages.buffers[page % kBuffers].data();
            const int kind = page % 3;
            const std::optional<pf::CColor> colour =
                kind == 0 ? std::optional<pf::CColor>(pages.colour) : std::nullopt;
            CMKDocEngineBuilder::setEnvironmentBackgroundImageData(&pixels, kWidth, kHeight, size, colour,
                                                                   pages.texture, kind == 2);
            benchmark::DoNotOptimize(pixels);
        }
    }
}

void KitPageBackgroundRef(benchmark::State& state)
{
    Pages& pages = ThePages();
    const double tw = pages.texture.PixelWidth(), th = pages.texture.PixelHeight();
    for (auto _ : state) {
        for (int page = 0; page < kPages; ++page) {
            uint8_t* pixels = pages.buffers[page % kBuffers].data();
            cairo_surface_t* surface =
                cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
            cairo_t* cr = cairo_create(surface);
            const int kind = page % 3;
            if (kind == 0) {
                cairo_set_source_rgb(cr, pages.colour.red, pages.colour.green, pages.colour.blue);
                cairo_rectangle(cr, 0, 0, kWidth, kHeight);
                cairo_fill(cr);
            } else {
                cairo_pattern_t* pattern = cairo_pattern_create_for_surface(pages.texture.Surface());
                cairo_matrix_t m;
                if (kind == 1) {
                    // Whole tiles standing on the bottom edge.
                    cairo_matrix_init_translate(&m, 0, th - double(kHeight % int(th)));
                    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                } else {
                    cairo_matrix_init_scale(&m, tw / kWidth, th / kHeight);
                    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
                }
                cairo_pattern_set_matrix(pattern, &m);
                cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
                cairo_set_source(cr, pattern);
                cairo_rectangle(cr, 0, 0, kWidth, kHeight);
                cairo_fill(cr);
                cairo_pattern_destroy(pattern);
            }
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            benchmark::DoNotOptimize(pixels);
        }
    }
}

} // namespace

BENCHMARK(KitPageBackgroundOurs)->Name("KitPageBackground/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(KitPageBackgroundRef)->Name("KitPageBackground/ref")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace ORVIA_UNITY_ID
