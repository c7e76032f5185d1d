/*
 * Holds one bitmap's storage and converts colours to the premultiplied form it uses. Allocate,
 * SetInfo and WrapExternal begin with Reset, so a failed call leaves the store empty. Surface
 * makes its cairo surface on first request and keeps it; an indexed store goes through CopyTo32
 * into a second store and hands out that one's surface. BeginDirectAccess and EndDirectAccess keep
 * these cached objects in step with direct pixel changes.
 */
#include "Engine/Render/Image/RasterBitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

unsigned MulDiv255Round(unsigned a, unsigned b)
{
    // Divides by 255 with rounding, for factors up to 255: 200 * 128 + 128 is 25728, adding its
    // high part 100 gives 25828, and the last shift yields 100.
    unsigned prod = a * b + 128;
    return (prod + (prod >> 8)) >> 8;
}

} // namespace

uint32_t PremultiplyARGB(unsigned alpha, unsigned red, unsigned green, unsigned blue)
{
    if (alpha != 255) {
        red = MulDiv255Round(red, alpha);
        green = MulDiv255Round(green, alpha);
        blue = MulDiv255Round(blue, alpha);
    }
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

uint32_t PremultiplyColor(uint32_t argb)
{
    return PremultiplyARGB(argb >> 24, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

CRasterBitmap::~CRasterBitmap() { Reset(); }

bool CRasterBitmap::IsAcceptableSize(int64_t width, int64_t height)
{
    // 8192 x 8192 is exactly kMaxPixels and passes; 8192 x 8193 does not.
    return width >= 1 && height >= 1 && width <= kMaxDimension && height <= kMaxDimension &&
           width * height <= kMaxPixels;
}

void CRasterBitmap::Reset()
{
    // The surface lies over m_pixels, so it is finished before they are freed; finishing ends its
    // access even if another reference to it remains.
    if (m_surface) {
        cairo_surface_finish(m_surface);
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
    m_expanded.reset();
    if (m_ownsPixels)
        std::free(m_pixels);
    m_pixels = nullptr;
    m_ownsPixels = false;
    m_palette.reset();
    m_format = RasterFormat::kNone;
    m_width = m_height = m_stride = 0;
    m_opaque = false;
}

void CRasterBitmap::Swap(CRasterBitmap& other)
{
    std::swap(m_pixels, other.m_pixels);
    std::swap(m_ownsPixels, other.m_ownsPixels);
    std::swap(m_format, other.m_format);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_stride, other.m_stride);
    std::swap(m_opaque, other.m_opaque);
    std::swap(m_palette, other.m_palette);
    std::swap(m_surface, other.m_surface);
    std::swap(m_expanded, other.m_expanded);
}

bool CRasterBitmap::Allocate(int width, int height, RasterFormat format)
{
    Reset();
    if (format == RasterFormat::kNone || !IsAcceptableSize(width, height))
        return false;
    // Indexed rows are padded to whole words so both formats keep rows aligned.
    int stride = format == RasterFormat::kIndex8 ? (width + 3) & ~3 : width * 4;
    size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (!pixels)
        return false;
    if (format == RasterFormat::kIndex8) {
        m_palette.reset(new (std::nothrow) uint32_t[256]);
        // The pixels are still held only by the local pointer, so they are freed by hand and the
        // members keep their empty state.
        if (!m_palette) {
            std::free(pixels);
            return false;
        }
        std::memset(m_palette.get(), 0, 256 * sizeof(uint32_t));
    }
    m_pixels = pixels;
    m_ownsPixels = true;
    m_format = format;
    m_width = width;
    m_height = height;
    m_stride = stride;
    return true;
}

void CRasterBitmap::SetInfo(int width, int height, RasterFormat format)
{
    Reset();
    m_format = format;
    m_width = width;
    m_height = height;
}

// Only the side limits apply here, not kMaxPixels. The caller's memory must outlive its use by
// this store, and Reset forgets it without freeing.
bool CRasterBitmap::WrapExternal(uint8_t* pixels, int width, int height, int stride)
{
    Reset();
    if (!pixels || width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension)
        return false;
    if (stride < width * 4 || stride % 4 != 0 || reinterpret_cast<uintptr_t>(pixels) % 4 != 0)
        return false;
    m_pixels = pixels;
    m_ownsPixels = false;
    m_format = RasterFormat::kARGB32;
    m_width = width;
    m_height = height;
    m_stride = stride;
    return true;
}

uint32_t CRasterBitmap::PixelAt(int x, int y) const
{
    if (!m_pixels || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    if (m_format == RasterFormat::kIndex8)
        return m_palette[Row8(y)[x]];
    return Row32(y)[x];
}

cairo_surface_t* CRasterBitmap::Surface()
{
    if (!m_pixels)
        return nullptr;
    // The copy is a kARGB32 store, so its own Surface call takes the branch below. Drawing into it
    // does not change the indices.
    if (m_format == RasterFormat::kIndex8) {
        if (!m_expanded) {
            auto expanded = std::make_unique<CRasterBitmap>();
            if (!CopyTo32(expanded.get()))
                return nullptr;
            m_expanded = std::move(expanded);
        }
        return m_expanded->Surface();
    }
    if (!m_surface) {
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(m_pixels, CAIRO_FORMAT_ARGB32, m_width, m_height, m_stride);
        // cairo reports failure through an error surface, not null; m_surface stays null, so a
        // later call tries again.
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        m_surface = surface;
    }
    return m_surface;
}

void CRasterBitmap::BeginDirectAccess()
{
    if (m_surface)
        cairo_surface_flush(m_surface);
}

void CRasterBitmap::EndDirectAccess()
{
    if (m_surface)
        cairo_surface_mark_dirty(m_surface);
    // This destroys the copy's surface too, so callers must fetch an indexed store's surface again
    // afterwards.
    m_expanded.reset();
}

bool CRasterBitmap::CopyTo32(CRasterBitmap* out) const
{
    if (!out || !m_pixels)
        return false;
    // Allocate empties out before any pixel is read, so out must be a different store.
    if (!out->Allocate(m_width, m_height, RasterFormat::kARGB32))
        return false;
    out->m_opaque = m_opaque;
    if (m_surface)
        cairo_surface_flush(m_surface);
    for (int y = 0; y < m_height; ++y) {
        uint32_t* dst = out->Row32(y);
        if (m_format == RasterFormat::kIndex8) {
            const uint8_t* src = Row8(y);
            for (int x = 0; x < m_width; ++x)
                dst[x] = m_palette[src[x]];
        } else {
            // Copied row by row because wrapped memory may have a stride wider than its pixels,
            // while the new store's is exactly width * 4.
            std::memcpy(dst, Row32(y), static_cast<size_t>(m_width) * 4);
        }
    }
    return true;
}
