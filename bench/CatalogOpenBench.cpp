// CatalogOpen: the reading screen's contents box opened on the corpus's
// cplusplus.pdf: the kit's catalog of the book built from its outline (627
// entries, each with its page), the box and its lists made, the catalog's
// visible rows built and the list scrolled to the current chapter; against
// MuPDF loading the same outline, which resolves every item's page
// (fz_load_outline), and walking it. The open document keeps what it has
// read (our document its outline tree, MuPDF its objects), so both sides
// open the book afresh before every iteration, outside the timing. Both
// count every entry and sum their pages, and must agree before the timing
// (skipped without the corpus, scripts/fetch-corpus.sh).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "BenchAgree.h"
#include "BenchCatalog.h"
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

// The catalog built on an open book: its entries, their page sum.
int64_t CatalogBuild(CMKPDFEngine& engine, CatalogScreen& screen, int64_t* pageSum)
{
    CMKPDFCatalog catalog(engine.pdfDoc(), int32_t(engine.totalPageNumber()));
    screen.outline = catalog.getOutline();
    return BenchCatalogEntries(screen.outline, pageSum);
}

BenchCatalogCount CatalogOurs()
{
    CatalogScreen screen;
    BenchCatalogCount count;
    const std::string path = CorpusDocument(kCatalogBook);
    auto engine = path.empty() ? nullptr : BenchOpenKitPdf(path);
    if (engine != nullptr)
        count.entries = CatalogBuild(*engine, screen, &count.pageSum);
    return count;
}

#ifdef ORVIA_HAVE_MUPDF
fz_document* CatalogMupdfOpen(fz_context* ctx)
{
    const std::string path = CorpusDocument(kCatalogBook);
    fz_document* volatile doc = nullptr;
    fz_try(ctx) { doc = fz_open_document(ctx, path.c_str()); }
    fz_catch(ctx) { doc = nullptr; }
    return doc;
}

// Both sides' entries and page sums, found once untimed; false when the
// state failed.
bool CatalogAgree(benchmark::State& state, bool ours)
{
    static const BenchCatalogCount our = CatalogOurs();
    static const BenchCatalogCount ref = BenchMupdfCatalogOnce(
        CorpusDocument(kCatalogBook).empty() ? nullptr : BenchMupdfQuietContext(), CatalogMupdfOpen);
    return BenchCatalogAgree(state, ours ? our : ref, ours ? ref : our);
}
#else
bool CatalogAgree(benchmark::State& state, bool)
{
    state.SkipWithError("MuPDF is not installed");
    return false;
}
#endif

void CatalogOpenOurs(benchmark::State& state)
{
    const std::string path = CorpusDocument(kCatalogBook);
    if (path.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    if (!CatalogAgree(state, true))
        return;
    auto screen = std::make_shared<CatalogScreen>();
    int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = BenchOpenKitPdf(path);
        if (engine == nullptr) {
            state.SkipWithError("the book does not open");
            break;
        }
        state.ResumeTiming();
        int64_t pageSum = 0;
        CatalogBuild(*engine, *screen, &pageSum);
        const pf::CValue middle = screen->outline.At(screen->outline.Count() / 2);
        screen->current = middle.Get(u"title").AsText();
        auto box = ReadingContentsViewController::init();
        box->docType = 1;
        box->delegate = screen;
        box->View()->LayoutIfNeeded();
        rows += int64_t(box->catalogList()->tableView()->VisibleCells().size());
        box.reset();
        screen->outline = pf::CValue();
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}

#ifdef ORVIA_HAVE_MUPDF
void CatalogOpenRef(benchmark::State& state)
{
    const std::string path = CorpusDocument(kCatalogBook);
    fz_context* ctx = path.empty() ? nullptr : BenchMupdfQuietContext();
    if (ctx == nullptr) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    if (CatalogAgree(state, false))
        BenchMupdfCatalogLoop(state, ctx, CatalogMupdfOpen);
    fz_drop_context(ctx);
}
#else
void CatalogOpenRef(benchmark::State& state) { state.SkipWithError("MuPDF is not installed"); }
#endif

} // namespace

BENCHMARK(CatalogOpenOurs)->Name("CatalogOpen/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogOpenRef)->Name("CatalogOpen/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
