/*
 * Draws paths, DIB images, bitmaps and glyphs onto cairo-backed canvases for one render device. A
 * drawing call takes the canvas it was given, lets the topmost open layer replace it, builds a
 * paint from the pen, brush or image defaults plus the device's blend mode, and hands both to the
 * canvas. DIB input is first decoded to a raster, then optionally tinted, colour-keyed or masked
 * pixel by pixel before it is drawn. Layers form a stack that BeginLayer and EndLayer push and
 * pop, so those calls must pair up. The device also keeps a glyph colour table and scratch buffer
 * between glyph draws.
 */
#include "Engine/Render/Device/PDFDrawDevice.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Image/DIBHeader.h"
#include "Engine/Render/Image/PDFDrawBitmap.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Largest off-diagonal matrix term still treated as no rotation or skew. Over 1000 source pixels
// it shifts the far edge by at most 0.1 pixel.
constexpr double kFlipTolerance = 0.0001;
// Enlargements of at least this much on both axes draw samples as blocks.
constexpr double kBlockEnlargement = 2.0;
// The value of an antiAlias argument that forces smoothing on. Other values leave the pen's or
// brush's own setting alone; they do not turn smoothing off.
constexpr int kAntiAliasMode = 4;

// Holds the mutex for the life of a scope, so the early returns in the drawing methods release it
// too.
class CLockGuard {
public:
    explicit CLockGuard(MutexHandle mutex) : m_mutex(mutex) { MutexLock(m_mutex); }
    ~CLockGuard() { MutexUnlock(m_mutex); }

private:
    MutexHandle m_mutex;
};

// Restores a path's fill rule when the operation ends.
class CFillRuleScope {
public:
    CFillRuleScope(CPathData& path, int rule) : m_path(path), m_saved(path.FillRule())
    {
        // Rule 0 selects even-odd and 1 selects winding. With another value the path keeps the
        // rule it came with, and the destructor then restores that same rule.
        if (rule == 0)
            path.SetFillRule(PathFillRule::kEvenOdd);
        else if (rule == 1)
            path.SetFillRule(PathFillRule::kWinding);
    }
    ~CFillRuleScope() { m_path.SetFillRule(m_saved); }

private:
    // A reference to the caller's path, which must outlive the scope because the destructor writes
    // to it.
    CPathData& m_path;
    PathFillRule m_saved;
};

// Weighted grey of a pixel with blue in the low byte, then green, then red. The weights 113, 604
// and 307 add up to 1024, so the shift by 10 divides by their sum and white gives exactly 255.
unsigned Luminance(uint32_t p) { return ((p & 0xFF) * 113 + ((p >> 16) & 0xFF) * 307 + ((p >> 8) & 0xFF) * 604) >> 10; }

// The image mask: dark samples paint the colour, white samples nothing.
uint32_t Tint(uint32_t pixel, const uint8_t* bgr)
{
    // The inverted grey becomes the alpha: a black sample has luminance 0 and gives the colour at
    // alpha 255, a sample of luminance 200 gives alpha 55. The sample's own alpha byte is not
    // read.
    return PremultiplyARGB(255 - Luminance(pixel), bgr[2], bgr[1], bgr[0]);
}

// Recolours a raster in place as an image mask. The three colour bytes are in blue, green, red
// order.
void TintBitmap(CRasterBitmap& raster, const uint8_t* bgr)
{
    raster.BeginDirectAccess();
    // For an indexed raster it is enough to recolour the 256 palette entries; the pixel indexes
    // stay as they are and pick up the new colours.
    if (raster.Format() == RasterFormat::kIndex8) {
        for (int i = 0; i < 256; ++i)
            raster.Palette()[i] = Tint(raster.Palette()[i], bgr);
    } else {
        // Any format other than the indexed one is read here as 32-bit pixels.
        for (int y = 0; y < raster.Height(); ++y) {
            uint32_t* row = raster.Row32(y);
            for (int x = 0; x < raster.Width(); ++x)
                row[x] = Tint(row[x], bgr);
        }
    }
    raster.EndDirectAccess();
}

// Turns the raster upside down by swapping rows from both ends inwards. With 5 rows, 0 swaps with
// 4 and 1 with 3, and the middle row stays where it is.
void FlipRows(CRasterBitmap& raster)
{
    raster.BeginDirectAccess();
    // Pixel bytes of one row without stride padding, so padding bytes are neither copied nor
    // overwritten.
    size_t bytes = static_cast<size_t>(raster.Width()) * raster.BytesPerPixel();
    std::vector<uint8_t> tmp(bytes);
    for (int top = 0, bottom = raster.Height() - 1; top < bottom; ++top, --bottom) {
        std::memcpy(tmp.data(), raster.Row8(top), bytes);
        std::memcpy(raster.Row8(top), raster.Row8(bottom), bytes);
        std::memcpy(raster.Row8(bottom), tmp.data(), bytes);
    }
    raster.EndDirectAccess();
}

// Pixels whose colour lies within [low, high] become transparent.
void ApplyColorKey(CRasterBitmap& raster, const uint8_t* low, const uint8_t* high)
{
    // Only 32-bit pixels are keyed; a raster in another format comes back unchanged.
    if (raster.Format() != RasterFormat::kARGB32)
        return;
    // One channel with its bounds reversed cancels the whole key, not just the test on that
    // channel.
    for (int i = 0; i < 3; ++i)
        if (high[i] < low[i])
            return;
    raster.BeginDirectAccess();
    for (int y = 0; y < raster.Height(); ++y) {
        uint32_t* row = raster.Row32(y);
        for (int x = 0; x < raster.Width(); ++x) {
            uint32_t p = row[x];
            unsigned a = p >> 24;
            // A fully transparent pixel has no colour left to compare and is already in the state
            // the key would give it.
            if (!a)
                continue;
            bool inside = true;
            for (int c = 0; c < 3 && inside; ++c) {
                // The stored channels are premultiplied while the bounds are plain colours, so
                // alpha is divided out first. At alpha 255 the value is unchanged; at alpha 127 a
                // stored 64 becomes 64 * 256 / 128 = 128. Channel 0 is the low byte, so the bounds
                // run blue, green, red.
                unsigned v = ((p >> (8 * c)) & 0xFF) * 256 / (a + 1);
                inside = v >= low[c] && v <= high[c];
            }
            if (inside)
                row[x] = 0;
        }
    }
    raster.EndDirectAccess();
}

