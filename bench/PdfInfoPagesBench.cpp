// The facts of two real PDF books and every page's box and rotation, as a
// whole process: `orvia info FILE --pages 1-N` against poppler's
// `pdfinfo -f 1 -l N -box FILE`, on cplusplus.pdf (1151 pages) and gri.pdf
// (285 pages, cross-reference and object streams) of the corpus. Both read
// the cross-reference, the document information and each page's dictionary
// with its inherited boxes; timed by the wall clock since the work happens
// in the child.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchProcess.h"
#include "support/common/Corpus.h"

namespace ORVIA_UNITY_ID {

namespace {

const struct {
    const char* name;
    int pages;
} kBooks[] = {{"cplusplus.pdf", 1151}, {"gri.pdf", 285}};

void RunPair(benchmark::State& state, bool ours)
{
    std::vector<std::vector<std::string>> commands;
    for (const auto& book : kBooks) {
        const std::string path = CorpusDocument(book.name);
        if (path.empty()) {
            state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
            return;
        }
        const std::string last = std::to_string(book.pages);
        if (ours)
            commands.push_back({BesideBenchmark("../tools/orvia"), "info", path, "--pages", "1-" + last});
        else
            commands.push_back({"pdfinfo", "-f", "1", "-l", last, "-box", path});
    }
    for (auto _ : state) {
        for (const auto& command : commands) {
            if (RunProcess(command) != 0) {
                state.SkipWithError(ours ? "orvia info failed" : "pdfinfo failed or is missing");
                return;
            }
        }
    }
}

void PdfInfoPagesOurs(benchmark::State& state) { RunPair(state, true); }
void PdfInfoPagesRef(benchmark::State& state) { RunPair(state, false); }

} // namespace

BENCHMARK(PdfInfoPagesOurs)->Name("PdfInfoPages/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfInfoPagesRef)->Name("PdfInfoPages/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
