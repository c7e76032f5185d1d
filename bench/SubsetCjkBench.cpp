// Subsetting a CJK TrueType font to the 3,000 characters of a sample text:
// load, character lookup and the written subset file, as a book save does.
// Both sides run as whole processes on the same font and text (ours through
// orvia_subset_probe, the reference through pyftsubset), timed by the wall
// clock since the work happens in the child.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchFile.h"
#include "BenchProcess.h"

namespace ORVIA_UNITY_ID {

namespace {

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/arphic/uming.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
};

std::string FindFont()
{
    for (const char* f : kFonts)
        if (access(f, R_OK) == 0)
            return f;
    return {};
}

// 3,000 distinct ideographs spread over the unified block, in text order,
// written once as a UTF-8 file both programs read.
std::string SampleTextFile()
{
    static const BenchFile file("subset-text", [] {
        std::vector<unsigned char> text;
        int n = 0;
        for (int c = 0x4E00; n < 3000; c += 6, ++n) {
            text.push_back(static_cast<unsigned char>(0xE0 | (c >> 12)));
            text.push_back(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        }
        return text;
    }());
    return file.path;
}

void RunPair(benchmark::State& state, bool ours)
{
    const std::string font = FindFont();
    if (font.empty()) {
        state.SkipWithError("no CJK TrueType font installed");
        return;
    }
    const std::string text = SampleTextFile();
    const std::string out = "/tmp/orvia-bench-subset-" + std::to_string(getpid()) + (ours ? "-ours.ttf" : "-ref.ttf");
    std::vector<std::string> cmd;
    if (ours)
        cmd = {BesideBenchmark("orvia_subset_probe"), font, text, out};
    else
        cmd = {"pyftsubset", font, "--font-number=0", "--text-file=" + text, "--output-file=" + out};
    for (auto _ : state) {
        if (RunProcess(cmd) != 0) {
            state.SkipWithError(ours ? "orvia_subset_probe failed" : "pyftsubset failed or is missing");
            break;
        }
    }
    std::remove(out.c_str());
}

void SubsetCjkOurs(benchmark::State& state) { RunPair(state, true); }
void SubsetCjkRef(benchmark::State& state) { RunPair(state, false); }

} // namespace

BENCHMARK(SubsetCjkOurs)->Name("SubsetCjk/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SubsetCjkRef)->Name("SubsetCjk/ref")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace ORVIA_UNITY_ID
