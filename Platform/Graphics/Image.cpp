/*
 * Makes images from encoded bytes, files, bundle names, a caller's memory or Cairo surfaces, and
 * reads, cuts and alters their pixels as new images. An image gets its pixels either through Wrap,
 * which holds a finished surface, or through Deferred, which holds a size and a function that
 * makes the surface later. Get runs that function under call_once, and Surface is the way to it
 * for drawing, PixelAt and the derived images. Copies share one CPixels, so a decode done through
 * one copy serves the others. Named adds a process-wide cache behind a mutex.
 */
#include "Platform/Graphics/Image.h"

#include "Engine/Render/Image/ImageDecoder.h"
#include "Engine/Render/Image/MemoryImageStream.h"
#include "Engine/Render/Image/RasterBitmap.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/PixelMemory.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace pf {

// One image surface and whatever keeps its memory alive (decoded stores,
// adopted buffers free themselves through the surface's user data). A
// deferred image knows its size and makes its surface the first time its
// pixels are asked for, once, on whichever thread asks first.
struct CImage::CPixels {
    cairo_surface_t* surface = nullptr;
    std::shared_ptr<void> keepAlive;
    int width = 0;
    int height = 0;
    bool opaque = false;
    // Fixed when the pixels are made: a deferred image makes its surface
    // through produce, once.
    bool deferred = false;
    // Set for a deferred image: gives a surface of width x height (one
    // reference taken over) and what keeps it, or null on failure.
    std::function<cairo_surface_t*(std::shared_ptr<void>& keepAlive)> produce;
    std::once_flag produced;

    CPixels() = default;
    CPixels(const CPixels&) = delete;
    CPixels& operator=(const CPixels&) = delete;
    // The surface goes first, in the body; keepAlive is released after it as a member, so the
    // memory under the surface outlives the last use here.
    ~CPixels()
    {
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
        }
    }
    cairo_surface_t* Get();
};

namespace {

const cairo_user_data_key_t kDeleterKey{};

// Files larger than this are no picture the application shows.
constexpr std::streamoff kMaxImageFileBytes = std::streamoff(256) << 20;

// Size divides by the scale, so zero, negative, infinite and NaN values all become 1 before they
// are stored.
float ValidScale(float scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0f; }

cairo_surface_t* NewSurface(int width, int height, bool opaque)
{
    if (!IsAcceptableImageSize(width, height)) {
        return nullptr;
    }
    return CreatePixelSurface(width, height, opaque);
}

bool IsOpaqueSurface(cairo_surface_t* surface) { return cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24; }

// A copy of a rectangle of the source's pixels (inside it) in a new surface.
cairo_surface_t* CopyRect(cairo_surface_t* source, int x0, int y0, int width, int height, bool opaque)
{
    cairo_surface_t* copy = NewSurface(width, height, opaque);
    if (copy == nullptr) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Shifting the source back puts its pixel (x0, y0) at (0, 0): with x0 = 10 and y0 = 20, source
    // pixel (12, 25) lands on (2, 5).
    cairo_set_source_surface(cr, source, -x0, -y0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return copy;
}

// PNG and JPEG pictures: their header gives the size of the pixels exactly.
bool IsSizedByHeader(const std::vector<uint8_t>& bytes)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t kJpeg[3] = {0xFF, 0xD8, 0xFF};
    return (bytes.size() > sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0) ||
           (bytes.size() > sizeof kJpeg && std::memcmp(bytes.data(), kJpeg, sizeof kJpeg) == 0);
}

// The whole file, or nothing when it is missing, empty or too large.
bool ReadImageFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    const std::streamoff length = in.tellg();
    if (length <= 0 || length > kMaxImageFileBytes) {
        return false;
    }
    bytes.resize(static_cast<size_t>(length));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), length));
}

} // namespace

// Takes over one reference to the surface.
CImage CImage::Wrap(cairo_surface_t* surface, float scale, std::shared_ptr<void> keepAlive)
{
    auto held = std::make_shared<CPixels>();
    held->surface = surface;
    held->keepAlive = std::move(keepAlive);
    held->width = cairo_image_surface_get_width(surface);
    held->height = cairo_image_surface_get_height(surface);
    // Opacity follows the surface format alone: an ARGB32 surface counts as not opaque even when
    // each of its alphas is 255.
    held->opaque = IsOpaqueSurface(surface);
    CImage image;
    image.m_pixels = std::move(held);
    image.m_scale = ValidScale(scale);
    return image;
}

CImage CImage::Deferred(int width, int height, bool opaque, float scale,
                        std::function<cairo_surface_t*(std::shared_ptr<void>& keepAlive)> produce)
{
    auto held = std::make_shared<CPixels>();
    held->width = width;
    held->height = height;
    held->opaque = opaque;
    held->deferred = true;
    held->produce = std::move(produce);
    CImage image;
    image.m_pixels = std::move(held);
    image.m_scale = ValidScale(scale);
    return image;
}

