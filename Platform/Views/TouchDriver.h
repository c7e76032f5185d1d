// Scripted fingers for tests and the command line: taps, presses and drags
// sent through a window's SendEvent while a virtual clock moves.
#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Views/Window.h"

namespace pf {

class CTouchDriver {
public:
    // Time between a tap's down and up, and between the steps of a drag.
    static constexpr double kTapHold = 0.05;
    static constexpr double kStep = 1.0 / 60;

    CTouchDriver(CWindow& window, CVirtualClock& clock) : m_window(window), m_clock(clock) {}

    void Tap(CPoint point);
    void DoubleTap(CPoint point);
    void LongPress(CPoint point, double seconds);
    // From one point to another over the seconds, a step per frame.
    void Drag(CPoint from, CPoint to, double seconds);
    void Wait(double seconds) { m_clock.Advance(seconds); }

private:
    void Send(ETouchPhase phase, CPoint point);

    CWindow& m_window;
    CVirtualClock& m_clock;
};

} // namespace pf
