/*
 * Holds off the platform's automatic dimming after a touch and lets it return once a set time has
 * passed. SendEvent and the notification handler both lead to ReArm, which replaces the pending
 * timer; when that fires, windowIdle gives the dimming back. The interval starts at 0, so until a
 * notification sets another, a touch keeps the screen lit with no timer armed.
 */
#include "Classes/Settings/IdlingWindow.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Views/Application.h"

double IdlingWindow::IntervalOfIndex(int32_t index)
{
    if (index == kNeverIndex)
        return 0;
    // Indexes 0, 1 and 2 give 120, 240 and 360 seconds; the sum is done in 64 bits, so a large
    // index cannot overflow.
    return double(int64_t(index) * 120 + 120);
}

void IdlingWindow::observeIdleTimeNotification()
{
    std::weak_ptr<pf::CView> self = weak_from_this();
    m_observer = pf::CNotificationCenter::Default().Observe(
        kChangeIdleTimeNotification, nullptr,
        [self](const pf::CNotification& note) {
            if (auto window = self.lock())
                static_cast<IdlingWindow&>(*window).changeIdleTime(note.object);
        },
        weak_from_this());
}

void IdlingWindow::changeIdleTime(const pf::CValue& index)
{
    const pf::EValueKind kind = index.Kind();
    if (kind != pf::EValueKind::kInteger && kind != pf::EValueKind::kReal && kind != pf::EValueKind::kBoolean)
        return;
    const int64_t n = index.AsInteger();
    // An index beyond 32 bits is no index the option screen sends.
    if (n < INT32_MIN || n > INT32_MAX)
        return;
    // Stored before ReArm reads it, so the new time counts from now and not from the next touch.
    m_idleTimeInterval = IntervalOfIndex(int32_t(n));
    ReArm();
}

void IdlingWindow::SendEvent(const pf::CTouchEvent& event)
{
    pf::CWindow::SendEvent(event);
    // A finger that moves or rests is no new activity: only its start and
    // its end count.
    if (event.phase == pf::ETouchPhase::kBegan || event.phase == pf::ETouchPhase::kEnded)
        ReArm();
}

void IdlingWindow::windowIdle()
{
    if (!pf::PostToMain(&IdlingWindow::windowIdleTimerEnable))
        windowIdleTimerEnable();
    // The one-shot timer is spent, and the empty token lets isTimerArmed say so.
    m_idleTimer = pf::CRunLoopToken();
}

void IdlingWindow::windowIdleTimerEnable() { pf::CApplication::Shared().SetIdleTimerDisabled(false); }

void IdlingWindow::windowIdleTimerDisable() { pf::CApplication::Shared().SetIdleTimerDisabled(true); }

void IdlingWindow::ReArm()
{
    // The old timer goes first, or it would end the new wait early.
    m_idleTimer.Invalidate();
    windowIdleTimerDisable();
    const double interval = m_idleTimeInterval;
    pf::CRunLoop* loop = pf::MainRunLoop();
    if (interval == 0 || !loop)
        return;
    std::weak_ptr<pf::CView> self = weak_from_this();
    m_idleTimer = loop->ScheduleTimer(
        interval, false,
        [self] {
            if (auto window = self.lock())
                static_cast<IdlingWindow&>(*window).windowIdle();
        },
        weak_from_this());
}
