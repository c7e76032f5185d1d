// BitmapTransform24: a 3000 x 2000 24-bit bitmap reduced to 1000 x 667 and
// turned by 90 degrees through DPKTransformBitmap24, against pixman doing the
// same on the same pixels: a scaling transform with a separable box filter
// (which averages blocks as the reduction does) and a quarter-turn transform
// sampled at pixel centres.
#include "Engine/PDF/Image/BitmapTransform.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// 3000 to 1000 is exactly 3 to 1, but 2000 to 667 is about 2.9985 to 1, so the vertical reduction
// does not fall on whole source rows.
constexpr int kWidth = 3000;
constexpr int kHeight = 2000;
constexpr int kReducedWidth = 1000;
constexpr int kReducedHeight = 667;
constexpr int kStride = kWidth * 3; // already a multiple of 4

struct Source {
    std::vector<uint8_t> pixels;
    DPKBitmapHeader header{};
    Source() : pixels(size_t(kStride) * kHeight)
    {
        uint32_t seed = 12345;
        for (size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // A gradient by column plus noise of 0 to 15 for each byte: column 2999 gives 249 + 15
            // = 264 at most, which the cast wraps to 8.
            pixels[i] = static_cast<uint8_t>((i / 3 % kWidth) / 12 + (seed >> 28));
        }
        header.size = sizeof header;
        header.width = kWidth;
        header.height = kHeight;
        header.planes = 1;
        header.bitCount = 24;
    }
};

const Source& TheSource()
{
    // Both sides call this before their timed loop, so filling the 18,000,000 bytes is not
    // measured.
    static const Source source;
    return source;
}

// The call hands back a newly allocated header and pixel buffer, which are freed here on each run,
// so allocation and release are part of the time. A failure aborts the program rather than timing
// work that was not done.
void Transform(const Source& s, const CAffineMatrix& m, int w, int h)
{
    DPKBitmapHeader* outHeader = nullptr;
    uint8_t* outPixels = nullptr;
    int mapped = 0;
    if (!DPKTransformBitmap24(&s.header, s.pixels.data(), &outHeader, &outPixels, m, {0, 0, w, h}, {0, 0, w - 1, h - 1},
                              &mapped, 0, 1000))
        std::abort();
    benchmark::DoNotOptimize(outPixels[0]);
    std::free(outHeader);
    std::free(outPixels);
}

void BitmapTransform24_ours(benchmark::State& state)
{
    const Source& s = TheSource();
    // For coordinates from 0 to 1, each negative factor is paired with an offset of the same size,
    // which keeps the result at or above 0: here y runs from 667 down to 0. The turn swaps the
    // axes and so fills 2000 by 3000.
    const CAffineMatrix reduce(CLinearMatrix(kReducedWidth, 0, 0, -kReducedHeight), CDoubleOffset(0, kReducedHeight));
    const CAffineMatrix turn(CLinearMatrix(0, -kWidth, -kHeight, 0), CDoubleOffset(kHeight, kWidth));
    for (auto _ : state) {
        Transform(s, reduce, kReducedWidth, kReducedHeight);
        Transform(s, turn, kHeight, kWidth);
    }
}

// Transform and filter stay set on the shared source image, so both are set again on every call;
// otherwise the turn would inherit the reduction's filter.
void Composite(pixman_image_t* source, int w, int h, const pixman_transform_t& transform, pixman_filter_t filter,
               const pixman_fixed_t* params, int paramCount)
{
    // Rows are rounded up to 4 bytes because pixman takes only strides that are a multiple of 4: a
    // width of 1001 would give 3003 bytes, stored as 3004. The buffer belongs to this function and
    // must outlive dest, which only points at it.
    std::vector<uint8_t> out(size_t((w * 3 + 3) / 4 * 4) * h);
    pixman_image_t* dest =
        pixman_image_create_bits(PIXMAN_r8g8b8, w, h, reinterpret_cast<uint32_t*>(out.data()), (w * 3 + 3) / 4 * 4);
    pixman_image_set_transform(source, &transform);
    pixman_image_set_filter(source, filter, params, paramCount);
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(out[0]);
    pixman_image_unref(dest);
}

void BitmapTransform24_ref(benchmark::State& state)
{
    const Source& s = TheSource();
    pixman_image_t* source = pixman_image_create_bits(
        PIXMAN_r8g8b8, kWidth, kHeight, reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(s.pixels.data())), kStride);
    // A pixman transform maps destination to source, so the factors are source over destination:
    // 3.0 becomes 196608 in 16.16 fixed point, and 2000/667 becomes 196509.
    const pixman_fixed_t scaleX = pixman_double_to_fixed(double(kWidth) / kReducedWidth);
    const pixman_fixed_t scaleY = pixman_double_to_fixed(double(kHeight) / kReducedHeight);
    pixman_transform_t reduce;
    pixman_transform_init_scale(&reduce, scaleX, scaleY);
    int paramCount = 0;
    pixman_fixed_t* params =
        pixman_filter_create_separable_convolution(&paramCount, scaleX, scaleY, PIXMAN_KERNEL_IMPULSE,
                                                   PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
    // Destination (x, y) samples source (y, height - x): a quarter turn.
    pixman_transform_t turn;
    // The entries not assigned below must be zero, and matrix[2][2] must be 1 to keep the mapping
    // affine. Sampling at pixel centres keeps the turn inside the source: destination x = 0 reads
    // row 1999 (2000 - 0.5), and x = 1999 reads row 0.
    std::memset(&turn, 0, sizeof turn);
    turn.matrix[0][1] = pixman_fixed_1;
    turn.matrix[1][0] = -pixman_fixed_1;
    turn.matrix[1][2] = pixman_int_to_fixed(kHeight);
    turn.matrix[2][2] = pixman_fixed_1;
    // One iteration is the reduction and the turn together, as on our side, so the reported time
    // is their sum.
    for (auto _ : state) {
        Composite(source, kReducedWidth, kReducedHeight, reduce, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params,
                  paramCount);
        Composite(source, kHeight, kWidth, turn, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    std::free(params);
    pixman_image_unref(source);
}

} // namespace

BENCHMARK(BitmapTransform24_ours)->Name("BitmapTransform24/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BitmapTransform24_ref)->Name("BitmapTransform24/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