cairo_surface_t* CImage::CPixels::Get()
{
    if (deferred) {
        // A second thread waits here until the first has finished, then reads surface without a
        // lock. Should produce throw, the flag stays unset and the next call tries again.
        std::call_once(produced, [this] {
            cairo_surface_t* made = produce(keepAlive);
            // Width, height and opacity were given out before the pixels existed, so a surface
            // that disagrees is dropped, and it goes before keepAlive, which may own its memory.
            if (made != nullptr &&
                (cairo_image_surface_get_width(made) != width || cairo_image_surface_get_height(made) != height ||
                 IsOpaqueSurface(made) != opaque)) {
                cairo_surface_destroy(made);
                made = nullptr;
                keepAlive.reset();
            }
            // Pixels that cannot be made after all show as transparent
            // ones of the size already given out.
            surface = made != nullptr ? made : NewSurface(width, height, opaque);
            // Dropping the function frees what it captured, such as the whole source image a
            // deferred Part holds.
            produce = nullptr;
        });
    }
    return surface;
}

bool IsAcceptableImageSize(int64_t width, int64_t height)
{
    // The sides are bounded before they are multiplied, so the product cannot overflow. Both
    // limits count: 16384 x 16384 is exactly 2^28 pixels and passes, while 20000 x 20000 has
    // fitting sides but 400000000 pixels and does not.
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

CImage CImage::FromData(const void* bytes, size_t size, float scale)
{
    CImage image;
    if (bytes == nullptr || size == 0) {
        return image;
    }
    auto* stream = new (std::nothrow) CMemoryImageStream(bytes, size);
    if (stream == nullptr) {
        return image;
    }
    CImageStreamRef streamRef(stream);
    auto bitmap = std::make_shared<CRasterBitmap>();
    if (!DecodeImageStream(stream, bitmap.get(), CImageDecoder::kDecodePixels) || !bitmap->HasPixels()) {
        return image;
    }
    if (bitmap->Format() != RasterFormat::kARGB32) {
        auto expanded = std::make_shared<CRasterBitmap>();
        if (!bitmap->CopyTo32(expanded.get())) {
            return image;
        }
        bitmap = std::move(expanded);
    }
    cairo_surface_t* surface = bitmap->Surface();
    if (surface == nullptr) {
        return image;
    }
    // Wrap takes over one reference, so a new one is added for it; the bitmap keeps its own and
    // travels along as keepAlive.
    return Wrap(cairo_surface_reference(surface), scale, bitmap);
}

CImage CImage::FromFile(const std::string& path, float scale)
{
    std::vector<uint8_t> bytes;
    if (!ReadImageFile(path, bytes)) {
        return {};
    }
    return FromData(bytes.data(), bytes.size(), scale);
}

CImage CImage::DeferredFromFile(const std::string& path, float scale)
{
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    if (!ReadImageFile(path, *bytes)) {
        return {};
    }
    // Only PNG and JPEG pictures wait; anything else is decoded now.
    if (!IsSizedByHeader(*bytes)) {
        return FromData(bytes->data(), bytes->size(), scale);
    }
    CMemoryImageStream stream(bytes->data(), bytes->size());
    CRasterBitmap bounds;
    // Only the bounds are decoded here. The size must pass now, since it is given out at once and
    // Get later makes a surface of it even when decoding fails.
    if (!DecodeImageStream(&stream, &bounds, CImageDecoder::kDecodeBounds) ||
        !IsAcceptableImageSize(bounds.Width(), bounds.Height())) {
        return {};
    }
    // Opacity is declared false before the pixels are known, and Get accepts no RGB24 surface for
    // this image.
    return Deferred(bounds.Width(), bounds.Height(), false, scale,
                    [bytes, scale](std::shared_ptr<void>& keepAlive) mutable -> cairo_surface_t* {
                        const CImage decoded = FromData(bytes->data(), bytes->size(), scale);
                        bytes.reset();
                        if (!decoded) {
                            return nullptr;
                        }
                        // The decoded image's CPixels becomes the keeper, and with it the bitmap.
                        // Its surface can be read directly because FromData gives a wrapped image,
                        // not a deferred one; the added reference is the one the deferred CPixels
                        // destroys.
                        keepAlive = std::const_pointer_cast<CPixels>(decoded.m_pixels);
                        return cairo_surface_reference(decoded.m_pixels->surface);
                    });
}

float ScreenScale()
{
    const double scale = CurrentDevice().screenScale;
    return std::isfinite(scale) && scale > 0 && scale <= kMaxImageSide ? static_cast<float>(scale) : 1.0f;
}

CImage CImage::Named(std::string_view name, const CBundle& bundle)
{
    if (name.empty() || !bundle.IsValid()) {
        return {};
    }
    // "Cover.png" is the stem "Cover" of type "png"; a name without a type
    // is a PNG picture.
    std::string stem(name);
    std::string type = "png";
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    // A dot counts only after at least one character of the last path part: ".png" and
    // "Icons/.png" keep their whole name as the stem, and so does "v1.2/Cover", whose dot is
    // before the slash.
    if (dot != std::string_view::npos && dot > 0 && (slash == std::string_view::npos || dot > slash + 1)) {
        stem = name.substr(0, dot);
        type = name.substr(dot + 1);
    }
    constexpr std::string_view kDouble = "@2x";
    const bool doubleByName = stem.size() > kDouble.size() && stem.ends_with(kDouble);
    const bool preferDouble = !doubleByName && ScreenScale() >= 2;

    // The mutex guards the cache alone and is not held while files are read. Entries are not
    // removed, so a cached image and its decoded pixels last as long as the process.
    static std::mutex mutex;
    static std::unordered_map<std::string, CImage> cache;
    // The same name may give another picture on a screen of another scale.
    const std::string key = bundle.Path() + '\n' + stem + '.' + type + (preferDouble ? "\n2" : "\n1");
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto found = cache.find(key); found != cache.end()) {
            return found->second;
        }
    }
    struct Variant {
        std::string stem;
        float scale;
    };
    std::vector<Variant> variants;
    if (doubleByName) {
        variants.push_back({stem, 2});
    } else {
        variants.push_back({stem + std::string(kDouble), 2});
        variants.push_back({stem, 1});
        if (!preferDouble) {
            std::swap(variants[0], variants[1]);
        }
    }
    CImage image;
    for (const Variant& variant : variants) {
        const std::string path = bundle.PathForResource(variant.stem, type);
        // A file that is there but gives no image counts as missing too, and the next variant is
        // tried.
        if (!path.empty() && (image = DeferredFromFile(path, variant.scale))) {
            break;
        }
    }
    if (image) {
        std::lock_guard<std::mutex> lock(mutex);
        cache.emplace(key, image);
    }
    return image;
}

