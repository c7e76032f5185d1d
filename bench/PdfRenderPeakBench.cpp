// PdfRenderPeak: peak memory, not time. Pages 1-50 of the corpus's
// fullrefman.pdf drawn at 150 dpi in grey into PGM files as a whole process,
// `orvia render` against `mutool draw -c gray`; each side's figure is the
// child's peak resident size (ru_maxrss from wait4), reported as manual time
// of one millisecond per MiB, so that the ratio (reference over ours) is above
// 1 while ours holds less. Skipped without the corpus or mutool.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "support/Corpus.h"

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

// Runs args (args[0] searched on PATH) with its output thrown away; the
// child's peak resident size in KiB, -1 when it could not run or failed.
long RunForPeak(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1 /* O_WRONLY */, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1 /* O_WRONLY */, 0);
    pid_t pid;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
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
        peak = RunForPeak(command);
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
