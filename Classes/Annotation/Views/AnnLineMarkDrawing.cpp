/*
 * Gathers one line per marked rectangle into a single path and strokes it once, so the lines share
 * colour, width and dashes. Rectangles are compared with rcParentView first and only then shifted
 * by the frame's origin into the view's own coordinates. Lines that miss the visible reach are
 * left out.
 */
#include "Classes/Annotation/Views/AnnLineMarkDrawing.h"

#include <algorithm>
#include <cmath>

void DrawAnnotationLineMarks(AnnotationView& view, pf::CGraphicsContext& context, double heightFraction)
{
    const auto& object = view.dataObject();
    const auto* line = dynamic_cast<const CMKAnnLineMarkObject*>(object.get());
    const double width = view.lineWidth2Pixel(line ? line->width() : 1.0);
    const pf::CRect frame = view.Frame();
    const pf::CRect reach = pf::Inset(view.Bounds(), -width, -width);
    context.SaveGState();
    context.SetStrokeColor(object && object->color() ? *object->color() : pf::MakeColor(1, 0, 0));
    context.SetLineWidth(width);
    const std::vector<double> dashes = AnnotationDashLengths(line ? line->style() : kMKAnnLineStyleSolid);
    double period = 0;
    for (double d : dashes)
        period += d;
    context.SetLineDash(0, dashes);
    context.BeginPath();
    bool any = false;
    for (const pf::CRect& stored : AnnotationView::rectsOf(object.get())) {
        const pf::CRect r = pf::Standardize(stored);
        if (!pf::Intersects(r, view.rcParentView))
            continue;
        const double y = double(pf::MinY(r)) + double(pf::Height(r)) * heightFraction - frame.origin.y;
        const double start = double(pf::MinX(r)) - frame.origin.x;
        double left = std::max(start, double(pf::MinX(reach)));
        // A cut line keeps its dashes where the whole line has them.
        if (period > 0 && left > start)
            left = start + std::floor((left - start) / period) * period;
        const double right = std::min(double(pf::MaxX(r)) - frame.origin.x, double(pf::MaxX(reach)));
        if (y < pf::MinY(reach) || y > pf::MaxY(reach) || left > right)
            continue;
        context.MoveToPoint(left, y);
        context.AddLineToPoint(right, y);
        any = true;
    }
    if (any)
        context.StrokePath();
    context.BeginPath();
    context.RestoreGState();
}
