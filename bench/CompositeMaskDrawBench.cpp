// CompositeMaskDraw: 1,000 composite units of 64 x 64 units, each a red and
// a blue half under an 8-bit alpha array of 64 x 64 samples, drawn at 150
// dpi (units of a tenth of a millimetre) through the offscreen-bitmap path
// onto a 1240 x 1754 buffer with the screen render flags. Against the same
// halves drawn by direct Cairo calls into a group clipped to the unit's box
// that is then painted through the same samples, filtered bilinearly as
// ours filters its masked bitmap, with cairo_mask. The units are made and
// resolved once, outside the timed loop; each unit's masked bitmap, which
// it keeps between draws, is dropped before every iteration outside the
// timing, since the reference keeps nothing between iterations.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "bench/BenchScreenDevice.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmPageScene.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kWidth = 1240;
constexpr int kHeight = 1754;
constexpr int kUnits = 1000;
constexpr int kColumns = 25;
constexpr int kSide = 64;
constexpr double kScale = 150.0 / 254.0;
constexpr double kCell = 48.0;
constexpr int32_t kRed = 1;
constexpr int32_t kBlue = 2;
constexpr int32_t kFirstUnit = 100;
constexpr int32_t kFirstObject = 10000;
constexpr uint32_t kRedColor = 0xFFE01010;
constexpr uint32_t kBlueColor = 0xFF1030E0;

std::vector<uint8_t> Samples()
{
    std::vector<uint8_t> samples(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            samples[size_t(y) * kSide + size_t(x)] = static_cast<uint8_t>((x * 4 + y * 2) & 0xFF);
    return samples;
}

CFloatMatrix MatrixOf(int i)
{
    return {static_cast<float>(kScale),
            0,
            0,
            static_cast<float>(kScale),
            static_cast<float>((i % kColumns) * kCell + 4),
            static_cast<float>((i / kColumns) * kCell + 4)};
}

void CompositeMaskDraw_ours(benchmark::State& state)
{
    PixelTarget target(kWidth, kHeight);
    CDrawDevice device;
    if (!AttachScreenDevice(device, &target.buffer)) {
        state.SkipWithError("no device");
        return;
    }
    VelmPageScene scene;
    scene.AddUnit(kRed, 0, 0, kSide / 2, kSide, kRedColor);
    scene.AddUnit(kBlue, kSide / 2, 0, kSide, kSide, kBlueColor);
    const std::vector<uint8_t> samples = Samples();
    CXEKPageBlock* block = scene.AddBlock();
    std::vector<CXEKCompositeUnit*> units;
    for (int i = 0; i < kUnits; ++i) {
        auto* unit = new CXEKCompositeUnit();
        units.push_back(unit);
        unit->id = kFirstUnit + i;
        unit->width = kSide;
        unit->height = kSide;
        if (unit->InitContent(&scene.res) != 0) {
            state.SkipWithError("content");
            return;
        }
        CXEKPageBlock* inner = (*unit->content->GetLayer(0)->pageBlock)[0];
        VelmPageScene::Place(inner, VelmPageScene::MakeObject(kFirstObject + 2 * i, kRed));
        VelmPageScene::Place(inner, VelmPageScene::MakeObject(kFirstObject + 2 * i + 1, kBlue));
        unit->mask = new XEKMaskRecord();
        unit->mask->alphaArray = new XEKAlphaArray();
        XEKAlphaArray& array = *unit->mask->alphaArray;
        array.width = kSide;
        array.height = kSide;
        array.bitsPerChannel = 8;
        array.data.SetPath(L"/Doc_0/Res/mask.bin");
        XEKFileData data;
        data.size = static_cast<uint32_t>(samples.size());
        data.data = const_cast<uint8_t*>(samples.data());
        const int set = array.data.EnsureElement()->SetData(&data);
        data.data = nullptr;
        if (set != 0) {
            state.SkipWithError("mask data");
            return;
        }
        scene.res.EnsureElement()->AddResource(unit, 1, nullptr);
        VelmPageScene::Place(block, VelmPageScene::MakeObject(kFirstObject + 2 * kUnits + i, unit->id, MatrixOf(i)));
    }
    scene.Resolve();
    {
        // The first unit must show: a red tint where its mask is partly open.
        CXEKDrawContext context(&device, CFloatMatrix());
        scene.layer.Draw(&device, CFloatMatrix(), &context, nullptr, false, nullptr);
        context.Release();
        const uint32_t probe = target.At(12, 12);
        if ((probe & 0xFFFFFF) == 0xFFFFFF || ((probe >> 16) & 0xFF) < (probe & 0xFF)) {
            state.SkipWithError("the composite units drew nothing");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A width set (to the same value) is the edit that drops the bitmap.
        for (CXEKCompositeUnit* unit : units)
            unit->EnsureElement()->SetWidth(kSide);
        state.ResumeTiming();
        CXEKDrawContext context(&device, CFloatMatrix());
        scene.layer.Draw(&device, CFloatMatrix(), &context, nullptr, false, nullptr);
        context.Release();
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kUnits);
}

void SetColor(cairo_t* cr, uint32_t argb)
{
    cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

void CompositeMaskDraw_ref(benchmark::State& state)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFFFFFFFF);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    const std::vector<uint8_t> samples = Samples();
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
    cairo_surface_flush(mask);
    unsigned char* bytes = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            bytes[y * stride + x] = samples[size_t(y) * kSide + size_t(x)];
    cairo_surface_mark_dirty(mask);
    cairo_pattern_t* maskPattern = cairo_pattern_create_for_surface(mask);
    cairo_pattern_set_filter(maskPattern, CAIRO_FILTER_BILINEAR);
    for (auto _ : state) {
        for (int i = 0; i < kUnits; ++i) {
            const CFloatMatrix m = MatrixOf(i);
            cairo_matrix_t matrix;
            cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.e, m.f);
            cairo_save(cr);
            cairo_set_matrix(cr, &matrix);
            cairo_rectangle(cr, 0, 0, kSide, kSide);
            cairo_clip(cr);
            cairo_push_group(cr);
            SetColor(cr, kRedColor);
            cairo_rectangle(cr, 0, 0, kSide / 2, kSide);
            cairo_fill(cr);
            SetColor(cr, kBlueColor);
            cairo_rectangle(cr, kSide / 2, 0, kSide / 2, kSide);
            cairo_fill(cr);
            cairo_pop_group_to_source(cr);
            cairo_mask(cr, maskPattern);
            cairo_restore(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(pixels.data());
    }
    cairo_pattern_destroy(maskPattern);
    cairo_surface_destroy(mask);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(int64_t(state.iterations()) * kUnits);
}

} // namespace

BENCHMARK(CompositeMaskDraw_ours)->Name("CompositeMaskDraw/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CompositeMaskDraw_ref)->Name("CompositeMaskDraw/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