// Decodes a DIB into a bitmap owned by the returned pointer. Missing input or a decode that yields
// no pixels gives null, which the callers take as nothing to draw.
std::unique_ptr<CPDFDrawBitmap> DecodeDIB(const void* header, const void* bits, bool encoded)
{
    if (!header || !bits)
        return nullptr;
    auto bitmap = std::make_unique<CPDFDrawBitmap>(static_cast<const DIBInfoHeader*>(header), bits, encoded);
    if (!bitmap->HasPixels())
        return nullptr;
    // An encoded image stores its top row first, a DIB its bottom row.
    if (encoded)
        FlipRows(bitmap->Raster());
    return bitmap;
}

long DeviceRoundHalfAway(double v)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up as 0 along with infinities and huge values.
    if (!(std::fabs(v) < 1e15))
        return 0;
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return std::lround(v);
}

// Source over destination for premultiplied pixels, with the rasteriser's
// rounding: each channel becomes s + d * (255 - alpha of s) / 255, x / 255
// rounded as (x + 0x80 + ((x + 0x80) >> 8)) >> 8. Two channels go at once;
// neither spills into the other, and a premultiplied sum stays within 255.
inline uint32_t OverPixel(uint32_t s, uint32_t d)
{
    const uint32_t inverse = 255 - (s >> 24);
    // An opaque source hides the destination completely, so the arithmetic can be skipped.
    if (inverse == 0)
        return s;
    // Works on two channels held in 16-bit fields. The largest field is 255 * 255 + 128 = 65153,
    // and the carry term adds at most 254, so it stays below 65536. For inverse 127 and channel
    // 255: 32385 + 128 = 32513, plus 127 is 32640, and the shift leaves 127.
    auto scale = [inverse](uint32_t two) {
        uint32_t t = (two & 0x00FF00FFu) * inverse + 0x00800080u;
        t = (t + ((t >> 8) & 0x00FF00FFu)) >> 8;
        return t & 0x00FF00FFu;
    };
    // The first call scales blue and red, the second green and alpha after moving them down by 8
    // bits; the shift back puts them in their own places again.
    return s + (scale(d) | (scale(d >> 8) << 8));
}

// A glyph wholly inside the clip of a canvas that only moves by whole
// pixels, drawn with the plain source-over blend, is blended straight into
// the store: the same bytes the rasteriser would write, without a surface
// per glyph. False when the canvas must draw it.
bool BlendGlyphInPlace(CDrawCanvas& canvas, const GlyphCoverageImage& glyph, int x, int y, const uint32_t table[256],
                       cairo_operator_t op)
{
    const cairo_matrix_t& m = canvas.Matrix();
    CRasterBitmap* target = canvas.Target();
    // The scale and skew terms are compared exactly: a matrix that is even slightly off needs
    // resampling, which a plain copy of coverage cannot give.
    if (op != CAIRO_OPERATOR_OVER || glyph.mode != 0 || !canvas.IsValid() || m.xx != 1 || m.yy != 1 || m.xy != 0 ||
        m.yx != 0 || target == nullptr || !target->HasPixels() || target->Format() != RasterFormat::kARGB32)
        return false;
    const double left = x + m.x0;
    const double top = y + m.y0;
    // The negated form also rejects NaN positions. Once this test has passed, the position is a
    // whole number inside the target, so the casts to int below lose nothing.
    if (!(left >= 0 && top >= 0 && left + glyph.width <= target->Width() && top + glyph.rows <= target->Height()) ||
        left != std::floor(left) || top != std::floor(top))
        return false;
    const int l = static_cast<int>(left);
    const int t = static_cast<int>(top);
    // A glyph that the clip cuts, even by one pixel, goes back to the canvas, because the loop
    // below does no clipping of its own.
    if (!canvas.Clip().ContainsRect(l, t, l + glyph.width, t + glyph.rows))
        return false;
    target->BeginDirectAccess();
    for (int row = 0; row < glyph.rows; ++row) {
        const uint8_t* coverage = glyph.buffer + static_cast<ptrdiff_t>(row) * glyph.pitch;
        uint32_t* pixels = target->Row32(t + row) + l;
        for (int column = 0; column < glyph.width; ++column) {
            // The table turns a coverage byte into the finished premultiplied colour. Zero
            // coverage leaves the destination pixel as it is.
            if (coverage[column] != 0)
                pixels[column] = OverPixel(table[coverage[column]], pixels[column]);
        }
    }
    target->EndDirectAccess();
    return true;
}

// Both sides list the terms in the same order: a point maps to x' = a*x + c*y + e and y' = b*x +
// d*y + f.
cairo_matrix_t ToCairo(const CFloatMatrix& m)
{
    cairo_matrix_t out;
    cairo_matrix_init(&out, m.a, m.b, m.c, m.d, m.e, m.f);
    return out;
}

} // namespace

// Maps the device's blend mode number to a cairo operator. Codes outside 2 to 16, including 0, 1
// and negative ones, fall back to plain source-over.
cairo_operator_t BlendModeOperator(int code)
{
    switch (code) {
    case 2:
        return CAIRO_OPERATOR_MULTIPLY;
    case 3:
        return CAIRO_OPERATOR_SCREEN;
    case 4:
        return CAIRO_OPERATOR_OVERLAY;
    case 5:
        return CAIRO_OPERATOR_DARKEN;
    case 6:
        return CAIRO_OPERATOR_LIGHTEN;
    case 7:
        return CAIRO_OPERATOR_COLOR_DODGE;
    case 8:
        return CAIRO_OPERATOR_COLOR_BURN;
    case 9:
        return CAIRO_OPERATOR_HARD_LIGHT;
    case 10:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case 11:
        return CAIRO_OPERATOR_DIFFERENCE;
    case 12:
        return CAIRO_OPERATOR_EXCLUSION;
    case 13:
        return CAIRO_OPERATOR_HSL_HUE;
    case 14:
        return CAIRO_OPERATOR_HSL_SATURATION;
    case 15:
        return CAIRO_OPERATOR_HSL_COLOR;
    case 16:
        return CAIRO_OPERATOR_HSL_LUMINOSITY;
    default:
        return CAIRO_OPERATOR_OVER;
    }
}