CImage CImage::Adopt(uint8_t* pixels, int width, int height, int stride, EPixelFormat format, float scale,
                     std::function<void(uint8_t*)> deleter)
{
    // A 10 pixel row needs a stride of at least 40: 44 passes, 42 is no multiple of 4, and a
    // negative stride fails the comparison.
    if (pixels == nullptr || !IsAcceptableImageSize(width, height) || stride % 4 != 0 ||
        static_cast<int64_t>(stride) < static_cast<int64_t>(width) * 4) {
        return {};
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        pixels, format == EPixelFormat::kOpaqueXRGB ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    if (deleter) {
        struct Owned {
            uint8_t* pixels;
            std::function<void(uint8_t*)> deleter;
        };
        auto* owned = new Owned{pixels, std::move(deleter)};
        auto release = [](void* data) {
            auto* o = static_cast<Owned*>(data);
            o->deleter(o->pixels);
            delete o;
        };
        // Cairo calls release when the surface's last reference goes, so the pixels also outlive
        // the image while a Cairo context still refers to the surface.
        if (cairo_surface_set_user_data(surface, &kDeleterKey, owned, release) != CAIRO_STATUS_SUCCESS) {
            // Only the holder is deleted, without calling the deleter: the pixels stay the
            // caller's.
            delete owned;
            cairo_surface_destroy(surface);
            return {};
        }
    }
    return Wrap(surface, scale, nullptr);
}

CImage CImage::CopyOfSurface(cairo_surface_t* source, float scale)
{
    if (source == nullptr || cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE) {
        return {};
    }
    // Drawing still pending in Cairo must reach memory before the bytes are read directly.
    cairo_surface_flush(source);
    const cairo_format_t format = cairo_image_surface_get_format(source);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) {
        return {};
    }
    const int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
    cairo_surface_t* copy = NewSurface(width, height, format == CAIRO_FORMAT_RGB24);
    if (copy == nullptr) {
        return {};
    }
    cairo_surface_flush(copy);
    const unsigned char* from = cairo_image_surface_get_data(source);
    unsigned char* to = cairo_image_surface_get_data(copy);
    const size_t fromStride = static_cast<size_t>(cairo_image_surface_get_stride(source));
    const size_t toStride = static_cast<size_t>(cairo_image_surface_get_stride(copy));
    for (int y = 0; y < height; ++y) {
        std::memcpy(to + y * toStride, from + y * fromStride, static_cast<size_t>(width) * 4);
    }
    cairo_surface_mark_dirty(copy);
    return Wrap(copy, scale, nullptr);
}

