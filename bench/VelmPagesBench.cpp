// VELM pages: their boxes as info reads them, and one page drawn.
//
// VelmInfoPages: `orvia info BOOK.velm --pages 1-1000` on a generated 1.2
// book of 1,000 small pages (every other page with an Area of its own, the
// others taking the document's page area), against `pdfinfo -f 1 -l 1000
// -box BOOK.pdf` on the same pages made with Cairo's PDF surface; whole
// processes, timed by the wall clock. Both read each page's description and
// boxes.
//
// VelmDrawPage: in process, one page of 2,000 rectangles, each clipped by a
// list of two areas and every second one at opacity 0.5 (drawn through a
// layer), drawn at 1536 x 2048 ARGB as the document's RenderPage draws a
// page (the page's drawing on a device over the buffer, with the render
// flags `orvia render` sets), against the same
// rectangles by direct Cairo calls (cairo_clip of the two areas,
// cairo_push_group, cairo_paint_with_alpha).
#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <random>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "BenchScreenDevice.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "support/common/ScratchFolder.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmScenePage.h"
#include "tools/gen/books/VelmBook.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kPages = 1000;

// Pages of the VELM book's size: 210 x 297 units of a quarter millimetre.
bool WritePdf(const std::string& path)
{
    const double w = 210 * 0.25 / 25.4 * 72;
    const double h = 297 * 0.25 / 25.4 * 72;
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), w, h);
    cairo_t* cr = cairo_create(surface);
    for (int p = 0; p < kPages; ++p) {
        cairo_rectangle(cr, 10, 10, 50, 50);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

struct InfoBooks {
    ScratchFolder folder;
    std::string velm;
    std::string pdf;
    bool ok = false;

    InfoBooks()
    {
        velm = folder.Join("pages.velm");
        pdf = folder.Join("pages.pdf");
        VelmBookSpec spec;
        spec.version = 0x102;
        spec.documents[0].pages = kPages;
        spec.documents[0].ownAreaEvery = 2;
        ok = WriteVelmBook(spec, velm) == 0 && WritePdf(pdf);
    }
};

void RunInfoPair(benchmark::State& state, bool ours)
{
    static const InfoBooks books;
    if (!books.ok) {
        state.SkipWithError("the books could not be made");
        return;
    }
    const std::string last = std::to_string(kPages);
    const std::vector<std::string> command =
        ours ? std::vector<std::string>{BesideBenchmark("../tools/orvia"), "info", books.velm, "--pages", "1-" + last}
             : std::vector<std::string>{"pdfinfo", "-f", "1", "-l", last, "-box", books.pdf};
    for (auto _ : state) {
        if (RunProcess(command) != 0) {
            state.SkipWithError(ours ? "orvia info failed" : "pdfinfo failed or is missing");
            return;
        }
    }
}

void VelmInfoPagesOurs(benchmark::State& state) { RunInfoPair(state, true); }
void VelmInfoPagesRef(benchmark::State& state) { RunInfoPair(state, false); }

constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
constexpr int kShapes = 2000;
constexpr int32_t kClipUnit = 100000;

// A shape, its two clip areas and its opacity, in page pixels.
struct Shape {
    CDoubleRect box;
    CDoubleRect clips[2];
    float alpha;
    uint32_t color;
};

const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = [] {
        std::mt19937 random(48);
        std::uniform_real_distribution<double> x(0, kWidth - 200);
        std::uniform_real_distribution<double> y(0, kHeight - 200);
        std::uniform_real_distribution<double> size(20, 200);
        std::vector<Shape> made;
        for (int i = 0; i < kShapes; ++i) {
            Shape s;
            const double l = x(random);
            const double t = y(random);
            const double w = size(random);
            const double h = size(random);
            s.box = CDoubleRect(l, t, l + w, t + h);
            s.clips[0] = CDoubleRect(l - 5, t - 5, l + w * 0.6, t + h * 0.6);
            s.clips[1] = CDoubleRect(l + w * 0.4, t + h * 0.4, l + w + 5, t + h + 5);
            s.alpha = i % 2 == 0 ? 1.0f : 0.5f;
            s.color = 0xFF000000u | (static_cast<uint32_t>(i) * 2654435761u & 0xFFFFFFu);
            made.push_back(s);
        }
        return made;
    }();
    return shapes;
}