CPDFDrawDevice::CPDFDrawDevice() : m_mutex(MutexCreate())
{
    // These are the defaults for image draws. BlendedImagePaint copies them, so a single draw can
    // change its paint without touching them.
    m_imagePaint.antiAlias = true;
    m_imagePaint.filterBitmap = true;
}

CPDFDrawDevice::~CPDFDrawDevice()
{
    // Drops canvases of layers that were never ended while the mutex still exists.
    m_layers.clear();
    MutexDestroy(m_mutex);
}

// The topmost open layer replaces whatever canvas the caller passes, so callers can go on using
// the page canvas while drawing lands in the layer. The result is null only when no layer is open
// and the given canvas is null.
CDrawCanvas* CPDFDrawDevice::Current(CDrawCanvas* given) { return m_layers.empty() ? given : m_layers.back().get(); }

CDrawPaint CPDFDrawDevice::BlendedImagePaint() const
{
    CDrawPaint paint = m_imagePaint;
    paint.op = BlendModeOperator(m_blendMode);
    return paint;
}

// Opens a layer and returns its bitmap, which the caller owns. The layer's canvas is built on a
// raw pointer to that bitmap's raster, so the bitmap has to stay alive until EndLayer. On failure
// it returns null and leaves the stack as it was, so no EndLayer is due.
CPDFDrawBitmap* CPDFDrawDevice::BeginLayer(int width, int height)
{
    CPDFDrawBitmap* layer = CreateBitmap(width, height);
    if (!layer)
        return nullptr;
    CRasterBitmap& raster = layer->Raster();
    // Clears to transparent so that parts of the layer nobody draws on leave the page visible when
    // the bitmap is composited.
    for (int y = 0; y < raster.Height(); ++y)
        std::fill_n(raster.Row32(y), raster.Width(), 0u);
    raster.SetOpaque(false);
    auto canvas = std::make_unique<CDrawCanvas>(&raster);
    if (!canvas->IsValid()) {
        delete layer;
        return nullptr;
    }
    m_layers.push_back(std::move(canvas));
    return layer;
}

// Discards the top canvas; the bitmap from BeginLayer remains with the caller, ready to be drawn.
// A surplus call does nothing.
void CPDFDrawDevice::EndLayer()
{
    if (!m_layers.empty())
        m_layers.pop_back();
}

namespace {

// The page starts opaque whatever the buffer held. A caller's page is
// mostly opaque already (cleared to white): each row is only read, in one
// pass that the compiler turns into wide loads, and written where some pixel
// lacks its alpha. Alpha is the high byte of each little-endian pixel.
void MakeOpaque(const __EK_BITMAPBUFFER_DEV& target)
{
    // The alpha is written below as byte 3 of each pixel, which is the high byte only on a
    // little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    constexpr uint32_t kAlpha = 0xFF000000u;
    const size_t width = static_cast<size_t>(target.nWidth);
    for (int y = 0; y < target.nHeight; ++y) {
        uint8_t* row = target.pData + static_cast<size_t>(y) * target.nStride;
        // Collects the AND of all pixels in the row. Its high byte stays 0xFF only if every pixel
        // has full alpha; a single cleared bit anywhere shows up here.
        uint32_t all = kAlpha;
        size_t x = 0;
#if defined(__SSE2__)
        __m128i wide = _mm_set1_epi32(-1);
        // Sixteen pixels a step, in two chains: a page drawn on pixels already
        // white is checked here in full.
        __m128i other = wide;
        // A row of 23 pixels takes one step of sixteen here, one group of four in the next loop,
        // and its last three pixels singly.
        for (; x + 16 <= width; x += 16) {
            const uint8_t* at = row + 4 * x;
            wide = _mm_and_si128(wide, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16))));
            other = _mm_and_si128(other, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32)),
                                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 48))));
        }
        wide = _mm_and_si128(wide, other);
        for (; x + 4 <= width; x += 4)
            wide = _mm_and_si128(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x)));
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), wide);
        // Folds the four lanes into one word, so the scalar loop can carry on with the same
        // running AND.
        all &= lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
        // Handles the pixels left over from the wide loops, or the whole row when SSE2 is absent.
        // Copying through memcpy makes no demand on the alignment of the row.
        for (; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + 4 * x, 4);
            all &= pixel;
        }
        if ((all & kAlpha) == kAlpha)
            continue;
        // Sets the alpha byte across the whole row and leaves the three colour bytes alone.
        for (size_t x = 0; x < width; ++x)
            row[4 * x + 3] = 0xFF;
    }
}

} // namespace

// Builds the page canvas over a caller's bitmap buffer. The caller receives ownership and gives it
// back through ReleaseCanvas. Null means an unsuitable kind, a missing or empty buffer, or a
// failed wrap.
CDrawCanvas* CPDFDrawDevice::CreateTargetCanvas(int kind, __EK_BITMAPBUFFER_DEV* target, double* xResolution,
                                                double* yResolution)
{
    if (kind != kTargetBitmapBuffer || !target || target->nWidth <= 0 || target->nHeight <= 0 || target->nDpi <= 0 ||
        !target->pData)
        return nullptr;
    // The resolution is stored and reported before the buffer is fully validated, so these outputs
    // can be set even when the call then returns null.
    m_resolutionX = m_resolutionY = target->nDpi;
    if (xResolution)
        *xResolution = target->nDpi;
    if (yResolution)
        *yResolution = target->nDpi;
    if (!IsValidBitmapBuffer(target))
        return nullptr;
    auto raster = std::make_unique<CRasterBitmap>();
    if (!raster->WrapExternal(target->pData, target->nWidth, target->nHeight, target->nStride))
        return nullptr;
    // Either the page is wiped to white, or its existing colours are kept and only the alpha is
    // made full. Both happen after the buffer checks, so a rejected buffer is not written to.
    if (m_whiteTargets)
        FillOpaqueWhite(*target);
    else
        MakeOpaque(*target);
    auto canvas = std::make_unique<CDrawCanvas>(std::move(raster));
    if (!canvas->IsValid())
        return nullptr;
    return canvas.release();
}

