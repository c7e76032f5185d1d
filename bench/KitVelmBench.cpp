// The reading kit's VELM engine on a protected 1.2 book of 300 pages with
// 2,000 nested outline entries (chapters of ten), and its twin made with
// Cairo's PDF surface (the same pages and outline) and encrypted by
// `qpdf --encrypt u o 128 --use-aes=y --`:
//   KitVelmOpen: 200 opens and closes through CMKVELMEngine with the user
//     password (page count, reading mode, default fonts, a catalog thread
//     started and stopped by the close), against MuPDF opening the twin,
//     authenticating the same password and counting its pages;
//   KitVelmCatalog: the catalog built on the opened book (every entry with
//     its page, every page's title), against fz_load_outline of the opened
//     twin (which resolves every entry's page) walked. The open document
//     keeps what it has read (ours the bound outline, MuPDF its objects):
//     both sides open their book afresh before every iteration, outside the
//     timing. Both count every entry and sum their pages, and must agree
//     before the timing.
#include <benchmark/benchmark.h>


#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "BenchAgree.h"
#include "BenchCatalog.h"
#include "BenchOutlineTwin.h"
#include "BenchProcess.h"
#include "Classes/Kit/Engines/VELM/VELMCatalog.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/VelmBook.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kKitPages = 300;
constexpr int kKitEntries = 2000;
constexpr int kKitOpens = 200;

struct KitBooks {
    ScratchFolder folder;
    std::string velm;
    std::string pdf;
    bool velmOk = false;
    bool pdfOk = false;

    KitBooks()
    {
        // The kit's stores keep their files in the container.
        setenv("ORVIA_HOME", folder.Join("home").c_str(), 1);
        XEKInitialize(L"" ORVIA_RESOURCE_DIR "/../", folder.WidePath().c_str(), nullptr);
        velm = folder.Join("kit.velm");
        pdf = folder.Join("kit.pdf");
        VelmBookSpec spec;
        spec.version = 0x102;
        spec.documents[0].pages = kKitPages;
        spec.documents[0].outlineEntries = kKitEntries;
        spec.documents[0].protect = true;
        spec.documents[0].ownerPassword = L"o";
        spec.documents[0].userPassword = L"u";
        velmOk = WriteVelmBook(spec, velm) == 0;
        const std::string plain = folder.Join("plain.pdf");
        pdfOk = WriteOutlineTwin(plain, kKitPages, kKitEntries) &&
                RunProcess({"qpdf", "--encrypt", "u", "o", "128", "--use-aes=y", "--", plain, pdf}) == 0;
    }
};

const KitBooks& TheKitBooks()
{
    static const KitBooks books;
    return books;
}

void KitVelmOpenOurs(benchmark::State& state)
{
    const KitBooks& books = TheKitBooks();
    if (!books.velmOk) {
        state.SkipWithError("the book was not written");
        return;
    }
    const std::u16string path = pf::FromUTF8(books.velm);
    int64_t pages = 0;
    for (auto _ : state) {
        for (int n = 0; n < kKitOpens; ++n) {
            CMKVELMEngine engine;
            if (engine.openBookfromPath(path, std::u16string(u"u")) != kMKOpened) {
                state.SkipWithError("the book does not open");
                return;
            }
            pages += engine.totalNumber() + engine.getCurrentStrategy();
            engine.performOutlineInBackground();
            engine.closeBook();
        }
    }
    benchmark::DoNotOptimize(pages);
}

#ifdef ORVIA_HAVE_MUPDF
// The twin opened and authenticated; its page count, -1 on failure.
int KitMupdfOpenCount(fz_context* ctx, const std::string& path)
{
    fz_document* volatile doc = nullptr;
    volatile int pages = -1;
    fz_try(ctx)
    {
        doc = fz_open_document(ctx, path.c_str());
        if (!fz_authenticate_password(ctx, doc, "u"))
            fz_throw(ctx, FZ_ERROR_GENERIC, "password refused");
        pages = fz_count_pages(ctx, doc);
    }
    fz_always(ctx) { fz_drop_document(ctx, doc); }
    fz_catch(ctx) { pages = -1; }
    return pages;
}

