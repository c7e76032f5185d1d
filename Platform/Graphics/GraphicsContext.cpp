/*
 * Draws paths, images and gradients into a Cairo surface and keeps a graphics state of its own
 * beside Cairo's. Colours, alpha, blend mode, interpolation and the transform sit in the top entry
 * of a state stack and reach Cairo when something is painted or the transform changes; line style,
 * dash, antialiasing and clip sit in Cairo's state, so the two stacks are pushed and popped
 * together. A transform that cannot be inverted is withheld from Cairo, and drawing is skipped
 * while it lasts. A per-thread stack names the current context, and image contexts begun here are
 * owned by a second list until they are popped. Their pixels leave as images, at once or through a
 * drawing function run on demand.
 */
#include "Platform/Graphics/GraphicsContext.h"

#include "Engine/Render/Device/BitmapBuffer.h"
#include "Platform/Graphics/ExclusiveUse.h"
#include "Platform/Graphics/PixelMemory.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace pf {

// The part of the graphics state kept outside Cairo. The stack of these must stay one entry deeper
// than Cairo's saved states, the extra one being the initial state.
struct CGraphicsContext::CState {
    CColor fill = BlackColor();
    CColor stroke = BlackColor();
    double alpha = 1;
    EBlendMode blend = EBlendMode::kNormal;
    EInterpolation interpolation = EInterpolation::kDefault;
    CAffineTransform ctm;
    // False while the combined matrix is singular or not finite. Cairo then still holds the last
    // usable matrix, so anything drawn would land in the wrong place.
    bool invertible = true;
};

namespace {

cairo_surface_t* AsSurface(void* p) { return static_cast<cairo_surface_t*>(p); }

bool Finite(double v) { return std::isfinite(v); }
bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// A rectangle with area and no undefined or infinite value: what can be drawn.
bool Drawn(const CRect& r)
{
    // The finite tests are not covered by IsEmpty: an undefined size compares unequal to 0 and
    // would pass as not empty.
    return !IsEmpty(r) && Finite(r.origin.x, r.origin.y) && Finite(r.size.width, r.size.height);
}

cairo_operator_t OperatorOf(EBlendMode mode)
{
    switch (mode) {
    case EBlendMode::kCopy:
        return CAIRO_OPERATOR_SOURCE;
    case EBlendMode::kClear:
        return CAIRO_OPERATOR_CLEAR;
    case EBlendMode::kMultiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case EBlendMode::kOverlay:
        return CAIRO_OPERATOR_OVERLAY;
    case EBlendMode::kDarken:
        return CAIRO_OPERATOR_DARKEN;
    case EBlendMode::kLighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case EBlendMode::kDestinationIn:
        return CAIRO_OPERATOR_DEST_IN;
    // Leaves the switch, so that the normal mode and a value outside the enumeration both end at
    // OVER.
    case EBlendMode::kNormal:
        break;
    }
    return CAIRO_OPERATOR_OVER;
}

cairo_filter_t FilterOf(EInterpolation quality)
{
    switch (quality) {
    case EInterpolation::kNone:
        return CAIRO_FILTER_NEAREST;
    case EInterpolation::kLow:
        return CAIRO_FILTER_BILINEAR;
    case EInterpolation::kDefault:
    case EInterpolation::kHigh:
        break;
    }
    return CAIRO_FILTER_GOOD;
}

// The owned contexts appear in the same order as on the stack, which may also hold contexts pushed
// from outside. Popping therefore has to compare just the two last entries.
struct ThreadContexts {
    std::vector<CGraphicsContext*> stack;
    std::vector<std::unique_ptr<CGraphicsContext>> owned; // image contexts on the stack
};

ThreadContexts& Contexts()
{
    // Each thread has its own stack, so making a context current on one thread does not affect
    // another. Image contexts still open when a thread ends are destroyed with it.
    thread_local ThreadContexts contexts;
    return contexts;
}

} // namespace

// Takes over the caller's reference to the surface, which the destructor releases. The first state
// has to exist before ApplyMatrix runs, because that reads the top of the stack.
CGraphicsContext::CGraphicsContext(void* surface, int width, int height, float scale, bool imageContext)
    : m_surface(surface), m_width(width), m_height(height), m_scale(scale), m_imageContext(imageContext)
{
    m_cr = cairo_create(AsSurface(m_surface));
    m_states.emplace_back();
    ApplyMatrix();
}

CGraphicsContext::~CGraphicsContext()
{
    // Cairo's context holds a reference of its own to the surface, and this object holds another,
    // hence two releases. An image that took a further reference keeps the surface alive beyond
    // this.
    cairo_destroy(m_cr);
    cairo_surface_destroy(AsSurface(m_surface));
}

std::unique_ptr<CGraphicsContext> CGraphicsContext::CreateBitmap(void* data, int width, int height, int bytesPerRow,
                                                                 EPixelFormat format)
{
    if (!IsAcceptableImageSize(width, height)) {
        return nullptr;
    }
    const cairo_format_t cairoFormat = format == EPixelFormat::kOpaqueXRGB ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    cairo_surface_t* surface = nullptr;
    // Cairo draws straight into memory the caller passes, so that memory must outlive the context.
    // For a width of 100 a row needs 400 bytes or more, and 402 is refused because it is not a
    // multiple of 4. Without memory, bytesPerRow is ignored and Cairo picks the stride.
    if (data != nullptr) {
        // Rows of whole words that hold the row; the rasteriser addresses the
        // buffer with 32-bit offsets.
        if (bytesPerRow % 4 != 0 || static_cast<int64_t>(bytesPerRow) < static_cast<int64_t>(width) * 4 ||
            static_cast<int64_t>(bytesPerRow) * height > INT32_MAX) {
            return nullptr;
        }
        surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), cairoFormat, width, height,
                                                      bytesPerRow);
    } else {
        // Cairo sets new pixels to zero, so the bitmap starts out transparent, or black in the
        // opaque format.
        surface = cairo_image_surface_create(cairoFormat, width, height);
    }
    // Cairo reports failure through an inert surface with an error status and not through a null
    // pointer, so the status is what has to be tested.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    std::unique_ptr<CGraphicsContext> context(new CGraphicsContext(surface, width, height, 1, false));
    // The context owns the surface by now, so returning here releases both through the destructor.
    if (cairo_status(context->m_cr) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    return context;
}

