/*
 * Draws a centred row of dots from a page count and a current index. Both setters keep the index
 * within the pages and ask for a redraw, and Draw works the row out afresh from the bounds.
 */
#include "Platform/Views/Controls/PageControl.h"

#include "Platform/Graphics/GraphicsContext.h"

#include <algorithm>

namespace pf {

CPageControl::CPageControl(const CRect& frame) : CView(frame)
{
    SetBackgroundColor(ClearColor());
    SetUserInteractionEnabled(false);
}

void CPageControl::SetNumberOfPages(int pages)
{
    m_pages = std::max(pages, 0);
    // Going from 5 pages to 3 moves index 4 to 2. The inner max keeps the upper limit at 0 without
    // pages, since std::clamp needs a range that isn't reversed.
    m_current = std::clamp(m_current, 0, std::max(m_pages - 1, 0));
    SetNeedsDisplay();
}

void CPageControl::SetCurrentPage(int page)
{
    const int clamped = std::clamp(page, 0, std::max(m_pages - 1, 0));
    if (clamped == m_current)
        return;
    m_current = clamped;
    SetNeedsDisplay();
}

void CPageControl::Draw(CGraphicsContext& context, const CRect& rect)
{
    CView::Draw(context, rect);
    if (m_pages <= 0)
        return;
    const CRect bounds = Bounds();
    // Three pages take 3 * 7 + 2 * 9 = 39 points, so in a width of 100 the first dot starts at
    // 30.5.
    const double width = m_pages * kDotSize + (m_pages - 1) * kDotSpacing;
    const double x0 = double(bounds.origin.x) + (double(bounds.size.width) - width) / 2;
    const double y = double(bounds.origin.y) + (double(bounds.size.height) - kDotSize) / 2;
    for (int i = 0; i < m_pages; ++i) {
        context.SetFillColor(i == m_current ? WhiteColor() : MakeColor(1, 1, 1, 0.35));
        context.FillEllipseInRect(MakeRect(x0 + i * (kDotSize + kDotSpacing), y, kDotSize, kDotSize));
    }
}

} // namespace pf
