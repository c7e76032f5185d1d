/*
 * Draws a highlight by clipping to the marked rectangles, rendering the page view into that clip
 * and filling the same rectangles in darken mode. The fill must come last, because it blends with
 * what is already drawn. The point test is a free function so that other mark views can use it
 * too.
 */
#include "Classes/Annotation/Views/AnnHighlightView.h"

bool AnnotationPointInRects(const pf::CPoint& point, const std::vector<pf::CRect>& rects)
{
    for (const pf::CRect& r : rects) {
        if (AnnotationView::isInRect(point, r))
            return true;
    }
    return false;
}

bool AnnHighlightView::isPicked(const pf::CPoint& point) const { return AnnotationPointInRects(point, rectsInView()); }

void AnnHighlightView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    const pf::CRect bounds = Bounds();
    std::vector<pf::CRect> rects;
    for (const pf::CRect& r : rectsInView()) {
        // Nothing is drawn beyond the view, however large a stored rectangle.
        const pf::CRect inside = pf::Intersection(r, bounds);
        if (!pf::IsEmpty(inside))
            rects.push_back(inside);
    }
    if (rects.empty())
        return;
    context.SaveGState();
    context.BeginPath();
    for (const pf::CRect& r : rects)
        context.AddRect(r);
    context.Clip();
    if (auto layer = layerView.lock()) {
        context.SaveGState();
        const pf::CRect frame = Frame();
        // Moves from this view's origin to the page's: with the page at x 10 and the frame at x
        // 110 the shift is -100. The inner save and restore keeps it away from the fills below.
        context.TranslateCTM(double(rcParentView.origin.x) - frame.origin.x,
                             double(rcParentView.origin.y) - frame.origin.y);
        layer->SetNeedsDisplay();
        layer->RenderInContext(context);
        context.RestoreGState();
    }
    const auto& object = dataObject();
    const pf::CColor color = object && object->color() ? *object->color() : pf::MakeColor255(255, 239, 113);
    context.SetFillColor(color);
    context.SetBlendMode(pf::EBlendMode::kDarken);
    for (const pf::CRect& r : rects)
        context.FillRect(r);
    context.RestoreGState();
}
