// The application window. It keeps the screen lit for a while after the
// last touch: each touch that begins or ends turns the platform's automatic
// dimming off and arms a one-shot timer, whose end turns the dimming back
// on; from then on the platform's own delay runs. The reading screen sets
// how long with "changeIdleTimeNotification" (the idle option's index as a
// number): index 3 keeps the screen lit for good, any other n waits
// n × 120 + 120 seconds.
//
// Main thread only.
#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Views/Window.h"

#include <atomic>
#include <memory>

class IdlingWindow : public pf::CWindow {
public:
    static constexpr const char16_t* kChangeIdleTimeNotification = u"changeIdleTimeNotification";
    // The option that keeps the screen lit for good.
    static constexpr int32_t kNeverIndex = 3;

    explicit IdlingWindow(const pf::CRect& frame) : pf::CWindow(frame) {}

    // The seconds of an index; 0 for never.
    static double IntervalOfIndex(int32_t index);

    // Starts observing the notification on the default centre (from launch
    // on; never removed while the window lives).
    void observeIdleTimeNotification();
    // The notification's object: a number; anything else changes nothing.
    void changeIdleTime(const pf::CValue& index);

    // Seconds without a touch before the platform's dimming is allowed
    // again; 0 (as made) means never.
    double idleTimeInterval() const { return m_idleTimeInterval; }
    bool isTimerArmed() const { return m_idleTimer.IsValid(); }

    // Hands the event on, then re-arms on a touch that begins or ends.
    void SendEvent(const pf::CTouchEvent& event) override;
    // The timer's action: the dimming back on, on the main thread.
    void windowIdle();
    static void windowIdleTimerEnable();
    static void windowIdleTimerDisable();

    const char* ClassName() const override { return "IdlingWindow"; }

private:
    void ReArm();

    pf::CRunLoopToken m_idleTimer;
    std::atomic<double> m_idleTimeInterval{0};
    pf::CObserverToken m_observer;
};
