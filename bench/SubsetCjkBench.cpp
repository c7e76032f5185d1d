// Subsetting a CJK TrueType font to the 3,000 characters of a sample text:
// load, character lookup and the written subset file, as a book save does.
// Both sides run as whole processes of the same command line on the same
// font and text (ours orvia_subset_probe, the reference hb_subset_probe:
// HarfBuzz's subsetter, libharfbuzz-subset0, cutting the same tables), timed
// by the wall clock since the work happens in the child. Before the timing
// each side's file is read back: both must hold the same tables, a glyph
// for every character (ours keeps its glyphs in text order after three
// leading ones of its own, HarfBuzz by glyph id after .notdef) and glyph
// data within a hundredth of each other (counters "tables", "glyphs",
// "glyf_bytes", and "bytes" of the file). The font is WenQuanYi Zen Hei,
// which has a glyph of its own for every character of the text.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchAgree.h"
#include "BenchFile.h"
#include "BenchProcess.h"

namespace ORVIA_UNITY_ID {

namespace {

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    "/usr/share/fonts/truetype/arphic/uming.ttc",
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

std::vector<std::string> Command(bool ours, const std::string& font, const std::string& text, const std::string& out)
{
    return {BesideBenchmark(ours ? "orvia_subset_probe" : "hb_subset_probe"), font, text, out};
}

// What a written font holds: its table tags in order, its glyphs (maxp),
// its glyph data, its size; glyphs -1 when it cannot be read.
struct SubsetFile {
    std::string tags;
    double glyphs = -1, glyf = 0, bytes = 0;
};

// The glyphs each side writes before those of the characters.
double LeadingGlyphs(bool ours) { return ours ? 3 : 1; }

uint32_t Be(const std::string& b, size_t at, int size)
{
    uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

SubsetFile ReadSubset(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SubsetFile file;
    file.bytes = double(b.size());
    if (b.size() < 12)
        return file;
    const uint32_t tables = Be(b, 4, 2);
    if (b.size() < 12 + 16 * size_t(tables))
        return file;
    std::vector<std::string> tags;
    for (uint32_t t = 0; t < tables; ++t) {
        const size_t record = 12 + 16 * size_t(t);
        tags.push_back(b.substr(record, 4));
        if (b.compare(record, 4, "glyf") == 0)
            file.glyf = Be(b, record + 12, 4);
        if (b.compare(record, 4, "maxp") == 0) {
            const size_t offset = Be(b, record + 8, 4);
            if (offset + 6 <= b.size())
                file.glyphs = Be(b, offset + 4, 2);
        }
    }
    std::sort(tags.begin(), tags.end());
    for (const std::string& tag : tags)
        file.tags += tag + " ";
    return file;
}

// Each side's file, written once untimed.
const SubsetFile& Written(bool ours)
{
    static const auto write = [](bool side) {
        const std::string font = FindFont();
        const std::string out =
            "/tmp/orvia-bench-subset-check-" + std::to_string(getpid()) + (side ? "-ours.ttf" : "-ref.ttf");
        SubsetFile file;
        if (!font.empty() && RunProcess(Command(side, font, SampleTextFile(), out)) == 0)
            file = ReadSubset(out);
        std::remove(out.c_str());
        return file;
    };
    static const SubsetFile our = write(true);
    static const SubsetFile ref = write(false);
    return ours ? our : ref;
}

void RunPair(benchmark::State& state, bool ours)
{
    const std::string font = FindFont();
    if (font.empty()) {
        state.SkipWithError("no CJK TrueType font installed");
        return;
    }
#ifndef ORVIA_HAVE_HB_SUBSET
    state.SkipWithError("HarfBuzz's subsetter is not installed (libharfbuzz-dev)");
    return;
#endif
    const SubsetFile& mine = Written(ours);
    const SubsetFile& theirs = Written(!ours);
    state.counters["bytes"] = mine.bytes;
    if (!BenchAgree(state, "glyphs", mine.glyphs - LeadingGlyphs(ours), theirs.glyphs - LeadingGlyphs(!ours)) ||
        !BenchAgree(state, "glyf_bytes", mine.glyf, theirs.glyf, 0.01) ||
        !BenchAgree(state, "tables", double(mine.tags.size() / 5), double(theirs.tags.size() / 5)))
        return;
    if (mine.tags != theirs.tags) {
        state.SkipWithError(("the sides write other tables: " + mine.tags + "against " + theirs.tags).c_str());
        return;
    }
    const std::string text = SampleTextFile();
    const std::string out = "/tmp/orvia-bench-subset-" + std::to_string(getpid()) + (ours ? "-ours.ttf" : "-ref.ttf");
    const std::vector<std::string> cmd = Command(ours, font, text, out);
    for (auto _ : state) {
        if (RunProcess(cmd) != 0) {
            state.SkipWithError(ours ? "orvia_subset_probe failed" : "hb_subset_probe failed");
            break;
        }
    }
    std::remove(out.c_str());
}

void SubsetCjkOurs(benchmark::State& state) { RunPair(state, true); }
void SubsetCjkRef(benchmark::State& state) { RunPair(state, false); }

} // namespace

BENCHMARK(SubsetCjkOurs)->Name("SubsetCjk/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SubsetCjkRef)->Name("SubsetCjk/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
