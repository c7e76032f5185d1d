// CmykClutConvert: 16 million CMYK pixels as byte planes through the
// DeviceCMYK table's converter (ConvertBytes), against lcms2's cmsDoTransform
// of the same planes with the profile the table was sampled from.
#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchPdfEngine.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Graphics/CmykToRgb.h"

namespace ORVIA_UNITY_ID {

namespace {

// 16 << 20 is 16,777,216 pixels, so the four input planes take 64 MiB together.
constexpr int kPixels = 16 << 20;

// The input shared by both sides: pseudo-random planes from a fixed seed, the same in each run,
// and our converter's holder. The engine is started before the holder is set up, and ok records
// whether its table loaded.
struct CmykInput {
    CmykInput() : planes(size_t(4) * kPixels)
    {
        uint32_t seed = 11;
        for (uint8_t& b : planes) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
        BenchStartPdfEngine();
        holder.InitCache();
        ok = holder.Init() == 1;
    }
    ~CmykInput() { DPKDestroy(); }

    std::vector<uint8_t> planes; // C, M, Y and K planes one after another
    CDPKCmykToRgb holder;
    bool ok = false;
};

// Made on first use, ahead of either timed loop, and kept until the process ends.
CmykInput& Input()
{
    static CmykInput input;
    return input;
}

void CmykClutConvertOurs(benchmark::State& state)
{
    CmykInput& input = Input();
    if (!input.ok) {
        state.SkipWithError("no Resource/cmyk2rgb.dat in the build");
        return;
    }
    std::vector<uint8_t> work(input.planes.size());
    for (auto _ : state) {
        state.PauseTiming();
        // The converter gets writable pointers, so it works on a copy that is renewed untimed
        // before each pass; the shared planes stay unchanged for the reference.
        std::memcpy(work.data(), input.planes.data(), work.size());
        state.ResumeTiming();
        uint8_t* p = work.data();
        input.holder.GetConverter()->ConvertBytes(p, p + kPixels, p + 2 * kPixels, p + 3 * kPixels, kPixels);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void CmykClutConvertRef(benchmark::State& state)
{
    // Only the planes are used here, so ok is not tested.
    CmykInput& input = Input();
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(ORVIA_CMYK_PROFILE, "r");
    if (cmyk == nullptr) {
        state.SkipWithError("no CMYK profile");
        return;
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // The planar formats make lcms2 read and write whole planes, matching the layout of our input.
    // The finished transform no longer needs the two profiles, so they are closed at once.
    cmsHTRANSFORM transform =
        cmsCreateTransform(cmyk, TYPE_CMYK_8_PLANAR, srgb, TYPE_RGB_8_PLANAR, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(srgb);
    std::vector<uint8_t> rgb(size_t(3) * kPixels);
    for (auto _ : state) {
        cmsDoTransform(transform, input.planes.data(), rgb.data(), kPixels);
        benchmark::DoNotOptimize(rgb.data());
    }
    cmsDeleteTransform(transform);
    state.SetItemsProcessed(state.iterations() * kPixels);
}

} // namespace

BENCHMARK(CmykClutConvertOurs)->Name("CmykClutConvert/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CmykClutConvertRef)->Name("CmykClutConvert/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
