// ReflowItemsLayout: the reflow story (bench/BenchReflowStory.h) laid out
// into 600x800 pages to the end, counting characters per page: ours as a
// reflowed VELM book does it, the stream block processor pulling the reflow
// items through the layout context and measuring with the layout font engine
// over the document's font cache; the reference through Pango, the same runs
// with the same fonts and sizes as attributed paragraphs at the same width,
// paged by height (images take their height).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/LayoutContext.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "bench/BenchReflowBook.h"

#ifdef ORVIA_HAVE_PANGO
#include <pango/pangoft2.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

using namespace benchreflow;

void ReflowItemsLayoutOurs(benchmark::State& state)
{
    InitLayoutEngine(L"" ORVIA_SOURCE_DIR);
    ReflowBook book;
    if (!book.ok) {
        state.SkipWithError("the Debian fonts cannot be opened");
        UninitLayoutEngine();
        return;
    }
    CXEKFontCache* cache = book.context.GetFontCache();
    int pages = 0;
    for (auto _ : state) {
        // A reflow pass holds the font cache for writing throughout.
        CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
        CXEKLayoutContext context(&book.context);
        context.SetDpi(72);
        context.SetScale(1);
        context.SetLayoutSize(kWidth, kHeight);
        CXEKLayoutFontEngine engine(cache);
        engine.SetFontTable(&context.GetFontTable());
        const __MP_BOX rect{0, 0, kWidth, kHeight};
        IStreamBlockProcessor* p =
            CreateStreamBlockProcessor(&rect, kLayoutUnitPixel, 0, &context, &CXEKLayoutContext::NextItem, &engine);
        p->SetHyphenationLanguage(0);
        pages = 0;
        int offset = 0;
        while (offset < book.length) {
            context.Reset(nullptr, &book.items, offset);
            const bool fresh = true;
            const int result = p->LayoutStreamEx(&fresh, true);
            const int consumed = p->GetLayoutEnumerator()->GetCharCount();
            if ((result != 1 && result != 2) || consumed <= 0) {
                state.SkipWithError("layout stopped");
                break;
            }
            offset += consumed;
            ++pages;
        }
        DestroyStreamBlockProcessor(p);
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    UninitLayoutEngine();
}
BENCHMARK(ReflowItemsLayoutOurs)->Name("ReflowItemsLayout/ours")->Unit(benchmark::kMillisecond)->Iterations(2);

#ifdef ORVIA_HAVE_PANGO
void ReflowItemsLayoutRef(benchmark::State& state)
{
    const std::vector<PangoBlock> blocks = Blocks();
    PangoFontMap* map = pango_ft2_font_map_new();
    pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int pages = 0;
    for (auto _ : state) {
        pages = 1;
        double y = 0;
        auto place = [&](double height) {
            if (y + height > kHeight) {
                ++pages;
                y = 0;
            }
            y += height;
        };
        for (const PangoBlock& block : blocks) {
            if (block.imageHeight >= 0) {
                place(block.imageHeight);
                continue;
            }
            if (block.text.empty())
                continue;
            SetBlockText(layout, block, true);
            PangoLayoutIter* iter = pango_layout_get_iter(layout);
            do {
                PangoRectangle line;
                pango_layout_iter_get_line_extents(iter, nullptr, &line);
                place(PANGO_PIXELS(line.height));
            } while (pango_layout_iter_next_line(iter));
            pango_layout_iter_free(iter);
        }
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
}
BENCHMARK(ReflowItemsLayoutRef)->Name("ReflowItemsLayout/ref")->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
