// The reading kit's VELM fixed strategy on a generated book of 100 pages
// (text, vector and shape pages in turn, tools/gen/books/VelmTwinPages.h) and
// its PDF twin drawn on Cairo's PDF surface (the same fonts and glyph
// positions):
//   KitVelmPageImage: every page as a page image through getPageImage (fitted
//     into 640 x 960 points on a scale-1 screen), then the visible 640 x 960
//     part of each at zoom 3 (bDrawPart), against MuPDF drawing the twin's
//     pages at the same pixel sizes (fz_new_pixmap_from_page) and the same
//     clips (fz_run_page into a pixmap of the clip);
//   KitVelmSearch: a word planted once on every text page searched through
//     the book page by page with searchingFor, against poppler-glib's
//     poppler_page_find_text for the same word over every page of the twin
//     (each page's text extracted once a search, every hit a rectangle,
//     case folded; poppler-cpp's page::search would extract the page again
//     for every hit). Both count their hits and must agree before the
//     timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchAgree.h"
#include "BenchPopplerSearch.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Classes/Kit/Engines/VELM/VELMFixed.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/VelmTwinPages.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kFixedBookPages = 100;
constexpr uint32_t kFixedBookSeed = 96;
constexpr double kViewWidth = 640;
constexpr double kViewHeight = 960;
constexpr double kPartZoom = 3;
const wchar_t kPlanted[] = L"quokka";

struct FixedBook {
    ScratchFolder folder;
    std::string velm;
    std::string pdf;
    bool ok = false;

    FixedBook()
    {
        setenv("ORVIA_HOME", folder.Join("home").c_str(), 1);
        XEKInitialize(L"" ORVIA_RESOURCE_DIR "/../", folder.WidePath().c_str(), nullptr);
        velm = folder.Join("fixed.velm");
        pdf = folder.Join("fixed.pdf");
        ok = WriteVelmMixedBook(velm, pdf, kFixedBookPages, kFixedBookSeed, kPlanted) == 0;
    }
};

const FixedBook& TheFixedBook()
{
    static const FixedBook book;
    return book;
}

// Pages drawn at the view's pixels: a scale-1 screen.
void UseScaleOneScreen()
{
    pf::CDeviceFacts facts = pf::CurrentDevice();
    facts.screenScale = 1;
    pf::SetCurrentDevice(facts);
}

std::unique_ptr<CMKVELMEngine> OpenFixedBook(const FixedBook& book)
{
    auto engine = std::make_unique<CMKVELMEngine>();
    if (!book.ok || engine->openBookfromPath(pf::FromUTF8(book.velm)) != kMKOpened)
        return nullptr;
    engine->setCurrentStrategy(kMKStrategyFixed);
    return engine;
}

void KitVelmPageImageOurs(benchmark::State& state)
{
    UseScaleOneScreen();
    const std::unique_ptr<CMKVELMEngine> engine = OpenFixedBook(TheFixedBook());
    if (engine == nullptr) {
        state.SkipWithError("the book does not open");
        return;
    }
    int64_t pixels = 0;
    for (auto _ : state) {
        for (int32_t n = 1; n <= engine->totalNumber(); ++n) {
            auto whole = std::make_shared<CMKVELMDocPageData>();
            whole->setNPageNumber(n);
            whole->setRcPage(pf::MakeRect(0, 0, kViewWidth, kViewHeight));
            const pf::CImage image = engine->getPageImage(whole.get());
            pixels += static_cast<int64_t>(image.PixelWidth()) * image.PixelHeight();
            auto part = std::make_shared<CMKVELMDocPageData>();
            part->setNPageNumber(n);
            part->setRcPage(pf::MakeRect(0, 0, kViewWidth * kPartZoom, kViewHeight * kPartZoom));
            part->setBDrawPart(true);
            part->setRcPart(pf::MakeRect(kViewWidth, kViewHeight, kViewWidth, kViewHeight));
            const pf::CImage zoomed = engine->getPageImage(part.get());
            pixels += static_cast<int64_t>(zoomed.PixelWidth()) * zoomed.PixelHeight();
        }
    }
    if (pixels == 0)
        state.SkipWithError("nothing was drawn");
    state.counters["pixels"] = static_cast<double>(pixels) / static_cast<double>(state.iterations());
}

// One search through the book; its hits.
int64_t KitVelmSearchOnce(CMKVELMEngine& engine)
{
    int64_t hits = 0;
    pf::CValue search = pf::CValue::Dictionary({{u"title", pf::CValue::Text(pf::FromWide(kPlanted))}});
    while (!search.Get(u"isEnd").AsBool()) {
        engine.searchingFor(search);
        hits += static_cast<int64_t>(search.Get(u"searchResultsArray").Count());
    }
    return hits;
}

#ifdef ORVIA_HAVE_POPPLER_GLIB
PopplerDocument* KitPopplerOpen(const FixedBook& book) { return book.ok ? BenchPopplerOpen(book.pdf) : nullptr; }

int64_t KitPopplerSearch(PopplerDocument* document, double* where)
{
    const std::wstring planted = kPlanted;
    return BenchPopplerFind(document, std::string(planted.begin(), planted.end()), where);
}

