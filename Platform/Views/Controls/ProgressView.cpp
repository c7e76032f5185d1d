/*
 * Draws a bar filled to a share of its width, either plain, with colours or images, or striped.
 * The setters store state and ask for a redraw; both looks take the filled part from FilledRect.
 * The stripes' position isn't stored but computed from the clock at each drawing.
 */
#include "Platform/Views/Controls/ProgressView.h"

#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <cmath>

namespace pf {

CProgressView::CProgressView(EProgressViewStyle style, const CRect& frame)
    : CView(MakeRect(frame.origin.x, frame.origin.y, frame.size.width,
                     frame.size.height > 0 ? frame.size.height : kHeight)),
      m_style(style)
{
}

void CProgressView::SetProgress(double progress, bool)
{
    // NaN is caught first because std::clamp would let it through and it would end up in the
    // filled width.
    m_progress = std::isnan(progress) ? 0.0f : static_cast<float>(std::clamp(progress, 0.0, 1.0));
    SetNeedsDisplay();
}

CRect CProgressView::FilledRect() const
{
    const CRect b = Bounds();
    return MakeRect(b.origin.x, b.origin.y, double(b.size.width) * m_progress, b.size.height);
}

namespace {
// The coloured bar's stripes: a light band every period, slanted by the
// bar's height, moving one period a second.
constexpr double kStripePeriod = 16;
constexpr double kStripeSpeed = kStripePeriod;
} // namespace

void CProgressView::SetStripesAnimating(bool on)
{
    // Only the change from off to on takes a new start time, so switching on twice doesn't make
    // the stripes jump.
    if (on && !m_stripesAnimating) {
        m_animationStart = ProcessClock().Now();
    }
    m_stripesAnimating = on;
    SetNeedsDisplay();
}

double CProgressView::StripePhase() const
{
    if (!m_stripesAnimating) {
        return 0;
    }
    const double moved = (ProcessClock().Now() - m_animationStart) * kStripeSpeed;
    // After 2.25 seconds the stripes have moved 36 points, which gives a phase of 4. The max keeps
    // the phase from going negative if the clock reads earlier than the start.
    return std::fmod(std::max(moved, 0.0), kStripePeriod);
}

void CProgressView::DrawColored(CGraphicsContext& context)
{
    const CRect b = Bounds();
    const double radius = double(b.size.height) / 2;
    context.SetFillColor(MakeColor(0.90, 0.85, 0.81));
    context.BeginPath();
    context.AddRoundedRect(b, radius);
    context.FillPath();
    const CRect filled = FilledRect();
    if (filled.size.width <= 0) {
        return;
    }
    // The clip keeps the stripes inside the rounded fill; the saved state lifts it again at the
    // end.
    context.SaveGState();
    context.BeginPath();
    // A short fill gets a smaller radius: 4 wide in a bar 20 high, it is rounded by 2, not 10.
    context.AddRoundedRect(filled, std::min(radius, double(filled.size.width) / 2));
    context.Clip();
    context.SetFillColor(MakeColor(0.91, 0.48, 0.14));
    context.FillRect(filled);
    context.SetFillColor(MakeColor(1, 1, 1, 0.25));
    const double h = b.size.height;
    // Stripes lean right by the bar's height, so the first starts that far and one period more to
    // the left, leaving no gap at the left edge as the phase grows. At height 10 and phase 4 they
    // start at -22, -6, 10 and so on from the bar's origin.
    for (double x = double(b.origin.x) - h - kStripePeriod + StripePhase(); x < MaxX(filled); x += kStripePeriod) {
        context.BeginPath();
        context.MoveToPoint(x, MaxY(b));
        context.AddLineToPoint(x + kStripePeriod / 2, MaxY(b));
        context.AddLineToPoint(x + kStripePeriod / 2 + h, b.origin.y);
        context.AddLineToPoint(x + h, b.origin.y);
        context.ClosePath();
        context.FillPath();
    }
    context.RestoreGState();
}

void CProgressView::Draw(CGraphicsContext& context, const CRect&)
{
    if (m_mode == 1) {
        DrawColored(context);
        return;
    }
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
