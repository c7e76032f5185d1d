// CatalogOpen: the reading screen's contents box opened on the corpus's
// cplusplus.pdf: the kit's catalog of the book built from its outline (627
// entries, each with its page), the box and its lists made, the catalog's
// visible rows built and the list scrolled to the current chapter; against
// MuPDF loading the same outline and resolving every item's page
// (fz_load_outline, fz_resolve_link). Both sides open the book once,
// outside the timing (skipped without the corpus, scripts/fetch-corpus.sh).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "BenchKitPdf.h"
#include "Classes/BookViewer/ReadingCatalogViewController.h"
#include "Classes/BookViewer/ReadingContentsViewController.h"
#include "Classes/Kit/Engines/PDF/PDFCatalog.h"
#include "Classes/Kit/Engines/PDF/PDFEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/common/Corpus.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr char kCatalogBook[] = "cplusplus.pdf";

// The reading screen as the box sees it: the catalog handed in, a chapter
// in the middle of the book as the current one, no annotation list.
class CatalogScreen : public ReadingContentsDelegate {
public:
    pf::CValue outline;
    std::optional<std::u16string> current;
    std::shared_ptr<pf::CViewController> getAnnotationTableViewController() override { return nullptr; }
    pf::CValue getOutline() override { return outline; }
    std::optional<std::u16string> getCurrentCatalogTitle() override { return current; }
    void generateOutline() override {}
    void deleteOutline() override {}
    pf::CValue getBookMarks() override { return pf::CValue::Array(); }
    void deleteBookMark(int32_t) override {}
    void editingBookMarkOldTitle(const std::u16string&, int32_t) override {}
    void didSelectPage(const pf::CValue&) override {}
    void dismissReadingContents() override {}
};

void CatalogOpenOurs(benchmark::State& state)
{
    const std::string path = CorpusDocument(kCatalogBook);
    auto engine = path.empty() ? nullptr : BenchOpenKitPdf(path);
    if (engine == nullptr) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    auto screen = std::make_shared<CatalogScreen>();
    int64_t rows = 0, entries = 0;
    for (auto _ : state) {
        CMKPDFCatalog catalog(engine->pdfDoc(), int32_t(engine->totalPageNumber()));
        screen->outline = catalog.getOutline();
        entries = int64_t(screen->outline.Count());
        const pf::CValue middle = screen->outline.At(screen->outline.Count() / 2);
        screen->current = middle.Get(u"title").AsText();
        auto box = ReadingContentsViewController::init();
        box->docType = 1;
        box->delegate = screen;
        box->View()->LayoutIfNeeded();
        rows += int64_t(box->catalogList()->tableView()->VisibleCells().size());
    }
    state.counters["entries"] = double(entries);
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
    if (entries == 0)
        state.SkipWithError("no catalog");
}

#ifdef ORVIA_HAVE_MUPDF
int64_t CatalogWalk(fz_context* ctx, fz_document* doc, fz_outline* item, int64_t* count)
{
    int64_t sum = 0;
    for (; item != nullptr; item = item->next) {
        const fz_location at = fz_resolve_link(ctx, doc, item->uri, nullptr, nullptr);
        sum += fz_page_number_from_location(ctx, doc, at) + 1;
        ++*count;
        sum += CatalogWalk(ctx, doc, item->down, count);
    }
    return sum;
}

// The outline loaded and every item's page resolved; -1 on failure. The
// locals live across fz_try: volatile.
int64_t CatalogMupdfOutline(fz_context* ctx, fz_document* doc, int64_t* count)
{
    fz_outline* volatile outline = nullptr;
    volatile int64_t sum = 0;
    fz_try(ctx)
    {
        outline = fz_load_outline(ctx, doc);
        sum = CatalogWalk(ctx, doc, outline, count);
    }
    fz_always(ctx) { fz_drop_outline(ctx, outline); }
    fz_catch(ctx) { sum = -1; }
    return sum;
}

void CatalogOpenRef(benchmark::State& state)
{
    const std::string path = CorpusDocument(kCatalogBook);
    fz_context* ctx = path.empty() ? nullptr : fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    fz_register_document_handlers(ctx);
    fz_set_warning_callback(ctx, nullptr, nullptr);
    fz_set_error_callback(ctx, nullptr, nullptr);
    fz_document* volatile doc = nullptr;
    fz_try(ctx) { doc = fz_open_document(ctx, path.c_str()); }
    fz_catch(ctx) { doc = nullptr; }
    if (doc == nullptr) {
        fz_drop_context(ctx);
        state.SkipWithError("MuPDF does not open the book");
        return;
    }
    int64_t sum = 0, count = 0;
    for (auto _ : state) {
        count = 0;
        sum += CatalogMupdfOutline(ctx, doc, &count);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["entries"] = double(count);
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    if (sum <= 0)
        state.SkipWithError("MuPDF does not read the outline");
}
#else
void CatalogOpenRef(benchmark::State& state) { state.SkipWithError("MuPDF is not installed"); }
#endif

} // namespace

BENCHMARK(CatalogOpenOurs)->Name("CatalogOpen/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogOpenRef)->Name("CatalogOpen/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
