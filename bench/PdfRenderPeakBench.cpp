// PdfRenderPeak: peak memory, not time. Pages 1-50 of the corpus's
// fullrefman.pdf drawn at 150 dpi in grey into PGM files as a whole process,
// `orvia render` against `mutool draw -c gray`; each side's figure is the
// child's peak resident size (ru_maxrss from wait4 in the small peak probe,
// bench/probe/PeakProbe.cpp, that starts it), reported as manual time
// of one millisecond per MiB, so that the ratio (reference over ours) is above
// 1 while ours holds less. Skipped without the corpus or mutool.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "support/common/Corpus.h"

namespace ORVIA_UNITY_ID {

namespace {

// A folder for the pages of one run, removed afterwards.
class PeakPagesFolder {
public:
    PeakPagesFolder()
    {
        char pattern[] = "/tmp/orvia-render-peak-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_path = pattern;
    }
    ~PeakPagesFolder()
    {
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    PeakPagesFolder(const PeakPagesFolder&) = delete;
    PeakPagesFolder& operator=(const PeakPagesFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Runs args (args[0] searched on PATH) with its output thrown away, through
// the peak probe beside the benchmark; the program's peak resident size in
// KiB, -1 when it could not run or failed. The figure cannot come from
// wait4 on a child of this process: a child starts from this process's
// address space, and the kernel keeps that space's high-water mark across
// exec, so every program would report this process's size instead of its own.
long RunForPeak(const std::vector<std::string>& args, const std::string& folder)
{
    const std::string result = folder + "/peak.txt";
    std::vector<std::string> probe = {BesideBenchmark("orvia_peak_probe"), result};
    probe.insert(probe.end(), args.begin(), args.end());
    if (RunProcess(probe) != 0)
        return -1;
    std::ifstream in(result);
    long peak = -1;
    if (!(in >> peak))
        return -1;
    return peak;
}

void Peak(benchmark::State& state, bool ours)
{
    const std::string path = CorpusDocument("fullrefman.pdf");
    if (path.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    PeakPagesFolder folder;
    if (folder.Path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<std::string> command;
    if (ours)
        command = {BesideBenchmark("../tools/orvia"), "render", path, "--dpi", "150", "--pages", "1-50", "-o",
                   folder.Path() + "/p%d.pgm"};
    else
        command = {"mutool", "draw", "-q", "-r", "150", "-c", "gray", "-o", folder.Path() + "/m%d.pgm", path, "1-50"};
    long peak = 0;
    for (auto _ : state) {
        peak = RunForPeak(command, folder.Path());
        if (peak <= 0) {
            state.SkipWithError(ours ? "orvia render failed" : "mutool failed or is missing");
            return;
        }
        state.SetIterationTime(double(peak) / 1024.0 / 1000.0);
    }
    state.counters["peak_MiB"] = double(peak) / 1024.0;
}

void PdfRenderPeakOurs(benchmark::State& state) { Peak(state, true); }
void PdfRenderPeakRef(benchmark::State& state) { Peak(state, false); }

} // namespace

BENCHMARK(PdfRenderPeakOurs)
    ->Name("PdfRenderPeak/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(PdfRenderPeakRef)->Name("PdfRenderPeak/ref")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace ORVIA_UNITY_ID
