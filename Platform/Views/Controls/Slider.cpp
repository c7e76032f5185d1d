/*
 * Maps a finger's x to a clamped value and paints that value as a thumb over a two-part track. The
 * touch handlers hand each point to Track, which converts it with ValueAt, stores it through
 * SetValue and decides whether value-changed goes out. ThumbRect does the reverse mapping for
 * drawing. Both directions rest on TrackBounds and ThumbWidth, so a change to either one moves the
 * picture and the touch response together.
 */
#include "Platform/Views/Controls/Slider.h"

#include <algorithm>

namespace pf {

void CSlider::SetValue(double value, bool)
{
    // std::clamp needs m_min to be no greater than m_max, an order SetRange keeps.
    m_value = static_cast<float>(std::clamp<double>(value, m_min, m_max));
    SetNeedsDisplay();
}

void CSlider::SetRange(double minimum, double maximum)
{
    m_min = static_cast<float>(minimum);
    // A maximum below the minimum is raised to it: SetRange(5, 2) gives the range 5 to 5, and the
    // value becomes 5.
    m_max = static_cast<float>(std::max(minimum, maximum));
    // Must follow both assignments, since it clamps against the new ends. It also requests the
    // redraw.
    SetValue(m_value);
}

double CSlider::ThumbWidth() const { return m_thumb.IsValid() ? double(m_thumb.Size().width) : kThumbSize; }

CRect CSlider::TrackBounds() const
{
    // The gap between a value picture and the track.
    constexpr double kValueImageGap = 4;
    CRect b = Bounds();
    // A side without a picture gives up no room, not even the gap. With bounds 200 wide and only a
    // minimum picture 20 wide, the track starts at 24 and is 176 wide.
    const double left = m_minValueImage.IsValid() ? m_minValueImage.Size().width + kValueImageGap : 0;
    const double right = m_maxValueImage.IsValid() ? m_maxValueImage.Size().width + kValueImageGap : 0;
    return MakeRect(b.origin.x + left, b.origin.y, std::max(0.0, double(b.size.width) - left - right), b.size.height);
}

CRect CSlider::ThumbRect() const
{
    const CRect b = TrackBounds();
    const double thumb = ThumbWidth();
    // The thumb's left edge travels the track width less one thumb, which keeps the whole thumb on
    // the track at both ends.
    const double span = std::max(0.0, double(b.size.width) - thumb);
    const double range = double(m_max) - m_min;
    // An empty range would divide by zero, so the thumb rests at the left end. For a track 128
    // wide from x 0, the plain 28 thumb and value 0.25 of 0 to 1, the span is 100 and the thumb's
    // left edge lies at 25.
    const double f = range > 0 ? (double(m_value) - m_min) / range : 0;
    const double h = m_thumb.IsValid() ? double(m_thumb.Size().height) : kThumbSize;
    return MakeRect(b.origin.x + span * f, MidY(b) - h / 2, thumb, h);
}

double CSlider::ValueAt(const CPoint& point) const
{
    const CRect b = TrackBounds();
    const double thumb = ThumbWidth();
    const double span = double(b.size.width) - thumb;
    // A track no wider than the thumb leaves no travel to divide by, so any point yields the
    // minimum.
    if (span <= 0) {
        return m_min;
    }
    // Half a thumb is taken off because the finger holds the thumb's centre. On a track 128 wide
    // from x 0, x 39 gives (39 - 14) / 100 = 0.25; points beyond the ends clamp to 0 or 1.
    const double f = std::clamp((double(point.x) - b.origin.x - thumb / 2) / span, 0.0, 1.0);
    return m_min + f * (double(m_max) - m_min);
}

void CSlider::Track(const CPoint& point, bool last)
{
    SetValue(ValueAt(point));
    // The comparison uses the stored, clamped value, so dragging on past an end sends nothing
    // more. When not continuous, m_sent still holds the value from the start of the touch, and a
    // drag that returns there sends nothing.
    if ((continuous || last) && m_value != m_sent) {
        m_sent = m_value;
        SendActionsForControlEvents(kControlEventValueChanged);
    }
}

void CSlider::TouchBegan(const CPoint& point)
{
    CControl::TouchBegan(point);
    if (IsTracking()) {
        // Taken before Track moves the value, because SetValue changes m_value without touching
        // m_sent.
        m_sent = m_value;
        Track(point, false);
    }
}

void CSlider::TouchMoved(const CPoint& point)
{
    // The thumb follows the finger wherever it goes once it has it.
    if (IsTracking()) {
        Track(point, false);
    }
    CControl::TouchMoved(point);
}

void CSlider::TouchEnded(const CPoint& point)
{
    if (IsTracking()) {
        // The final value is stored and reported before the base class handles the lift.
        Track(point, true);
    }
    CControl::TouchEnded(point);
}

void CSlider::Draw(CGraphicsContext& context, const CRect&)
{
    const CRect whole = Bounds();
    if (m_minValueImage.IsValid()) {
        const CSize s = m_minValueImage.Size();
        context.DrawImageUpright(MakeRect(whole.origin.x, MidY(whole) - s.height / 2.0, s.width, s.height),
                                 m_minValueImage);
    }
    if (m_maxValueImage.IsValid()) {
        const CSize s = m_maxValueImage.Size();
        context.DrawImageUpright(MakeRect(MaxX(whole) - s.width, MidY(whole) - s.height / 2.0, s.width, s.height),
                                 m_maxValueImage);
    }
    const CRect b = TrackBounds();
    const CRect thumb = ThumbRect();
    // The two track parts meet under the thumb's centre; the thumb is painted last and covers the
    // joint.
    const double mid = MidX(thumb);
    const CRect left = MakeRect(b.origin.x, MidY(b) - 1, mid - b.origin.x, 2);
    const CRect right = MakeRect(mid, MidY(b) - 1, MaxX(b) - mid, 2);
    if (m_minTrack.IsValid()) {
        context.DrawImageUpright(MakeRect(left.origin.x, MidY(b) - m_minTrack.Size().height / 2.0, left.size.width,
                                          m_minTrack.Size().height),
                                 m_minTrack);
    } else {
        context.SetFillColor(m_minTint);
        context.FillRect(left);
    }
    if (m_maxTrack.IsValid()) {
        context.DrawImageUpright(MakeRect(right.origin.x, MidY(b) - m_maxTrack.Size().height / 2.0, right.size.width,
                                          m_maxTrack.Size().height),
                                 m_maxTrack);
    } else {
        context.SetFillColor(m_maxTint);
        context.FillRect(right);
    }
    if (m_thumb.IsValid()) {
        context.DrawImageUpright(thumb, m_thumb);
    } else {
        context.SetFillColor(WhiteColor());
        context.FillEllipseInRect(thumb);
        context.SetStrokeColor(MakeColor(0, 0, 0, 0.2));
        context.SetLineWidth(0.5);
        // The inset is half the line width, which keeps the outline inside the thumb's rectangle.
        context.StrokeEllipseInRect(Inset(thumb, 0.25, 0.25));
    }
}

} // namespace pf
