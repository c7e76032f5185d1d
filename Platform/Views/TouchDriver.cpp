#include "Platform/Views/TouchDriver.h"

#include <algorithm>
#include <cmath>

namespace pf {

void CTouchDriver::Send(ETouchPhase phase, CPoint point) { m_window.SendEvent(CTouchEvent{phase, point}); }

void CTouchDriver::Tap(CPoint point)
{
    Send(ETouchPhase::kBegan, point);
    m_clock.Advance(kTapHold);
    Send(ETouchPhase::kEnded, point);
}

void CTouchDriver::DoubleTap(CPoint point)
{
    Tap(point);
    m_clock.Advance(0.1);
    Tap(point);
}

void CTouchDriver::LongPress(CPoint point, double seconds)
{
    Send(ETouchPhase::kBegan, point);
    m_clock.Advance(std::max(0.0, seconds));
    Send(ETouchPhase::kEnded, point);
}

void CTouchDriver::Drag(CPoint from, CPoint to, double seconds)
{
    const int steps = std::max(1, int(std::ceil(std::max(0.0, seconds) / kStep)));
    Send(ETouchPhase::kBegan, from);
    for (int i = 1; i <= steps; ++i) {
        m_clock.Advance(seconds / steps);
        const double f = double(i) / steps;
        Send(ETouchPhase::kMoved, MakePoint(from.x + (double(to.x) - from.x) * f, from.y + (double(to.y) - from.y) * f));
    }
    Send(ETouchPhase::kEnded, to);
}

} // namespace pf
