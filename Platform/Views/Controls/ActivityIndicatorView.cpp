/*
 * Shows, hides and draws a spinner. The style fixes both the side and the colour, in the
 * constructor and again in SetStyle. Visibility follows two flags, whether it animates and whether
 * it hides when stopped, and the start, stop and hide setters keep the hidden state in step with
 * them. Draw reads neither flag.
 */
#include "Platform/Views/Controls/ActivityIndicatorView.h"

#include <cmath>
#include <numbers>

namespace pf {

namespace {
double SideOf(EActivityIndicatorStyle style) { return style == EActivityIndicatorStyle::kWhiteLarge ? 37 : 20; }
CColor ColorOf(EActivityIndicatorStyle style)
{
    return style == EActivityIndicatorStyle::kGray ? MakeColor255(128, 128, 128) : WhiteColor();
}
} // namespace

CActivityIndicatorView::CActivityIndicatorView(EActivityIndicatorStyle style)
    : CView(MakeRect(0, 0, SideOf(style), SideOf(style))), m_style(style), m_color(ColorOf(style))
{
    // Hidden from the start, to agree with the flags' defaults: not animating, and hiding when
    // stopped.
    SetHidden(true);
    SetUserInteractionEnabled(false);
}

void CActivityIndicatorView::SetStyle(EActivityIndicatorStyle style)
{
    m_style = style;
    // Replaces a colour given through SetColor, so set a custom colour after the style.
    m_color = ColorOf(style);
    const CPoint centre = Center();
    const double side = SideOf(style);
    SetBounds(MakeRect(0, 0, side, side));
    SetCenter(centre);
    SetNeedsDisplay();
}

void CActivityIndicatorView::StartAnimating()
{
    m_animating = true;
    SetHidden(false);
}

void CActivityIndicatorView::StopAnimating()
{
    m_animating = false;
    if (m_hidesWhenStopped) {
        SetHidden(true);
    }
}

void CActivityIndicatorView::SetHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // A running spinner stays visible; the new setting takes effect at the next StopAnimating.
    if (!m_animating) {
        SetHidden(hides);
    }
}

// Twelve spokes fading round the wheel.
void CActivityIndicatorView::Draw(CGraphicsContext& context, const CRect&)
{
    const CRect b = Bounds();
    const double r = std::min(b.size.width, b.size.height) / 2.0;
    context.SetLineWidth(std::max(1.5, r / 5));
    context.SetLineCap(ELineCap::kRound);
    for (int i = 0; i < 12; ++i) {
        const double a = i * std::numbers::pi / 6;
        CColor c = m_color;
        // Alpha climbs from a quarter of the colour's own at spoke 0 to all of it at spoke 11.
        c.alpha *= static_cast<float>(0.25 + 0.75 * i / 11.0);
        context.SetStrokeColor(c);
        context.BeginPath();
        context.MoveToPoint(MidX(b) + std::cos(a) * r * 0.45, MidY(b) + std::sin(a) * r * 0.45);
        context.AddLineToPoint(MidX(b) + std::cos(a) * r * 0.9, MidY(b) + std::sin(a) * r * 0.9);
        context.StrokePath();
    }
}

} // namespace pf
