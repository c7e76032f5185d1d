// LayoutFontAdvance: 10 million advance widths of the reflow story's
// characters (bench/BenchReflowStory.h), its English on DejaVu Sans and its
// Chinese on WenQuanYi Zen Hei, each at four sizes: ours through the layout
// font engine (fonts selected by name over the document's font cache, whose
// width cache answers repeated characters), the reference through FreeType
// on the same faces, FT_Get_Char_Index and FT_Get_Advance with the font
// cache's load flags (unscaled), scaled to the size. Both keep the same
// width cache: a table of the scaled widths of one font at one size, in
// pages of 256 characters made on first use, so a character is asked of
// FreeType once per (font, size) turn and answered from the table after.
// Neither keeps its tables between iterations: ours lives in the layout
// engine made anew for each.
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <memory>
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

// The reference's width cache of one font at one size: scaled widths by
// character in pages of 256 made on first use, 0 for not known yet.
class WidthTable {
public:
    double* Slot(int code)
    {
        const auto page = static_cast<unsigned>(code) >> 8;
        std::unique_ptr<double[]>& held = page < m_direct.size() ? m_direct[page] : m_far[page];
        if (!held)
            held = std::make_unique<double[]>(256);
        return &held[static_cast<unsigned>(code) & 255];
    }

private:
    std::array<std::unique_ptr<double[]>, 0x100> m_direct;
    std::map<unsigned, std::unique_ptr<double[]>> m_far;
};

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
                WidthTable widths;
                size_t at = 0;
                for (int i = 0; i < kTurn; ++i) {
                    double* width = widths.Slot(list[at]);
                    if (*width == 0) {
                        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(list[at]));
                        FT_Fixed advance = 0;
                        *width = FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0 ? advance * scale : size;
                    }
                    sum += *width;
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
