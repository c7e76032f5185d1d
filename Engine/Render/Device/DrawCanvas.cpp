/*
 * Draws paths, polygons and images on a raster through a cairo context while keeping the matrix
 * and the clip in its own members. Changes to either touch only those members; Prepare carries
 * them to the context just before drawing and refuses when nothing could be drawn. A drawing call
 * thus runs Prepare, lays down a path, sets the source and then fills or strokes. m_clipDirty and
 * m_source record what the context already holds, so code that changes the context's clip or
 * source directly must update them. Without a usable target the context stays null and drawing
 * does nothing.
 */
#include "Engine/Render/Device/DrawCanvas.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Render/Device/PathRaster.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <algorithm>
#include <cmath>

namespace {

bool Finite(const cairo_matrix_t& m)
{
    return std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) && std::isfinite(m.yy) &&
           std::isfinite(m.x0) && std::isfinite(m.y0);
}

// Halves round upwards, so 2.5 gives 3 and -2.5 gives -2. Values outside the 32-bit range are held
// at its ends.
int32_t RoundToPixel(double v)
{
    double r = std::floor(v + 0.5);
    // Written as a negated comparison so that NaN also lands here instead of reaching the cast,
    // which would be undefined for it.
    if (!(r > -2147483648.0))
        return INT32_MIN;
    if (!(r < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(r);
}

void SetColor(cairo_t* cr, uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          (argb >> 24) / 255.0);
}

cairo_line_cap_t Cap(LineCap cap)
{
    switch (cap) {
    case LineCap::kRound:
        return CAIRO_LINE_CAP_ROUND;
    case LineCap::kSquare:
        return CAIRO_LINE_CAP_SQUARE;
    default:
        return CAIRO_LINE_CAP_BUTT;
    }
}

cairo_line_join_t Join(LineJoin join)
{
    switch (join) {
    case LineJoin::kRound:
        return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::kBevel:
        return CAIRO_LINE_JOIN_BEVEL;
    default:
        return CAIRO_LINE_JOIN_MITER;
    }
}

} // namespace

CDrawCanvas::CDrawCanvas(CRasterBitmap* target) : m_target(target)
{
    cairo_matrix_init_identity(&m_matrix);
    if (!target || target->Format() != RasterFormat::kARGB32 || !target->HasPixels())
        return;
    cairo_surface_t* surface = target->Surface();
    if (!surface)
        return;
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return;
    }
    // The members are filled only once the context is known to work. A failed constructor leaves a
    // null context and a size of 0 by 0, which IsValid reports.
    m_cr = cr;
    m_width = target->Width();
    m_height = target->Height();
    m_clip.SetRect(0, 0, m_width, m_height);
}

// The other constructor runs first with the plain pointer, which stays good because moving a
// unique_ptr does not move the object it owns.
CDrawCanvas::CDrawCanvas(std::unique_ptr<CRasterBitmap> target) : CDrawCanvas(target.get())
{
    m_ownedTarget = std::move(target);
}

CDrawCanvas::~CDrawCanvas()
{
    // This runs before the members are destroyed, so an owned target still exists while the last
    // drawing is flushed into its pixels.
    if (m_cr) {
        cairo_surface_flush(cairo_get_target(m_cr));
        cairo_destroy(m_cr);
    }
}

void CDrawCanvas::Concat(const cairo_matrix_t& matrix)
{
    cairo_matrix_t result;
    // In cairo's row-vector order the first factor acts first. Swapping the two would apply the
    // new matrix after the current one.
    cairo_matrix_multiply(&result, &matrix, &m_matrix);
    m_matrix = result;
}

void CDrawCanvas::Translate(double dx, double dy) { cairo_matrix_translate(&m_matrix, dx, dy); }

void CDrawCanvas::Rotate(double degrees) { cairo_matrix_rotate(&m_matrix, degrees * M_PI / 180.0); }

void CDrawCanvas::Scale(double sx, double sy) { cairo_matrix_scale(&m_matrix, sx, sy); }

