// PageObjectPass: a generated page of 20,000 page objects in one layer of
// nested page blocks (20 blocks of 10 blocks of 100 objects), each with its
// own matrix and draw parameter and every tenth with a clip, whose units
// fill one rectangle each; the page is built, resolved and drawn through
// CXEKLayer::Draw on a 1536x2048 buffer with the render flags `orvia
// render` sets. Against the same rectangles with
// the same transforms, colours and clips drawn by direct Cairo calls. Both
// sides build their page inside the timed loop.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdint>
#include <vector>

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

void PageObjectPass_ours(benchmark::State& state)
{
    PixelTarget target(kWidth, kHeight);
    CDrawDevice device;
    if (!AttachScreenDevice(device, &target.buffer)) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        VelmPageScene scene;
        BuildPage(scene);
        scene.Resolve();
        CXEKDrawContext context(&device, CFloatMatrix());
        scene.layer.Draw(&device, CFloatMatrix(), &context, nullptr, false, nullptr);
        context.Release();
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

struct RefObject {
    cairo_matrix_t matrix;
    uint32_t color;
    bool clipped;
};

void PageObjectPass_ref(benchmark::State& state)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFFFFFFFF);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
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
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(pixels.data());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

} // namespace

BENCHMARK(PageObjectPass_ours)->Name("PageObjectPass/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PageObjectPass_ref)->Name("PageObjectPass/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