// The page of the shapes: one unit per shape, and a unit box that the clip
// areas stretch over their rectangles.
struct ShapesPage {
    VelmScenePage scene{CDoubleRect(0, 0, kWidth, kHeight)};

    ShapesPage()
    {
        scene.AddUnit(kClipUnit, 0, 0, 1, 1);
        CXEKPageBlock* block = VelmScenePage::AddBlock(scene.AddLayer());
        int32_t id = 1;
        for (const Shape& s : Shapes()) {
            CTestRectUnit* unit = scene.AddUnit(id, s.box.left, s.box.top, s.box.right, s.box.bottom, s.color);
            unit->alpha = s.alpha;
            unit->recordDraws = false;
            CXEKPageObject* object = VelmScenePage::Place(block, id, id);
            CXEKPageAreaList* clip = object->EnsureElement()->AddClip();
            clip->area = new std::vector<XEKClipArea>(2);
            for (int a = 0; a < 2; ++a) {
                const CDoubleRect& r = s.clips[a];
                (*clip->area)[a].pageObject = kClipUnit;
                (*clip->area)[a].ctm = CFloatMatrix{static_cast<float>(r.right - r.left), 0, 0,
                                                    static_cast<float>(r.bottom - r.top), static_cast<float>(r.left),
                                                    static_cast<float>(r.top)};
            }
            ++id;
        }
        scene.Bind();
        scene.page.EnsureLevel(3);
    }
};

void VelmDrawPageOurs(benchmark::State& state)
{
    static ShapesPage page;
    PixelTarget target(kWidth, kHeight, 0xFFFFFFFF, kBitmapFormatAlpha);
    for (auto _ : state) {
        CDrawDevice device;
        if (!AttachScreenDevice(device, &target.buffer)) {
            state.SkipWithError("the device did not attach");
            return;
        }
        page.scene.page.Draw(&device, CFloatMatrix(), nullptr, nullptr);
        device.DetachTarget();
        benchmark::DoNotOptimize(target.pixels.data());
    }
}

void VelmDrawPageRef(benchmark::State& state)
{
    PixelTarget target(kWidth, kHeight, 0xFFFFFFFF, kBitmapFormatAlpha);
    const std::vector<Shape>& shapes = Shapes();
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(target.pixels.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
        cairo_t* cr = cairo_create(surface);
        for (const Shape& s : shapes) {
            cairo_save(cr);
            for (const CDoubleRect& r : s.clips)
                cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_clip(cr);
            const bool group = s.alpha < 1;
            if (group)
                cairo_push_group(cr);
            cairo_set_source_rgb(cr, ((s.color >> 16) & 0xFF) / 255.0, ((s.color >> 8) & 0xFF) / 255.0,
                                 (s.color & 0xFF) / 255.0);
            cairo_rectangle(cr, s.box.left, s.box.top, s.box.right - s.box.left, s.box.bottom - s.box.top);
            cairo_fill(cr);
            if (group) {
                cairo_pop_group_to_source(cr);
                cairo_paint_with_alpha(cr, s.alpha);
            }
            cairo_restore(cr);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        benchmark::DoNotOptimize(target.pixels.data());
    }
}

} // namespace

BENCHMARK(VelmInfoPagesOurs)->Name("VelmInfoPages/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmInfoPagesRef)->Name("VelmInfoPages/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VelmDrawPageOurs)->Name("VelmDrawPage/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(VelmDrawPageRef)->Name("VelmDrawPage/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
