// Scripted fingers for tests and the command line: taps, presses, drags and
// pinches sent through a window's SendEvent while a virtual clock moves,
// typing into the first responder, turning the window, and choices in the
// alerts, action sheets and edit menu that are up.
#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Views/Window.h"

#include <functional>
#include <string>

namespace pf {

class CTouchDriver {
public:
    // Time between a tap's down and up, and between the steps of a drag.
    static constexpr double kTapHold = 0.05;
    static constexpr double kStep = 1.0 / 60;
    // How long a drag's finger rests before lifting, so it throws nothing.
    static constexpr double kRest = 0.1;

    CTouchDriver(CWindow& window, CVirtualClock& clock) : m_window(window), m_clock(clock) {}

    void Tap(CPoint point);
    void DoubleTap(CPoint point);
    void LongPress(CPoint point, double seconds);
    // From one point to another over the seconds, a step per frame; the
    // finger rests before it lifts.
    void Drag(CPoint from, CPoint to, double seconds);
    // The same, lifted while still moving: a scroll view decelerates.
    void Fling(CPoint from, CPoint to, double seconds);
    // Two fingers about the centre, from one distance apart to another,
    // along the horizontal.
    void Pinch(CPoint center, double fromDistance, double toDistance, double seconds);
    void Wait(double seconds) { m_clock.Advance(seconds); }

    // The keyboard: into the first text input of the newest alert up when
    // it has inputs (a secure one too), else into the first responder when
    // it is a text field; false otherwise.
    bool Type(const std::u16string& text);
    bool DeleteBackward();
    bool Return();

    // The device turned: the window follows; false when its front
    // controller refuses (the device stays turned, for a later attempt).
    bool Rotate(EInterfaceOrientation orientation, double duration = 0);

    // A button of the newest alert or action sheet that is up; false when
    // none is up.
    bool ChooseAlertButton(int index);
    bool ChooseActionSheetButton(int index);
    // An item of the shared edit menu as shown, when it is up.
    bool ChooseMenuItem(size_t index, const std::function<void(const std::string&)>& perform);

private:
    void Send(ETouchPhase phase, CPoint point, const CPoint* second = nullptr);
    void Move(CPoint from, CPoint to, double seconds);

    CWindow& m_window;
    CVirtualClock& m_clock;
};

} // namespace pf
