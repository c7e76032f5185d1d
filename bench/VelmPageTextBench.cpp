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
// the miss that ends the page. Both sides' hits are counted untimed first
// and must agree: the planted word is set at its font's advances, so the
// PDF reader, which finds words by the gaps between glyphs, reads it whole.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchAgree.h"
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

// The opened book searched once for the planted word; its hits.
size_t VelmSearchOnce(IXEKDoc* opened)
{
    const std::wstring word = VelmDenseTextShape().planted;
    XEKSearchOptions options;
    options.keyword = word.c_str();
    const uint32_t pages = opened->GetPageCountValue();
    size_t hits = 0;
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
    return hits;
}

// The book opened in process for our side; Doc() is null when it does not
// open.
class VelmSearchBook {
public:
    VelmSearchBook()
        : m_workPath(std::wstring(m_work.Path().begin(), m_work.Path().end()) + L"/"),
          m_file(CWideString(L"/tmp/"), CWideString(m_workPath.c_str()), CWideString())
    {
        const std::string& velm = Book().velm;
        const std::wstring wide(velm.begin(), velm.end());
        if (!Book().ok || m_file.Open(wide.c_str(), 0) != 0 || m_file.OpenDocument(&m_opened, 0, nullptr) != 0)
            m_opened = nullptr;
    }
    ~VelmSearchBook()
    {
        if (m_opened != nullptr)
            m_file.CloseDocument(m_opened);
    }
    VelmSearchBook(const VelmSearchBook&) = delete;
    VelmSearchBook& operator=(const VelmSearchBook&) = delete;
    IXEKDoc* Doc() const { return m_opened; }

private:
    ScratchFolder m_work;
    std::wstring m_workPath;
    CXEKVELMFile m_file;
    IXEKDoc* m_opened = nullptr;
};

#ifdef ORVIA_HAVE_POPPLER_GLIB
// Both sides' hits, found once untimed: the planted word stands once on
// every page, and a side that finds another number did other work.
bool VelmSearchAgree(benchmark::State& state, bool ours)
{
    static const double our = [] {
        const VelmSearchBook book;
        return book.Doc() != nullptr ? static_cast<double>(VelmSearchOnce(book.Doc())) : -1.0;
    }();
    static const double ref = [] {
        PopplerDocument* document = Book().ok ? BenchPopplerOpen(Book().pdf) : nullptr;
        if (document == nullptr)
            return -1.0;
        const std::wstring planted = VelmDenseTextShape().planted;
        double where = 0;
        const int64_t hits = BenchPopplerFind(document, std::string(planted.begin(), planted.end()), &where);
        g_object_unref(document);
        return static_cast<double>(hits);
    }();
    if (!BenchAgree(state, "hits", ours ? our : ref, ours ? ref : our))
        return false;
    if (our != kVelmTextBookPages) {
        state.SkipWithError("the planted word was not found once a page");
        return false;
    }
    return true;
}
#else
bool VelmSearchAgree(benchmark::State& state, bool)
{
    state.SkipWithError("poppler-glib is not installed");
    return false;
}
#endif

void VelmSearchOurs(benchmark::State& state)
{
    const VelmSearchBook book;
    if (book.Doc() == nullptr) {
        state.SkipWithError("the book does not open");
        return;
    }
    if (!VelmSearchAgree(state, true))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(VelmSearchOnce(book.Doc()));
}

void VelmSearchRef(benchmark::State& state)
{
#ifdef ORVIA_HAVE_POPPLER_GLIB
    PopplerDocument* document = Book().ok ? BenchPopplerOpen(Book().pdf) : nullptr;
    if (document == nullptr) {
        state.SkipWithError("the PDF does not open");
        return;
    }
    if (!VelmSearchAgree(state, false)) {
        g_object_unref(document);
        return;
    }
    const std::wstring planted = VelmDenseTextShape().planted;
    const std::string word(planted.begin(), planted.end());
    double where = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchPopplerFind(document, word, &where));
    benchmark::DoNotOptimize(where);
    g_object_unref(document);
#else
    state.SkipWithError("poppler-glib is not installed");
#endif
}

} // namespace

BENCHMARK(VelmTextAllOurs)->Name("VelmTextAll/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmTextAllRef)->Name("VelmTextAll/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmSearchOurs)->Name("VelmSearch/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmSearchRef)->Name("VelmSearch/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ORVIA_UNITY_ID
