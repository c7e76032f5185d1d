/*
 * Carries out page drawing on a caller's bitmap buffer. AttachTarget wraps the buffer in a raster
 * and a canvas, and without a canvas the drawing calls return at once. Paths are drawn with a pen
 * and a brush that are created on first use, images with m_imagePaint, and glyphs are blended
 * straight into the canvas's target. BeginLayer puts a fresh canvas in front and stacks the former
 * one until EndLayer, so the same drawing calls then land in the layer. Render flags are turned
 * into paint flags and handed to the paints that exist at that moment.
 */
#include "Engine/Render/Device/DrawDevice.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/DrawClip.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Device/Shading.h"
#include "Engine/Render/Image/DrawBitmap.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <algorithm>
#include <cmath>

namespace {

int PaintFlagsFromRenderFlags(int flags)
{
    return ((flags & CDrawDevice::kFlagAntiAlias) ? CDrawPaint::kAntiAliasFlag : 0) |
           ((flags & CDrawDevice::kFlagFilterBitmaps) ? CDrawPaint::kFilterBitmapFlag : 0);
}

bool HasFigures(CDrawPath* path) { return path && path->Data() && !path->Data()->IsEmpty(); }

} // namespace

// Opaque black gives images full alpha until DrawBitmap sets another on its copy.
CDrawDevice::CDrawDevice()
{
    m_imagePaint.style = PaintStyle::kFill;
    m_imagePaint.color = 0xFF000000;
}

CDrawDevice::~CDrawDevice() { DetachTarget(); }

bool CDrawDevice::AttachTarget(int kind, void* target, unsigned char option, void*, const int* attachRecord)
{
    auto* buffer = static_cast<__EK_BITMAPBUFFER_DEV*>(target);
    // A request that fails here leaves an earlier target attached. The later checks come after
    // DetachTarget, so failing those leaves the device without one.
    if (kind != kTargetBitmapBuffer || !buffer || buffer->nWidth <= 0 || buffer->nHeight <= 0 || buffer->nDpi <= 0 ||
        !buffer->pData)
        return false;
    if (m_target)
        DetachTarget();
    m_dpi = buffer->nDpi;
    if (!IsValidBitmapBuffer(buffer))
        return false;
    auto raster = std::make_unique<CRasterBitmap>();
    if (!raster->WrapExternal(buffer->pData, buffer->nWidth, buffer->nHeight, buffer->nStride))
        return false;
    raster->SetOpaque(buffer->nFormat == kBitmapFormatOpaque);
    // Raster and canvas are built in locals and moved to the members only when both work. The
    // canvas keeps a plain pointer to the raster, which stays good through the move.
    auto canvas = std::make_unique<CDrawCanvas>(raster.get());
    if (!canvas->IsValid())
        return false;
    m_target = std::move(raster);
    m_canvas = std::move(canvas);
    m_format = buffer->nFormat;
    m_option = option;
    m_hasAttachRecord = attachRecord != nullptr;
    // A record, when given, must hold at least six ints.
    if (attachRecord)
        std::copy(attachRecord, attachRecord + 6, m_attachRecord.begin());
    return true;
}

int CDrawDevice::DetachTarget()
{
    // Canvases go before the target because they hold a pointer to it and flush into its pixels
    // when destroyed. With a layer open, the page's canvas sits in m_layers, so that is cleared
    // first as well.
    m_canvas.reset();
    m_layers.clear();
    m_target.reset();
    m_dpi = 0;
    m_format = 0;
    m_option = 0;
    m_renderFlags = 0;
    m_lcdMode = 0;
    m_hasAttachRecord = false;
    m_glyphTableValid = false;
    return 1;
}

void CDrawDevice::GetResolution(double* x, double* y)
{
    // m_dpi counts only while a target is attached; otherwise the default resolution is reported.
    double dpi = m_target ? m_dpi : kDefaultResolution;
    if (x)
        *x = dpi;
    if (y)
        *y = dpi;
}

CDrawBrush* CDrawDevice::GetBrush()
{
    if (!m_brush) {
        m_brush = std::make_unique<CDrawBrush>();
        // A brush made late must catch up with flags set earlier, since SetRenderFlags reaches
        // only existing objects.
        m_brush->FillPaint().SetFlags(PaintFlagsFromRenderFlags(m_renderFlags));
    }
    return m_brush.get();
}

