// Peak memory of whole processes, not time: each side's figure is the
// child's peak resident size (ru_maxrss from wait4 in the small peak probe,
// bench/probe/PeakProbe.cpp, that starts it), reported as manual time of one
// millisecond per MiB, so that the ratio (reference over ours) is above 1
// while ours holds less. Every run gets a private temporary folder (mutool
// keeps an EPUB's chapter page counts there and would skip their layout on
// the next run). Skipped without the corpus or mutool.
//   PdfRenderPeak  pages 1-50 of fullrefman.pdf drawn at 150 dpi in grey
//                  into PGM files: `orvia render` against `mutool draw -c gray`;
//   PdfTextPeak    the text of every page of cplusplus.pdf: `orvia text`
//                  against `mutool draw -F txt`;
//   EpubRenderPeak the first 20 pages of ubuntu-packaging-guide.epub laid out
//                  at 600 x 800 px and 16 px text, drawn in grey: `orvia
//                  render` against `mutool draw -W 600 -H 800 -S 16 -c gray`.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "support/common/Corpus.h"
#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Runs args (args[0] searched on PATH) with its output thrown away, through
// the peak probe beside the benchmark, its temporary folders the given one;
// the program's peak resident size in KiB, -1 when it could not run or
// failed. The figure cannot come from wait4 on a child of this process: a
// child starts from this process's address space, and the kernel keeps that
// space's high-water mark across exec, so every program would report this
// process's size instead of its own.
long RunForPeak(const std::vector<std::string>& args, const std::string& folder)
{
    const std::string result = folder + "/peak.txt";
    std::vector<std::string> probe = {BesideBenchmark("orvia_peak_probe"), result};
    probe.insert(probe.end(), args.begin(), args.end());
    const PrivateFolderEnvironment environment(folder);
    if (RunProcessWithEnvironment(probe, environment.Get()) != 0)
        return -1;
    std::ifstream in(result);
    long peak = -1;
    if (!(in >> peak))
        return -1;
    return peak;
}

enum class PeakJob { kPdfRender, kPdfText, kEpubRender };

// The command of a job on a side, its outputs under folder.
std::vector<std::string> PeakCommand(PeakJob job, bool ours, const std::string& book, const std::string& folder)
{
    const std::string orvia = BesideBenchmark("../tools/orvia");
    switch (job) {
    case PeakJob::kPdfRender:
        if (ours)
            return {orvia, "render", book, "--dpi", "150", "--pages", "1-50", "-o", folder + "/p%d.pgm"};
        return {"mutool", "draw", "-q", "-r", "150", "-c", "gray", "-o", folder + "/m%d.pgm", book, "1-50"};
    case PeakJob::kPdfText:
        if (ours)
            return {orvia, "text", book, "-o", folder + "/text.txt"};
        return {"mutool", "draw", "-q", "-F", "txt", "-o", folder + "/text.txt", book};
    case PeakJob::kEpubRender:
        if (ours)
            return {orvia, "render",  book,   "--size", "600x800",          "--font-size",
                    "16",  "--pages", "1-20", "-o",     folder + "/e%d.pgm"};
        return {"mutool", "draw", "-q",   "-W", "600",
                "-H",     "800",  "-S",   "16", "-r",
                "72",     "-c",   "gray", "-o", folder + "/e%d.pgm",
                book,     "1-20"};
    }
    return {};
}

// The files of a job's output left in folder: both sides must have written
// as many pages (one text file for the text job).
int PeakOutputs(const std::string& folder)
{
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string extension = it->path().extension().string();
        count += extension == ".pgm" || extension == ".txt" ? 1 : 0;
    }
    return count - (std::filesystem::exists(folder + "/peak.txt") ? 1 : 0);
}

void Peak(benchmark::State& state, PeakJob job, const char* document, bool ours)
{
    const std::string path = CorpusDocument(document);
    if (path.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    long peak = 0;
    int outputs = 0;
    for (auto _ : state) {
        // Each run starts from an empty private folder of its own.
        ScratchFolder folder;
        peak = RunForPeak(PeakCommand(job, ours, path, folder.Path()), folder.Path());
        if (peak <= 0) {
            state.SkipWithError(ours ? "orvia failed" : "mutool failed or is missing");
            return;
        }
        outputs = PeakOutputs(folder.Path());
        state.SetIterationTime(double(peak) / 1024.0 / 1000.0);
    }
    state.counters["peak_MiB"] = double(peak) / 1024.0;
    state.counters["outputs"] = outputs;
}

void PdfRenderPeakOurs(benchmark::State& state) { Peak(state, PeakJob::kPdfRender, "fullrefman.pdf", true); }
void PdfRenderPeakRef(benchmark::State& state) { Peak(state, PeakJob::kPdfRender, "fullrefman.pdf", false); }
void PdfTextPeakOurs(benchmark::State& state) { Peak(state, PeakJob::kPdfText, "cplusplus.pdf", true); }
void PdfTextPeakRef(benchmark::State& state) { Peak(state, PeakJob::kPdfText, "cplusplus.pdf", false); }
void EpubRenderPeakOurs(benchmark::State& state)
{
    Peak(state, PeakJob::kEpubRender, "ubuntu-packaging-guide.epub", true);
}
void EpubRenderPeakRef(benchmark::State& state)
{
    Peak(state, PeakJob::kEpubRender, "ubuntu-packaging-guide.epub", false);
}

} // namespace

#define ORVIA_PEAK_PAIR(P)                                                                                             \
    BENCHMARK(P##Ours)->Name(#P "/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);               \
    BENCHMARK(P##Ref)->Name(#P "/ref")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2)

ORVIA_PEAK_PAIR(PdfRenderPeak);
ORVIA_PEAK_PAIR(PdfTextPeak);
ORVIA_PEAK_PAIR(EpubRenderPeak);
#undef ORVIA_PEAK_PAIR

}  // namespace ORVIA_UNITY_ID
