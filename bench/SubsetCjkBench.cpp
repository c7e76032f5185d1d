// Subsetting a CJK TrueType font to the 3,000 characters of a sample text:
// load, character lookup and the written subset file, as a book save does.
#include "Engine/Render/Subset/TrueTypeSubsetter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/arphic/uming.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
};

// 3,000 distinct ideographs spread over the unified block, in text order.
std::vector<int> SampleText()
{
    std::vector<int> text;
    for (int c = 0x4E00; text.size() < 3000; c += 6)
        text.push_back(c);
    return text;
}

void SubsetCjkOurs(benchmark::State& state)
{
    std::string font;
    for (const char* f : kFonts)
        if (access(f, R_OK) == 0) {
            font = f;
            break;
        }
    if (font.empty()) {
        state.SkipWithError("no CJK TrueType font installed");
        return;
    }
    std::wstring fontPath(font.begin(), font.end());
    std::string out = "/tmp/orvia-bench-subset-" + std::to_string(getpid()) + ".ttf";
    std::wstring outPath(out.begin(), out.end());
    std::vector<int> text = SampleText();
    for (auto _ : state) {
        CTrueTypeSubsetter subsetter;
        if (subsetter.LoadFont(fontPath.c_str()) != 0) {
            state.SkipWithError("font did not load");
            break;
        }
        subsetter.SetOutputPath(outPath.c_str());
        subsetter.AddCharacters(text.data(), static_cast<int>(text.size()));
        if (subsetter.WriteSubset() != 0) {
            state.SkipWithError("subset not written");
            break;
        }
    }
    std::remove(out.c_str());
}

} // namespace

BENCHMARK(SubsetCjkOurs)->Name("SubsetCjk/ours")->Unit(benchmark::kMillisecond);
