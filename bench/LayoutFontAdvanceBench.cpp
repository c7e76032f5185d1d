// LayoutFontAdvance: 10 million advance widths of the reflow story's
// characters (bench/BenchReflowStory.h), its English on DejaVu Sans and its
// Chinese on WenQuanYi Zen Hei, each at four sizes: ours through the layout
// font engine (fonts selected by name over the document's font cache, whose
// width cache answers repeated characters), the reference through FreeType
// on the same faces, FT_Get_Char_Index and FT_Get_Advance with the font
// cache's load flags (unscaled), scaled to the size, for every query.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "Engine/Base/RWLock.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/FreeTypeLibrary.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/LayoutFontEngine.h"
#include "bench/BenchReflowStory.h"

#include FT_ADVANCES_H

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kQueries = 10000000;
constexpr int kSizeCount = 4;
const double kSizes[kSizeCount] = {10, 12, 14, 16};
// Queries of each (font, size) turn.
constexpr int kTurn = kQueries / (2 * kSizeCount);

std::wstring Wide(const char* s) { return std::wstring(s, s + std::char_traits<char>::length(s)); }

// The story's characters by font: [0] English, [1] Chinese.
const std::array<std::vector<int>, 2>& StoryCharacters()
{
    static const std::array<std::vector<int>, 2> chars = [] {
        std::array<std::vector<int>, 2> out;
        for (const BenchReflowItem& item : BenchReflowStory()) {
            if (item.kind != BenchReflowItem::Text)
                continue;
            auto& list = out[BenchReflowStyles()[item.style].chinese ? 1 : 0];
            for (wchar_t c : item.text)
                list.push_back(static_cast<int>(c));
        }
        return out;
    }();
    return chars;
}

const wchar_t* const kFontNames[2] = {L"DejaVu Sans", L"WenQuanYi Zen Hei"};
const char* const kFontPaths[2] = {kBenchLatinFontPath, kBenchCjkFontPath};

void LayoutFontAdvanceOurs(benchmark::State& state)
{
    CFontRegistry registry;
    for (int f = 0; f < 2; ++f)
        registry.RegisterFontFile(kFontNames[f], Wide(kFontPaths[f]).c_str());
    CXEKFontCache cache;
    cache.SetRegistry(&registry);
    if (cache.Open() != 0) {
        state.SkipWithError("the font cache cannot start");
        return;
    }
    const auto& chars = StoryCharacters();
    double sum = 0;
    for (auto _ : state) {
        CRWLockGuard hold(cache.GetLock(), CRWLockGuard::kWrite);
        CXEKLayoutFontEngine engine(&cache);
        for (double size : kSizes) {
            for (int f = 0; f < 2; ++f) {
                if (engine.SelectFontByName(kFontNames[f], size, 1, 1) == 0) {
                    state.SkipWithError("the Debian fonts cannot be opened");
                    return;
                }
                const std::vector<int>& list = chars[static_cast<size_t>(f)];
                size_t at = 0;
                for (int i = 0; i < kTurn; ++i) {
                    sum += engine.GetCharAdvance(list[at]);
                    if (++at == list.size())
                        at = 0;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
}
BENCHMARK(LayoutFontAdvanceOurs)->Name("LayoutFontAdvance/ours")->Unit(benchmark::kMillisecond)->Iterations(2);

void LayoutFontAdvanceRef(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face faces[2] = {nullptr, nullptr};
    if (CreateFreeTypeLibrary(&library) != 0 || FT_New_Face(library, kFontPaths[0], 0, &faces[0]) != 0 ||
        FT_New_Face(library, kFontPaths[1], 0, &faces[1]) != 0) {
        state.SkipWithError("the Debian fonts cannot be opened");
        return;
    }
    const auto& chars = StoryCharacters();
    double sum = 0;
    for (auto _ : state) {
        for (double size : kSizes) {
            for (int f = 0; f < 2; ++f) {
                FT_Face face = faces[f];
                const double scale = size / face->units_per_EM;
                const std::vector<int>& list = chars[static_cast<size_t>(f)];
                size_t at = 0;
                for (int i = 0; i < kTurn; ++i) {
                    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(list[at]));
                    FT_Fixed advance = 0;
                    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0)
                        sum += advance * scale;
                    if (++at == list.size())
                        at = 0;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
    FT_Done_Face(faces[0]);
    FT_Done_Face(faces[1]);
    DestroyFreeTypeLibrary(library);
}
BENCHMARK(LayoutFontAdvanceRef)->Name("LayoutFontAdvance/ref")->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

}  // namespace ORVIA_UNITY_ID
