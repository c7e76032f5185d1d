// The reading kit's PDF engine on the corpus's cplusplus.pdf (skipped
// without the corpus, scripts/fetch-corpus.sh):
//   KitPdfPageImage: pages 1-20 as 1536 x 2048 fitted page images through
//     getPageImageBytes, and the visible 1536 x 2048 part of page 1 at zoom
//     4, against MuPDF (fz_new_pixmap_from_page with the same matrix, and
//     fz_run_page into a pixmap of the same clip);
//   KitPdfSearch: a word searched through the book page by page with
//     searchingFor, against fz_search_page on each page.
// Both sides open the book once, outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchKitPdf.h"
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Engines/PDF/PDFEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/common/Corpus.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kKitPdfPages = 20;
constexpr int kKitPdfWidth = 1536;
constexpr int kKitPdfHeight = 2048;
constexpr double kKitPdfZoom = 4;
constexpr char kKitPdfBook[] = "cplusplus.pdf";
constexpr char kKitPdfWord[] = "class";

double KitPdfScreenScale()
{
    const double s = pf::CurrentDevice().screenScale;
    return s > 0 ? s : 1;
}

void KitPdfPageImageOurs(benchmark::State& state)
{
    const std::string path = CorpusDocument(kKitPdfBook);
    auto engine = path.empty() ? nullptr : BenchOpenKitPdf(path);
    if (engine == nullptr) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    const double s = KitPdfScreenScale();
    auto data = std::make_shared<CMKDocPageData>();
    int64_t pixels = 0;
    for (auto _ : state) {
        data->setBDrawPart(false);
        data->setRcPage(pf::MakeRect(0, 0, kKitPdfWidth / s, kKitPdfHeight / s));
        for (int n = 1; n <= kKitPdfPages; ++n) {
            data->setNPageNumber(n);
            int w = 0, h = 0;
            uint8_t* bytes = engine->getPageImageBytes(data.get(), &w, &h);
            pixels += int64_t(w) * h;
            CMKPageBuffer::Free(bytes);
        }
        // Page 1 at zoom 4: the view holds the page 4 times as large, and
        // the screen shows its 1536 x 2048 pixels from the middle.
        data->setNPageNumber(1);
        data->setRcPage(pf::MakeRect(0, 0, kKitPdfZoom * kKitPdfWidth / s, kKitPdfZoom * kKitPdfHeight / s));
        data->setBDrawPart(true);
        data->setRcPart(pf::MakeRect(kKitPdfWidth / s, kKitPdfHeight / s, kKitPdfWidth / s, kKitPdfHeight / s));
        int w = 0, h = 0;
        uint8_t* bytes = engine->getPageImageBytes(data.get(), &w, &h);
        pixels += int64_t(w) * h;
        CMKPageBuffer::Free(bytes);
    }
    benchmark::DoNotOptimize(pixels);
    engine->closeBook();
}

void KitPdfSearchOurs(benchmark::State& state)
{
    const std::string path = CorpusDocument(kKitPdfBook);
    auto engine = path.empty() ? nullptr : BenchOpenKitPdf(path);
    if (engine == nullptr) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    int64_t hits = 0;
    for (auto _ : state) {
        const pf::CValue search = pf::CValue::Dictionary();
        search.Set(u"title", pf::CValue::TextUTF8(kKitPdfWord));
        while (search.Get(u"isEnd").IsNull()) {
            engine->searchingFor(search);
            hits += int64_t(search.Get(u"searchResultsArray").Count());
        }
    }
    benchmark::DoNotOptimize(hits);
    engine->closeBook();
}

#ifdef ORVIA_HAVE_MUPDF
struct KitPdfMupdf {
    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
    explicit KitPdfMupdf(const std::string& path)
    {
        ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        if (ctx == nullptr)
            return;
        fz_register_document_handlers(ctx);
        fz_set_warning_callback(ctx, nullptr, nullptr);
        fz_set_error_callback(ctx, nullptr, nullptr);
        fz_try(ctx) { doc = fz_open_document(ctx, path.c_str()); }
        fz_catch(ctx) { doc = nullptr; }
    }
    ~KitPdfMupdf()
    {
        if (ctx != nullptr) {
            fz_drop_document(ctx, doc);
            fz_drop_context(ctx);
        }
    }
};