// Opens no surface of its own: it remembers the canvas and returns the same one, and the four
// bounds are ignored.
CDrawCanvas* CPDFDrawDevice::BeginGroup(CDrawCanvas* canvas, double, double, double, double)
{
    m_groupCanvas = canvas;
    return canvas;
}

void CPDFDrawDevice::ReleaseCanvas(CDrawCanvas* canvas)
{
    // Forgets the group canvas before deleting it, so that the member does not keep pointing at a
    // freed object.
    if (canvas == m_groupCanvas)
        m_groupCanvas = nullptr;
    delete canvas;
    // The glyph scratch only grows while a page is drawn; clearing and shrinking it here asks for
    // its memory back.
    m_glyphScratch.clear();
    m_glyphScratch.shrink_to_fit();
}

// Shifts the top layer alone. The canvas argument is ignored, and without an open layer nothing
// moves, not even the page.
void CPDFDrawDevice::TranslateLayer(CDrawCanvas*, int dx, int dy)
{
    if (!m_layers.empty())
        m_layers.back()->Translate(dx, dy);
}

// Acts on the topmost layer if there is one. A save and its restore therefore have to run with the
// same layer on top, or the restore reaches a different canvas. Returns 0 when there is no canvas.
int CPDFDrawDevice::SaveCanvas(CDrawCanvas* canvas)
{
    CDrawCanvas* c = Current(canvas);
    return c ? c->Save() : 0;
}

void CPDFDrawDevice::RestoreCanvas(CDrawCanvas* canvas)
{
    if (CDrawCanvas* c = Current(canvas))
        c->Restore();
}

// Reports a fixed 72 on both axes, whatever resolution CreateTargetCanvas stored. Either pointer
// may be null.
void CPDFDrawDevice::GetResolution(double* x, double* y)
{
    if (x)
        *x = 72;
    if (y)
        *y = 72;
}

// Takes the same mutex that StrokePath, FillPath, StrokePathWithBrush, DrawDIBMasked and
// DrawGlyphBitmap lock for themselves. Calling those between Lock and Unlock on one thread
// therefore relies on the mutex being re-entrant.
int CPDFDrawDevice::Lock()
{
    MutexLock(m_mutex);
    return 1;
}

int CPDFDrawDevice::Unlock()
{
    MutexUnlock(m_mutex);
    return 1;
}

// Returns a new path in either case, a clone or an empty one, which the caller owns.
CDrawPath* CPDFDrawDevice::CreatePath(CDrawPath* source) { return source ? source->Clone() : new CDrawPath(); }

void CPDFDrawDevice::ClipRect(CDrawCanvas* canvas, const CDoubleRect* rect, int operation)
{
    CDrawCanvas* c = Current(canvas);
    if (!c || !rect)
        return;
    CDoubleRect r = *rect;
    r.Normalize();
    c->ClipRect(r.left, r.top, r.right, r.bottom, RegionOpFromCode(operation));
}

void CPDFDrawDevice::ClipPath(CDrawCanvas* canvas, CDrawPath* path, int operation, int fillRule)
{
    CDrawCanvas* c = Current(canvas);
    if (!c || !path || !path->Data())
        return;
    // The fill rule is changed on the caller's own path, and only for the duration of this clip.
    CFillRuleScope rule(*path->Data(), fillRule);
    c->ClipPath(*path->Data(), RegionOpFromCode(operation));
}

// Intersects the clip with several polygons taken as one path. The points are x, y pairs stored
// back to back, and counts holds the number of points in each polygon.
void CPDFDrawDevice::ClipPolygons(CDrawCanvas* canvas, const float* points, const int* counts, int polygonCount,
                                  int fillRule)
{
    CDrawCanvas* c = Current(canvas);
    if (!c || !points || !counts || polygonCount <= 0)
        return;
    CPathData path;
    const float* p = points;
    for (int i = 0; i < polygonCount; ++i) {
        // A count of zero or less adds nothing and consumes no points.
        if (counts[i] <= 0)
            continue;
        path.MoveTo(p[0], p[1]);
        for (int k = 1; k < counts[i]; ++k)
            path.LineTo(p[2 * k], p[2 * k + 1]);
        path.Close();
        // Moves on to the next polygon. With counts 3 and 4, the first reads floats 0 to 5 and the
        // second floats 6 to 13.
        p += 2 * static_cast<size_t>(counts[i]);
    }
    // Here every non-zero rule means winding, unlike ClipPath, where values other than 0 and 1
    // keep the path's own rule.
    path.SetFillRule(fillRule == 0 ? PathFillRule::kEvenOdd : PathFillRule::kWinding);
    c->ClipPath(path, RegionOp::kIntersect);
}

// Narrows the top layer's clip to that of the lower layer drawing into the given bitmap. Without
// such a layer, or with fewer than two layers, the clip stays as it is.
void CPDFDrawDevice::ClipLayerLike(CDrawBitmap* target)
{
    if (target == nullptr || m_layers.size() < 2)
        return;
    // Both are pixels of one size and place: the clip goes over as it is.
    for (size_t i = m_layers.size() - 1; i-- > 0;) {
        if (m_layers[i]->Target() == &target->Raster()) {
            m_layers.back()->ClipRegion(m_layers[i]->Clip(), RegionOp::kIntersect);
            return;
        }
    }
}