int CImage::PixelWidth() const { return m_pixels ? m_pixels->width : 0; }

int CImage::PixelHeight() const { return m_pixels ? m_pixels->height : 0; }

CSize CImage::Size() const { return MakeSize(double(PixelWidth()) / m_scale, double(PixelHeight()) / m_scale); }

bool CImage::IsOpaque() const { return m_pixels && m_pixels->opaque; }

cairo_surface_t* CImage::Surface() const
{
    // The pixels are shared and never change once made; only a deferred
    // image's first call makes them.
    return m_pixels ? const_cast<CPixels&>(*m_pixels).Get() : nullptr;
}

CColor255 CImage::PixelAt(int x, int y) const
{
    if (!m_pixels || x < 0 || y < 0 || x >= PixelWidth() || y >= PixelHeight()) {
        return {0, 0, 0, 0};
    }
    cairo_surface_t* surface = Surface();
    if (surface == nullptr) {
        return {0, 0, 0, 0};
    }
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface);
    uint32_t word;
    std::memcpy(&word, row + static_cast<size_t>(x) * 4, 4);
    // The high byte of an RGB24 word is undefined, so it is not taken as alpha.
    const unsigned a = IsOpaqueSurface(surface) ? 255 : word >> 24;
    // Undoes the premultiplication, rounding to nearest: c = 64 at a = 128 gives (16320 + 64) /
    // 128 = 128. Alpha 0 would divide by zero, and min holds a colour larger than its alpha to
    // 255.
    auto plain = [a](unsigned c) {
        return static_cast<uint8_t>(a == 0 ? 0 : std::min<unsigned>(255, (c * 255 + a / 2) / a));
    };
    return {plain((word >> 16) & 0xFF), plain((word >> 8) & 0xFF), plain(word & 0xFF), static_cast<uint8_t>(a)};
}

CImage CImage::Part(const CRect& pixelRect) const
{
    if (!m_pixels) {
        return {};
    }
    // Cutting to the image keeps the copy inside the source, as CopyRect needs: (-5, 10, 20, 20)
    // of a 100 x 100 image leaves (0, 10, 15, 20).
    const CRect cut = Intersection(Integral(pixelRect), MakeRect(0, 0, PixelWidth(), PixelHeight()));
    if (IsEmpty(cut)) {
        return {};
    }
    const int x0 = static_cast<int>(cut.origin.x), y0 = static_cast<int>(cut.origin.y);
    const int width = static_cast<int>(cut.size.width), height = static_cast<int>(cut.size.height);
    const bool opaque = IsOpaque();
    // The flag stays set after decoding, so a part taken later is deferred as well; it can be read
    // without a lock because it is fixed before the pixels are shared.
    if (m_pixels->deferred) {
        // A part of a picture not yet decoded waits for it as well.
        return Deferred(width, height, opaque, m_scale,
                        [source = *this, x0, y0, width, height, opaque](std::shared_ptr<void>&) -> cairo_surface_t* {
                            cairo_surface_t* pixels = source.Surface();
                            return pixels ? CopyRect(pixels, x0, y0, width, height, opaque) : nullptr;
                        });
    }
    cairo_surface_t* copy = CopyRect(m_pixels->surface, x0, y0, width, height, opaque);
    return copy ? Wrap(copy, m_scale, nullptr) : CImage();
}

CImage CImage::WithClearedRect(const CRect& pointRect) const
{
    if (!m_pixels) {
        return {};
    }
    cairo_surface_t* source = Surface();
    // The copy has an alpha channel even when the source is opaque, or the cleared rectangle could
    // not be transparent.
    cairo_surface_t* copy = source ? NewSurface(PixelWidth(), PixelHeight(), false) : nullptr;
    if (copy == nullptr) {
        return {};
    }
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    // One infinite or NaN member makes the sum non-finite; such a rectangle, like an empty one,
    // clears nothing.
    if (!IsEmpty(pointRect) &&
        std::isfinite(pointRect.origin.x + pointRect.origin.y + pointRect.size.width + pointRect.size.height)) {
        // From here units are points: at scale 2 the rectangle (10, 10, 20, 20) clears pixels 20
        // to 59 on both axes.
        cairo_scale(cr, m_scale, m_scale);
        cairo_rectangle(cr, MinX(pointRect), MinY(pointRect), Width(pointRect), Height(pointRect));
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return Wrap(copy, m_scale, nullptr);
}

CImage CImage::Stretchable(int leftCap, int topCap) const
{
    // The copy shares m_pixels, so PixelsKey stays the same and only the caps differ; negative
    // caps become 0.
    CImage image = *this;
    image.m_leftCap = std::max(0, leftCap);
    image.m_topCap = std::max(0, topCap);
    return image;
}

} // namespace pf
