// Pages of ubuntu-packaging-guide.epub at 600 x 800 px and 16 px text, as
// whole processes against mutool: the last ten pages drawn to grey images
// (EpubRenderLast10; both sides lay the whole book out first) and the text of
// every page written to /dev/null (EpubTextAll). Each side's page count N is
// read before timing (`orvia info`; a mutool script calling layout and
// countPages). Timed by the wall clock since the work happens in the child.
//
// mutool keeps each chapter's page count in an accelerator file in its
// temporary folder (TEMP, TMP, else /var/tmp) after a run and reads it on
// the next one, skipping the layout of every chapter before the pages it
// draws: with it, the reference would time a page-count lookup against our
// whole-book layout. So every run of either side gets a private temporary
// and cache folder of its own, made and removed outside the timing, and
// starts without saved state; the counter `kept` is how many files the
// side's runs left there (mutool's accelerators).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "support/common/Corpus.h"
#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

enum class Side { kOurs, kRef };

// The standard output of a shell command ("" when it fails).
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The book's pages on a side; 0 when they cannot be counted.
int PageCount(Side side, const std::string& book)
{
    if (side == Side::kOurs) {
        const std::string info =
            Output("'" + BesideBenchmark("../tools/orvia") + "' info '" + book + "' --size 600x800 --font-size 16");
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
    }
    const std::string script = "/tmp/orvia-bench-epub-count.js";
    std::ofstream(script) << "var doc = new Document(scriptArgs[0]);\ndoc.layout(600, 800, 16);\n"
                             "print(doc.countPages());\n";
    return std::atoi(Output("mutool run " + script + " '" + book + "' 2>/dev/null").c_str());
}

// The files a run left in a folder.
int FilesIn(const std::string& folder)
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

std::vector<std::string> Command(Side side, bool render, const std::string& book, int pages)
{
    const std::string range = std::to_string(render ? std::max(pages - 9, 1) : 1) + "-" + std::to_string(pages);
    const std::string images = "/tmp/orvia-bench-e%d.pgm";
    if (side == Side::kOurs) {
        std::vector<std::string> args = {BesideBenchmark("../tools/orvia"), render ? "render" : "text", book,
                                         "--size", "600x800", "--font-size", "16", "--pages", range, "-o"};
        args.push_back(render ? images : "/dev/null");
        return args;
    }
    if (render)
        return {"mutool", "draw", "-q", "-W", "600", "-H", "800", "-S", "16", "-r", "72", "-c", "gray",
                "-o", images, book, range};
    return {"mutool", "draw", "-q", "-F", "txt", "-W", "600", "-H", "800", "-S", "16", "-o", "/dev/null", book};
}

void Pages(benchmark::State& state, Side side, bool render)
{
    const std::string book = CorpusDocument("ubuntu-packaging-guide.epub");
    if (book.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    const int pages = PageCount(side, book);
    if (pages < 10) {
        state.SkipWithError(side == Side::kOurs ? "orvia info gave no page count" : "mutool gave no page count");
        return;
    }
    const std::vector<std::string> command = Command(side, render, book, pages);
    int kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<ScratchFolder>();
        const PrivateFolderEnvironment environment(folder->Path());
        state.ResumeTiming();
        const int status = RunProcessWithEnvironment(command, environment.Get());
        state.PauseTiming();
        kept += FilesIn(folder->Path());
        folder.reset();
        state.ResumeTiming();
        if (status != 0) {
            state.SkipWithError(side == Side::kOurs ? "orvia failed" : "mutool failed or is missing");
            return;
        }
    }
    state.counters["pages"] = pages;
    state.counters["kept"] = kept;
}

void RenderOurs(benchmark::State& state) { Pages(state, Side::kOurs, true); }
void RenderRef(benchmark::State& state) { Pages(state, Side::kRef, true); }
void TextOurs(benchmark::State& state) { Pages(state, Side::kOurs, false); }
void TextRef(benchmark::State& state) { Pages(state, Side::kRef, false); }

} // namespace

BENCHMARK(RenderOurs)->Name("EpubRenderLast10/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderRef)->Name("EpubRenderLast10/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TextOurs)->Name("EpubTextAll/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TextRef)->Name("EpubTextAll/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