int CDrawCanvas::Save()
{
    int count = SaveCount();
    m_saved.push_back(Saved{m_matrix, m_clip});
    return count;
}

void CDrawCanvas::Restore()
{
    // A Restore without a matching Save is ignored.
    if (m_saved.empty())
        return;
    m_matrix = m_saved.back().matrix;
    // An unchanged clip is not marked dirty, so a Save and Restore around a mere matrix change
    // costs no new clip on the context.
    if (!(m_clip == m_saved.back().clip)) {
        m_clip = m_saved.back().clip;
        m_clipDirty = true;
    }
    m_saved.pop_back();
}

void CDrawCanvas::ClipRegion(const CRegion& region, RegionOp op)
{
    m_clip.Op(region, op);
    // Union and replace can bring in pixels outside the target, so the result is cut back after
    // every operation.
    m_clip.OpRect(0, 0, m_width, m_height, RegionOp::kIntersect);
    m_clipDirty = true;
}

void CDrawCanvas::ClipRect(double left, double top, double right, double bottom, RegionOp op)
{
    // Only scaling and translation take this short way. A quarter turn also yields an upright
    // rectangle, but its xy and yx are not zero, so it goes through the path.
    if (m_matrix.xy == 0 && m_matrix.yx == 0 && Finite(m_matrix)) {
        // With a scale of 2 and an offset of 0.5, edges 1 and 3 become 2.5 and 6.5 and round to 3
        // and 7. A negative scale swaps the edges, hence the min and max below.
        double x0 = m_matrix.xx * left + m_matrix.x0, x1 = m_matrix.xx * right + m_matrix.x0;
        double y0 = m_matrix.yy * top + m_matrix.y0, y1 = m_matrix.yy * bottom + m_matrix.y0;
        CRegion rect(RoundToPixel(std::min(x0, x1)), RoundToPixel(std::min(y0, y1)), RoundToPixel(std::max(x0, x1)),
                     RoundToPixel(std::max(y0, y1)));
        ClipRegion(rect, op);
        return;
    }
    CPathData path;
    path.AddRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                 static_cast<float>(bottom));
    ClipPath(path, op);
}

void CDrawCanvas::ClipPath(const CPathData& path, RegionOp op)
{
    // An intersection cannot gain pixels, so scanning within the present clip is enough. Other
    // operations may need pixels outside it and scan the whole target.
    RegionBox limit = op == RegionOp::kIntersect ? m_clip.Bounds() : RegionBox{0, 0, m_width, m_height};
    CRegion area;
    // With a matrix that is not finite nothing is rasterised and area goes into the operation as
    // it was constructed.
    if (Finite(m_matrix))
        RasterizePathToRegion(path, &m_matrix, limit, &area);
    ClipRegion(area, op);
}

