// PageObjectPass: a generated page of 20,000 page objects in one layer of
// nested page blocks (20 blocks of 10 blocks of 100 objects), each with its
// own matrix and draw parameter and every tenth with a clip, whose units
// fill one rectangle each; the page is built, resolved and drawn through
// CXEKLayer::Draw on a 1536x2048 buffer with the render flags `orvia
// render` sets. Against the same rectangles with the same transforms,
// colours and clips drawn by direct Cairo calls. A page is built once and
// drawn many times: both sides build theirs (ours resolved, the reference's
// list of objects) before the timing and draw it in the timed loop. Before
// the timing each side's picture is counted: the pixels the objects cover
// (not white) must agree within a hundredth.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "BenchAgree.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "bench/BenchScreenDevice.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmPageScene.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kWidth = 1536;
constexpr int kHeight = 2048;
constexpr int kColumns = 100;
constexpr int kObjects = 20000;
constexpr int32_t kUnitId = 1;
constexpr int32_t kClipUnitId = 2;
constexpr int32_t kFirstDrawParam = 100;
constexpr int32_t kFirstObject = 100000;
constexpr double kBox[4] = {0, 0, 12, 8};
constexpr double kClipBox[4] = {0, 0, 6, 8};

CFloatMatrix MatrixOf(int i)
{
    const float scale = 1.0f + static_cast<float>(i % 7) * 0.05f;
    return {scale, 0, 0, scale, static_cast<float>((i % kColumns) * 15.36), static_cast<float>((i / kColumns) * 10.24)};
}

void BuildPage(VelmPageScene& scene)
{
    CTestRectUnit* unit = scene.AddUnit(kUnitId, kBox[0], kBox[1], kBox[2], kBox[3]);
    unit->recordDraws = false;
    scene.AddUnit(kClipUnitId, kClipBox[0], kClipBox[1], kClipBox[2], kClipBox[3])->recordDraws = false;
    int i = 0;
    for (int outer = 0; outer < 20; ++outer) {
        CXEKPageBlock* top = scene.AddBlock();
        for (int inner = 0; inner < 10; ++inner) {
            CXEKPageBlock* block = scene.AddBlock(top);
            for (int k = 0; k < 100; ++k, ++i) {
                auto* drawParam = new CXEKDrawParam();
                drawParam->id = kFirstDrawParam + i;
                scene.res.EnsureElement()->AddResource(drawParam, 1, nullptr);
                CXEKPageObject* object = VelmPageScene::MakeObject(kFirstObject + i, kUnitId, MatrixOf(i));
                object->drawParamId = drawParam->id;
                VelmPageScene::Place(block, object);
                if (i % 10 == 0)
                    VelmPageScene::AddClip(object, kClipUnitId, MatrixOf(i));
            }
        }
    }
}

// The pixels of a picture that are not white.
double Covered(const std::vector<uint32_t>& pixels)
{
    double covered = 0;
    for (uint32_t p : pixels)
        covered += (p & 0xFFFFFF) != 0xFFFFFF;
    return covered;
}

// Our page, built and resolved.
struct OurPage {
    VelmPageScene scene;
    OurPage()
    {
        BuildPage(scene);
        scene.Resolve();
    }
    void Draw(CDrawDevice& device)
    {
        CXEKDrawContext context(&device, CFloatMatrix());
        scene.layer.Draw(&device, CFloatMatrix(), &context, nullptr, false, nullptr);
        context.Release();
    }
};

struct RefObject {
    cairo_matrix_t matrix;
    uint32_t color;
    bool clipped;
};

// The reference's page: the objects with their matrices, colours and clips.
std::vector<RefObject> RefPage()
{
    std::vector<RefObject> page;
    page.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        const CFloatMatrix m = MatrixOf(i);
        RefObject object;
        cairo_matrix_init(&object.matrix, m.a, m.b, m.c, m.d, m.e, m.f);
        object.color = CTestRectUnit::ColorOfDrawParam(kFirstDrawParam + i);
        object.clipped = i % 10 == 0;
        page.push_back(object);
    }
    return page;
}

void RefDraw(cairo_t* cr, const std::vector<RefObject>& page)
{
    for (const RefObject& object : page) {
        cairo_save(cr);
        cairo_set_matrix(cr, &object.matrix);
        if (object.clipped) {
            cairo_rectangle(cr, kClipBox[0], kClipBox[1], kClipBox[2] - kClipBox[0], kClipBox[3] - kClipBox[1]);
            cairo_clip(cr);
        }
        cairo_rectangle(cr, kBox[0], kBox[1], kBox[2] - kBox[0], kBox[3] - kBox[1]);
        cairo_set_source_rgb(cr, ((object.color >> 16) & 0xFF) / 255.0, ((object.color >> 8) & 0xFF) / 255.0,
                             (object.color & 0xFF) / 255.0);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

// A white 1536 x 2048 picture Cairo draws on.
struct RefTarget {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0xFFFFFFFF);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    ~RefTarget()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

// The pixels each side covers, drawn once untimed.
bool PassAgree(benchmark::State& state, bool ours)
{
    static const double our = [] {
        PixelTarget target(kWidth, kHeight);
        CDrawDevice device;
        if (!AttachScreenDevice(device, &target.buffer))
            return -1.0;
        OurPage().Draw(device);
        return Covered(target.pixels);
    }();
    static const double ref = [] {
        RefTarget target;
        RefDraw(target.cr, RefPage());
        cairo_surface_flush(target.surface);
        return Covered(target.pixels);
    }();
    return BenchAgree(state, "covered", ours ? our : ref, ours ? ref : our, 0.01);
}

void PageObjectPass_ours(benchmark::State& state)
{
    if (!PassAgree(state, true))
        return;
    PixelTarget target(kWidth, kHeight);
    CDrawDevice device;
    if (!AttachScreenDevice(device, &target.buffer)) {
        state.SkipWithError("no device");
        return;
    }
    OurPage page;
    for (auto _ : state) {
        page.Draw(device);
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

void PageObjectPass_ref(benchmark::State& state)
{
    if (!PassAgree(state, false))
        return;
    RefTarget target;
    const std::vector<RefObject> page = RefPage();
    for (auto _ : state) {
        RefDraw(target.cr, page);
        cairo_surface_flush(target.surface);
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

} // namespace

BENCHMARK(PageObjectPass_ours)->Name("PageObjectPass/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PageObjectPass_ref)->Name("PageObjectPass/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
