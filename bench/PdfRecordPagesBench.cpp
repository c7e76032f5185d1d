// PdfRecordPages: every page of gri.pdf recorded into a display list (and
// the graphics list the recording run fills beside it), the document held
// open; against MuPDF's fz_new_display_list_from_page on every page of the
// same document, also held open. Our document keeps the fonts, colour spaces
// and resources it loaded across rounds, and MuPDF keeps its store (fonts,
// colour spaces, images) across rounds as well. Both count the pages they
// recorded and must agree before the timing. Skipped without the corpus.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "bench/BenchAgree.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfEngineScope.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr const char* kBook = "gri.pdf";

// One round over the document: the pages recorded, their display items.
int RecordOurs(CDPKDoc& document, int64_t* items)
{
    int recorded = 0;
    const int pages = document.GetPageCount();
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
            *items += display.ItemCount();
            ++recorded;
        }
        document.ReleasePage(page, 0);
    }
    return recorded;
}

bool OpenOurs(CDPKDoc& document, const std::string& path)
{
    const std::wstring wide(path.begin(), path.end());
    return document.Open(wide.c_str(), nullptr, 0) == 1;
}

int RecordOnceOurs()
{
    const std::string path = CorpusDocument(kBook);
    PdfEngineScope engine(ORVIA_RESOURCE_DIR "/../");
    CDPKDoc document;
    int64_t items = 0;
    return !path.empty() && OpenOurs(document, path) ? RecordOurs(document, &items) : -1;
}

int RecordOnceRef();

// Both sides' recorded pages, found once untimed.
bool RecordAgree(benchmark::State& state, bool ours)
{
    static const int our = RecordOnceOurs();
    static const int ref = RecordOnceRef();
    return BenchAgree(state, "pages", ours ? our : ref, ours ? ref : our);
}

void PdfRecordPagesOurs(benchmark::State& state)
{
    const std::string path = CorpusDocument(kBook);
    if (path.empty()) {
        state.SkipWithError("corpus missing");
        return;
    }
    if (!RecordAgree(state, true))
        return;
    PdfEngineScope engine(ORVIA_RESOURCE_DIR "/../");
    CDPKDoc document;
    if (!OpenOurs(document, path)) {
        state.SkipWithError("gri.pdf does not open");
        return;
    }
    int64_t items = 0;
    for (auto _ : state) {
        items = 0;
        benchmark::DoNotOptimize(RecordOurs(document, &items));
    }
    state.counters["items"] = double(items);
}
BENCHMARK(PdfRecordPagesOurs)->Name("PdfRecordPages/ours")->Unit(benchmark::kMillisecond);

#ifdef ORVIA_HAVE_MUPDF
// One page into a display list, dropped again; whether it was recorded.
bool MuPdfRecordPage(fz_context* ctx, fz_document* doc, int number)
{
    fz_page* page = nullptr;
    fz_display_list* list = nullptr;
    bool recorded = false;
    fz_var(page);
    fz_var(list);
    fz_var(recorded);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, number);
        list = fz_new_display_list_from_page(ctx, page);
        recorded = true;
    }
    fz_always(ctx)
    {
        fz_drop_display_list(ctx, list);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {}
    return recorded;
}

int MuPdfRecord(fz_context* ctx, fz_document* doc)
{
    int recorded = 0;
    const int pages = fz_count_pages(ctx, doc);
    for (int n = 0; n < pages; ++n)
        recorded += MuPdfRecordPage(ctx, doc, n) ? 1 : 0;
    return recorded;
}

// The document opened in a context whose store keeps what it loads.
struct MuPdfBook {
    explicit MuPdfBook(const std::string& path) : ctx(fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED))
    {
        if (ctx == nullptr || path.empty())
            return;
        fz_register_document_handlers(ctx);
        fz_var(doc);
        fz_try(ctx) { doc = fz_open_document(ctx, path.c_str()); }
        fz_catch(ctx) { doc = nullptr; }
    }
    ~MuPdfBook()
    {
        if (doc != nullptr)
            fz_drop_document(ctx, doc);
        if (ctx != nullptr)
            fz_drop_context(ctx);
    }
    MuPdfBook(const MuPdfBook&) = delete;
    MuPdfBook& operator=(const MuPdfBook&) = delete;
    fz_context* ctx;
    fz_document* doc = nullptr;
};

int RecordOnceRef()
{
    MuPdfBook book(CorpusDocument(kBook));
    return book.doc != nullptr ? MuPdfRecord(book.ctx, book.doc) : -1;
}

void PdfRecordPagesRef(benchmark::State& state)
{
    const std::string path = CorpusDocument(kBook);
    if (path.empty()) {
        state.SkipWithError("corpus missing");
        return;
    }
    if (!RecordAgree(state, false))
        return;
    MuPdfBook book(path);
    if (book.doc == nullptr) {
        state.SkipWithError("MuPDF cannot open gri.pdf");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(MuPdfRecord(book.ctx, book.doc));
}
BENCHMARK(PdfRecordPagesRef)->Name("PdfRecordPages/ref")->Unit(benchmark::kMillisecond);
#else
int RecordOnceRef() { return -1; }
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
