// Images: shared, immutable pixels with a pixel size and a scale; the size in
// points is the pixel size over the scale. Copies of a CImage share the
// pixels. An image made from nothing usable is empty (no image).
#pragma once

#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

namespace pf {

// 32-bit pixels, rows top-down, each pixel a native 32-bit word.
enum class EPixelFormat {
    // Red, green and blue in the low three bytes, the high byte not read:
    // blue, green, red, unused in memory. The engine's page buffers.
    kOpaqueXRGB,
    // Alpha in the high byte, the colours premultiplied by it.
    kPremultipliedARGB,
};

// At most this many pixels in an image or a context, and no side longer
// than the rasteriser takes.
constexpr int64_t kMaxImagePixels = int64_t(1) << 28;
constexpr int kMaxImageSide = 32767;
// True when width x height pixels of 4 bytes are within the bounds above.
bool IsAcceptableImageSize(int64_t width, int64_t height);
// The device's screen scale (pixels per point); 1 when it gives none.
float ScreenScale();

class CGraphicsContext;

class CImage {
public:
    CImage() = default;

    // Decoded by the engine's image decoders (PNG, JPEG, GIF, TIFF, BMP);
    // empty for data that is damaged, cut short or of another kind.
    static CImage FromData(const void* bytes, size_t size, float scale = 1);
    static CImage FromFile(const std::string& path, float scale = 1);
    // A picture of a bundle by name ("Cover.png", or "Cover" for
    // "Cover.png"; "Icons/Cover.png" in a subfolder), read once per process
    // as DeferredFromFile reads it and shared afterwards. On a screen of
    // scale 2 or more "Cover@2x.png" is taken first, at scale 2, else
    // "Cover.png" at scale 1; each falls back to the other when it is
    // missing.
    static CImage Named(std::string_view name, const CBundle& bundle = CBundle::Main());
    // A PNG or JPEG picture is decoded when its pixels are first asked for
    // (Surface, PixelAt, drawing), so a screen that is made but never drawn
    // costs no decoding; its size is known from the start. Empty when the
    // file's header does not read; pixels that fail to decode then read as
    // transparent. Other kinds are decoded at once.
    static CImage DeferredFromFile(const std::string& path, float scale = 1);
    // Takes the caller's pixels without copying them; the deleter frees them
    // when the last copy of the image goes. Empty for an unacceptable size or
    // a stride that does not hold a row of whole words; the pixels then stay
    // the caller's and the deleter is not called.
    static CImage Adopt(uint8_t* pixels, int width, int height, int stride, EPixelFormat format, float scale,
                        std::function<void(uint8_t*)> deleter);
    // A copy of the surface's pixels (an image surface of either format).
    static CImage CopyOfSurface(cairo_surface_t* surface, float scale);

    bool IsValid() const { return m_pixels != nullptr; }
    explicit operator bool() const { return IsValid(); }

    int PixelWidth() const;
    int PixelHeight() const;
    float Scale() const { return m_scale; }
    // Points: pixels over the scale.
    CSize Size() const;
    bool IsOpaque() const;

    // The pixel's colour, not premultiplied; transparent outside the image.
    CColor255 PixelAt(int x, int y) const;

    // The part inside a rectangle of pixels (cut to the image, made whole);
    // empty when nothing is left. The part of a picture not yet decoded is
    // made when its own pixels are first asked for.
    CImage Part(const CRect& pixelRect) const;
    // A copy at the same size and scale with a rectangle of points (origin at
    // the top left) made transparent.
    CImage WithClearedRect(const CRect& pointRect) const;
    // Drawn into a larger or smaller rectangle upright, the image keeps its
    // first leftCap columns and topCap rows (points) and their mirror caps at
    // the right and bottom, and stretches the one column and row after the
    // caps over the rest. A cap of 0 stretches the whole image on that axis.
    CImage Stretchable(int leftCap, int topCap) const;
    int LeftCap() const { return m_leftCap; }
    int TopCap() const { return m_topCap; }

    // The pixels for drawing; null for an empty image.
    cairo_surface_t* Surface() const;
    // The same for every copy of one image (its stretchable forms too) and
    // different from any other image's while either lives; asking for it
    // decodes or draws nothing.
    const void* PixelsKey() const { return m_pixels.get(); }

private:
    friend CImage DeferredImageFromDrawing(CSize size, bool opaque, float scale,
                                           std::function<void(CGraphicsContext&)> draw);
    struct CPixels;
    static CImage Wrap(cairo_surface_t* surface, float scale, std::shared_ptr<void> keepAlive);
    static CImage Deferred(int width, int height, bool opaque, float scale,
                           std::function<cairo_surface_t*(std::shared_ptr<void>& keepAlive)> produce);
    std::shared_ptr<const CPixels> m_pixels;
    float m_scale = 1;
    int m_leftCap = 0;
    int m_topCap = 0;
};

} // namespace pf
