/*
 * Turns a list of bar button items into a row of subviews. Changing the items or the tint goes
 * through Rebuild, which remakes the item views and asks for a layout; LayoutSubviews then passes
 * items and views, matched by index, to LayoutBarItems, which sets the frames. A new background
 * image leaves the views alone and only needs a redraw.
 */
#include "Platform/Views/Controls/Toolbar.h"

#include <algorithm>

namespace pf {

CToolbar::CToolbar(const CRect& frame)
    : CView(MakeRect(frame.origin.x, frame.origin.y, frame.size.width,
                     frame.size.height > 0 ? frame.size.height : kHeight))
{
    SetBackgroundColor(MakeColor255(247, 247, 247));
}

void CToolbar::SetItems(std::vector<BarButtonItemPtr> items, bool)
{
    m_items = std::move(items);
    Rebuild();
}

void CToolbar::SetTintColor(const CColor& color)
{
    m_tint = color;
    Rebuild();
}

void CToolbar::SetBackgroundImage(const CImage& image)
{
    m_background = image;
    SetNeedsDisplay();
}

void CToolbar::Rebuild()
{
    for (const ViewPtr& view : m_itemViews) {
        if (view) {
            view->RemoveFromSuperview();
        }
    }
    m_itemViews.clear();
    for (const BarButtonItemPtr& item : m_items) {
        ViewPtr view = MakeBarItemView(item, m_tint);
        if (view) {
            AddSubview(view);
        }
        // Pushed even when null, so that an index means the same item in both vectors;
        // LayoutBarItems relies on it.
        m_itemViews.push_back(view);
    }
    SetNeedsLayout();
    LayoutIfNeeded();
}

void LayoutBarItems(const std::vector<BarButtonItemPtr>& items, const std::vector<ViewPtr>& views, double x,
                    double width, double height)
{
    double fixed = 0;
    int flexible = 0;
    for (const BarButtonItemPtr& item : items) {
        if (!item) {
            continue;
        }
        if (item->SystemItem() == EBarButtonSystemItem::kFlexibleSpace) {
            ++flexible;
        } else {
            fixed += BarItemWidth(*item);
        }
    }
    // With a width of 308, fixed items totalling 108 and two flexible spaces, each space gets (308
    // - 108) / 2 = 100. If the fixed items alone are too wide the share is 0 and the row runs past
    // the width.
    const double share = flexible ? std::max(0.0, width - fixed) / flexible : 0;
    for (size_t i = 0; i < items.size() && i < views.size(); ++i) {
        if (!items[i]) {
            continue;
        }
        const double w =
            items[i]->SystemItem() == EBarButtonSystemItem::kFlexibleSpace ? share : BarItemWidth(*items[i]);
        if (const ViewPtr& view = views[i]) {
            // A custom view keeps its own height: 30 high in a bar of 44, it sits at y = 7.
            const double h = items[i]->CustomView() ? double(view->Frame().size.height) : height;
            view->SetFrame(MakeRect(x, (height - h) / 2, w, h));
        }
        x += w;
    }
}

void CToolbar::LayoutSubviews()
{
    const CRect b = Bounds();
    LayoutBarItems(m_items, m_itemViews, kMargin, b.size.width - 2 * kMargin, b.size.height);
}

void CToolbar::Draw(CGraphicsContext& context, const CRect&)
{
    if (m_background.IsValid()) {
        context.DrawImageUpright(Bounds(), m_background);
    }
}

} // namespace pf