void KitVelmOpenRef(benchmark::State& state)
{
    const KitBooks& books = TheKitBooks();
    fz_context* ctx = books.pdfOk ? BenchMupdfQuietContext() : nullptr;
    if (ctx == nullptr) {
        state.SkipWithError("qpdf or Cairo could not make the PDF");
        return;
    }
    int64_t pages = 0;
    for (auto _ : state) {
        for (int n = 0; n < kKitOpens; ++n)
            pages += KitMupdfOpenCount(ctx, books.pdf);
    }
    benchmark::DoNotOptimize(pages);
    fz_drop_context(ctx);
    if (pages <= 0)
        state.SkipWithError("MuPDF does not open the PDF");
}

fz_document* KitMupdfOpen(fz_context* ctx, const std::string& path)
{
    fz_document* volatile doc = nullptr;
    fz_try(ctx)
    {
        doc = fz_open_document(ctx, path.c_str());
        if (!fz_authenticate_password(ctx, doc, "u"))
            fz_throw(ctx, FZ_ERROR_GENERIC, "password refused");
    }
    fz_catch(ctx)
    {
        fz_drop_document(ctx, doc);
        doc = nullptr;
    }
    return doc;
}

// The catalog of the opened book: its entries, their page sum; -1 when the
// book does not open.
int64_t KitVelmCatalogBuild(CMKVELMEngine& engine, int64_t* pageSum, size_t* titles)
{
    CMKVELMCatalog catalog(engine.xekDoc(), engine.totalNumber());
    const pf::CValue entries = catalog.getOutline();
    *titles = catalog.titleCount();
    return BenchCatalogEntries(entries, pageSum);
}

bool KitVelmOpenBook(CMKVELMEngine& engine, const KitBooks& books)
{
    return books.velmOk && engine.openBookfromPath(pf::FromUTF8(books.velm), std::u16string(u"u")) == kMKOpened;
}

BenchCatalogCount KitVelmCatalogOnce()
{
    CMKVELMEngine engine;
    BenchCatalogCount count;
    if (!KitVelmOpenBook(engine, TheKitBooks()))
        return count;
    size_t titles = 0;
    count.entries = KitVelmCatalogBuild(engine, &count.pageSum, &titles);
    engine.closeBook();
    return count;
}

fz_document* KitMupdfOpenTwin(fz_context* ctx) { return KitMupdfOpen(ctx, TheKitBooks().pdf); }

// Both sides' entries and page sums, found once untimed.
bool KitVelmCatalogAgree(benchmark::State& state, bool ours)
{
    static const BenchCatalogCount our = KitVelmCatalogOnce();
    static const BenchCatalogCount ref =
        BenchMupdfCatalogOnce(TheKitBooks().pdfOk ? BenchMupdfQuietContext() : nullptr, KitMupdfOpenTwin);
    return BenchCatalogAgree(state, ours ? our : ref, ours ? ref : our);
}

void KitVelmCatalogOurs(benchmark::State& state)
{
    const KitBooks& books = TheKitBooks();
    if (!books.velmOk) {
        state.SkipWithError("the book was not written");
        return;
    }
    if (!KitVelmCatalogAgree(state, true))
        return;
    size_t titles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<CMKVELMEngine>();
        if (!KitVelmOpenBook(*engine, books)) {
            state.SkipWithError("the book does not open");
            break;
        }
        state.ResumeTiming();
        int64_t pageSum = 0;
        benchmark::DoNotOptimize(KitVelmCatalogBuild(*engine, &pageSum, &titles));
        state.PauseTiming();
        engine->closeBook();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["titles"] = double(titles);
}

void KitVelmCatalogRef(benchmark::State& state)
{
    const KitBooks& books = TheKitBooks();
    fz_context* ctx = books.pdfOk ? BenchMupdfQuietContext() : nullptr;
    if (ctx == nullptr) {
        state.SkipWithError("qpdf or Cairo could not make the PDF");
        return;
    }
    if (KitVelmCatalogAgree(state, false))
        BenchMupdfCatalogLoop(state, ctx, KitMupdfOpenTwin);
    fz_drop_context(ctx);
}
#else
void KitVelmOpenRef(benchmark::State& state) { state.SkipWithError("MuPDF is not installed"); }
void KitVelmCatalogOurs(benchmark::State& state) { state.SkipWithError("MuPDF is not installed"); }
void KitVelmCatalogRef(benchmark::State& state) { state.SkipWithError("MuPDF is not installed"); }
#endif

} // namespace

BENCHMARK(KitVelmOpenOurs)->Name("KitVelmOpen/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitVelmOpenRef)->Name("KitVelmOpen/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitVelmCatalogOurs)->Name("KitVelmCatalog/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(KitVelmCatalogRef)->Name("KitVelmCatalog/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
