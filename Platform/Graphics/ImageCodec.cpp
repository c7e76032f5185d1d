/*
 * Encodes an image to PNG or JPEG bytes through the engine's encoders. Both functions refuse an
 * empty image or a null out, take the surface (which decodes a deferred image), flush it and pass
 * its raw rows on. Both fill a local vector first, so the caller's vector is replaced only on
 * success.
 */
#include "Platform/Graphics/ImageCodec.h"

#include "Engine/Render/Image/JPEGImageEncoder.h"
#include "Engine/Render/Image/PNGImageEncoder.h"
#include "Platform/Foundation/FoundationResult.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace pf {

namespace {

// An exception must not unwind through the encoder that calls this, so a failed allocation becomes
// false.
bool AppendBytes(void* context, const uint8_t* bytes, size_t size)
{
    try {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), bytes, bytes + size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

int EncodePNG(const CImage& image, std::vector<uint8_t>* out)
{
    if (!image || out == nullptr) {
        return kInvalidArgument;
    }
    cairo_surface_t* surface = image.Surface();
    cairo_surface_flush(surface);
    std::vector<uint8_t> bytes;
    if (!::EncodePNG(cairo_image_surface_get_data(surface), image.PixelWidth(), image.PixelHeight(),
                     cairo_image_surface_get_stride(surface), !image.IsOpaque(), AppendBytes, &bytes, nullptr)) {
        return kIOError;
    }
    *out = std::move(bytes);
    return kOk;
}

int EncodeJPEG(const CImage& image, double quality, std::vector<uint8_t>* out)
{
    if (!image || out == nullptr) {
        return kInvalidArgument;
    }
    // Quality 0.5 gives level 50 and 1.7 is clamped to 100; NaN or infinity gives 75. Level 0 is
    // raised to 1 in the call.
    const int level = std::isfinite(quality) ? static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)) : 75;
    cairo_surface_t* surface = image.Surface();
    cairo_surface_flush(surface);
    unsigned char* data = nullptr;
    size_t size = 0;
    // Colours as stored: a transparent picture comes out over black.
    if (!EncodeJPEGFromPixels(cairo_image_surface_get_data(surface), image.PixelWidth(), image.PixelHeight(),
                              cairo_image_surface_get_stride(surface), std::max(level, 1), false, &data, &size)) {
        return kIOError;
    }
    int result = kOk;
    try {
        std::vector<uint8_t> bytes(data, data + size);
        *out = std::move(bytes);
    } catch (const std::bad_alloc&) {
        result = kOutOfMemory;
    }
    // The encoder's buffer is freed here on both paths, after a failed copy too.
    std::free(data);
    return result;
}

} // namespace pf
