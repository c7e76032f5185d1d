// ContentInterpret: pages 1-20 of cplusplus.pdf and of gri.pdf interpreted in
// the rendering mode into painted items, the document held open and each
// page's caches dropped before its run; against MuPDF's fz_run_page into a
// bounding-box device on the same pages of a document held open (it loads
// fonts, images and states as ours does and draws nothing). Skipped
// without the corpus.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfEngineScope.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

// Times how long it takes to interpret the first twenty pages of a book, one whole pass per
// iteration. InterpretOurs and InterpretRef have the same shape: find the corpus file, open it
// once before the timed loop, walk the pages, then publish a counter. The thin wrappers below them
// only pick the book, because BENCHMARK registers a function that takes just the state. The
// counters hold the figures of the last pass, so they show whether the work was really done.
constexpr int kPages = 20;

void InterpretOurs(benchmark::State& state, const char* book)
{
    const std::string path = CorpusDocument(book);
    if (path.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    // Declared before the document, so it is destroyed after it: the document closes while the
    // engine scope still stands.
    const PdfEngineScope engine(ORVIA_RESOURCE_DIR "/../");
    CDPKDoc document;
    const std::wstring wide(path.begin(), path.end());
    if (document.Open(wide.c_str(), nullptr, 0) != 1) {
        state.SkipWithError("the book does not open");
        return;
    }
    int64_t items = 0;
    for (auto _ : state) {
        // Starts again with each pass, so the counter is the item count of one pass and does not
        // grow with the number of iterations.
        items = 0;
        for (int number = 1; number <= kPages; ++number) {
            // Page numbers start at 1 here and at 0 in MuPDF: numbers 1 to 20 are the same pages
            // as indexes 0 to 19 below. A page that cannot be had adds no items.
            IDPKPage* page = document.GetPage(number);
            if (page == nullptr)
                continue;
            auto* pdfPage = static_cast<CDPKPage*>(page);
            pdfPage->ReleaseCaches();
            pdfPage->Interpret(DPK_MODE_RENDER);
            items += static_cast<int64_t>(pdfPage->Interpreter().GetPaintedItems().size());
            document.ReleasePage(page, 0);
        }
    }
    state.counters["items"] = static_cast<double>(items);
}

void ContentInterpretOursCplusplus(benchmark::State& state) { InterpretOurs(state, "cplusplus.pdf"); }
void ContentInterpretOursGri(benchmark::State& state) { InterpretOurs(state, "gri.pdf"); }
BENCHMARK(ContentInterpretOursCplusplus)->Name("ContentInterpret/ours/cplusplus")->Unit(benchmark::kMillisecond);
BENCHMARK(ContentInterpretOursGri)->Name("ContentInterpret/ours/gri")->Unit(benchmark::kMillisecond);

#ifdef ORVIA_HAVE_MUPDF
// One page run into a bounding-box device; false when MuPDF throws.
bool MupdfRunPage(fz_context* ctx, fz_document* doc, int index)
{
    fz_page* page = nullptr;
    fz_device* device = nullptr;
    fz_rect bounds = fz_empty_rect;
    bool ran = true;
    // MuPDF's try is built on setjmp, so locals assigned inside it and read in the always block
    // need fz_var to keep their values after a throw.
    fz_var(page);
    fz_var(device);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, index);
        device = fz_new_bbox_device(ctx, &bounds);
        fz_run_page(ctx, page, device, fz_identity, nullptr);
        // Closing ends the device's work properly; dropping alone, as happens after a throw, is
        // the way to abandon it.
        fz_close_device(ctx, device);
    }
    fz_always(ctx)
    {
        // Runs after success and after a throw alike. A pointer still null, as when the page fails
        // to load, is accepted by both drops.
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) { ran = false; }
    return ran;
}

void InterpretRef(benchmark::State& state, const char* book)
{
    const std::string path = CorpusDocument(book);
    if (path.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr) {
        state.SkipWithError("no MuPDF context");
        return;
    }
    fz_set_warning_callback(ctx, nullptr, nullptr);
    fz_set_error_callback(ctx, nullptr, nullptr);
    fz_register_document_handlers(ctx);
    // Volatile for the same reason as fz_var: it is set inside the try and read after it.
    fz_document* volatile opened = nullptr;
    fz_try(ctx) { opened = fz_open_document(ctx, path.c_str()); }
    fz_catch(ctx) { opened = nullptr; }
    fz_document* doc = opened;
    if (doc == nullptr) {
        fz_drop_context(ctx);
        state.SkipWithError("MuPDF cannot open the book");
        return;
    }
    int ran = 0;
    for (auto _ : state) {
        ran = 0;
        for (int index = 0; index < kPages; ++index)
            ran += MupdfRunPage(ctx, doc, index) ? 1 : 0;
    }
    // Counts the pages that ran without a throw in the last pass; 20 means that the full range was
    // covered.
    state.counters["pages"] = ran;
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
}

void ContentInterpretRefCplusplus(benchmark::State& state) { InterpretRef(state, "cplusplus.pdf"); }
void ContentInterpretRefGri(benchmark::State& state) { InterpretRef(state, "gri.pdf"); }
BENCHMARK(ContentInterpretRefCplusplus)->Name("ContentInterpret/ref/cplusplus")->Unit(benchmark::kMillisecond);
BENCHMARK(ContentInterpretRefGri)->Name("ContentInterpret/ref/gri")->Unit(benchmark::kMillisecond);
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
