// SearchScreen: every hit of a common word in the corpus's cplusplus.pdf
// found through the reading screen's search screen: its serial step queue
// asking the kit's PDF engine one page at a time, the hits collected under
// the screen's lock, more asked for after each hundred until the end;
// against `pdftotext cplusplus.pdf -` piped into `grep -o -i -w WORD`, as
// whole processes (every page's text extracted and searched). Both sides
// timed by the wall clock; the book is opened once, outside the timing
// (skipped without the corpus, scripts/fetch-corpus.sh).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "BenchKitPdf.h"
#include "BenchProcess.h"
#include "Classes/BookViewer/SearchViewController.h"
#include "Classes/Kit/Engines/PDF/PDFEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/common/Corpus.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr char kSearchBook[] = "cplusplus.pdf";
constexpr char kSearchWord[] = "class";

// The reading screen as the search screen sees it: each step goes to the
// kit's engine of the open book.
class SearchScreenHost : public SearchTextDelegate {
public:
    explicit SearchScreenHost(CMKPDFEngine& engine) : m_engine(engine) {}
    void searchingFor(const pf::CValue& params) override { m_engine.searchingFor(params); }
    void didSelectResult(const pf::CValue&) override {}
    void stopSearch() override {}

private:
    CMKPDFEngine& m_engine;
};

void SearchScreenOurs(benchmark::State& state)
{
    const std::string path = CorpusDocument(kSearchBook);
    auto engine = path.empty() ? nullptr : BenchOpenKitPdf(path);
    if (engine == nullptr) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    auto host = std::make_shared<SearchScreenHost>(*engine);
    int64_t hits = 0;
    for (auto _ : state) {
        auto search = SearchViewController::init();
        search->delegate = host;
        search->docType = 1;
        search->selectionSearchClicked(pf::FromUTF8(kSearchWord));
        search->waitForSteps();
        while (search->bHasMore()) {
            search->doSearchingMore();
            search->waitForSteps();
        }
        hits += int64_t(search->resultCount());
    }
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
    engine->closeBook();
}

void SearchScreenRef(benchmark::State& state)
{
    const std::string path = CorpusDocument(kSearchBook);
    if (path.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    const std::string pipeline = "pdftotext '" + path + "' - | grep -o -i -w " + kSearchWord;
    for (auto _ : state) {
        if (RunProcess({"sh", "-c", pipeline}) != 0) {
            state.SkipWithError("pdftotext or grep did not run");
            return;
        }
    }
}

} // namespace

BENCHMARK(SearchScreenOurs)->Name("SearchScreen/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SearchScreenRef)->Name("SearchScreen/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
