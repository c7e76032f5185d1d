// The text of every page of cplusplus.pdf written to /dev/null, as whole
// processes: `orvia text` against mutool's text device (PdfTextMutool) and
// against pdftotext (PdfTextPoppler). Timed by the wall clock since the work
// happens in the child.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchProcess.h"
#include "support/common/Corpus.h"

namespace ORVIA_UNITY_ID {

namespace {

enum class Side { kOurs, kMutool, kPoppler };

void Text(benchmark::State& state, Side side)
{
    const std::string path = CorpusDocument("cplusplus.pdf");
    if (path.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    std::vector<std::string> command;
    switch (side) {
    case Side::kOurs:
        command = {BesideBenchmark("../tools/orvia"), "text", path, "-o", "/dev/null"};
        break;
    case Side::kMutool:
        command = {"mutool", "draw", "-q", "-F", "txt", "-o", "/dev/null", path};
        break;
    case Side::kPoppler:
        command = {"pdftotext", path, "/dev/null"};
        break;
    }
    for (auto _ : state) {
        if (RunProcess(command) != 0) {
            state.SkipWithError(side == Side::kOurs ? "orvia text failed" : "the reference failed or is missing");
            return;
        }
    }
}

void PdfTextMutoolOurs(benchmark::State& state) { Text(state, Side::kOurs); }
void PdfTextMutoolRef(benchmark::State& state) { Text(state, Side::kMutool); }
void PdfTextPopplerOurs(benchmark::State& state) { Text(state, Side::kOurs); }
void PdfTextPopplerRef(benchmark::State& state) { Text(state, Side::kPoppler); }

} // namespace

BENCHMARK(PdfTextMutoolOurs)->Name("PdfTextMutool/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfTextMutoolRef)->Name("PdfTextMutool/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfTextPopplerOurs)->Name("PdfTextPoppler/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfTextPopplerRef)->Name("PdfTextPoppler/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
