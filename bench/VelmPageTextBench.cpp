// The text of generated VELM pages read back, against the same pages as a
// PDF made through Cairo's PDF surface with the same fonts: 200 A4 pages of
// English and Chinese paragraphs (about 2,500 characters each) on DejaVu
// Sans and WenQuanYi Zen Hei, a planted word once a page.
//
// VelmTextAll: `orvia text BOOK.velm -o /dev/null` against `mutool draw -F
// txt -o /dev/null BOOK.pdf`, whole processes timed by the wall clock.
//
// VelmSearch: in process, the opened book searched page by page for the
// planted word (GetPage, Search with a context of 20, ReleasePage), against
// poppler-glib's poppler_page_find_text over every page of the opened PDF
// (case folded, every hit taken as a rectangle). Both extract a page's text
// once a search and find every hit in it; poppler-cpp's page::search would
// extract the page again on every call, once for each hit and once more for
// the miss that ends the page.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchPopplerSearch.h"
#include "BenchProcess.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

namespace {

struct TextBook {
    ScratchFolder folder;
    std::string velm = folder.Join("text.velm");
    std::string pdf = folder.Join("text.pdf");
    bool ok = false;

    TextBook() { ok = WriteVelmTextBook(velm, pdf, kVelmTextBookPages, kVelmTextSeed, VelmDenseTextShape()) == 0; }
};

const TextBook& Book()
{
    static const TextBook book;
    return book;
}

void TextAll(benchmark::State& state, bool ours)
{
    const TextBook& book = Book();
    if (!book.ok) {
        state.SkipWithError("the generated book could not be made");
        return;
    }
    const std::vector<std::string> command =
        ours ? std::vector<std::string>{BesideBenchmark("../tools/orvia"), "text", book.velm, "-o", "/dev/null"}
             : std::vector<std::string>{"mutool", "draw", "-F", "txt", "-o", "/dev/null", book.pdf};
    for (auto _ : state) {
        if (RunProcess(command) != 0) {
            state.SkipWithError(ours ? "orvia text failed" : "mutool failed or is missing");
            return;
        }
    }
}

void VelmTextAllOurs(benchmark::State& state) { TextAll(state, true); }
void VelmTextAllRef(benchmark::State& state) { TextAll(state, false); }

void VelmSearchOurs(benchmark::State& state)
{
    const TextBook& book = Book();
    if (!book.ok) {
        state.SkipWithError("the generated book could not be made");
        return;
    }
    ScratchFolder work;
    const std::wstring workPath = std::wstring(work.Path().begin(), work.Path().end()) + L"/";
    CXEKVELMFile file(CWideString(L"/tmp/"), CWideString(workPath.c_str()), CWideString());
    const std::wstring wide(book.velm.begin(), book.velm.end());
    IXEKDoc* opened = nullptr;
    if (file.Open(wide.c_str(), 0) != 0 || file.OpenDocument(&opened, 0, nullptr) != 0 || opened == nullptr) {
        state.SkipWithError("the book does not open");
        return;
    }
    const std::wstring word = VelmDenseTextShape().planted;
    XEKSearchOptions options;
    options.keyword = word.c_str();
    const uint32_t pages = opened->GetPageCountValue();
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (uint32_t n = 1; n <= pages; ++n) {
            IXEKPage* page = opened->GetPage(n);
            if (page == nullptr)
                continue;
            XEKSearchHit* found = nullptr;
            uint32_t count = 0;
            if (page->Search(&options, &found, &count) == XEKSearchResult::kFound)
                hits += count;
            opened->ReleasePage(page);
        }
    }
    file.CloseDocument(opened);
    if (hits != pages)
        state.SkipWithError("the planted word was not found once a page");
    state.counters["hits"] = static_cast<double>(hits);
}

void VelmSearchRef(benchmark::State& state)
{
#ifdef ORVIA_HAVE_POPPLER_GLIB
    const TextBook& book = Book();
    if (!book.ok) {
        state.SkipWithError("the generated book could not be made");
        return;
    }
    PopplerDocument* document = BenchPopplerOpen(book.pdf);
    if (document == nullptr) {
        state.SkipWithError("the PDF does not open");
        return;
    }
    const std::wstring planted = VelmDenseTextShape().planted;
    const std::string word(planted.begin(), planted.end());
    int64_t hits = 0;
    double where = 0;
    for (auto _ : state)
        hits = BenchPopplerFind(document, word, &where);
    benchmark::DoNotOptimize(where);
    g_object_unref(document);
    // poppler reads a word the book kerns as two words, so it finds fewer.
    if (hits == 0)
        state.SkipWithError("the planted word was not found");
    state.counters["hits"] = static_cast<double>(hits);
#else
    state.SkipWithError("poppler-glib is not installed");
#endif
}

} // namespace

BENCHMARK(VelmTextAllOurs)->Name("VelmTextAll/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmTextAllRef)->Name("VelmTextAll/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmSearchOurs)->Name("VelmSearch/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmSearchRef)->Name("VelmSearch/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