// The page's pixels at the fit the kit uses (the page's width or height
// filling the box); with a clip, only that part at zoom times the fit.
int64_t KitPdfMupdfDraw(fz_context* ctx, fz_document* doc, int n, double zoom, bool part)
{
    fz_page* volatile page = nullptr;
    fz_pixmap* volatile pix = nullptr;
    fz_device* volatile dev = nullptr;
    volatile int64_t pixels = 0;
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, n - 1);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const double w = std::trunc(bounds.x1 - bounds.x0), h = std::trunc(bounds.y1 - bounds.y0);
        const double fit = w / h > double(kKitPdfWidth) / kKitPdfHeight ? kKitPdfWidth / w : kKitPdfHeight / h;
        const fz_matrix m = fz_scale(float(fit * zoom), float(fit * zoom));
        if (!part) {
            pix = fz_new_pixmap_from_page(ctx, page, m, fz_device_rgb(ctx), 0);
        } else {
            const fz_irect clip = {kKitPdfWidth, kKitPdfHeight, 2 * kKitPdfWidth, 2 * kKitPdfHeight};
            pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), clip, nullptr, 0);
            fz_clear_pixmap_with_value(ctx, pix, 0xFF);
            dev = fz_new_draw_device(ctx, fz_identity, pix);
            fz_run_page(ctx, page, dev, m, nullptr);
            fz_close_device(ctx, dev);
        }
        pixels = int64_t(fz_pixmap_width(ctx, pix)) * fz_pixmap_height(ctx, pix);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) { pixels = -1; }
    return pixels;
}

// The hits of the word on page n (from 0); 0 when the page cannot be read.
int KitPdfMupdfSearch(fz_context* ctx, fz_document* doc, int n)
{
    static fz_quad quads[1024];
    fz_page* volatile page = nullptr;
    volatile int hits = 0;
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, n);
        hits = fz_search_page(ctx, page, kKitPdfWord, nullptr, quads, 1024);
    }
    fz_always(ctx) { fz_drop_page(ctx, page); }
    fz_catch(ctx) { hits = 0; }
    return hits;
}

void KitPdfPageImageRef(benchmark::State& state)
{
    const std::string path = CorpusDocument(kKitPdfBook);
    KitPdfMupdf mupdf(path.empty() ? std::string("/nonexistent") : path);
    if (mupdf.doc == nullptr) {
        state.SkipWithError("the corpus books are missing, or MuPDF does not open them");
        return;
    }
    int64_t pixels = 0;
    for (auto _ : state) {
        for (int n = 1; n <= kKitPdfPages; ++n)
            pixels += KitPdfMupdfDraw(mupdf.ctx, mupdf.doc, n, 1, false);
        pixels += KitPdfMupdfDraw(mupdf.ctx, mupdf.doc, 1, kKitPdfZoom, true);
    }
    benchmark::DoNotOptimize(pixels);
}

void KitPdfSearchRef(benchmark::State& state)
{
    const std::string path = CorpusDocument(kKitPdfBook);
    KitPdfMupdf mupdf(path.empty() ? std::string("/nonexistent") : path);
    if (mupdf.doc == nullptr) {
        state.SkipWithError("the corpus books are missing, or MuPDF does not open them");
        return;
    }
    const int pages = fz_count_pages(mupdf.ctx, mupdf.doc);
    int64_t hits = 0;
    for (auto _ : state) {
        for (int n = 0; n < pages; ++n)
            hits += KitPdfMupdfSearch(mupdf.ctx, mupdf.doc, n);
    }
    benchmark::DoNotOptimize(hits);
}
#else
// The hits of the word on page n (from 0); 0 when the page cannot be read.
int KitPdfMupdfSearch(fz_context* ctx, fz_document* doc, int n)
{
    static fz_quad quads[1024];
    fz_page* volatile page = nullptr;
    volatile int hits = 0;
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, n);
        hits = fz_search_page(ctx, page, kKitPdfWord, nullptr, quads, 1024);
    }
    fz_always(ctx) { fz_drop_page(ctx, page); }
    fz_catch(ctx) { hits = 0; }
    return hits;
}

void KitPdfPageImageRef(benchmark::State& state) { state.SkipWithError("MuPDF is not installed"); }
void KitPdfSearchRef(benchmark::State& state) { state.SkipWithError("MuPDF is not installed"); }
#endif

} // namespace

BENCHMARK(KitPdfPageImageOurs)->Name("KitPdfPageImage/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(KitPdfPageImageRef)->Name("KitPdfPageImage/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(KitPdfSearchOurs)->Name("KitPdfSearch/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(KitPdfSearchRef)->Name("KitPdfSearch/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
