/*
 * Draws a fixed-size switch from m_on, which SetOn changes silently and a completed tap flips with
 * an event.
 */
#include "Platform/Views/Controls/Switch.h"

namespace pf {

CSwitch::CSwitch(const CRect& frame) : CControl(MakeRect(frame.origin.x, frame.origin.y, kWidth, kHeight)) {}

void CSwitch::SetOn(bool on, bool)
{
    if (m_on != on) {
        m_on = on;
        SetNeedsDisplay();
    }
}

void CSwitch::SetOnTintColor(const CColor& color)
{
    m_onTint = color;
    SetNeedsDisplay();
}

void CSwitch::TouchEnded(const CPoint& point)
{
    // Decided before the base class handles the end of the touch, so the answer reflects the
    // tracking state during it.
    const bool flips = IsTracking() && TouchInside(point);
    CControl::TouchEnded(point);
    if (flips) {
        // The state changes first, so handlers of the event read the new one.
        SetOn(!m_on);
        SendActionsForControlEvents(kControlEventValueChanged);
    }
}

void CSwitch::Draw(CGraphicsContext& context, const CRect&)
{
    const CRect track = MakeRect(0, 0, kWidth, kHeight);
    context.SetFillColor(m_on ? m_onTint : MakeColor255(229, 229, 229));
    context.BeginPath();
    context.AddRoundedRect(track, kHeight / 2);
    context.FillPath();
    const double knob = kHeight - 4;
    // The knob is 27 across with a margin of 2: x is 22 when on (51 - 2 - 27) and 2 when off.
    const double x = m_on ? kWidth - 2 - knob : 2;
    context.SetFillColor(WhiteColor());
    context.FillEllipseInRect(MakeRect(x, 2, knob, knob));
}

} // namespace pf
