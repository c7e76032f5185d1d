// How large a PDF image may be. Widths, heights and component counts come
// from the file; their product decides allocations, so it is bounded before
// anything is allocated. The same budget covers the intermediates of the
// bitmap transforms (a sheared, rotated or remapped bitmap).
#pragma once

#include <cstdint>

#include "Engine/Filter/CodecLimits.h"

// Samples (pixels x components, or bytes of a 24-bit bitmap / 3) one image or
// bitmap may hold: the bound the JPEG 2000 codec already applies.
constexpr uint64_t kDPKMaxImageSamples = CodecLimits::kMaxJpxSamples;

// True when width x height x components lies within the budget; any
// non-positive factor fails.
inline bool DPKImageSizeFits(int64_t width, int64_t height, int64_t components)
{
    if (width <= 0 || height <= 0 || components <= 0)
        return false;
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height);
    const uint64_t c = static_cast<uint64_t>(components);
    if (w > kDPKMaxImageSamples || h > kDPKMaxImageSamples || c > kDPKMaxImageSamples)
        return false;
    if (w * h > kDPKMaxImageSamples)
        return false;
    return w * h * c <= kDPKMaxImageSamples;
}

// A number from a file or a hostile matrix converted toward zero, saturating
// at the 64-bit range where a plain conversion would be undefined; NaN is 0.
inline int64_t DPKTruncateSaturated(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 9.0e18)
        return INT64_MAX;
    if (x <= -9.0e18)
        return INT64_MIN;
    return static_cast<int64_t>(x);
}
