// SearchScreen: every hit of a common word in the corpus's cplusplus.pdf
// found through the reading screen's search screen: its serial step queue
// asking the kit's PDF engine one page at a time, the hits collected under
// the screen's lock, more asked for after each hundred until the end;
// against `pdftotext cplusplus.pdf -` piped into `grep -o -i WORD`, as
// whole processes (every page's text extracted and searched; the kit's
// search, like grep here, finds the word inside longer words too, in any
// case). Both sides timed by the wall clock; the book is opened once,
// outside the timing (skipped without the corpus, scripts/fetch-corpus.sh).
// Both count their hits once before the timing and must agree; five
// repetitions, the median counting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchAgree.h"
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

// Every hit found through the search screen on the open book.
int64_t SearchOurs(const std::shared_ptr<SearchScreenHost>& host)
{
    auto search = SearchViewController::init();
    search->delegate = host;
    search->docType = 1;
    search->selectionSearchClicked(pf::FromUTF8(kSearchWord));
    search->waitForSteps();
    while (search->bHasMore()) {
        search->doSearchingMore();
        search->waitForSteps();
    }
    return int64_t(search->resultCount());
}

std::string SearchPipeline(const std::string& path) { return "pdftotext '" + path + "' - | grep -o -i " + kSearchWord; }

// Both sides' hits, found once untimed.
bool SearchAgree(benchmark::State& state, bool ours)
{
    static const double our = [] {
        const std::string path = CorpusDocument(kSearchBook);
        auto engine = path.empty() ? nullptr : BenchOpenKitPdf(path);
        if (engine == nullptr)
            return -1.0;
        const double hits = double(SearchOurs(std::make_shared<SearchScreenHost>(*engine)));
        engine->closeBook();
        return hits;
    }();
    static const double ref = [] {
        std::FILE* pipe = ::popen((SearchPipeline(CorpusDocument(kSearchBook)) + " | wc -l").c_str(), "r");
        long lines = -1;
        if (pipe != nullptr) {
            if (std::fscanf(pipe, "%ld", &lines) != 1)
                lines = -1;
            ::pclose(pipe);
        }
        return double(lines);
    }();
    return BenchAgree(state, "hits", ours ? our : ref, ours ? ref : our);
}

void SearchScreenOurs(benchmark::State& state)
{
    const std::string path = CorpusDocument(kSearchBook);
    auto engine = path.empty() ? nullptr : BenchOpenKitPdf(path);
    if (engine == nullptr) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    if (SearchAgree(state, true)) {
        auto host = std::make_shared<SearchScreenHost>(*engine);
        for (auto _ : state)
            benchmark::DoNotOptimize(SearchOurs(host));
    }
    engine->closeBook();
}

void SearchScreenRef(benchmark::State& state)
{
    const std::string path = CorpusDocument(kSearchBook);
    if (path.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    if (!SearchAgree(state, false))
        return;
    const std::string pipeline = SearchPipeline(path);
    for (auto _ : state) {
        if (RunProcess({"sh", "-c", pipeline}) != 0) {
            state.SkipWithError("pdftotext or grep did not run");
            return;
        }
    }
}

} // namespace

BENCHMARK(SearchScreenOurs)->Name("SearchScreen/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(SearchScreenRef)->Name("SearchScreen/ref")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace ORVIA_UNITY_ID