// Copies the pixels under a bitmap placed at (left, top) on the current canvas into that bitmap.
// Parts beyond the canvas's raster become transparent. On false the bitmap is untouched. It must
// not be the raster being read, since each row is cleared before it is filled.
bool CPDFDrawDevice::CopyBackdrop(CDrawCanvas* canvas, int left, int top, CDrawBitmap* into)
{
    CDrawCanvas* c = Current(canvas);
    if (c == nullptr || c->Target() == nullptr || into == nullptr)
        return false;
    // Layers only ever shift the device's pixels; anything else has no
    // pixel-for-pixel backdrop.
    const cairo_matrix_t& m = c->Matrix();
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != std::round(m.x0) || m.y0 != std::round(m.y0) ||
        std::fabs(m.x0) > INT32_MAX / 2 || std::fabs(m.y0) > INT32_MAX / 2)
        return false;
    CRasterBitmap& from = *c->Target();
    CRasterBitmap& to = into->Raster();
    // Adds in 64 bits, so a large position plus a large shift cannot overflow.
    const int64_t x0 = int64_t(left) + int64_t(m.x0);
    const int64_t y0 = int64_t(top) + int64_t(m.y0);
    from.BeginDirectAccess();
    to.BeginDirectAccess();
    for (int y = 0; y < to.Height(); ++y) {
        uint32_t* out = to.Row32(y);
        std::fill_n(out, to.Width(), 0u);
        const int64_t row = y0 + y;
        if (row < 0 || row >= from.Height())
            continue;
        const uint32_t* in = from.Row32(int(row));
        // The columns that exist in both rasters. With x0 = -3, a source 5 wide and a copy 10
        // wide, first is 3 and last is 8, so columns 3 to 7 receive source pixels 0 to 4. Without
        // overlap, last is not above first and the loop does not run.
        const int64_t first = std::max<int64_t>(0, -x0);
        const int64_t last = std::min<int64_t>(to.Width(), int64_t(from.Width()) - x0);
        for (int64_t x = first; x < last; ++x)
            out[x] = in[x0 + x];
    }
    to.EndDirectAccess();
    from.EndDirectAccess();
    return true;
}

bool CPDFDrawDevice::GetClipBounds(CDrawCanvas* canvas, CDoubleRect* bounds)
{
    CDrawCanvas* c = Current(canvas);
    if (!bounds)
        return false;
    if (!c) {
        *bounds = CDoubleRect();
        return false;
    }
    // The bounds are asked for with a margin argument of 1, and each edge is brought back in by 1
    // afterwards.
    if (!c->GetLocalClipBounds(bounds, 1))
        return false;
    *bounds = CDoubleRect(bounds->left + 1, bounds->top + 1, bounds->right - 1, bounds->bottom - 1);
    return true;
}

// Turns the rectangle into a path and leaves the locking, null checks and blend mode to
// StrokePath. The last two arguments are ignored.
void CPDFDrawDevice::StrokeRect(CDrawCanvas* canvas, CDrawPen* pen, const CDoubleRect* rect, int antiAlias, int, int)
{
    if (!rect)
        return;
    CDoubleRect r = *rect;
    r.Normalize();
    CDrawPath path;
    path.AddRectangle(r.left, r.top, r.Width(), r.Height());
    StrokePath(canvas, pen, &path, antiAlias);
}

void CPDFDrawDevice::StrokePath(CDrawCanvas* canvas, CDrawPen* pen, CDrawPath* path, int antiAlias)
{
    CLockGuard lock(m_mutex);
    CDrawCanvas* c = Current(canvas);
    if (!c || !pen || !path || !path->Data())
        return;
    // Works on a copy of the pen's paint, so smoothing and blend mode set for this call do not
    // stick to the pen.
    CDrawPaint paint = pen->Paint();
    if (antiAlias == kAntiAliasMode)
        paint.antiAlias = true;
    paint.op = BlendModeOperator(m_blendMode);
    c->DrawPath(*path->Data(), paint);
}

void CPDFDrawDevice::FillRect(CDrawCanvas* canvas, CDrawBrush* brush, const CDoubleRect* rect, int fillRule,
                              int antiAlias, int, int)
{
    if (!rect)
        return;
    CDoubleRect r = *rect;
    r.Normalize();
    // A side shorter than one unit is widened to one, so a hairline rectangle still covers some
    // area: left 10 and right 10.25 becomes 10 to 11. The left and top edges stay in place.
    if (r.Width() < 1)
        r.right = r.left + 1;
    if (r.Height() < 1)
        r.bottom = r.top + 1;
    CDrawPath path;
    path.AddRectangle(r.left, r.top, r.Width(), r.Height());
    FillPath(canvas, brush, &path, fillRule, antiAlias, 0, 0, 0, 0);
}

void CPDFDrawDevice::FillPath(CDrawCanvas* canvas, CDrawBrush* brush, CDrawPath* path, int fillRule, int antiAlias, int,
                              int, int, int outline)
{
    CLockGuard lock(m_mutex);
    CDrawCanvas* c = Current(canvas);
    if (!c || !brush || !path || !path->Data())
        return;
    CFillRuleScope rule(*path->Data(), fillRule);
    cairo_operator_t op = BlendModeOperator(m_blendMode);
    // The outline goes down first, so the fill lies on top wherever the two overlap. It needs both
    // the caller's flag and a brush that has an outline.
    if (outline && brush->HasOutline()) {
        CDrawPaint edge = brush->OutlinePaint();
        if (antiAlias == kAntiAliasMode)
            edge.antiAlias = true;
        edge.op = op;
        c->DrawPath(*path->Data(), edge);
    }
    CDrawPaint paint = brush->FillPaint();
    if (antiAlias == kAntiAliasMode)
        paint.antiAlias = true;
    paint.op = op;
    c->DrawPath(*path->Data(), paint);
}