bool CDrawCanvas::GetLocalClipBounds(CDoubleRect* bounds, double outset) const
{
    if (m_clip.IsEmpty()) {
        *bounds = CDoubleRect();
        return false;
    }
    RegionBox b = m_clip.Bounds();
    // Every object of a page asks before it draws, mostly under the same
    // matrix and clip.
    ClipBoundsMemo& memo = m_clipBoundsMemo;
    // The clip is compared by its bounds alone, since nothing else of it enters the result.
    if (memo.valid && memo.outset == outset && memo.box.left == b.left && memo.box.top == b.top &&
        memo.box.right == b.right && memo.box.bottom == b.bottom && memo.matrix.xx == m_matrix.xx &&
        memo.matrix.yx == m_matrix.yx && memo.matrix.xy == m_matrix.xy && memo.matrix.yy == m_matrix.yy &&
        memo.matrix.x0 == m_matrix.x0 && memo.matrix.y0 == m_matrix.y0) {
        *bounds = memo.bounds;
        return true;
    }
    cairo_matrix_t inverse = m_matrix;
    // A matrix that cannot be undone also gives false and an empty rectangle, and the memo keeps
    // its former answer.
    if (!Finite(inverse) || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
        *bounds = CDoubleRect();
        return false;
    }
    // The outset is added in device pixels, before the mapping. A clip from 0 to 100 with outset 1
    // under a scale of 2 comes back as -0.5 to 50.5.
    double xs[2] = {b.left - outset, b.right + outset}, ys[2] = {b.top - outset, b.bottom + outset};
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    // All four corners are mapped because under rotation or skew any of them can be the outermost
    // one.
    for (double x : xs)
        for (double y : ys) {
            double px = x, py = y;
            cairo_matrix_transform_point(&inverse, &px, &py);
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    *bounds = CDoubleRect(minX, minY, maxX, maxY);
    memo = ClipBoundsMemo{true, m_matrix, b, outset, *bounds};
    return true;
}

// Cairo puts a context into a lasting error state when it is given a matrix without an inverse, so
// Prepare asks here first. A scale of 0 by 1, for instance, has determinant 0 and is turned down.
bool CDrawCanvas::MatrixUsable() const
{
    if (!Finite(m_matrix))
        return false;
    double det = m_matrix.xx * m_matrix.yy - m_matrix.yx * m_matrix.xy;
    return det != 0 && std::isfinite(det);
}

// Must succeed before anything is drawn. Afterwards the context has the current clip and matrix
// and an empty path.
bool CDrawCanvas::Prepare()
{
    if (!m_cr || m_clip.IsEmpty() || !MatrixUsable())
        return false;
    if (m_clipDirty) {
        cairo_reset_clip(m_cr);
        // A clip that covers the whole target needs no clip on the context, since cairo does not
        // draw outside the surface anyway.
        if (!m_clip.IsRect() || !(m_clip == CRegion(0, 0, m_width, m_height))) {
            // The boxes are in device pixels, so they must not pass through the matrix that the
            // last drawing left behind.
            cairo_identity_matrix(m_cr);
            cairo_new_path(m_cr);
            const RegionBox* boxes = m_clip.Boxes();
            for (int i = 0, n = m_clip.BoxCount(); i < n; ++i)
                cairo_rectangle(m_cr, boxes[i].left, boxes[i].top, boxes[i].right - boxes[i].left,
                                boxes[i].bottom - boxes[i].top);
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
            cairo_clip(m_cr);
        }
        m_clipDirty = false;
    }
    // Set on each call, also because a hairline stroke leaves the identity matrix on the context.
    cairo_set_matrix(m_cr, &m_matrix);
    cairo_new_path(m_cr);
    return true;
}

void CDrawCanvas::CheckContext()
{
    if (cairo_status(m_cr) == CAIRO_STATUS_SUCCESS)
        return;
    // A context in an error state draws nothing more; start a fresh one.
    cairo_surface_t* surface = cairo_get_target(m_cr);
    cairo_t* fresh = cairo_create(surface);
    cairo_destroy(m_cr);
    m_cr = fresh;
    m_clipDirty = true;
    m_source = SourceSet{};
}

void CDrawCanvas::ApplySource(const CDrawPaint& paint)
{
    // A page of many small fills in a few colours would otherwise make and
    // drop a solid pattern per fill.
    if (!paint.shader && m_source.solid && m_source.color == paint.color && m_source.op == paint.op &&
        m_source.antiAlias == paint.antiAlias)
        return;
    if (paint.shader)
        cairo_set_source(m_cr, paint.shader.Get());
    else
        SetColor(m_cr, paint.color);
    // Both are set together with the source because m_source vouches for all of them when a later
    // call is skipped.
    cairo_set_operator(m_cr, paint.op);
    cairo_set_antialias(m_cr, paint.antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // A shader is recorded as not solid, so it is set again on every use. It has to be: cairo ties
    // a pattern to the matrix in force when it becomes the source.
    m_source = SourceSet{!paint.shader, paint.color, paint.op, paint.antiAlias};
}

// Expects the path and the fill rule to be on the context already.
void CDrawCanvas::Fill(const CDrawPaint& paint)
{
    ApplySource(paint);
    // cairo_fill has no alpha of its own, so a faded shader is painted through the path used as a
    // clip. Solid colours carry their alpha in the source.
    if (paint.shader && paint.Alpha() < 255) {
        // The save and restore pair takes the extra clip off again; without it m_clipDirty would
        // no longer tell the truth.
        cairo_save(m_cr);
        cairo_clip(m_cr);
        cairo_paint_with_alpha(m_cr, paint.Alpha() / 255.0);
        cairo_restore(m_cr);
    } else {
        cairo_fill(m_cr);
    }
}

void CDrawCanvas::Stroke(const CDrawPaint& paint)
{
    // The source comes before the switch to the identity matrix below, so that a shader stays tied
    // to the canvas matrix.
    ApplySource(paint);
    // Zero, negative and NaN widths all count as hairlines. The path was already transformed when
    // it was laid down, so only the pen and the dashes are measured in device pixels.
    bool hairline = !(paint.strokeWidth > 0);
    if (hairline)
        cairo_identity_matrix(m_cr); // one device pixel whatever the matrix
    cairo_set_line_width(m_cr, hairline ? 1.0 : paint.strokeWidth);
    cairo_set_line_cap(m_cr, Cap(paint.cap));
    cairo_set_line_join(m_cr, Join(paint.join));
    cairo_set_miter_limit(m_cr, paint.miterLimit);
    if (!paint.dashes.empty())
        cairo_set_dash(m_cr, paint.dashes.data(), static_cast<int>(paint.dashes.size()), paint.dashPhase);
    else
        cairo_set_dash(m_cr, nullptr, 0, 0);
    if (paint.shader && paint.Alpha() < 255) {
        // The stroke is drawn at full strength into a group, which is then painted once with the
        // alpha. An alpha of 128 gives a factor of about 0.5.
        cairo_push_group(m_cr);
        cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
        cairo_stroke(m_cr);
        cairo_pop_group_to_source(m_cr);
        // The group is now the context's source, so the recorded colour no longer holds.
        m_source = SourceSet{};
        cairo_set_operator(m_cr, paint.op);
        cairo_paint_with_alpha(m_cr, paint.Alpha() / 255.0);
    } else {
        cairo_stroke(m_cr);
    }
}

void CDrawCanvas::DrawPath(const CPathData& path, const CDrawPaint& paint)
{
    if (path.IsEmpty() || !path.IsFinite() || !Prepare())
        return;
    path.Replay(m_cr);
    if (paint.style == PaintStyle::kStroke) {
        Stroke(paint);
    } else {
        cairo_set_fill_rule(m_cr, path.FillRule() == PathFillRule::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                            : CAIRO_FILL_RULE_WINDING);
        Fill(paint);
    }
    cairo_new_path(m_cr);
    CheckContext();
}

void CDrawCanvas::FillAndStrokePath(const CPathData& path, const CDrawPaint& fill, const CDrawPaint& stroke)
{
    // A faded shader fill uses up the path as a clip, so the two paints each lay it down
    // themselves.
    if (fill.shader && fill.Alpha() < 255) {
        DrawPath(path, fill);
        DrawPath(path, stroke);
        return;
    }
    if (path.IsEmpty() || !path.IsFinite() || !Prepare())
        return;
    path.Replay(m_cr);
    cairo_set_fill_rule(m_cr,
                        path.FillRule() == PathFillRule::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    ApplySource(fill);
    // Keeps the path on the context for the stroke that follows.
    cairo_fill_preserve(m_cr);
    Stroke(stroke);
    cairo_new_path(m_cr);
    CheckContext();
}

// Fills whatever the paint's style says; callers with a stroke style have to go another way.
void CDrawCanvas::FillPolygon(const PathPoint* points, int count, const CDrawPaint& paint)
{
    if (count < 1)
        return;
    // All points are checked before the context is touched, so one bad point drops the whole
    // figure.
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return;
    if (!Prepare())
        return;
    cairo_move_to(m_cr, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        cairo_line_to(m_cr, points[i].x, points[i].y);
    cairo_close_path(m_cr);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    Fill(paint);
    cairo_new_path(m_cr);
    CheckContext();
}

void CDrawCanvas::DrawRect(double left, double top, double right, double bottom, const CDrawPaint& paint)
{
    CPathData path;
    path.AddRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                 static_cast<float>(bottom));
    DrawPath(path, paint);
}

// No path is needed, as cairo_paint covers the clip that Prepare has set.
void CDrawCanvas::PaintClip(const CDrawPaint& paint)
{
    if (!Prepare())
        return;
    ApplySource(paint);
    if (paint.shader && paint.Alpha() < 255)
        cairo_paint_with_alpha(m_cr, paint.Alpha() / 255.0);
    else
        cairo_paint(m_cr);
    CheckContext();
}

// Callers must have had a successful Prepare, since the clip and the matrix are taken as they are.
void CDrawCanvas::PaintSurfaceRect(cairo_surface_t* surface, const cairo_matrix_t& toSurface, cairo_extend_t extend,
                                   double x, double y, double width, double height, const CDrawPaint& paint)
{
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_matrix(pattern, &toSurface);
    cairo_pattern_set_filter(pattern, paint.filterBitmap ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, extend);
    cairo_set_source(m_cr, pattern);
    // The context keeps its own reference to the pattern.
    cairo_pattern_destroy(pattern);
    m_source = SourceSet{};
    cairo_set_operator(m_cr, paint.op);
    cairo_set_antialias(m_cr, paint.antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(m_cr, x, y, width, height);
    if (paint.Alpha() < 255) {
        cairo_save(m_cr);
        cairo_clip(m_cr);
        cairo_paint_with_alpha(m_cr, paint.Alpha() / 255.0);
        cairo_restore(m_cr);
    } else {
        cairo_fill(m_cr);
    }
    cairo_new_path(m_cr);
    CheckContext();
}

void CDrawCanvas::DrawSurface(cairo_surface_t* surface, int width, int height, double x, double y,
                              const CDrawPaint& paint)
{
    if (!surface || width < 1 || height < 1 || !Prepare())
        return;
    cairo_matrix_t m;
    // User point (x, y) falls on surface pixel (0, 0), so the surface is drawn at its own size.
    cairo_matrix_init_translate(&m, -x, -y);
    PaintSurfaceRect(surface, m, CAIRO_EXTEND_NONE, x, y, width, height, paint);
}

void CDrawCanvas::DrawImageRect(CRasterBitmap& image, const CDoubleRect* source, const CDoubleRect& destination,
                                const CDrawPaint& paint)
{
    CDoubleRect src = source ? *source : CDoubleRect(0, 0, image.Width(), image.Height());
    double dw = destination.right - destination.left, dh = destination.bottom - destination.top;
    double sw = src.right - src.left, sh = src.bottom - src.top;
    // The negated tests also catch NaN. Empty and mirrored rectangles draw nothing, and the
    // product is infinite or NaN if any side is.
    if (!(dw > 0) || !(dh > 0) || !(sw > 0) || !(sh > 0) || !std::isfinite(dw * dh * sw * sh))
        return;
    cairo_surface_t* surface = image.Surface();
    if (!surface || !Prepare())
        return;
    // From user space into the image: the destination onto the source part.
    cairo_matrix_t m;
    // Each call is applied before the earlier ones, so a point first loses the destination's
    // origin, then is scaled, then gains the source's origin. With destination left 10 and width
    // 200 over a source of width 100 from 0, x = 110 gives 100, then 50.
    cairo_matrix_init_translate(&m, src.left, src.top);
    cairo_matrix_scale(&m, sw / dw, sh / dh);
    cairo_matrix_translate(&m, -destination.left, -destination.top);
    // Samples beyond the edge repeat the edge, so scaled images keep hard borders.
    PaintSurfaceRect(surface, m, CAIRO_EXTEND_PAD, destination.left, destination.top, dw, dh, paint);
}

void CDrawCanvas::DrawImage(CRasterBitmap& image, double x, double y, const CDrawPaint& paint)
{
    DrawImageRect(image, nullptr, CDoubleRect(x, y, x + image.Width(), y + image.Height()), paint);
}
