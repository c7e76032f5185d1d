/*
 * Builds the brushes that fill shapes: solid colours, a bitmap repeated under a matrix, a scaled
 * part of a bitmap repeated as a tile, and a linear gradient. The factories start from an opaque
 * white solid brush without an outline and then try to put a shader on its fill paint. When the
 * input cannot be used they return that brush as it stands, so the caller gets a brush object
 * either way. Both bitmap factories make a surface of their own and pass it to SetRepeatShader,
 * which wraps it in a repeating pattern.
 */
#include "Engine/Render/Device/DrawBrush.h"

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Image/IDrawBitmap.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <cmath>
#include <cstring>

namespace {

long RoundHalfAway(double v) { return std::lround(v); }

// A surface that owns a copy of the pixels, so the brush outlives the bitmap.
cairo_surface_t* CopySurface(CRasterBitmap& raster)
{
    cairo_surface_t* source = raster.Surface();
    if (!source)
        return nullptr;
    // Pending drawing has to reach the source's memory before its bytes are read directly.
    cairo_surface_flush(source);
    int w = raster.Width(), h = raster.Height();
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure through an error surface rather than null, and that surface is
        // released like any other.
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_surface_flush(copy);
    unsigned char* dst = cairo_image_surface_get_data(copy);
    int dstStride = cairo_image_surface_get_stride(copy);
    const unsigned char* src = cairo_image_surface_get_data(source);
    int srcStride = cairo_image_surface_get_stride(source);
    // Rows are copied one at a time because the two strides may differ. With four bytes per pixel,
    // a row of 10 pixels moves 40 bytes and leaves any padding alone.
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * dstStride, src + static_cast<size_t>(y) * srcStride,
                    static_cast<size_t>(w) * 4);
    cairo_surface_mark_dirty(copy);
    return copy;
}

// Takes over the caller's reference to the surface, also on failure. If the matrix cannot be
// inverted, the paint's shader stays as it was.
void SetRepeatShader(CDrawPaint& paint, cairo_surface_t* surface, const cairo_matrix_t* patternToUser)
{
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    // The pattern holds its own reference, so the pixels live as long as the pattern does.
    cairo_surface_destroy(surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    if (patternToUser) {
        // Cairo's pattern matrix runs from user space to the pattern, the reverse of
        // patternToUser. A matrix that doubles the bitmap is therefore set as a scale of 0.5.
        cairo_matrix_t inverse = *patternToUser;
        if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
            cairo_pattern_destroy(pattern);
            return;
        }
        cairo_pattern_set_matrix(pattern, &inverse);
    }
    paint.shader = CPaintShader(pattern);
}

// Blue, green, red, alpha in memory are the little-endian form of the word.
uint32_t ColorFromBGRA(const uint8_t* bgra) { return CByteSpan(bgra, 4).U32LE(0); }

// Cairo takes unpremultiplied channels from 0 to 1: 0x80FF0000 becomes red 1, green 0, blue 0 and
// alpha 128 / 255, about 0.5.
void AddStop(cairo_pattern_t* pattern, double offset, uint32_t argb)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                      (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

} // namespace

CDrawBrush::CDrawBrush() : CDrawBrush(0xFFFFFFFF) {}

CDrawBrush::CDrawBrush(uint32_t argb) : m_color(argb)
{
    m_fill.style = PaintStyle::kFill;
    m_fill.color = argb;
    m_outline.style = PaintStyle::kStroke;
    m_outline.strokeWidth = 0;
    m_outline.color = argb;
}

void CDrawBrush::SetColor(uint32_t argb)
{
    m_color = argb;
    m_fill.color = argb;
    m_outline.color = argb;
}

CDrawBrush* CDrawBrush::CreatePattern(IDrawBitmap* bitmap, const CFloatMatrix* matrix)
{
    auto* brush = new CDrawBrush();
    brush->m_hasOutline = false;
    CRasterBitmap* raster = bitmap ? bitmap->GetSkBitmap() : nullptr;
    if (!raster || raster->Width() < 1 || raster->Height() < 1)
        return brush;
    cairo_surface_t* surface = CopySurface(*raster);
    if (!surface)
        return brush;
    cairo_matrix_t m;
    if (matrix)
        cairo_matrix_init(&m, matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f);
    else
        cairo_matrix_init_identity(&m);
    SetRepeatShader(brush->m_fill, surface, &m);
    return brush;
}

CDrawBrush* CDrawBrush::CreateTiled(IDrawBitmap* bitmap, double x, double y, double width, double height)
{
    auto* brush = new CDrawBrush();
    brush->m_hasOutline = false;
    CRasterBitmap* raster = bitmap ? bitmap->GetSkBitmap() : nullptr;
    // The size is bounded before rounding, because lround has no defined result for a value that
    // does not fit.
    if (!raster || !std::isfinite(width) || !std::isfinite(height) || std::fabs(width) > 1e6 ||
        std::fabs(height) > 1e6 || std::fabs(x) > 1e9 || std::fabs(y) > 1e9)
        return brush;
    long tileW = RoundHalfAway(width), tileH = RoundHalfAway(height);
    if (!CRasterBitmap::IsAcceptableSize(tileW, tileH))
        return brush;
    cairo_surface_t* source = raster->Surface();
    if (!source)
        return brush;
    long sx0 = RoundHalfAway(x), sy0 = RoundHalfAway(y);
    // Both edges are rounded rather than the width, so adjoining parts share a border. An x of 0.4
    // and a width of 2.2 give source columns 0 up to 3.
    long sx1 = RoundHalfAway(x + width), sy1 = RoundHalfAway(y + height);
    if (sx1 <= sx0 || sy1 <= sy0)
        return brush;
    cairo_surface_t* tile =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(tileW), static_cast<int>(tileH));
    if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(tile);
        return brush;
    }
    // The tile starts transparent; the source part is scaled into it.
    cairo_t* cr = cairo_create(tile);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    // Fits the whole source columns to the unrounded size: in that example three columns shrink by
    // 2.2 / 3, and the tile is two pixels wide.
    cairo_scale(cr, width / double(sx1 - sx0), height / double(sy1 - sy0));
    cairo_set_source_surface(cr, source, -double(sx0), -double(sy0));
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(tile);
    SetRepeatShader(brush->m_fill, tile, nullptr);
    return brush;
}

CDrawBrush* CDrawBrush::CreateLinearGradient(double x0, double y0, double x1, double y1, const uint8_t* startBGRA,
                                             const uint8_t* endBGRA)
{
    auto* brush = new CDrawBrush();
    // Set before the colours are checked, so a gradient without colours still reports
    // kLinearGradient although it has no shader.
    brush->m_type = kLinearGradient;
    brush->m_hasOutline = false;
    if (!startBGRA || !endBGRA)
        return brush;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(static_cast<float>(x0), static_cast<float>(y0),
                                                           static_cast<float>(x1), static_cast<float>(y1));
    AddStop(pattern, 0, ColorFromBGRA(startBGRA));
    AddStop(pattern, 1, ColorFromBGRA(endBGRA));
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    brush->m_fill.shader = CPaintShader(pattern);
    return brush;
}