uint8_t* CGraphicsContext::Data()
{
    // Drawing that Cairo still holds back must reach memory before the pixels are accessed
    // directly.
    cairo_surface_flush(AsSurface(m_surface));
    return cairo_image_surface_get_data(AsSurface(m_surface));
}

int CGraphicsContext::BytesPerRow() const { return cairo_image_surface_get_stride(AsSurface(m_surface)); }

CImage CGraphicsContext::MakeImage() { return CImage::CopyOfSurface(AsSurface(m_surface), m_scale); }

void CGraphicsContext::ApplyMatrix()
{
    CState& state = m_states.back();
    // The context's own space: y up over top-down rows for bitmaps, the
    // scale for image contexts.
    const CAffineTransform base =
        m_imageContext ? MakeScale(m_scale, m_scale) : CAffineTransform{1, 0, 0, -1, 0, static_cast<double>(m_height)};
    // The user's transform applies first and the base last. In a bitmap 100 high with an identity
    // transform, y 10 becomes -10 + 100 = 90, counted from the top row.
    const CAffineTransform full = Concat(state.ctm, base);
    const double det = full.a * full.d - full.b * full.c;
    state.invertible = det != 0 && std::isfinite(det) && Finite(full.tx, full.ty);
    // A singular matrix would put the Cairo context into an error state that lasts, and it would
    // ignore all later drawing. So the old matrix stays in place and the flag blocks drawing
    // instead. After a scale of 0 it takes RestoreGState to draw again, since further transforms
    // cannot undo the zero.
    if (state.invertible) {
        cairo_matrix_t m;
        cairo_matrix_init(&m, full.a, full.b, full.c, full.d, full.tx, full.ty);
        cairo_set_matrix(m_cr, &m);
    }
}

bool CGraphicsContext::Drawable() const { return m_states.back().invertible; }

void CGraphicsContext::SaveGState()
{
    cairo_save(m_cr);
    m_states.push_back(m_states.back());
}

void CGraphicsContext::RestoreGState()
{
    // The bottom entry must stay, because the accessors read the top of the stack without a test.
    // A surplus restore passed on to Cairo would also leave it in a lasting error state.
    if (m_states.size() < 2) {
        return;
    }
    m_states.pop_back();
    // Brings back Cairo's matrix along with its clip and line style, so ApplyMatrix need not run:
    // the saved matrix belongs to the entry that is now on top.
    cairo_restore(m_cr);
}

void CGraphicsContext::TranslateCTM(double tx, double ty) { ConcatCTM(MakeTranslation(tx, ty)); }

void CGraphicsContext::ScaleCTM(double sx, double sy) { ConcatCTM(MakeScale(sx, sy)); }

void CGraphicsContext::RotateCTM(double angle) { ConcatCTM(MakeRotation(angle)); }

void CGraphicsContext::ConcatCTM(const CAffineTransform& t)
{
    // The new transform goes in front of the current one and so acts in the current user space.
    // After a translation by 10 and then a scale by 2, x 5 becomes 5 * 2 + 10 = 20.
    m_states.back().ctm = Concat(t, m_states.back().ctm);
    ApplyMatrix();
}

CAffineTransform CGraphicsContext::GetCTM() const { return m_states.back().ctm; }

void CGraphicsContext::SetFillColor(const CColor& color) { m_states.back().fill = color; }

void CGraphicsContext::SetStrokeColor(const CColor& color) { m_states.back().stroke = color; }

void CGraphicsContext::SetAlpha(double alpha)
{
    // Clamping would let an undefined value through, so values that are not finite are replaced by
    // full opacity first.
    m_states.back().alpha = Finite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1;
}

void CGraphicsContext::SetBlendMode(EBlendMode mode) { m_states.back().blend = mode; }

void CGraphicsContext::SetInterpolationQuality(EInterpolation quality) { m_states.back().interpolation = quality; }

