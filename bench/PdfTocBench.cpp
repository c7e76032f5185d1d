// The outline of a real PDF book with every item's page, as a whole
// process: `orvia toc cplusplus.pdf` against `mutool show cplusplus.pdf
// outline` (627 items, destinations by name through the catalog). Both
// open the file, read the outline and resolve each item's destination to a
// page; timed by the wall clock since the work happens in the child.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchProcess.h"
#include "support/common/Corpus.h"

namespace ORVIA_UNITY_ID {

namespace {

void RunPair(benchmark::State& state, bool ours)
{
    const std::string path = CorpusDocument("cplusplus.pdf");
    if (path.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    const std::vector<std::string> command =
        ours ? std::vector<std::string>{BesideBenchmark("../tools/orvia"), "toc", path}
             : std::vector<std::string>{"mutool", "show", path, "outline"};
    for (auto _ : state) {
        if (RunProcess(command) != 0) {
            state.SkipWithError(ours ? "orvia toc failed" : "mutool failed or is missing");
            return;
        }
    }
}

void PdfTocOurs(benchmark::State& state) { RunPair(state, true); }
void PdfTocRef(benchmark::State& state) { RunPair(state, false); }

} // namespace

BENCHMARK(PdfTocOurs)->Name("PdfToc/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfTocRef)->Name("PdfToc/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
