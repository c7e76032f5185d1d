#include "Platform/Graphics/PixelMemory.h"

#include <cairo.h>

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace pf {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

const cairo_user_data_key_t kPixelMemoryKey{};

} // namespace

uint8_t* AllocatePixelMemory(size_t bytes, bool zeroed)
{
    if (bytes == 0) {
        return nullptr;
    }
    if (bytes >= kHugePage && bytes <= SIZE_MAX - kHugePage) {
        // Whole huge pages: the tail of the last one is the price of not
        // faulting in the buffer's last megabytes page by page.
        const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        if (void* pixels = std::aligned_alloc(kHugePage, rounded)) {
            // Only advice: without huge pages the memory is ordinary.
            (void)madvise(pixels, rounded, MADV_HUGEPAGE);
            if (zeroed) {
                std::memset(pixels, 0, bytes);
            }
            return static_cast<uint8_t*>(pixels);
        }
    }
    return static_cast<uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
}

cairo_surface_t* CreatePixelSurface(int width, int height, bool opaque)
{
    const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    const int stride = cairo_format_stride_for_width(format, width);
    if (width <= 0 || height <= 0 || stride <= 0) {
        return nullptr;
    }
    uint8_t* pixels = AllocatePixelMemory(size_t(stride) * size_t(height), true);
    if (pixels == nullptr) {
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, format, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kPixelMemoryKey, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        std::free(pixels);
        return nullptr;
    }
    return surface;
}

} // namespace pf