void CGraphicsContext::SetShouldAntialias(bool antialias)
{
    // Held in Cairo's state, which is saved and restored together with ours.
    cairo_set_antialias(m_cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CGraphicsContext::SetLineWidth(double width)
{
    // A negative or undefined width leaves the previous one in force. Cairo reads the width in the
    // user space current at the time of the stroke, not of this call.
    if (Finite(width) && width >= 0) {
        cairo_set_line_width(m_cr, width);
    }
}

void CGraphicsContext::SetLineCap(ELineCap cap)
{
    cairo_set_line_cap(m_cr, cap == ELineCap::kRound    ? CAIRO_LINE_CAP_ROUND
                             : cap == ELineCap::kSquare ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_BUTT);
}

void CGraphicsContext::SetLineJoin(ELineJoin join)
{
    cairo_set_line_join(m_cr, join == ELineJoin::kRound   ? CAIRO_LINE_JOIN_ROUND
                              : join == ELineJoin::kBevel ? CAIRO_LINE_JOIN_BEVEL
                                                          : CAIRO_LINE_JOIN_MITER);
}

void CGraphicsContext::SetMiterLimit(double limit)
{
    if (Finite(limit) && limit >= 0) {
        cairo_set_miter_limit(m_cr, limit);
    }
}

void CGraphicsContext::SetLineDash(double phase, const std::vector<double>& lengths)
{
    double total = 0;
    // A negative or undefined length leaves the previous dash in force, while an empty list or
    // lengths that add up to 0 switch dashing off. Neither may reach Cairo as a pattern, which
    // answers negative or all-zero dashes with a lasting error.
    for (double length : lengths) {
        if (!Finite(length) || length < 0) {
            return;
        }
        total += length;
    }
    if (lengths.empty() || total <= 0 || !Finite(phase)) {
        cairo_set_dash(m_cr, nullptr, 0, 0);
        return;
    }
    cairo_set_dash(m_cr, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void CGraphicsContext::BeginPath() { cairo_new_path(m_cr); }

void CGraphicsContext::MoveToPoint(double x, double y)
{
    if (Drawable() && Finite(x, y)) {
        // Cairo converts the point with the matrix of this moment, so a later change of the
        // transform does not move points already added.
        cairo_move_to(m_cr, x, y);
    }
}

void CGraphicsContext::AddLineToPoint(double x, double y)
{
    if (Drawable() && Finite(x, y)) {
        cairo_line_to(m_cr, x, y);
    }
}

void CGraphicsContext::AddCurveToPoint(double cx1, double cy1, double cx2, double cy2, double x, double y)
{
    if (Drawable() && Finite(cx1, cy1) && Finite(cx2, cy2) && Finite(x, y)) {
        cairo_curve_to(m_cr, cx1, cy1, cx2, cy2, x, y);
    }
}

void CGraphicsContext::AddQuadCurveToPoint(double cx, double cy, double x, double y)
{
    if (!Drawable() || !Finite(cx, cy) || !Finite(x, y)) {
        return;
    }
    // With no current point the curve starts at its control point; Cairo would otherwise report
    // (0, 0) as the start.
    if (!cairo_has_current_point(m_cr)) {
        cairo_move_to(m_cr, cx, cy);
    }
    double x0, y0;
    cairo_get_current_point(m_cr, &x0, &y0);
    // Writes the quadratic curve as a cubic one: each cubic control point lies two thirds of the
    // way from an end to the quadratic control point. From (0, 0) by (3, 3) to (6, 0) they are (2,
    // 2) and (4, 2).
    cairo_curve_to(m_cr, x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), x + 2.0 / 3.0 * (cx - x),
                   y + 2.0 / 3.0 * (cy - y), x, y);
}

void CGraphicsContext::AddArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise)
{
    if (!Drawable() || !Finite(x, y) || !Finite(radius) || radius < 0 || !Finite(startAngle, endAngle)) {
        return;
    }
    // Clockwise means falling angles in user space. With untouched transforms that looks clockwise
    // in a bitmap context, where y runs up, and anticlockwise in an image context, where y runs
    // down. With a current point, Cairo first draws a line from it to the start of the arc.
    if (clockwise) {
        cairo_arc_negative(m_cr, x, y, radius, startAngle, endAngle);
    } else {
        cairo_arc(m_cr, x, y, radius, startAngle, endAngle);
    }
}

void CGraphicsContext::AddArcToPoint(double x1, double y1, double x2, double y2, double radius)
{
    if (!Drawable() || !Finite(x1, y1) || !Finite(x2, y2) || !Finite(radius) || radius < 0) {
        return;
    }
    // Without a current point there is no first leg, so the corner itself becomes the start of the
    // path.
    if (!cairo_has_current_point(m_cr)) {
        cairo_move_to(m_cr, x1, y1);
        return;
    }
    double x0, y0;
    cairo_get_current_point(m_cr, &x0, &y0);
    // Unit vectors from the corner back to the current point and on to the end.
    double ux = x0 - x1, uy = y0 - y1, vx = x2 - x1, vy = y2 - y1;
    const double ul = std::hypot(ux, uy), vl = std::hypot(vx, vy);
    const double cross = (x1 - x0) * (y2 - y1) - (y1 - y0) * (x2 - x1);
    // There is no corner to round when the radius is 0, a leg has no length or the three points
    // lie on one line. The path then runs straight to the corner point, and the divisions below
    // are spared a zero leg.
    if (radius == 0 || ul == 0 || vl == 0 || cross == 0) {
        cairo_line_to(m_cr, x1, y1);
        return;
    }
    ux /= ul;
    uy /= ul;
    vx /= vl;
    vy /= vl;
    // Rounding can push the product slightly past 1 or -1, where acos is undefined, hence the
    // clamp.
    const double angle = std::acos(std::clamp(ux * vx + uy * vy, -1.0, 1.0)); // between the two legs
    // The arc touches each leg at radius / tan(angle / 2) from the corner, and its centre lies on
    // the bisector at radius / sin(angle / 2). For a right angle and radius 10 these are 10 and
    // about 14.14.
    const double along = radius / std::tan(angle / 2);
    const double t1x = x1 + ux * along, t1y = y1 + uy * along;
    const double t2x = x1 + vx * along, t2y = y1 + vy * along;
    double bx = ux + vx, by = uy + vy;
    const double bl = std::hypot(bx, by);
    bx /= bl;
    by /= bl;
    const double centre = radius / std::sin(angle / 2);
    const double cx = x1 + bx * centre, cy = y1 + by * centre;
    // Joins the current point to the first touching point. The path ends at the second touching
    // point and not at (x2, y2), which just gives the direction of the second leg.
    cairo_line_to(m_cr, t1x, t1y);
    const double a1 = std::atan2(t1y - cy, t1x - cx), a2 = std::atan2(t2y - cy, t2x - cx);
    // The sign tells which way the path turns at the corner. The arc has to turn the same way, or
    // it would take the long way round the circle.
    if (cross > 0) {
        cairo_arc(m_cr, cx, cy, radius, a1, a2);
    } else {
        cairo_arc_negative(m_cr, cx, cy, radius, a1, a2);
    }
}

void CGraphicsContext::AddRect(const CRect& rect)
{
    // Flat and negative sizes are accepted, since a rectangle without area can still be stroked.
    if (Drawable() && !IsNull(rect) && Finite(rect.size.width, rect.size.height)) {
        cairo_rectangle(m_cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    }
}

void CGraphicsContext::AddEllipseInRect(const CRect& rect)
{
    if (!Drawable() || !Drawn(rect)) {
        return;
    }
    // Four curves from the rightmost point on, as the drawing library does.
    const double cx = MidX(rect), cy = MidY(rect), rx = Width(rect) / 2.0, ry = Height(rect) / 2.0;
    constexpr double k = 0.5522847498307936; // 4/3 (sqrt 2 - 1)
    // Each curve covers a quarter towards rising angles, its control points k radii along the
    // tangents at its ends. For a rectangle of 20 by 10 at the origin the path starts at (20, 5)
    // and the first curve ends at (10, 10).
    cairo_move_to(m_cr, cx + rx, cy);
    cairo_curve_to(m_cr, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    cairo_curve_to(m_cr, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    cairo_curve_to(m_cr, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    cairo_curve_to(m_cr, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    cairo_close_path(m_cr);
}

void CGraphicsContext::AddRoundedRect(const CRect& rect, double radius)
{
    if (!Drawable() || !Drawn(rect)) {
        return;
    }
    const double x0 = MinX(rect), y0 = MinY(rect), x1 = MaxX(rect), y1 = MaxY(rect);
    // Half the shorter side is the limit at which neighbouring arcs meet without crossing: 40 by
    // 10 with radius 8 uses 5. An undefined radius gives square corners.
    const double r = Finite(radius) ? std::clamp(radius, 0.0, std::min(x1 - x0, y1 - y0) / 2) : 0;
    if (r == 0) {
        cairo_rectangle(m_cr, x0, y0, x1 - x0, y1 - y0);
        return;
    }
    // Corner centres from the top right on, each arc a quarter turn on.
    const double centres[4][2] = {{x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}};
    // Drops the current point, so that no line is drawn from an earlier part of the path to the
    // first arc.
    cairo_new_sub_path(m_cr);
    for (int corner = 0; corner < 4; ++corner) {
        // The arcs start at -90, 0, 90 and 180 degrees. Cairo joins each to the end of the one
        // before with a line, and those lines are the straight sides.
        const double from = (corner - 1) * M_PI / 2;
        cairo_arc(m_cr, centres[corner][0], centres[corner][1], r, from, from + M_PI / 2);
    }
    cairo_close_path(m_cr);
}

void CGraphicsContext::ClosePath()
{
    if (cairo_has_current_point(m_cr)) {
        cairo_close_path(m_cr);
    }
}

void CGraphicsContext::SetColorSource(const CColor& color)
{
    // The state's alpha is multiplied in at painting time, so it also affects a colour set before
    // it: alpha 0.5 on a half transparent colour gives 0.25.
    cairo_set_source_rgba(m_cr, color.red, color.green, color.blue, color.alpha * m_states.back().alpha);
}

// Every painting call passes here: the surface is this thread's alone while
// it paints. (The Cairo context itself is not marked: Cairo hands freed
// contexts to the next caller through a lock-free stash, so one address
// serves two threads in turn with no order the sanitizer can see.)
void CGraphicsContext::ApplyOperator()
{
    NoteExclusiveUse(m_surface);
    cairo_set_operator(m_cr, OperatorOf(m_states.back().blend));
}

// Cairo's unbounded operators change the destination outside the shape too;
// the drawing library changes only what is drawn.
bool CGraphicsContext::UnboundedOperator() const { return m_states.back().blend == EBlendMode::kDestinationIn; }

void CGraphicsContext::FillCurrentPath(bool evenOdd, bool preserve)
{
    SetColorSource(m_states.back().fill);
    ApplyOperator();
    cairo_set_fill_rule(m_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Painting through the path as a clip confines the operator to the shape. The clip is built
    // with the fill rule set just above, and the restore removes it again.
    if (UnboundedOperator()) {
        cairo_save(m_cr);
        cairo_clip_preserve(m_cr);
        cairo_paint(m_cr);
        cairo_restore(m_cr);
        // The path is not part of what Cairo saves, so it survives the restore and has to be
        // dropped explicitly to match what cairo_fill does.
        if (!preserve) {
            cairo_new_path(m_cr);
        }
        return;
    }
    if (preserve) {
        cairo_fill_preserve(m_cr);
    } else {
        cairo_fill(m_cr);
    }
}

void CGraphicsContext::StrokeCurrentPath()
{
    SetColorSource(m_states.back().stroke);
    ApplyOperator();
    if (!UnboundedOperator()) {
        cairo_stroke(m_cr);
        return;
    }
    double x0, y0, x1, y1;
    cairo_stroke_extents(m_cr, &x0, &y0, &x1, &y1);
    // Clipping uses up the current path, so it is copied, replaced by the box around the stroke
    // for the clip, and put back for the stroke itself. The clip lies inside the save and restore,
    // and the copy is freed at the end.
    cairo_path_t* path = cairo_copy_path(m_cr);
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(m_cr);
    cairo_append_path(m_cr, path);
    cairo_stroke(m_cr);
    cairo_restore(m_cr);
    cairo_path_destroy(path);
}

void CGraphicsContext::DrawPath(EPathDrawingMode mode)
{
    // The path is used up even when nothing can be drawn, as it is by the painting branches below,
    // so the next shape does not inherit it.
    if (!Drawable()) {
        cairo_new_path(m_cr);
        return;
    }
    switch (mode) {
    case EPathDrawingMode::kFill:
    case EPathDrawingMode::kEOFill:
        FillCurrentPath(mode == EPathDrawingMode::kEOFill, false);
        break;
    case EPathDrawingMode::kStroke:
        StrokeCurrentPath();
        break;
    case EPathDrawingMode::kFillStroke:
    case EPathDrawingMode::kEOFillStroke:
        // The fill keeps the path because the stroke needs it again. The stroke comes second, so
        // its inner half lies over the edge of the fill.
        FillCurrentPath(mode == EPathDrawingMode::kEOFillStroke, true);
        StrokeCurrentPath();
        break;
    }
}

void CGraphicsContext::ClipToPath(bool evenOdd)
{
    if (!Drawable()) {
        cairo_new_path(m_cr);
        return;
    }
    cairo_set_fill_rule(m_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Cairo intersects the path with the clip in force and then clears it. A clip can therefore
    // just shrink here; restoring an earlier state is what widens it.
    cairo_clip(m_cr);
}

void CGraphicsContext::ClipToRect(const CRect& rect)
{
    // Drops a path under construction, so that the rectangle alone shapes the clip.
    cairo_new_path(m_cr);
    if (IsNull(rect)) {
        // Nothing is left to draw into.
        cairo_rectangle(m_cr, 0, 0, 0, 0);
    } else {
        AddRect(rect);
    }
    Clip();
}

void CGraphicsContext::DrawShape(const CRect& rect, bool ellipse, EPathDrawingMode mode)
{
    // Nothing to fill without area; a stroke still outlines a flat rectangle.
    if (mode == EPathDrawingMode::kFill ? !Drawn(rect) : IsNull(rect)) {
        return;
    }
    cairo_new_path(m_cr);
    // An ellipse without area adds nothing to the path, so stroking a flat one draws nothing,
    // unlike a flat rectangle.
    if (ellipse) {
        AddEllipseInRect(rect);
    } else {
        AddRect(rect);
    }
    DrawPath(mode);
}

void CGraphicsContext::ClearRect(const CRect& rect)
{
    if (!Drawn(rect) || !Drawable()) {
        return;
    }
    // The save keeps the clear operator from outlasting this call. The state's blend mode and
    // alpha play no part: pixels inside the rectangle and the clip go to zero.
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    AddRect(rect);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void CGraphicsContext::DrawGradient(void* patternPointer, const std::vector<CGradientStop>& stops)
{
    auto* pattern = static_cast<cairo_pattern_t*>(patternPointer);
    const double alpha = m_states.back().alpha;
    for (const CGradientStop& stop : stops) {
        // Cairo takes offsets from 0 to 1: a location of 1.5 is moved to 1, an undefined one to 0.
        const double at = Finite(stop.location) ? std::clamp<double>(stop.location, 0, 1) : 0;
        cairo_pattern_add_color_stop_rgba(pattern, at, stop.color.red, stop.color.green, stop.color.blue,
                                          stop.color.alpha * alpha);
    }
    // The paint covers the whole clip, so the callers narrow the clip beforehand. Their save and
    // restore also put back the former source, and the pattern remains theirs to destroy.
    cairo_set_source(m_cr, pattern);
    ApplyOperator();
    cairo_paint(m_cr);
}

// Keeps the side of the line through the point that the direction points to.
void CGraphicsContext::ClipHalfPlane(CPoint through, double dx, double dy)
{
    const double length = std::hypot(dx, dy);
    // Start and end coincide, so there is no side to choose and the clip stays as it is.
    if (length == 0) {
        return;
    }
    dx /= length;
    dy /= length;
    double x0, y0, x1, y1;
    cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
    // Larger than the distance from the point to any corner of the present clip, so a finite
    // rectangle of this reach cuts like a half plane. For a clip from (0, 0) to (30, 40) and a
    // point at (0, 0) it is 2 * (50 + 0) + 1 = 101.
    const double reach = 2 * (std::hypot(x1 - x0, y1 - y0) + std::hypot(through.x - x0, through.y - y0)) + 1;
    // This vector runs along the dividing line. The four corners are the two far ends of that line
    // and the same ends moved by the reach in the wanted direction.
    const double nx = -dy * reach, ny = dx * reach;
    cairo_new_path(m_cr);
    cairo_move_to(m_cr, through.x + nx, through.y + ny);
    cairo_line_to(m_cr, through.x + nx + dx * reach, through.y + ny + dy * reach);
    cairo_line_to(m_cr, through.x - nx + dx * reach, through.y - ny + dy * reach);
    cairo_line_to(m_cr, through.x - nx, through.y - ny);
    cairo_close_path(m_cr);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cr);
}

void CGraphicsContext::DrawLinearGradient(const std::vector<CGradientStop>& stops, CPoint start, CPoint end,
                                          unsigned options)
{
    if (!Drawable() || stops.empty() || !Finite(start.x, start.y) || !Finite(end.x, end.y)) {
        return;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    const bool before = options & kGradientDrawsBeforeStart, after = options & kGradientDrawsAfterEnd;
    // PAD continues the end colours without limit on both sides, NONE leaves everything beyond the
    // ends unpainted.
    cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_save(m_cr);
    // With a single option PAD would still colour both sides, so the unwanted side is clipped off:
    // drawing before the start keeps what lies on the start's side of the end point, drawing after
    // the end keeps what lies on the end's side of the start point.
    if (before != after) {
        const double dx = end.x - start.x, dy = end.y - start.y;
        if (before) {
            ClipHalfPlane(end, -dx, -dy);
        } else {
            ClipHalfPlane(start, dx, dy);
        }
    }
    DrawGradient(pattern, stops);
    cairo_restore(m_cr);
    cairo_pattern_destroy(pattern);
}

void CGraphicsContext::DrawRadialGradient(const std::vector<CGradientStop>& stops, CPoint startCenter,
                                          double startRadius, CPoint endCenter, double endRadius, unsigned options)
{
    if (!Drawable() || stops.empty() || !Finite(startCenter.x, startCenter.y) || !Finite(endCenter.x, endCenter.y) ||
        !Finite(startRadius, endRadius) || startRadius < 0 || endRadius < 0) {
        return;
    }
    cairo_pattern_t* pattern =
        cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius);
    const bool before = options & kGradientDrawsBeforeStart, after = options & kGradientDrawsAfterEnd;
    cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_save(m_cr);
    // One side only: the circle that bounds the painted side (nested circles,
    // the shape the application draws).
    if (before && !after) {
        // Keeps the inside of the end circle, which cuts off the padding beyond it.
        cairo_new_path(m_cr);
        cairo_arc(m_cr, endCenter.x, endCenter.y, endRadius, 0, 2 * M_PI);
        cairo_clip(m_cr);
    } else if (after && !before) {
        double x0, y0, x1, y1;
        cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
        cairo_new_path(m_cr);
        cairo_rectangle(m_cr, x0, y0, x1 - x0, y1 - y0);
        cairo_new_sub_path(m_cr);
        cairo_arc(m_cr, startCenter.x, startCenter.y, startRadius, 0, 2 * M_PI);
        // Under the even-odd rule the circle inside the clip's rectangle counts twice and becomes
        // a hole, so the inside of the start circle stays unpainted. The new subpath above avoids
        // a line from the rectangle to the circle.
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(m_cr);
    }
    DrawGradient(pattern, stops);
    cairo_restore(m_cr);
    cairo_pattern_destroy(pattern);
}

// Maps the source rectangle of pixels onto the destination: the source's
// first row at the destination's smallest y when upright, else at its
// largest.
void CGraphicsContext::DrawImagePart(void* surfacePointer, const CRect& source, const CRect& destination, bool upright)
{
    auto* surface = static_cast<cairo_surface_t*>(surfacePointer);
    const double w = Width(destination), h = Height(destination);
    if (w <= 0 || h <= 0 || IsEmpty(source)) {
        return;
    }
    const CState& state = m_states.back();
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    // A Cairo pattern matrix leads from user space to pixels, the reverse of placing the image, so
    // these are pixels per unit: 200 pixels across 100 units give 2.
    const double sx = source.size.width / w, sy = source.size.height / h;
    // Row 0 is read at y0. When not upright, a destination from y 10 to 60 and 100 source rows
    // give sy 2 and y0 60, so y 60 reads row 0 and y 10 reads row 100.
    const double x0 = MinX(destination), y0 = upright ? MinY(destination) : MaxY(destination);
    cairo_matrix_t m;
    // User space to pixels: (x - x0) sx + left, +-(y - y0) sy + top.
    cairo_matrix_init(&m, sx, 0, 0, upright ? sy : -sy, source.origin.x - x0 * sx,
                      upright ? source.origin.y - y0 * sy : source.origin.y + y0 * sy);
    cairo_pattern_set_matrix(pattern, &m);
    // Repeats the border pixels outwards, so that filtering at the edge does not mix in
    // transparency and leave a faint rim, or seams between adjoining pieces.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, FilterOf(state.interpolation));
    cairo_set_source(m_cr, pattern);
    ApplyOperator();
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, x0, MinY(destination), w, h);
    // cairo_fill takes no alpha, so a translucent image is painted through a clip of the
    // rectangle. The same route confines an unbounded operator to the destination.
    if (state.alpha >= 1 && !UnboundedOperator()) {
        cairo_fill(m_cr);
    } else {
        cairo_save(m_cr);
        cairo_clip(m_cr);
        cairo_paint_with_alpha(m_cr, state.alpha);
        cairo_restore(m_cr);
    }
    // The Cairo context still refers to the pattern as its source, and through it to the surface,
    // until another source is set. A caller with borrowed pixels has to replace the source for
    // that reason.
    cairo_pattern_destroy(pattern);
}

void CGraphicsContext::DrawImage(const CRect& rect, const CImage& image)
{
    if (!image || !Drawn(rect) || !Drawable()) {
        return;
    }
    // Not upright puts the first row at the largest y: the right way up where y runs up, upside
    // down in an image context with an untouched transform.
    DrawImagePart(image.Surface(), MakeRect(0, 0, image.PixelWidth(), image.PixelHeight()), rect, false);
}

void CGraphicsContext::DrawPageBuffer(const CRect& rect, const __EK_BITMAPBUFFER_DEV& buffer)
{
    if (!IsValidBitmapBuffer(&buffer) || !Drawn(rect) || !Drawable()) {
        return;
    }
    // The engine's words are Cairo's: an opaque buffer is RGB24, one with
    // alpha premultiplied ARGB32.
    const cairo_format_t format = buffer.nFormat == kBitmapFormatAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    // No pixels are copied here; Cairo reads the buffer in place during the call below.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(buffer.pData, format, buffer.nWidth, buffer.nHeight, buffer.nStride);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        // Top-down rows stand upright where the first row goes to the top:
        // the smallest y of an image context, the largest of a bitmap one.
        DrawImagePart(surface, MakeRect(0, 0, buffer.nWidth, buffer.nHeight), rect, m_imageContext);
        // The caller's pixels are borrowed: the context keeps no hold on them.
        cairo_set_source_rgba(m_cr, 0, 0, 0, 0);
    }
    cairo_surface_destroy(surface);
}

void CGraphicsContext::DrawImageUpright(const CRect& rect, const CImage& image)
{
    if (!image || !Drawn(rect) || !Drawable()) {
        return;
    }
    cairo_surface_t* surface = image.Surface();
    const double pw = image.PixelWidth(), ph = image.PixelHeight(), scale = image.Scale();
    // Without caps the image is stretched as a whole, in one piece.
    if (image.LeftCap() == 0 && image.TopCap() == 0) {
        DrawImagePart(surface, MakeRect(0, 0, pw, ph), rect, true);
        return;
    }
    // Source columns and rows (pixels): cap, the stretched one, the far cap.
    // The destination keeps the caps at their size in points (shrunk
    // together when the rectangle is smaller than both) and stretches the
    // middle.
    struct Span {
        double source[4];
        double target[4];
    };
    auto spans = [scale](double pixels, int cap, double from, double size) {
        Span s{};
        // Caps count in points and the source in pixels. A row of 21 pixels at scale 1 with cap 10
        // splits at 0, 10, 11 and 21; drawn 50 wide from 0, the targets are 0, 10, 40 and 50.
        const double capPixels = std::min(cap * scale, pixels);
        // The stretched strip is one point wide, so 2 pixels at scale 2. With cap 0 the axis has
        // no caps and the strip is all of it.
        const double middle = cap == 0 ? pixels : std::min(scale, pixels - capPixels);
        const double far = pixels - capPixels - middle;
        s.source[0] = 0;
        s.source[1] = capPixels;
        s.source[2] = capPixels + middle;
        s.source[3] = pixels;
        double nearPts = capPixels / scale, farPts = far / scale;
        // In the example above a width of 10 cannot hold caps of 10 and 10, so both shrink by half
        // to 5. The middle strip then has no width and is skipped below.
        if (nearPts + farPts > size) {
            const double shrink = size / (nearPts + farPts);
            nearPts *= shrink;
            farPts *= shrink;
        }
        s.target[0] = from;
        s.target[1] = from + nearPts;
        s.target[2] = from + size - farPts;
        s.target[3] = from + size;
        return s;
    };
    const Span xs = spans(pw, image.LeftCap(), MinX(rect), Width(rect));
    const Span ys = spans(ph, image.TopCap(), MinY(rect), Height(rect));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const CRect source = MakeRect(xs.source[column], ys.source[row], xs.source[column + 1] - xs.source[column],
                                          ys.source[row + 1] - ys.source[row]);
            const CRect target = MakeRect(xs.target[column], ys.target[row], xs.target[column + 1] - xs.target[column],
                                          ys.target[row + 1] - ys.target[row]);
            if (IsEmpty(source) || IsEmpty(target)) {
                continue;
            }
            // Each piece is a surface of its own, so filtering at its border repeats its own edge
            // pixels and does not pick up the neighbouring strip.
            cairo_surface_t* piece = cairo_surface_create_for_rectangle(surface, source.origin.x, source.origin.y,
                                                                        source.size.width, source.size.height);
            if (cairo_surface_status(piece) == CAIRO_STATUS_SUCCESS) {
                DrawImagePart(piece, MakeRect(0, 0, source.size.width, source.size.height), target, true);
            }
            cairo_surface_destroy(piece);
        }
    }
}

void CGraphicsContext::DrawTiledImage(const CRect& tile, const CImage& image)
{
    if (!image || !Drawn(tile) || !Drawable()) {
        return;
    }
    const CState& state = m_states.back();
    const double sx = image.PixelWidth() / double(Width(tile)), sy = image.PixelHeight() / double(Height(tile));
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.Surface());
    cairo_matrix_t m;
    // Ties the repeating image to the tile: with y running up, row 0 is read at the tile's largest
    // y. A tile from y 0 to 50 with 100 rows gives sy 2, so y 50 reads row 0 and y 0 reads row
    // 100, where the next repeat begins.
    cairo_matrix_init(&m, sx, 0, 0, -sy, -MinX(tile) * sx, MaxY(tile) * sy);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, FilterOf(state.interpolation));
    cairo_set_source(m_cr, pattern);
    ApplyOperator();
    // Paints the whole clip; the tile sets just the size and position of the repeats. To fill a
    // limited area, the caller has to clip first.
    cairo_paint_with_alpha(m_cr, state.alpha);
    cairo_pattern_destroy(pattern);
}

cairo_t* CGraphicsContext::CairoForText()
{
    // Null tells the text code that the transform allows no drawing. Otherwise it gets the Cairo
    // context with the blend mode set but not the colour or alpha, which it has to apply itself.
    if (!Drawable()) {
        return nullptr;
    }
    ApplyOperator();
    return m_cr;
}

CColor CGraphicsContext::FillColor() const { return m_states.back().fill; }

double CGraphicsContext::Alpha() const { return m_states.back().alpha; }

CGraphicsContext* CurrentContext()
{
    ThreadContexts& contexts = Contexts();
    return contexts.stack.empty() ? nullptr : contexts.stack.back();
}

void PushContext(CGraphicsContext* context)
{
    if (context != nullptr) {
        // The context is not owned here: the caller has to keep it alive until it is popped.
        Contexts().stack.push_back(context);
    }
}

void PopContext()
{
    ThreadContexts& contexts = Contexts();
    if (contexts.stack.empty()) {
        return;
    }
    CGraphicsContext* top = contexts.stack.back();
    contexts.stack.pop_back();
    // An image context begun here is destroyed as it is popped, so pointers to it end here. A
    // context pushed from outside is not in the owned list and just leaves the stack.
    if (!contexts.owned.empty() && contexts.owned.back().get() == top) {
        contexts.owned.pop_back();
    }
}

namespace {

float ContextScale(float scale)
{
    // Exactly 0 asks for the screen's scale; a negative or undefined scale becomes 1.
    if (scale == 0) {
        return ScreenScale();
    }
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

// The pixels of an image context of size points at a scale (ContextScale);
// false for an unacceptable size.
bool ContextPixels(CSize size, float scale, int& width, int& height)
{
    // Rounded up, but a product a hair above a whole number stays that number.
    auto pixels = [scale](float points) {
        // A product of 100.00001 gives 100 pixels and 100.3 gives 101. An undefined or infinite
        // product turns into -1, which the test below refuses.
        const double v = double(points) * scale;
        return std::isfinite(v) ? std::ceil(v - 1e-4) : -1.0;
    };
    const double w = pixels(size.width), h = pixels(size.height);
    if (!(w >= 1 && h >= 1) || !IsAcceptableImageSize(static_cast<int64_t>(w), static_cast<int64_t>(h))) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

// When this returns false nothing was pushed, so the caller must not end the context: that would
// close an outer image context if one is current.
bool BeginImageContext(CSize size, bool opaque, float scale)
{
    scale = ContextScale(scale);
    int width = 0, height = 0;
    if (!ContextPixels(size, scale, width, height)) {
        return false;
    }
    cairo_surface_t* surface = CreatePixelSurface(width, height, opaque);
    if (surface == nullptr) {
        return false;
    }
    std::unique_ptr<CGraphicsContext> context(
        new CGraphicsContext(surface, static_cast<int>(width), static_cast<int>(height), scale, true));
    ThreadContexts& contexts = Contexts();
    // Both lists get the context in the same call, which keeps their order equal. The stack's
    // pointer stays valid after the move, since moving the owner does not move the object.
    contexts.stack.push_back(context.get());
    contexts.owned.push_back(std::move(context));
    return true;
}

CImage ImageFromCurrentImageContext()
{
    CGraphicsContext* context = CurrentContext();
    if (context == nullptr || !context->IsImageContext()) {
        return {};
    }
    return context->MakeImage();
}

void EndImageContext()
{
    // Does nothing when a bitmap context is on top, so a mismatched call does not take it off the
    // stack.
    CGraphicsContext* context = CurrentContext();
    if (context != nullptr && context->IsImageContext()) {
        PopContext();
    }
}

CImage EndImageContextWithImage()
{
    CGraphicsContext* context = CurrentContext();
    if (context == nullptr || !context->IsImageContext()) {
        return {};
    }
    // The image holds the context's surface, which outlives the context.
    cairo_surface_t* surface = cairo_surface_reference(AsSurface(context->m_surface));
    cairo_surface_flush(surface);
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    // Passes the surface's own memory to the image instead of a copy. The callback gives up the
    // reference taken above, which is what keeps that memory alive.
    CImage image = CImage::Adopt(cairo_image_surface_get_data(surface), context->PixelWidth(), context->PixelHeight(),
                                 cairo_image_surface_get_stride(surface),
                                 opaque ? EPixelFormat::kOpaqueXRGB : EPixelFormat::kPremultipliedARGB,
                                 context->Scale(), [surface](uint8_t*) { cairo_surface_destroy(surface); });
    // When the image is refused, the reference is released here instead, and MakeImage produces
    // the result while the context still exists.
    if (!image) {
        cairo_surface_destroy(surface);
        image = context->MakeImage();
    }
    // Has to come last, because it destroys the context that the lines above read from.
    PopContext();
    return image;
}

CImage DeferredImageFromDrawing(CSize size, bool opaque, float scale, std::function<void(CGraphicsContext&)> draw)
{
    // A scale of 0 is resolved now, so the pixel size announced here and the one drawn later rest
    // on the same number.
    scale = ContextScale(scale);
    int width = 0, height = 0;
    if (!draw || !ContextPixels(size, scale, width, height)) {
        return {};
    }
    return CImage::Deferred(
        width, height, opaque, scale,
        [size, opaque, scale, draw = std::move(draw)](std::shared_ptr<void>& keepAlive) -> cairo_surface_t* {
            // Uses the context stack of the thread that runs the function, whichever that is.
            if (!BeginImageContext(size, opaque, scale)) {
                return nullptr;
            }
            // The drawing function must leave the context stack as it found it, because the next
            // two calls act on whatever context is on top.
            draw(*CurrentContext());
            auto drawn = std::make_shared<CImage>(ImageFromCurrentImageContext());
            EndImageContext();
            cairo_surface_t* pixels = *drawn ? drawn->Surface() : nullptr;
            if (pixels == nullptr) {
                return nullptr;
            }
            // Keeps the image, and with it the pixels, alive for the holder; the returned surface
            // carries a separate reference that the receiver has to release.
            keepAlive = drawn;
            return cairo_surface_reference(pixels);
        });
}

} // namespace pf
