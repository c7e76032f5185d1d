/*
 * Gathers a freehand stroke from touches, draws it, and lets the reader drag it once it is
 * finished. bDone decides what a touch means: before it is set, touches add points to the data
 * object; afterwards they move the view and bring up the menu. The touch that ends a stroke sets
 * bDone and hands the view to the delegate. Collecting, drawing and dragging all work against
 * rcParentView, so that rectangle and originInParent must be set before the first touch.
 */
#include "Classes/Annotation/Views/AnnPencilView.h"

#include <algorithm>
#include <cmath>

namespace {

// Where a centre may go on one axis so that a span of the length stays
// between low and high; a span longer than that stays centred on it.
double ClampCentre(double centre, double length, double low, double high)
{
    // For a length of 40 between 0 and 300 the centre may go from 20 to 280, so 290 becomes 280.
    const double from = low + length / 2, to = high - length / 2;
    // A length of 400 between 0 and 300 gives 200 and 100. std::clamp needs its bounds in order,
    // so this case must leave first.
    if (from > to)
        return (low + high) / 2;
    return std::clamp(centre, from, to);
}

} // namespace

pf::CPoint AnnPencilView::inParent(const pf::CPoint& point) const
{
    const pf::CRect frame = Frame();
    // A finished drawing has a frame of its own that moves when dragged, so its current origin
    // counts.
    const pf::CPoint offset = bDone ? frame.origin : originInParent;
    return pf::MakePoint(double(point.x) + offset.x, double(point.y) + offset.y);
}

std::vector<pf::CRect> AnnPencilView::menuTargetRects() const { return {Frame()}; }

void AnnPencilView::collect(const pf::CPoint& point)
{
    if (!pf::Contains(rcParentView, inParent(point)))
        return;
    // The object is made with the first point kept, so a touch off the page leaves none behind.
    auto object = dataObject();
    if (object == nullptr) {
        object = std::make_shared<CMKAnnPencilObject>();
        setDataObject(object);
    }
    object->dataArray().push_back(point);
    SetNeedsDisplay();
}

void AnnPencilView::touchesBegan(const std::vector<pf::CPoint>& touches, double timestamp)
{
    if (touches.empty())
        return;
    dSingleClickStartTime = timestamp;
    ptStart = touches.front();
    if (bDone) {
        ptClick = touches.front();
        if (auto delegate = annotationDelegate())
            delegate->touchPencilBegan(*this);
        return;
    }
    // A stroke begun off the page keeps no point there either.
    collect(touches.front());
}

void AnnPencilView::dragTo(const pf::CPoint& point)
{
    const pf::CRect frame = Frame();
    const pf::CRect page = pf::Standardize(rcParentView);
    // Touches come in the view's own coordinates, which move along with it, so ptClick stays as it
    // was: grabbed at 10 and now at 15, the centre moves by 5, and the resting finger reads 10
    // again.
    const double x =
        ClampCentre(double(Center().x) + point.x - ptClick.x, frame.size.width, pf::MinX(page), pf::MaxX(page));
    const double y =
        ClampCentre(double(Center().y) + point.y - ptClick.y, frame.size.height, pf::MinY(page), pf::MaxY(page));
    SetCenter(pf::MakePoint(x, y));
}

void AnnPencilView::touchesMoved(const std::vector<pf::CPoint>& touches)
{
    if (touches.empty())
        return;
    if (bDone)
        dragTo(touches.front());
    else
        collect(touches.front());
}

void AnnPencilView::touchesEnded(const std::vector<pf::CPoint>& touches)
{
    // The delegate may let go of the view during these calls.
    const auto keep = weak_from_this().lock();
    const auto delegate = annotationDelegate();
    if (bDone) {
        if (delegate)
            delegate->touchPencilEnd(*this);
        showEditTextMenu();
    } else if (!pointsOf(dataObject().get()).empty()) {
        // The last point goes in before bDone is set, because inParent() changes its origin with
        // that flag.
        if (!touches.empty())
            collect(touches.front());
        bDone = true;
        if (auto* pencil = dynamic_cast<CMKAnnPencilObject*>(dataObject().get()))
            pencil->setBDone(true);
        if (delegate)
            delegate->doneAnnotation(*this);
    }
    if (delegate)
        delegate->cancelEditMenu(true);
}

void AnnPencilView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    const auto& object = dataObject();
    const std::vector<pf::CPoint> points = pointsOf(object.get());
    if (points.size() < 2)
        return;
    const auto* pencil = dynamic_cast<const CMKAnnPencilObject*>(object.get());
    const double width = lineWidth2Pixel(pencil ? pencil->width() : 1.0);
    // Segments wholly beyond the view draw nothing: they are not added, so
    // a stroke of a million points off screen costs no rasterising.
    const pf::CRect reach = pf::Inset(Bounds(), -width, -width);
    context.SaveGState();
    context.SetStrokeColor(object->color() ? *object->color() : pf::MakeColor(1, 0, 0));
    context.SetLineWidth(width);
    context.SetLineCap(pf::ELineCap::kRound);
    context.SetLineJoin(pf::ELineJoin::kRound);
    context.BeginPath();
    bool any = false;
    bool open = false;
    for (size_t i = 1; i < points.size(); ++i) {
        const pf::CPoint& a = points[i - 1];
        const pf::CPoint& b = points[i];
        const bool inside = pf::Contains(rcParentView, inParent(a)) && pf::Contains(rcParentView, inParent(b));
        const bool visible = std::max(a.x, b.x) >= pf::MinX(reach) && std::min(a.x, b.x) <= pf::MaxX(reach) &&
                             std::max(a.y, b.y) >= pf::MinY(reach) && std::min(a.y, b.y) <= pf::MaxY(reach);
        if (!inside || !visible) {
            // The next segment drawn must start with a move, or a line would bridge the gap: with
            // segment 1-2 left out, the path ends at point 1 and starts again at point 2.
            open = false;
            continue;
        }
        if (!open)
            context.MoveToPoint(a.x, a.y);
        context.AddLineToPoint(b.x, b.y);
        open = true;
        any = true;
    }
    if (any)
        context.StrokePath();
    context.BeginPath();
    context.RestoreGState();
}
