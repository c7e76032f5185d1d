// The outline of a generated book with every entry's page, as a whole
// process: `orvia toc BOOK.velm` on a 1.2 book of 1,000 small pages in
// nested page sets with 2,000 outline entries, against `mutool show
// BOOK.pdf outline` on a PDF of the same pages and outline made with
// Cairo's PDF surface. Both open the file, read the outline and resolve each
// entry's target to a page; timed by the wall clock since the work happens
// in the child.
#include <benchmark/benchmark.h>


#include <string>
#include <vector>

#include "BenchOutlineTwin.h"
#include "BenchProcess.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/VelmBook.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kPages = 1000;
constexpr int kEntries = 2000;

struct Books {
    ScratchFolder folder;
    std::string velm;
    std::string pdf;
    bool ok = false;

    Books()
    {
        velm = folder.Join("toc.velm");
        pdf = folder.Join("toc.pdf");
        VelmBookSpec spec;
        spec.version = 0x102;
        spec.documents[0].pages = kPages;
        spec.documents[0].outlineEntries = kEntries;
        ok = WriteVelmBook(spec, velm) == 0 && WriteOutlineTwin(pdf, kPages, kEntries);
    }
};

const Books& TheBooks()
{
    static const Books books;
    return books;
}

void RunPair(benchmark::State& state, bool ours)
{
    const Books& books = TheBooks();
    if (!books.ok) {
        state.SkipWithError("the books could not be made");
        return;
    }
    const std::vector<std::string> command =
        ours ? std::vector<std::string>{BesideBenchmark("../tools/orvia"), "toc", books.velm}
             : std::vector<std::string>{"mutool", "show", books.pdf, "outline"};
    for (auto _ : state) {
        if (RunProcess(command) != 0) {
            state.SkipWithError(ours ? "orvia toc failed" : "mutool failed or is missing");
            return;
        }
    }
}

void VelmTocOurs(benchmark::State& state) { RunPair(state, true); }
void VelmTocRef(benchmark::State& state) { RunPair(state, false); }

} // namespace

BENCHMARK(VelmTocOurs)->Name("VelmToc/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmTocRef)->Name("VelmToc/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
