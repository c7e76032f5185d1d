// The reflow pages of VELM books whose stories hold the paragraphs of the
// reflow story (English and our Chinese sample text) and, when the corpus
// holds it, the chapters of live-manual.en.epub (DejaVu Sans, 12 points,
// 96 dpi, pages of 600x800); every iteration goes through all the books.
// VelmReflowPaginate: ours is a full pass of each book's reflow paginator;
// the reference is Pango laying out the same paragraphs in the same font
// and size at the same width, paged by line heights.
// VelmReflowRender10: ours is `orvia render --reflow` of pages 1-10 as
// PGM; the reference `mutool draw` of the book's XHTML twin, pages 1-10 at
// the same size, whole processes both, timed by the wall clock (the parent
// only waits), each run with a private temporary folder made and removed
// outside the timing, so mutool finds no page-count file of an earlier run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <pango/pangocairo.h>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "Engine/VELM/Structure/ReflowPaginator.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "bench/BenchProcess.h"
#include "bench/BenchReflowBook.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/VelmReflowBenchBooks.h"

namespace ORVIA_UNITY_ID {

namespace {

using namespace benchreflow;

constexpr int kDpi = 96;

// The books and their XHTML twins, written once per run.
struct StoryFiles {
    struct Files {
        const VelmReflowBenchBook* book = nullptr;
        std::string velm;
        std::string xhtml;
    };
    std::string folder;
    std::vector<Files> books;
    bool ok = true;
    StoryFiles()
    {
        folder = (std::filesystem::temp_directory_path() / "orvia-bench-reflow").string();
        std::filesystem::create_directories(folder);
        for (const VelmReflowBenchBook* book : VelmReflowBenchBooks()) {
            Files files{book, folder + "/" + book->name + ".velm", folder + "/" + book->name + ".xhtml"};
            ok = ok && WriteVelmReflowBenchBook(*book, files.velm) == 0 && WriteVelmReflowBenchXhtml(*book, files.xhtml);
            books.push_back(files);
        }
    }
};

const StoryFiles& Files()
{
    static const StoryFiles files;
    return files;
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void VelmReflowPaginateOurs(benchmark::State& state)
{
    if (!Files().ok) {
        state.SkipWithError("the book cannot be written");
        return;
    }
    const std::wstring resources = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";
    XEKInitialize(resources.c_str(), nullptr, nullptr);
    XEKRegisterFont(L"DejaVu Sans", Wide(kBenchLatinFontPath).c_str());
    XEKRegisterFont(L"WenQuanYi Zen Hei", Wide(kBenchCjkFontPath).c_str());
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        for (const StoryFiles::Files& book : Files().books) {
            IXEKVELMFile* file = nullptr;
            IXEKDoc* opened = nullptr;
            if (XEKCreateFile(&file) != 0 || file->Open(Wide(book.velm).c_str(), 0) != 0 ||
                file->OpenDocument(&opened, 0, nullptr) != 0) {
                state.SkipWithError("the book does not open");
                break;
            }
            CXEKStructureDoc* doc = static_cast<CXEKDoc*>(opened->QueryInterface(kXEKInterfaceObject))->GetStructureDocObject();
            CXEKReflowPaginator* paginator = doc != nullptr ? doc->EnsurePaginator() : nullptr;
            if (paginator != nullptr) {
                paginator->SetPageSize(kWidth, kHeight);
                paginator->SetDpi(kDpi);
                paginator->Start();
                paginator->Stop();
                pages += paginator->GetTotalPageCount();
            }
            file->CloseDocument(opened);
            XEKReleaseFile(file);
        }
        if (state.error_occurred())
            break;
    }
    state.counters["books"] = static_cast<double>(Files().books.size());
    state.counters["pages"] = pages;
    while (XEKIsInitialized())
        XEKTerminate();
}
BENCHMARK(VelmReflowPaginateOurs)
    ->Name("VelmReflowPaginate/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();

void VelmReflowPaginateRef(benchmark::State& state)
{
    PangoFontMap* map = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), kDpi);
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 12");
    pango_layout_set_font_description(layout, font);
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        for (const StoryFiles::Files& book : Files().books) {
            ++pages;
            double y = 0;
            for (const auto& chapter : book.book->chapters) {
                for (const std::wstring& paragraph : chapter) {
                    char* utf8 = nullptr;
                    if (WideToUTF8Alloc(&utf8, paragraph.c_str(), static_cast<int>(paragraph.size())) <= 0)
                        continue;
                    pango_layout_set_text(layout, utf8, -1);
                    delete[] utf8;
                    PangoLayoutIter* iter = pango_layout_get_iter(layout);
                    do {
                        PangoRectangle extents;
                        pango_layout_iter_get_line_extents(iter, nullptr, &extents);
                        const double height = PANGO_PIXELS(extents.height);
                        if (y + height > kHeight) {
                            ++pages;
                            y = 0;
                        }
                        y += height;
                    } while (pango_layout_iter_next_line(iter));
                    pango_layout_iter_free(iter);
                }
            }
        }
    }
    state.counters["books"] = static_cast<double>(Files().books.size());
    state.counters["pages"] = pages;
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
}
BENCHMARK(VelmReflowPaginateRef)
    ->Name("VelmReflowPaginate/ref")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();

void VelmReflowRender10(benchmark::State& state, bool ours)
{
    if (!Files().ok) {
        state.SkipWithError("the book cannot be written");
        return;
    }
    const std::string& folder = Files().folder;
    std::vector<std::vector<std::string>> commands;
    for (const StoryFiles::Files& book : Files().books) {
        const std::string out = folder + "/" + book.book->name;
        commands.push_back(ours ? std::vector<std::string>{BesideBenchmark("../tools/orvia"), "render", book.velm,
                                                           "--reflow", "--size", "600x800", "--pages", "1-10", "-o",
                                                           out + "-r%d.pgm"}
                                : std::vector<std::string>{"mutool", "draw", "-q", "-W", "600", "-H", "800", "-r", "72",
                                                           "-c", "gray", "-o", out + "-m%d.pgm", book.xhtml, "1-10"});
    }
    for (auto _ : state) {
        for (const std::vector<std::string>& command : commands) {
            state.PauseTiming();
            auto scratch = std::make_unique<ScratchFolder>();
            const PrivateFolderEnvironment environment(scratch->Path());
            state.ResumeTiming();
            const int status = RunProcessWithEnvironment(command, environment.Get());
            state.PauseTiming();
            scratch.reset();
            state.ResumeTiming();
            if (status != 0) {
                state.SkipWithError(ours ? "orvia render failed" : "mutool draw failed or is missing");
                return;
            }
        }
    }
    state.counters["books"] = static_cast<double>(commands.size());
}
BENCHMARK_CAPTURE(VelmReflowRender10, ours, true)
    ->Name("VelmReflowRender10/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(VelmReflowRender10, ref, false)
    ->Name("VelmReflowRender10/ref")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

}  // namespace ORVIA_UNITY_ID
