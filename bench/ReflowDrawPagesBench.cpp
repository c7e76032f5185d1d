// ReflowDrawPages: the first 20 pages of the reflow story (about 1 MiB of
// English and Chinese in two fonts and three sizes, runs of 20-200
// characters) laid out and drawn at 600x800 and 96 dpi. Ours as the reader
// draws a reflowed page: the reflow text layout builds each page from where
// the last one ended and draws its lines into a pixel buffer, with the
// render flags `orvia render --reflow` sets. The reference:
// Pango with the same attributed runs at the same sizes, paged by line
// height, each line drawn with pango_cairo_show_layout_line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <pango/pangocairo.h>

#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Structure/ReflowTextLayout.h"
#include "bench/BenchReflowBook.h"
#include "bench/BenchScreenDevice.h"

namespace ORVIA_UNITY_ID {

namespace {

using namespace benchreflow;

constexpr int kPages = 20;
// Ours takes this value in the buffer's nDpi and in SetResolution, Pango in its font map; all must
// stay equal, or the two sides draw text of different sizes and fill pages differently.
constexpr int kDpi = 96;

// Fonts, buffer and device are set up once, outside the timing. Each iteration makes a new layout
// and starts again at offset 0, so it repeats the same pages.
void ReflowDrawPagesOurs(benchmark::State& state)
{
    // Each return below must call UninitLayoutEngine to match this.
    InitLayoutEngine(L"" ORVIA_SOURCE_DIR);
    ReflowBook book;
    if (!book.ok) {
        state.SkipWithError("the Debian fonts cannot be opened");
        UninitLayoutEngine();
        return;
    }
    // One 32-bit word per pixel. The buffer only points into this vector, so it must not be
    // resized while the device draws.
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
    __EK_BITMAPBUFFER_DEV buffer;
    buffer.nWidth = static_cast<int>(kWidth);
    buffer.nHeight = static_cast<int>(kHeight);
    buffer.nFormat = kBitmapFormatOpaque;
    // In bytes: 600 pixels by 4 gives 2400.
    buffer.nStride = buffer.nWidth * 4;
    buffer.nDpi = kDpi;
    buffer.pData = reinterpret_cast<unsigned char*>(pixels.data());
    CDrawDevice device;
    if (!AttachScreenDevice(device, &buffer)) {
        state.SkipWithError("no device");
        UninitLayoutEngine();
        return;
    }
    int pages = 0;
    int characters = 0;
    for (auto _ : state) {
        CXEKTextLayout layout(&book.context);
        layout.SetResolution(kDpi);
        layout.SetZoom(1);
        layout.SetSize(kWidth, kHeight);
        int offset = 0;
        for (pages = 0; pages < kPages && offset < book.length; ++pages) {
            // The pages share one buffer, so it is whitened first or the last page's text would
            // show through. The reference clears its pages too.
            std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
            // A page without glyphs counts as a failure, since offset would not advance and the
            // next round would start at the same place.
            if (layout.Build(nullptr, &book.items, offset, 0, true) != 0 || layout.GetGlyphs().empty()) {
                state.SkipWithError("layout stopped");
                break;
            }
            const int32_t lines = static_cast<int32_t>(layout.GetLines().size());
            layout.Draw(nullptr, &device, 0, lines - 1, offset, 0, 0);
            // The glyph count is used as the distance in the book: a page from offset 900 with 850
            // glyphs makes the next one start at 1750.
            offset += static_cast<int>(layout.GetGlyphs().size());
        }
        characters = offset;
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pages"] = pages;
    state.counters["chars"] = characters;
    UninitLayoutEngine();
}
BENCHMARK(ReflowDrawPagesOurs)->Name("ReflowDrawPages/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

void ReflowDrawPagesRef(benchmark::State& state)
{
    const std::vector<PangoBlock> blocks = Blocks();
    PangoFontMap* map = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), kDpi);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kWidth), static_cast<int>(kHeight));
    cairo_t* cr = cairo_create(surface);
    PangoContext* context = pango_font_map_create_context(map);
    pango_cairo_update_context(cr, context);
    PangoLayout* layout = pango_layout_new(context);
    // Pango measures in 1/1024 of a pixel, so 600 becomes 614400.
    pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        double y = 0;
        // The source must end up black, because the lines are drawn with the current source and
        // would otherwise be white on white.
        auto clear = [&] {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
        };
        // False once the page count is reached.
        auto room = [&](double height) {
            // With y at 790, a 20 pixel line would reach 810, past 800, so it opens a new page at
            // 0; one ending exactly at 800 still fits.
            if (y + height > kHeight) {
                ++pages;
                y = 0;
                clear();
            }
            return pages < kPages;
        };
        clear();
        for (const PangoBlock& block : blocks) {
            // Zero or more marks an image, which takes up its height but is not drawn.
            if (block.imageHeight >= 0) {
                if (!room(block.imageHeight))
                    break;
                y += block.imageHeight;
                continue;
            }
            if (block.text.empty())
                continue;
            SetBlockText(layout, block, false);
            PangoLayoutIter* iter = pango_layout_get_iter(layout);
            bool more = true;
            do {
                PangoRectangle extents;
                pango_layout_iter_get_line_extents(iter, nullptr, &extents);
                const double height = PANGO_PIXELS(extents.height);
                if (!room(height)) {
                    // The break leaves only the line loop; the flag ends the block loop after the
                    // iterator is freed.
                    more = false;
                    break;
                }
                // Both values count from the top of the paragraph, so their difference is the
                // baseline's depth within its own line: 35840 - 20480 is 15360, or 15 pixels below
                // y.
                const double baseline = (pango_layout_iter_get_baseline(iter) - extents.y) / double(PANGO_SCALE);
                cairo_move_to(cr, 0, y + baseline);
                pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
                y += height;
            } while (pango_layout_iter_next_line(iter));
            pango_layout_iter_free(iter);
            if (!more)
                break;
        }
        // Cairo requires a flush before the surface's pixels are accessed directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.counters["pages"] = pages;
    g_object_unref(layout);
    g_object_unref(context);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(map);
}
BENCHMARK(ReflowDrawPagesRef)->Name("ReflowDrawPages/ref")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

}  // namespace ORVIA_UNITY_ID