CDrawPen* CDrawDevice::GetPen()
{
    if (!m_pen) {
        m_pen = std::make_unique<CDrawPen>();
        m_pen->Paint().SetFlags(PaintFlagsFromRenderFlags(m_renderFlags));
    }
    return m_pen.get();
}

int CDrawDevice::SetRenderFlags(int flags)
{
    m_renderFlags = flags;
    int paintFlags = PaintFlagsFromRenderFlags(flags);
    m_imagePaint.SetFlags(paintFlags);
    if (m_pen)
        m_pen->Paint().SetFlags(paintFlags);
    if (m_brush)
        m_brush->FillPaint().SetFlags(paintFlags);
    m_lcdMode = 0;
    // The mode is 1 for RGB, 2 for BGR and 0 for neither, and RGB wins when both bits are set. It
    // needs path antialiasing, an opaque target and no open layer at the time of the call.
    if ((flags & kFlagPathAntiAlias) && m_layers.empty() && m_format == kBitmapFormatOpaque)
        m_lcdMode = (flags & kFlagLcdRGB) ? 1 : (flags & kFlagLcdBGR) ? 2 : 0;
    return m_lcdMode;
}

// Takes ownership of a new bitmap and deletes it if it got no pixels, so the create and load
// methods return either a bitmap with pixels or null.
CDrawBitmap* CDrawDevice::Keep(CDrawBitmap* bitmap)
{
    if (bitmap && !bitmap->HasPixels()) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

// The caller receives the layer's bitmap, while the device keeps only a canvas on it. The bitmap
// must therefore outlive the matching EndLayer. The new canvas starts with its own identity matrix
// and full clip and takes neither from the page.
CDrawBitmap* CDrawDevice::BeginLayer(int width, int height)
{
    if (!m_canvas)
        return nullptr;
    CDrawBitmap* layer = CreateBitmap(width, height);
    if (!layer)
        return nullptr;
    CRasterBitmap& raster = layer->Raster();
    // Zero is transparent in this format, so what is not drawn on stays see-through when the layer
    // is put on the page.
    for (int y = 0; y < raster.Height(); ++y)
        std::fill_n(raster.Row32(y), raster.Width(), 0u);
    auto canvas = std::make_unique<CDrawCanvas>(&raster);
    if (!canvas->IsValid()) {
        delete layer;
        return nullptr;
    }
    // The former canvas is stacked only after the new one has proved valid, so a failed call
    // changes nothing.
    m_layers.push_back(std::move(m_canvas));
    m_canvas = std::move(canvas);
    return layer;
}

void CDrawDevice::EndLayer()
{
    if (m_layers.empty())
        return;
    // Replacing the canvas destroys the layer's one, which flushes its drawing into the bitmap.
    // Calling this before DrawLayer makes the pixels complete.
    m_canvas = std::move(m_layers.back());
    m_layers.pop_back();
}

CDrawPath* CDrawDevice::CreatePath(CDrawPath* source)
{
    auto* path = new CDrawPath();
    // The figures are copied, so later changes to the new path do not reach the source.
    if (source && source->Data() && path->Data())
        path->Data()->Append(*source->Data());
    return path;
}

void CDrawDevice::StrokePath(CDrawPath* path)
{
    if (!m_canvas || !HasFigures(path))
        return;
    m_canvas->DrawPath(*path->Data(), GetPen()->Paint());
}

void CDrawDevice::FillPath(CDrawPath* path)
{
    if (!m_canvas || !HasFigures(path))
        return;
    m_canvas->DrawPath(*path->Data(), GetBrush()->FillPaint());
}

void CDrawDevice::FillRect(const CFloatMatrix& matrix, const CDoubleRect& rect)
{
    if (!m_canvas)
        return;
    const CDrawPaint& paint = GetBrush()->FillPaint();
    // FillPolygon ignores the style and would fill, so a stroking paint takes the general way of
    // the base class.
    if (paint.style == PaintStyle::kStroke) {
        IDrawDevice::FillRect(matrix, rect);
        return;
    }
    // A page of small filled units would otherwise make and drop a path
    // object per unit; the corners go to the canvas as the path would hold
    // them, in floats.
    CDoubleVector corners[4];
    // The corners are transformed here instead of setting the matrix on the canvas, whose own
    // matrix still applies to them.
    TransformRectCorners(matrix, rect, corners);
    PathPoint points[4];
    for (int i = 0; i < 4; ++i)
        points[i] = {static_cast<float>(corners[i].x), static_cast<float>(corners[i].y)};
    m_canvas->FillPolygon(points, 4, paint);
}

// Unlike StrokePath and FillPath, which use the paints' standing flags, this takes antialiasing
// from kFlagPathAntiAlias for the one call.
void CDrawDevice::DrawPath(CDrawPath* path, bool fill, bool stroke)
{
    if (!m_canvas || !path || !path->Data())
        return;
    CDrawPaint& fillPaint = GetBrush()->FillPaint();
    CDrawPaint& strokePaint = GetPen()->Paint();
    // The paints are shared with the other drawing calls, so their flags are kept here and put
    // back at the end. A return added in between would leave the wrong flags on them.
    int fillFlags = fillPaint.Flags(), strokeFlags = strokePaint.Flags();
    int pathFlags = (m_renderFlags & kFlagPathAntiAlias) ? CDrawPaint::kAntiAliasFlag : 0;
    fillPaint.SetFlags(pathFlags);
    strokePaint.SetFlags(pathFlags);
    if (fill && stroke)
        m_canvas->FillAndStrokePath(*path->Data(), fillPaint, strokePaint);
    else if (fill)
        m_canvas->DrawPath(*path->Data(), fillPaint);
    else if (stroke)
        m_canvas->DrawPath(*path->Data(), strokePaint);
    fillPaint.SetFlags(fillFlags);
    strokePaint.SetFlags(strokeFlags);
}

// Holds the clip only; the matrix is not part of the state.
CDrawState* CDrawDevice::SaveState()
{
    if (!m_canvas)
        return nullptr;
    return new CDrawState(m_canvas->Clip());
}

void CDrawDevice::RestoreState(CDrawState* state)
{
    if (!m_canvas || !state)
        return;
    // Replace is used because the clip may have grown or shrunk since it was saved. The state is
    // deleted right after, so it must not be restored twice or passed to FreeState.
    m_canvas->ClipRegion(state->Clip(), RegionOp::kReplace);
    delete state;
}

void CDrawDevice::FreeState(CDrawState* state) { delete state; }

bool CDrawDevice::GetClipBounds(CDoubleRect* bounds)
{
    if (!bounds)
        return false;
    if (!m_canvas) {
        *bounds = CDoubleRect();
        return false;
    }
    // One extra device pixel on each side keeps objects that only touch the clip's edge inside the
    // bounds.
    return m_canvas->GetLocalClipBounds(bounds, 1);
}

void CDrawDevice::ClipPath(CDrawPath* path, int operation)
{
    if (!m_canvas || !path || !path->Data())
        return;
    m_canvas->ClipPath(*path->Data(), RegionOpFromCode(operation));
}

void CDrawDevice::ClipRegion(CDrawClip* clip, int operation)
{
    if (!m_canvas || !clip)
        return;
    m_canvas->ClipRegion(clip->Region(), RegionOpFromCode(operation));
}

void CDrawDevice::ClipRect(double left, double top, double right, double bottom, int operation)
{
    if (!m_canvas)
        return;
    m_canvas->ClipRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                       static_cast<float>(bottom), RegionOpFromCode(operation));
}

