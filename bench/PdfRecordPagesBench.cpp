// PdfRecordPages: every page of gri.pdf recorded into a display list (and
// the graphics list the recording run fills beside it), the document held
// open; against MuPDF's fz_new_display_list_from_page on every page of the
// same document, also held open, its store emptied between rounds. Skipped
// without the corpus.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfEngineScope.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr const char* kBook = "gri.pdf";

void PdfRecordPagesOurs(benchmark::State& state)
{
    const std::string path = CorpusDocument(kBook);
    if (path.empty()) {
        state.SkipWithError("corpus missing");
        return;
    }
    PdfEngineScope engine(ORVIA_RESOURCE_DIR "/../");
    CDPKDoc document;
    const std::wstring wide(path.begin(), path.end());
    if (document.Open(wide.c_str(), nullptr, 0) != 1) {
        state.SkipWithError("gri.pdf does not open");
        return;
    }
    const int pages = document.GetPageCount();
    int64_t items = 0;
    for (auto _ : state) {
        items = 0;
        for (int n = 1; n <= pages; ++n) {
            IDPKPage* page = document.GetPage(n);
            if (page == nullptr)
                continue;
            auto* content = static_cast<CDPKPage*>(page->GetInterface(0));
            if (content->Load() == 1) {
                CDPKDisplayList display;
                CDPKGraphicsList graphics;
                CDPKContentInterpreter interpreter;
                interpreter.SetDisplayList(&display);
                interpreter.SetGraphicsList(&graphics);
                interpreter.RunPage(content, DPK_MODE_RECORD);
                items += display.ItemCount();
            }
            document.ReleasePage(page, 0);
        }
    }
    state.counters["pages"] = pages;
    state.counters["items"] = double(items);
}
BENCHMARK(PdfRecordPagesOurs)->Name("PdfRecordPages/ours")->Unit(benchmark::kMillisecond);

#ifdef ORVIA_HAVE_MUPDF
// One page into a display list, dropped again.
void MuPdfRecordPage(fz_context* ctx, fz_document* doc, int number)
{
    fz_page* page = nullptr;
    fz_display_list* list = nullptr;
    fz_var(page);
    fz_var(list);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, number);
        list = fz_new_display_list_from_page(ctx, page);
    }
    fz_always(ctx)
    {
        fz_drop_display_list(ctx, list);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {}
}

void PdfRecordPagesRef(benchmark::State& state)
{
    const std::string path = CorpusDocument(kBook);
    if (path.empty()) {
        state.SkipWithError("corpus missing");
        return;
    }
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    fz_register_document_handlers(ctx);
    fz_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx) { doc = fz_open_document(ctx, path.c_str()); }
    fz_catch(ctx) { doc = nullptr; }
    if (doc == nullptr) {
        fz_drop_context(ctx);
        state.SkipWithError("MuPDF cannot open gri.pdf");
        return;
    }
    const int pages = fz_count_pages(ctx, doc);
    for (auto _ : state) {
        for (int n = 0; n < pages; ++n)
            MuPdfRecordPage(ctx, doc, n);
        fz_empty_store(ctx);
    }
    state.counters["pages"] = pages;
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
}
BENCHMARK(PdfRecordPagesRef)->Name("PdfRecordPages/ref")->Unit(benchmark::kMillisecond);
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
