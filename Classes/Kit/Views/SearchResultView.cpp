/*
 * Marks a search hit with a translucent overlay on its holder view. Showing a hit clears the
 * tagged overlay, then fills, adds and raises a new one. Rectangles stay in holder coordinates
 * until drawing shifts and clips them.
 */
#include "Classes/Kit/Views/SearchResultView.h"

#include "Classes/Kit/Views/SelectionGeometry.h"

CMKSearchResultView::CMKSearchResultView(const pf::CRect& frame) : pf::CView(frame)
{
    SetBackgroundColor(std::nullopt);
}

void CMKSearchResultView::setDataArray(std::vector<pf::CRect> rects)
{
    m_dataArray = std::move(rects);
    SetNeedsDisplay();
}

void CMKSearchResultView::showInView(pf::CView& view)
{
    view.AddSubview(shared_from_this());
    SetNeedsDisplay();
}

void CMKSearchResultView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    context.SetFillColor(pf::MakeColor(0, 0, 1, 0.36));
    const pf::CRect frame = Frame();
    const pf::CRect bounds = Bounds();
    // With the overlay's frame at x 120, a hit at x 150 is filled from x 30.
    for (const pf::CRect& r : m_dataArray) {
        // A hit's rectangles come from the engine: what is not finite or
        // lies outside the overlay is not drawn.
        const pf::CRect shown = MKVisiblePart(
            pf::MakeRect(r.origin.x - frame.origin.x, r.origin.y - frame.origin.y, r.size.width, r.size.height),
            bounds);
        if (!pf::IsNull(shown))
            context.FillRect(shown);
    }
}

void CMKSearchResultObject::showSearchResult(const std::vector<pf::CRect>& rects, const pf::CRect& frame,
                                             pf::CView& view, bool show)
{
    // Comes before the test of show, so passing false just clears the mark.
    removeSearchResult(view);
    if (!show)
        return;
    // A frame that is not finite becomes the zero rectangle.
    auto overlay = CMKSearchResultView::initWithFrame(MKFiniteRect(frame));
    overlay->SetTag(kMKSearchResultTag);
    overlay->setDataArray(rects);
    overlay->showInView(view);
    view.BringSubviewToFront(overlay.get());
}

// Loops over a copy of the subview list, so removals cannot disturb the iteration.
void CMKSearchResultObject::removeSearchResult(pf::CView& view)
{
    // Only the holder's own subviews: one overlay per holder.
    for (const auto& sub : std::vector<pf::ViewPtr>(view.Subviews())) {
        if (sub->Tag() == kMKSearchResultTag)
            sub->RemoveFromSuperview();
    }
}