CDrawClip* CDrawDevice::CreateClip() { return new CDrawClip(); }

CDrawBitmap* CDrawDevice::CreateBitmap(int width, int height) { return Keep(new CDrawBitmap(width, height)); }

CDrawBitmap* CDrawDevice::CreateBitmapFromDIB(const void* header, const void* bits)
{
    return Keep(new CDrawBitmap(static_cast<const DIBInfoHeader*>(header), bits, false));
}

CDrawBitmap* CDrawDevice::LoadBitmapFromStream(IEosStream* stream) { return Keep(new CDrawBitmap(stream)); }

CDrawBitmap* CDrawDevice::LoadBitmapFromFile(const wchar_t* path) { return Keep(new CDrawBitmap(path)); }

void CDrawDevice::ReleaseObject(IDrawObject* object) { delete object; }

void CDrawDevice::DrawLayer(CDrawBitmap* layer, double x, double y, float alpha, const CFloatMatrix* matrix)
{
    if (!layer)
        return;
    CDoubleRect rect(x, y, x + layer->GetWidth(), y + layer->GetHeight());
    DrawBitmap(layer, &rect, alpha, matrix);
}

void CDrawDevice::DrawBitmap(CDrawBitmap* bitmap, const CDoubleRect* rect, float alpha, const CFloatMatrix* matrix)
{
    // The negated test turns away NaN as well as negative alpha.
    if (!m_canvas || !bitmap || !bitmap->HasPixels() || !rect || !(alpha >= 0))
        return;
    // Works on a copy, so this image's alpha does not carry over to the next one.
    CDrawPaint paint = m_imagePaint;
    // The product is cut, not rounded: 0.5 gives 127.5 and then 127. From 1 upwards the image is
    // drawn at full strength.
    if (alpha < 1)
        paint.SetAlpha(static_cast<unsigned>(std::clamp(static_cast<int>(alpha * 255), 0, 255)));
    else
        paint.SetAlpha(255);
    CRasterBitmap& image = bitmap->Raster();
    if (matrix && CFloatMatrix::HasRotationOrFlip(*matrix)) {
        m_canvas->Save();
        cairo_matrix_t m;
        cairo_matrix_init(&m, matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f);
        // Replaces the canvas matrix rather than adding to it, hence the Save and Restore around
        // the drawing.
        m_canvas->SetMatrix(m);
        CDoubleRect r(static_cast<float>(rect->left), static_cast<float>(rect->top), static_cast<float>(rect->right),
                      static_cast<float>(rect->bottom));
        m_canvas->DrawImageRect(image, nullptr, r, paint);
        m_canvas->Restore();
        return;
    }
    CDoubleRect r = *rect;
    if (matrix) {
        // Without rotation or flip two opposite corners settle the rectangle. With a = 2, c = 0
        // and e = 10, a left edge of 5 moves to 20. The result is then fitted to pixels, which the
        // rotated way above does not do.
        r = CDoubleRect(matrix->a * rect->left + matrix->c * rect->top + matrix->e,
                        matrix->b * rect->left + matrix->d * rect->top + matrix->f,
                        matrix->a * rect->right + matrix->c * rect->bottom + matrix->e,
                        matrix->b * rect->right + matrix->d * rect->bottom + matrix->f);
    }
    RoundRectOutToPixels(r);
    m_canvas->DrawImageRect(image, nullptr, r, paint);
}

