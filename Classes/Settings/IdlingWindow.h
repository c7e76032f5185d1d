// The application window. It keeps the screen lit for a while after the
// last touch: every touch turns the system's automatic dimming off and arms
// a timer, whose end turns the dimming back on. The reading screen sets how
// long with "changeIdleTimeNotification" (the idle option's index as a
// number): 3 keeps the screen lit for good, any other n waits n × 120 + 120
// seconds. Main thread only.
#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Views/Window.h"

#include <memory>

class IdlingWindow : public pf::CWindow {
public:
    static constexpr const char16_t* kChangeIdleTimeNotification = u"changeIdleTimeNotification";
    // The option that keeps the screen lit for good.
    static constexpr int64_t kAlwaysLit = 3;

    explicit IdlingWindow(const pf::CRect& frame) : pf::CWindow(frame) {}

    // Starts observing the notification on the default centre (from launch on).
    void observeIdleTimeNotification();
    // The notification's object: a number; anything else changes nothing.
    void changeIdleTime(const pf::CValue& index);

    // Seconds the screen stays lit after a touch; negative when for good.
    double idleInterval() const { return m_alwaysLit ? -1 : m_interval; }
    bool isTimerArmed() const { return m_timer.IsValid(); }

    void SendEvent(const pf::CTouchEvent& event) override;
    const char* ClassName() const override { return "IdlingWindow"; }

private:
    void ReArm();

    double m_interval = 120;
    bool m_alwaysLit = false;
    pf::CRunLoopToken m_timer;
    pf::CObserverToken m_observer;
};
