#include "Platform/Views/Controls/ProgressView.h"

#include <algorithm>
#include <cmath>

namespace pf {

CProgressView::CProgressView(EProgressViewStyle style, const CRect& frame)
    : CView(MakeRect(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height > 0 ? frame.size.height : kHeight)),
      m_style(style)
{
}

void CProgressView::SetProgress(double progress, bool)
{
    m_progress = std::isnan(progress) ? 0.0f : static_cast<float>(std::clamp(progress, 0.0, 1.0));
    SetNeedsDisplay();
}

CRect CProgressView::FilledRect() const
{
    const CRect b = Bounds();
    return MakeRect(b.origin.x, b.origin.y, double(b.size.width) * m_progress, b.size.height);
}

void CProgressView::Draw(CGraphicsContext& context, const CRect&)
{
    const CRect b = Bounds();
    if (m_trackImage.IsValid()) {
        context.DrawImageUpright(b, m_trackImage);
    } else {
        context.SetFillColor(m_track);
        context.FillRect(b);
    }
    const CRect filled = FilledRect();
    if (filled.size.width <= 0) {
        return;
    }
    if (m_progressImage.IsValid()) {
        context.DrawImageUpright(filled, m_progressImage);
    } else {
        context.SetFillColor(m_tint);
        context.FillRect(filled);
    }
}

} // namespace pf