void CDrawDevice::DrawGlyphBitmap(const GlyphCoverageImage* glyph, double x, double y)
{
    if (!m_canvas || !glyph)
        return;
    // Without a brush glyphs are black. This reads m_brush directly because GetBrush would create
    // one, and a new brush is white.
    uint32_t color = m_brush ? m_brush->FillPaint().color : 0xFF000000;
    // The table depends on nothing but colour and gamma, so a run of glyphs in one colour builds
    // it once.
    if (!m_glyphTableValid || color != m_glyphTableColor || m_gamma.Gamma() != m_glyphTableGamma) {
        BuildGlyphColorTable(PremultiplyColor(color), m_gamma.Table(), m_glyphTable);
        m_glyphTableColor = color;
        m_glyphTableGamma = m_gamma.Gamma();
        m_glyphTableValid = true;
    }
    // The blend goes past the context straight to the pixels, so the clip is handed over
    // explicitly. The canvas matrix is not, which makes x and y positions on the target.
    BlendGlyphCoverage(*m_canvas->Target(), m_canvas->Clip(), *glyph, x, y, m_glyphTable, m_lcdScratch);
}

void CDrawDevice::DrawAxialShading(const AxialShadingParams* params)
{
    // The leading colons below are needed, because inside the class the plain name would find this
    // method instead of the free function.
    if (m_canvas && params)
        ::DrawAxialShading(*m_canvas, *params);
}

void CDrawDevice::DrawRadialShading(const RadialShadingParams* params)
{
    if (m_canvas && params)
        ::DrawRadialShading(*m_canvas, *params);
}

void CDrawDevice::DrawTriangleShading(const TriangleShadingParams* params)
{
    if (m_canvas && params)
        ::DrawTriangleShading(*m_canvas, *params);
}

void CDrawDevice::DrawTiledBitmap(CDrawBitmap* bitmap, double xStep, double yStep, double originX, double originY,
                                  const CDoubleRect* area, int reflect, const CFloatMatrix* matrix)
{
    // The image paint is passed on as it is, so tiles follow the current render flags and are
    // drawn at its full alpha.
    if (!m_canvas || !bitmap || !bitmap->HasPixels() || !area)
        return;
    ::DrawTiledBitmap(*m_canvas, bitmap->Raster(), xStep, yStep, originX, originY, *area, reflect, matrix,
                      m_imagePaint);
}
