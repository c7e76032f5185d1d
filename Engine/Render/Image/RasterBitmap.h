// The pixel store under every device bitmap and drawing target: 32-bit
// premultiplied ARGB words (blue, green, red, alpha in memory), or 8-bit
// indices into a table of 256 premultiplied colours. The store either owns
// its pixels or describes memory that belongs to somebody else (a caller's
// page buffer); in both cases it hands the rasteriser an image surface over
// the same bytes.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>

enum class RasterFormat { kNone, kARGB32, kIndex8 };

class CRasterBitmap {
public:
    // Every allocation is bounded: the rasteriser handles at most 32767
    // pixels per side, and a hostile image must not make us reserve more
    // than a page-sized picture needs.
    static constexpr int kMaxDimension = 32767;
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

    CRasterBitmap() = default;
    ~CRasterBitmap();
    CRasterBitmap(const CRasterBitmap&) = delete;
    CRasterBitmap& operator=(const CRasterBitmap&) = delete;

    // True when width and height lie within the limits above.
    static bool IsAcceptableSize(int64_t width, int64_t height);

    // Owned pixels, not cleared. False (and the store left empty) for a size
    // outside the limits or when memory runs out.
    bool Allocate(int width, int height, RasterFormat format);
    // Size and format without pixels: what decoding the bounds of an image
    // reports.
    void SetInfo(int width, int height, RasterFormat format);
    // Describes caller memory of 32-bit pixels; nothing is copied or cleared.
    // The stride must hold the row and keep 32-bit alignment.
    bool WrapExternal(uint8_t* pixels, int width, int height, int stride);
    void Reset();
    void Swap(CRasterBitmap& other);

    bool HasPixels() const { return m_pixels != nullptr; }
    RasterFormat Format() const { return m_format; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    int BytesPerPixel() const { return m_format == RasterFormat::kIndex8 ? 1 : 4; }
    uint8_t* Pixels() { return m_pixels; }
    const uint8_t* Pixels() const { return m_pixels; }
    uint32_t* Row32(int y) { return reinterpret_cast<uint32_t*>(m_pixels + static_cast<size_t>(y) * m_stride); }
    const uint32_t* Row32(int y) const
    {
        return reinterpret_cast<const uint32_t*>(m_pixels + static_cast<size_t>(y) * m_stride);
    }
    uint8_t* Row8(int y) { return m_pixels + static_cast<size_t>(y) * m_stride; }
    const uint8_t* Row8(int y) const { return m_pixels + static_cast<size_t>(y) * m_stride; }

    // The colour table of an indexed store (256 premultiplied entries).
    uint32_t* Palette() { return m_palette.get(); }
    const uint32_t* Palette() const { return m_palette.get(); }

    bool IsOpaque() const { return m_opaque; }
    void SetOpaque(bool opaque) { m_opaque = opaque; }

    // The premultiplied colour of a pixel whatever the format.
    uint32_t PixelAt(int x, int y) const;

    // A surface the rasteriser reads from and draws into. For 32-bit stores it
    // lies over the pixels themselves; an indexed store is expanded into a
    // cached 32-bit copy. Null when no surface can be made.
    cairo_surface_t* Surface();
    // Call before touching the pixels directly (the rasteriser may hold
    // pending work) and after changing them (cached copies become stale).
    void BeginDirectAccess();
    void EndDirectAccess();

    // A new owned 32-bit store with the same colours.
    bool CopyTo32(CRasterBitmap* out) const;

private:
    uint8_t* m_pixels = nullptr;
    bool m_ownsPixels = false;
    RasterFormat m_format = RasterFormat::kNone;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    bool m_opaque = false;
    std::unique_ptr<uint32_t[]> m_palette;
    cairo_surface_t* m_surface = nullptr;
    // Backing of the expanded copy of an indexed store.
    std::unique_ptr<CRasterBitmap> m_expanded;
};

// Premultiplies a plain ARGB word with rounding.
uint32_t PremultiplyColor(uint32_t argb);
// Premultiplies the colour channels of an ARGB word with the given alpha.
uint32_t PremultiplyARGB(unsigned alpha, unsigned red, unsigned green, unsigned blue);
