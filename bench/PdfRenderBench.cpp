// Pages 1-20 of two real PDF books drawn at 150 dpi in grey and written as
// raw PGM files, as whole processes: `orvia render` against mutool draw
// (PdfRenderMutool on cplusplus.pdf, PdfRenderMutoolGri on gri.pdf) and
// against pdftoppm (PdfRenderPoppler on cplusplus.pdf); PdfRenderMutoolRgb
// writes the pages of cplusplus.pdf in colour as raw PPM files on both
// sides. Timed by the wall clock since the work happens in the child.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "support/common/Corpus.h"

namespace ORVIA_UNITY_ID {

namespace {

enum class Side { kOurs, kMutool, kPoppler };
// The pages' files: grey PGM or colour PPM.
enum class Pixels { kGrey, kColour };

// A folder for the pages of one run, removed afterwards.
class OutputFolder {
public:
    OutputFolder()
    {
        char pattern[] = "/tmp/orvia-render-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_path = pattern;
    }
    ~OutputFolder()
    {
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void Render(benchmark::State& state, const char* book, Side side, Pixels pixels = Pixels::kGrey)
{
    const std::string path = CorpusDocument(book);
    if (path.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    OutputFolder folder;
    if (folder.Path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const bool grey = pixels == Pixels::kGrey;
    const std::string pages = grey ? "%d.pgm" : "%d.ppm";
    std::vector<std::string> command;
    switch (side) {
    case Side::kOurs:
        command = {BesideBenchmark("../tools/orvia"), "render", path, "--dpi", "150", "--pages", "1-20", "-o",
                   folder.Path() + "/p" + pages};
        break;
    case Side::kMutool:
        command = {"mutool", "draw", "-q", "-r", "150", "-c", grey ? "gray" : "rgb", "-o", folder.Path() + "/m" + pages,
                   path, "1-20"};
        break;
    case Side::kPoppler:
        command = {"pdftoppm", "-r", "150", "-gray", "-f", "1", "-l", "20", path, folder.Path() + "/p"};
        break;
    }
    for (auto _ : state) {
        if (RunProcess(command) != 0) {
            state.SkipWithError(side == Side::kOurs ? "orvia render failed" : "the reference failed or is missing");
            return;
        }
    }
}

void PdfRenderMutoolOurs(benchmark::State& state) { Render(state, "cplusplus.pdf", Side::kOurs); }
void PdfRenderMutoolRef(benchmark::State& state) { Render(state, "cplusplus.pdf", Side::kMutool); }
void PdfRenderPopplerOurs(benchmark::State& state) { Render(state, "cplusplus.pdf", Side::kOurs); }
void PdfRenderPopplerRef(benchmark::State& state) { Render(state, "cplusplus.pdf", Side::kPoppler); }
void PdfRenderMutoolRgbOurs(benchmark::State& state) { Render(state, "cplusplus.pdf", Side::kOurs, Pixels::kColour); }
void PdfRenderMutoolRgbRef(benchmark::State& state) { Render(state, "cplusplus.pdf", Side::kMutool, Pixels::kColour); }
void PdfRenderMutoolGriOurs(benchmark::State& state) { Render(state, "gri.pdf", Side::kOurs); }
void PdfRenderMutoolGriRef(benchmark::State& state) { Render(state, "gri.pdf", Side::kMutool); }

} // namespace

BENCHMARK(PdfRenderMutoolOurs)->Name("PdfRenderMutool/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfRenderMutoolRef)->Name("PdfRenderMutool/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfRenderPopplerOurs)->Name("PdfRenderPoppler/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfRenderPopplerRef)->Name("PdfRenderPoppler/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfRenderMutoolGriOurs)->Name("PdfRenderMutoolGri/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfRenderMutoolGriRef)->Name("PdfRenderMutoolGri/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfRenderMutoolRgbOurs)->Name("PdfRenderMutoolRgb/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfRenderMutoolRgbRef)->Name("PdfRenderMutoolRgb/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
