// The outline of a generated book with every entry's page, as a whole
// process: `orvia toc BOOK.velm` on a 1.2 book of 1,000 small pages in
// nested page sets with 2,000 outline entries, against `mutool show
// BOOK.pdf outline` on a PDF of the same pages and outline made with
// Cairo's PDF surface. Both open the file, read the outline and resolve each
// entry's target to a page; timed by the wall clock since the work happens
// in the child.
#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>
#include <vector>

#include "BenchProcess.h"
#include "support/ScratchFolder.h"
#include "support/VelmBook.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kPages = 1000;
constexpr int kEntries = 2000;

// The same outline as the book builder's: chapters of ten entries, entry k
// going to page k % pages + 1.
bool WritePdf(const std::string& path)
{
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 210, 297);
    cairo_t* cr = cairo_create(surface);
    for (int p = 0; p < kPages; ++p) {
        cairo_rectangle(cr, 10, 10, 50, 50);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    int chapter = CAIRO_PDF_OUTLINE_ROOT;
    for (int k = 0; k < kEntries; ++k) {
        const std::string title = "Entry " + std::to_string(k);
        const std::string link = "page=" + std::to_string(k % kPages + 1);
        const int id = cairo_pdf_surface_add_outline(surface, k % 10 == 0 ? CAIRO_PDF_OUTLINE_ROOT : chapter,
                                                     title.c_str(), link.c_str(), CAIRO_PDF_OUTLINE_FLAG_OPEN);
        if (k % 10 == 0)
            chapter = id;
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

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
        ok = WriteVelmBook(spec, velm) == 0 && WritePdf(pdf);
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
