// Generated VELM pages drawn whole, against their PDF twins (the same
// drawing through Cairo's PDF surface) drawn by mutool; whole processes,
// timed by the wall clock, both writing grey PGM pages at 150 dpi.
//
// VelmVectorPages: 20 seeded pages of paths (lines, curves, arcs, dashes,
// even-odd fills), axial and radial gradients, a mirrored pattern, a table,
// PNG and JPEG pictures.
//
// VelmRenderPoppler: 20 seeded pages of shapes over a background template
// (clip lists of two areas, a fifth of the shapes translucent, dashes, every
// join and cap), against pdftoppm's grey pages of the twin.
//
// VelmTextPages: 50 seeded pages of positioned runs in English and Chinese
// at 9 to 14 points, some with glyph transforms and Kerning, on DejaVu Sans
// and WenQuanYi Zen Hei embedded in the book.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchProcess.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

namespace {

struct TwinBooks {
    ScratchFolder folder;
    bool vector = false;
    bool shapes = false;
    bool text = false;

    TwinBooks()
    {
        vector = WriteVelmVectorBook(folder.Join("vector.velm"), folder.Join("vector.pdf"), kVelmVectorPages,
                                     kVelmVectorSeed) == 0;
        shapes = WriteVelmShapeBook(folder.Join("shapes.velm"), folder.Join("shapes.pdf"), kVelmShapePages,
                                    kVelmShapeSeed) == 0;
        text = WriteVelmTextBook(folder.Join("text.velm"), folder.Join("text.pdf"), kVelmTextPages, kVelmTextSeed) ==
               0;
    }
};

const TwinBooks& Books()
{
    static const TwinBooks books;
    return books;
}

void RunPair(benchmark::State& state, const std::string& name, int pages, bool ours)
{
    const TwinBooks& books = Books();
    if (!(name == "vector" ? books.vector : name == "shapes" ? books.shapes : books.text)) {
        state.SkipWithError("the generated books could not be made");
        return;
    }
    const std::string range = "1-" + std::to_string(pages);
    // The shape pages are held against pdftoppm, the others against mutool.
    const bool poppler = name == "shapes";
    std::vector<std::string> command;
    if (ours)
        command = {BesideBenchmark("../tools/orvia"), "render", books.folder.Join(name + ".velm"), "--dpi", "150",
                   "--pages", range, "-o", books.folder.Join(name.substr(0, 1) + "%d.pgm")};
    else if (poppler)
        command = {"pdftoppm", "-r", "150", "-gray", "-f", "1", "-l", std::to_string(pages),
                   books.folder.Join(name + ".pdf"), books.folder.Join("p")};
    else
        command = {"mutool", "draw", "-r", "150", "-c", "gray", "-o", books.folder.Join("m%d.pgm"),
                   books.folder.Join(name + ".pdf"), range};
    for (auto _ : state) {
        if (RunProcess(command) != 0) {
            state.SkipWithError(ours      ? "orvia render failed"
                                : poppler ? "pdftoppm failed or is missing"
                                          : "mutool failed or is missing");
            return;
        }
    }
}

void VelmVectorPagesOurs(benchmark::State& state) { RunPair(state, "vector", kVelmVectorPages, true); }
void VelmVectorPagesRef(benchmark::State& state) { RunPair(state, "vector", kVelmVectorPages, false); }
void VelmRenderPopplerOurs(benchmark::State& state) { RunPair(state, "shapes", kVelmShapePages, true); }
void VelmRenderPopplerRef(benchmark::State& state) { RunPair(state, "shapes", kVelmShapePages, false); }
void VelmTextPagesOurs(benchmark::State& state) { RunPair(state, "text", kVelmTextPages, true); }
void VelmTextPagesRef(benchmark::State& state) { RunPair(state, "text", kVelmTextPages, false); }

} // namespace

BENCHMARK(VelmVectorPagesOurs)->Name("VelmVectorPages/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmVectorPagesRef)->Name("VelmVectorPages/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmRenderPopplerOurs)->Name("VelmRenderPoppler/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmRenderPopplerRef)->Name("VelmRenderPoppler/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmTextPagesOurs)->Name("VelmTextPages/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmTextPagesRef)->Name("VelmTextPages/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