void CPDFDrawDevice::StrokePathWithBrush(CDrawCanvas* canvas, CDrawBrush* brush, CDrawPen* pen, CDrawPath* path, int,
                                         int antiAlias)
{
    CLockGuard lock(m_mutex);
    CDrawCanvas* c = Current(canvas);
    if (!c || !brush || !pen || !path || !path->Data())
        return;
    // The stroke's outline with the pen's geometry, painted as the brush fills.
    const CDrawPaint& fill = brush->FillPaint();
    // Starts from the pen to keep its stroke settings, then replaces colour, shader and filtering
    // with the brush's. Smoothing comes on if either the brush or the argument asks for it.
    CDrawPaint paint = pen->Paint();
    paint.color = fill.color;
    paint.shader = fill.shader;
    paint.antiAlias = fill.antiAlias || antiAlias == kAntiAliasMode;
    paint.filterBitmap = fill.filterBitmap;
    paint.op = BlendModeOperator(m_blendMode);
    c->DrawPath(*path->Data(), paint);
}

// The caller owns the result. Null means that no pixels could be had for that size.
CPDFDrawBitmap* CPDFDrawDevice::CreateBitmap(int width, int height)
{
    auto* bitmap = new CPDFDrawBitmap(width, height);
    if (!bitmap->HasPixels()) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

CPDFDrawBitmap* CPDFDrawDevice::CreateBitmapFromDIB(const void* header, const void* bits)
{
    return DecodeDIB(header, bits, false).release();
}

// Common route for the DIB calls that stretch a source rectangle into a destination. The colour
// key applies when both bounds are present and changes only the decoded copy, not the caller's
// bits.
void CPDFDrawDevice::DrawDIBPart(CDrawCanvas* canvas, const uint8_t* low, const uint8_t* high,
                                 const CDoubleRect& destination, double sourceLeft, double sourceTop,
                                 double sourceRight, double sourceBottom, const void* header, const void* bits)
{
    CDrawCanvas* c = Current(canvas);
    if (!c)
        return;
    std::unique_ptr<CPDFDrawBitmap> image = DecodeDIB(header, bits, false);
    if (!image)
        return;
    if (low && high)
        ApplyColorKey(image->Raster(), low, high);
    // The source rectangle is put on whole pixels, each edge rounded by itself: edges 0.5 and 3.4
    // become 1 and 3.
    CDoubleRect source(DeviceRoundHalfAway(sourceLeft), DeviceRoundHalfAway(sourceTop),
                       DeviceRoundHalfAway(sourceRight), DeviceRoundHalfAway(sourceBottom));
    CDoubleRect dest(static_cast<float>(destination.left), static_cast<float>(destination.top),
                     static_cast<float>(destination.right), static_cast<float>(destination.bottom));
    c->DrawImageRect(image->Raster(), &source, dest, BlendedImagePaint());
}

void CPDFDrawDevice::DrawDIBRect(CDrawCanvas* canvas, const CDoubleRect* destination, double sourceLeft,
                                 double sourceTop, double sourceRight, double sourceBottom, const void* header,
                                 const void* bits)
{
    if (destination)
        DrawDIBPart(canvas, nullptr, nullptr, *destination, sourceLeft, sourceTop, sourceRight, sourceBottom, header,
                    bits);
}

void CPDFDrawDevice::DrawDIBRectColorKey(CDrawCanvas* canvas, const uint8_t* low, const uint8_t* high,
                                         const CDoubleRect* destination, double sourceLeft, double sourceTop,
                                         double sourceRight, double sourceBottom, const void* header, const void* bits)
{
    // Both bounds are required here. Leaving one out draws nothing rather than drawing the image
    // without a key.
    if (destination && low && high)
        DrawDIBPart(canvas, low, high, *destination, sourceLeft, sourceTop, sourceRight, sourceBottom, header, bits);
}

void CPDFDrawDevice::DrawDIBColorKey(CDrawCanvas* canvas, const uint8_t* low, const uint8_t* high,
                                     CDoubleRect destination, double sourceLeft, double sourceTop, double sourceRight,
                                     double sourceBottom, const void* header, const void* bits)
{
    DrawDIBRectColorKey(canvas, low, high, &destination, sourceLeft, sourceTop, sourceRight, sourceBottom, header,
                        bits);
}

void CPDFDrawDevice::DrawDIBAt(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits)
{
    DrawMaskDIBAt(canvas, x, y, header, bits, nullptr, 0);
}

// Draws the image at its position without a source or destination rectangle. The colour matters
// only in image mask mode; otherwise, or with a null colour, the image keeps its own colours.
void CPDFDrawDevice::DrawMaskDIBAt(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits,
                                   const uint8_t* color, int maskMode)
{
    CDrawCanvas* c = Current(canvas);
    if (!c)
        return;
    std::unique_ptr<CPDFDrawBitmap> image = DecodeDIB(header, bits, false);
    if (!image)
        return;
    if (maskMode == kImageMaskMode && color)
        TintBitmap(image->Raster(), color);
    c->DrawImage(image->Raster(), x, y, BlendedImagePaint());
}

// Draws a DIB through a matrix that maps image pixels to canvas units. Without rotation or flip
// the target rectangle is rounded out to whole pixels, a purely vertical flip gets a snapped
// matrix, and anything else goes through the matrix as given.
void CPDFDrawDevice::DrawDIB(CDrawCanvas* canvas, const CFloatMatrix* matrix, const void* header, const void* bits,
                             const uint8_t* color, int maskMode, int, int, int encoded)
{
    CDrawCanvas* c = Current(canvas);
    if (!c || !header)
        return;
    std::unique_ptr<CPDFDrawBitmap> image = DecodeDIB(header, bits, encoded != 0);
    if (!image)
        return;
    if (maskMode == kImageMaskMode && color)
        TintBitmap(image->Raster(), color);
    const auto* h = static_cast<const DIBInfoHeader*>(header);
    // A DIB can carry a negative height to mark its row order, so only the magnitude is used.
    // Widening to double first keeps the most negative integer from overflowing.
    double width = std::abs(static_cast<double>(h->width)), height = std::abs(static_cast<double>(h->height));
    CDrawPaint paint = BlendedImagePaint();
    CRasterBitmap& raster = image->Raster();
    // An image enlarged twice or more draws each sample as a block of
    // pixels, as an image that asks for no interpolation is drawn by other
    // readers; a slighter enlargement or a reduction stays filtered.
    if (matrix && std::hypot(matrix->a, matrix->b) >= kBlockEnlargement &&
        std::hypot(matrix->c, matrix->d) >= kBlockEnlargement)
        paint.filterBitmap = false;
    // With no matrix the image goes to the origin at one unit per pixel of the header's size.
    if (!matrix) {
        CDoubleRect r(0, 0, width, height);
        c->DrawImageRect(raster, nullptr, RoundRectOutToPixels(r), paint);
        return;
    }
    const CFloatMatrix& m = *matrix;
    // True for an image that is upright apart from being upside down: no skew beyond the
    // tolerance, x running forwards and y backwards.
    bool verticalFlipOnly = std::fabs(m.b) <= kFlipTolerance && std::fabs(m.c) <= kFlipTolerance && m.a > 0 && m.d < 0;
    if (!CFloatMatrix::HasRotationOrFlip(m) || verticalFlipOnly) {
        // Maps the corners (0, 0) and (width, height). A flip leaves the bottom above the top: f =
        // 100, d = -1 and height 50 give top 100 and bottom 50, so the scale derived from them
        // below is negative too.
        CDoubleRect r(m.e, m.f, m.a * width + m.c * height + m.e, m.b * width + m.d * height + m.f);
        RoundRectOutToPixels(r);
        if (!verticalFlipOnly) {
            c->DrawImageRect(raster, nullptr, r, paint);
            return;
        }
        // The flip stays, and the image lands on whole pixels.
        CFloatMatrix snapped;
        // The scale is recomputed from the rounded rectangle so that the image fills it exactly. A
        // size below 1 keeps the original scale, which also avoids dividing by zero.
        snapped.a = width >= 1 ? static_cast<float>((r.right - r.left) / width) : m.a;
        snapped.d = height >= 1 ? static_cast<float>((r.bottom - r.top) / height) : m.d;
        snapped.e = static_cast<float>(r.left);
        snapped.f = static_cast<float>(r.top);
        // Save and Restore keep the extra matrix from affecting later drawing on this canvas.
        c->Save();
        c->Concat(ToCairo(snapped));
        c->DrawImageRect(raster, nullptr, CDoubleRect(0, 0, width, height), paint);
        c->Restore();
        return;
    }
    c->Save();
    c->Concat(ToCairo(m));
    c->DrawImageRect(raster, nullptr, CDoubleRect(0, 0, width, height), paint);
    c->Restore();
}

// The plain case of DrawDIBMasked: the mask sits at the same position as the image and no colour
// is applied.
void CPDFDrawDevice::DrawDIBWithStencil(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits,
                                        const void* maskHeader, const void* maskBits)
{
    DrawDIBMasked(canvas, x, y, header, bits, x, y, maskHeader, maskBits, nullptr, 0);
}

// Draws an image through a second DIB used as a hard-edged stencil. Dark mask pixels keep the
// image pixel whole, light ones and everything outside the mask clear it, with no partial coverage
// between.
void CPDFDrawDevice::DrawDIBMasked(CDrawCanvas* canvas, double x, double y, const void* header, const void* bits,
                                   double maskX, double maskY, const void* maskHeader, const void* maskBits,
                                   const uint8_t* color, int maskMode)
{
    CLockGuard lock(m_mutex);
    CDrawCanvas* c = Current(canvas);
    // Infinite or NaN positions are turned away first, because the offsets are converted to int
    // further down.
    if (!c || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(maskX) || !std::isfinite(maskY))
        return;
    std::unique_ptr<CPDFDrawBitmap> image = DecodeDIB(header, bits, false);
    std::unique_ptr<CPDFDrawBitmap> mask = DecodeDIB(maskHeader, maskBits, false);
    // Palette bitmaps (a mask scaled to grey, a palette image) are read as
    // 32-bit pixels like any other.
    if (!image || !mask || !image->EnsureARGB32() || !mask->EnsureARGB32())
        return;
    if (maskMode == kImageMaskMode && color)
        TintBitmap(image->Raster(), color);
    CRasterBitmap& pixels = image->Raster();
    CRasterBitmap& stencil = mask->Raster();
    // Both bitmaps lie on whole device pixels; the mask's pixel under image
    // pixel (col, row) is (col - dx, row - dy). Offsets beyond any bitmap
    // size mean the two do not meet at all.
    const double limit = 1 << 30;
    const double offsetX = std::round(maskX - x), offsetY = std::round(maskY - y);
    // The limit of 2^30 keeps the casts and the subtractions row - dy and col - dx within int.
    // When the two are apart, every image pixel is cleared.
    const bool apart = std::fabs(offsetX) >= limit || std::fabs(offsetY) >= limit;
    const int dx = apart ? 0 : static_cast<int>(offsetX), dy = apart ? 0 : static_cast<int>(offsetY);
    pixels.BeginDirectAccess();
    for (int row = 0; row < pixels.Height(); ++row) {
        uint32_t* dst = pixels.Row32(row);
        const int maskRow = row - dy;
        const bool rowInside = !apart && maskRow >= 0 && maskRow < stencil.Height();
        const uint32_t* m = rowInside ? stencil.Row32(maskRow) : nullptr;
        for (int col = 0; col < pixels.Width(); ++col) {
            // With the image at x = 10 and the mask at 13, dx is 3: image columns 0 to 2 lie left
            // of the mask and are cleared, and column 3 reads mask column 0.
            const int maskCol = col - dx;
            if (!m || maskCol < 0 || maskCol >= stencil.Width() || Luminance(m[maskCol]) >= 128)
                dst[col] = 0;
        }
    }
    pixels.EndDirectAccess();
    c->DrawImage(pixels, x, y, BlendedImagePaint());
}

void CPDFDrawDevice::DrawBitmapWithAlpha(CDrawCanvas* canvas, double x, double y, double alpha, CDrawBitmap* bitmap,
                                         cairo_operator_t op)
{
    CDrawCanvas* c = Current(canvas);
    if (!c || !bitmap || !bitmap->HasPixels())
        return;
    CDrawPaint paint = m_imagePaint;
    paint.op = op;
    // An alpha of 1 or more, or NaN, leaves the default image paint as it is.
    if (alpha < 1) {
        // Maps the fraction to a byte: 0.5 gives 127. Zero gives -1 and is clamped to 1, so the
        // paint's alpha does not reach 0; negative infinity also becomes 1.
        double byte = std::round(alpha * 256 - 1);
        paint.SetAlpha(static_cast<unsigned>(std::clamp(std::isfinite(byte) ? byte : 1.0, 1.0, 255.0)));
    }
    c->DrawImage(bitmap->Raster(), x, y, paint);
}

void CPDFDrawDevice::DrawBitmapAlpha(CDrawCanvas* canvas, double x, double y, double alpha, CDrawBitmap* bitmap)
{
    DrawBitmapWithAlpha(canvas, x, y, alpha, bitmap, BlendModeOperator(m_blendMode));
}

// Uses the darken operator whatever blend mode the device is set to.
void CPDFDrawDevice::DrawBitmapDarken(CDrawCanvas* canvas, double x, double y, double alpha, CDrawBitmap* bitmap)
{
    DrawBitmapWithAlpha(canvas, x, y, alpha, bitmap, CAIRO_OPERATOR_DARKEN);
}

// Draws a glyph coverage image in one colour. The lock also guards the colour table and scratch
// buffer, which glyph draws share. Blending straight into the target is tried first, and a
// temporary cairo surface serves the rest.
void CPDFDrawDevice::DrawGlyphBitmap(CDrawCanvas* canvas, const GlyphCoverageImage* glyph, int x, int y, uint32_t color)
{
    CLockGuard lock(m_mutex);
    CDrawCanvas* c = Current(canvas);
    if (!c || !glyph || glyph->width <= 0 || glyph->rows <= 0 || !glyph->buffer)
        return;
    if (!CRasterBitmap::IsAcceptableSize(glyph->width, glyph->rows))
        return;
    // The table depends on colour and gamma alone, so a run of glyphs in one colour builds it
    // once.
    if (!m_glyphTableValid || color != m_glyphTableColor || m_gamma.Gamma() != m_glyphTableGamma) {
        BuildAlphaGlyphColorTable(color, m_gamma.Table(), m_glyphTable);
        m_glyphTableColor = color;
        m_glyphTableGamma = m_gamma.Gamma();
        m_glyphTableValid = true;
    }
    if (BlendGlyphInPlace(*c, *glyph, x, y, m_glyphTable, BlendModeOperator(m_blendMode)))
        return;
    size_t count = static_cast<size_t>(glyph->width) * glyph->rows;
    // The buffer is enlarged when needed and otherwise reused, so it may be larger than this
    // glyph; the rows below are packed by the glyph's own width.
    if (m_glyphScratch.size() < count)
        m_glyphScratch.resize(count);
    for (int row = 0; row < glyph->rows; ++row) {
        const uint8_t* src = glyph->buffer + static_cast<ptrdiff_t>(row) * glyph->pitch;
        uint32_t* dst = m_glyphScratch.data() + static_cast<size_t>(row) * glyph->width;
        for (int col = 0; col < glyph->width; ++col)
            dst[col] = m_glyphTable[src[col]];
    }
    // The surface draws from the scratch memory itself, with a stride of width * 4 to match the
    // packed rows.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(m_glyphScratch.data()),
                                            CAIRO_FORMAT_ARGB32, glyph->width, glyph->rows, glyph->width * 4);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        CDrawPaint plain;
        plain.op = BlendModeOperator(m_blendMode);
        c->DrawSurface(surface, glyph->width, glyph->rows, x, y, plain);
    }
    // Finishing ends cairo's use of the scratch memory before the next glyph overwrites or
    // reallocates it.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