// Both sides' hits, found once untimed.
bool KitSearchAgree(benchmark::State& state, bool ours)
{
    static const int64_t our = [] {
        const std::unique_ptr<CMKVELMEngine> engine = OpenFixedBook(TheFixedBook());
        return engine != nullptr ? KitVelmSearchOnce(*engine) : -1;
    }();
    static const int64_t ref = [] {
        PopplerDocument* document = KitPopplerOpen(TheFixedBook());
        double where = 0;
        const int64_t hits = document != nullptr ? KitPopplerSearch(document, &where) : -1;
        if (document != nullptr)
            g_object_unref(document);
        return hits;
    }();
    return BenchAgree(state, "hits", double(ours ? our : ref), double(ours ? ref : our));
}
#else
bool KitSearchAgree(benchmark::State& state, bool)
{
    state.SkipWithError("poppler-glib is not installed");
    return false;
}
#endif

void KitVelmSearchOurs(benchmark::State& state)
{
    const std::unique_ptr<CMKVELMEngine> engine = OpenFixedBook(TheFixedBook());
    if (engine == nullptr) {
        state.SkipWithError("the book does not open");
        return;
    }
    if (!KitSearchAgree(state, true))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(KitVelmSearchOnce(*engine));
}

#ifdef ORVIA_HAVE_MUPDF
// The twin's page drawn into pixmaps of the sizes the kit draws: the page
// fitted into the view, then the part of the page at three times that zoom.
int64_t MupdfDrawPage(fz_context* ctx, fz_document* doc, int n)
{
    fz_page* volatile page = nullptr;
    fz_pixmap* volatile whole = nullptr;
    fz_pixmap* volatile part = nullptr;
    fz_device* volatile device = nullptr;
    volatile int64_t pixels = 0;
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, n);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const float zoom = std::min(static_cast<float>(kViewWidth) / (bounds.x1 - bounds.x0),
                                    static_cast<float>(kViewHeight) / (bounds.y1 - bounds.y0));
        whole = fz_new_pixmap_from_page(ctx, page, fz_scale(zoom, zoom), fz_device_bgr(ctx), 1);
        pixels = pixels + static_cast<int64_t>(fz_pixmap_width(ctx, whole)) * fz_pixmap_height(ctx, whole);
        const fz_irect clip = {static_cast<int>(kViewWidth), static_cast<int>(kViewHeight),
                               static_cast<int>(kViewWidth * 2), static_cast<int>(kViewHeight * 2)};
        part = fz_new_pixmap_with_bbox(ctx, fz_device_bgr(ctx), clip, nullptr, 1);
        fz_clear_pixmap_with_value(ctx, part, 0xFF);
        device = fz_new_draw_device(ctx, fz_identity, part);
        const float partZoom = zoom * static_cast<float>(kPartZoom);
        fz_run_page(ctx, page, device, fz_scale(partZoom, partZoom), nullptr);
        fz_close_device(ctx, device);
        pixels = pixels + static_cast<int64_t>(fz_pixmap_width(ctx, part)) * fz_pixmap_height(ctx, part);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, part);
        fz_drop_pixmap(ctx, whole);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) { pixels = -1; }
    return pixels;
}
#endif

void KitVelmPageImageRef(benchmark::State& state)
{
#ifdef ORVIA_HAVE_MUPDF
    const FixedBook& book = TheFixedBook();
    fz_context* ctx = book.ok ? fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT) : nullptr;
    if (ctx == nullptr) {
        state.SkipWithError("the twin was not written");
        return;
    }
    fz_register_document_handlers(ctx);
    fz_document* doc = nullptr;
    fz_try(ctx) { doc = fz_open_document(ctx, book.pdf.c_str()); }
    fz_catch(ctx) { doc = nullptr; }
    int64_t pixels = 0;
    if (doc != nullptr) {
        const int pages = fz_count_pages(ctx, doc);
        for (auto _ : state)
            for (int n = 0; n < pages; ++n)
                pixels += MupdfDrawPage(ctx, doc, n);
        fz_drop_document(ctx, doc);
    }
    fz_drop_context(ctx);
    if (pixels <= 0)
        state.SkipWithError("MuPDF did not draw the twin");
    else
        state.counters["pixels"] = static_cast<double>(pixels) / static_cast<double>(state.iterations());
#else
    state.SkipWithError("MuPDF is not installed");
#endif
}

void KitVelmSearchRef(benchmark::State& state)
{
#ifdef ORVIA_HAVE_POPPLER_GLIB
    PopplerDocument* document = KitPopplerOpen(TheFixedBook());
    if (document == nullptr) {
        state.SkipWithError("poppler does not open the twin");
        return;
    }
    if (KitSearchAgree(state, false)) {
        double where = 0;
        for (auto _ : state)
            benchmark::DoNotOptimize(KitPopplerSearch(document, &where));
        benchmark::DoNotOptimize(where);
    }
    g_object_unref(document);
#else
    state.SkipWithError("poppler-glib is not installed");
#endif
}

} // namespace

BENCHMARK(KitVelmPageImageOurs)->Name("KitVelmPageImage/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitVelmPageImageRef)->Name("KitVelmPageImage/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitVelmSearchOurs)->Name("KitVelmSearch/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitVelmSearchRef)->Name("KitVelmSearch/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