CDrawBrush* CPDFDrawDevice::CreateSolidBrush(const uint32_t* color)
{
    // A null colour gives opaque white. The caller owns the brush.
    auto* brush = new CDrawBrush(color ? *color : 0xFFFFFFFF);
    brush->FillPaint().SetFlags(CDrawPaint::kAntiAliasFlag | CDrawPaint::kFilterBitmapFlag);
    return brush;
}

// The unnamed integer is ignored; the tile is described by its source origin and size alone.
CDrawBrush* CPDFDrawDevice::CreateTiledBrush(CDrawBitmap* bitmap, int, double sourceX, double sourceY, double tileWidth,
                                             double tileHeight)
{
    CDrawBrush* brush = CDrawBrush::CreateTiled(bitmap, sourceX, sourceY, tileWidth, tileHeight);
    brush->FillPaint().SetFlags(CDrawPaint::kAntiAliasFlag | CDrawPaint::kFilterBitmapFlag);
    return brush;
}

CDrawBrush* CPDFDrawDevice::CreatePatternBrush(CDrawBitmap* bitmap, int, const CFloatMatrix* matrix)
{
    CDrawBrush* brush = CDrawBrush::CreatePattern(bitmap, matrix);
    brush->FillPaint().SetFlags(CDrawPaint::kAntiAliasFlag | CDrawPaint::kFilterBitmapFlag);
    return brush;
}

CDrawBrush* CPDFDrawDevice::CreateLinearGradientBrush(double x0, double y0, double x1, double y1, const uint8_t* start,
                                                      const uint8_t* end)
{
    CDrawBrush* brush = CDrawBrush::CreateLinearGradient(x0, y0, x1, y1, start, end);
    brush->FillPaint().SetFlags(CDrawPaint::kAntiAliasFlag | CDrawPaint::kFilterBitmapFlag);
    return brush;
}

// Pens start with smoothing on, so an antiAlias argument to StrokePath matters only for a pen
// whose paint has since been changed. The caller owns the pen.
CDrawPen* CPDFDrawDevice::CreatePen()
{
    auto* pen = new CDrawPen();
    pen->Paint().SetFlags(CDrawPaint::kAntiAliasFlag);
    return pen;
}
