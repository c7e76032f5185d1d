#include "Classes/Settings/IdlingWindow.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Views/Application.h"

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
    m_alwaysLit = n == kAlwaysLit;
    if (!m_alwaysLit)
        m_interval = static_cast<double>(n) * 120 + 120;
    ReArm();
}

void IdlingWindow::SendEvent(const pf::CTouchEvent& event)
{
    ReArm();
    pf::CWindow::SendEvent(event);
}

void IdlingWindow::ReArm()
{
    m_timer.Invalidate();
    pf::CApplication::Shared().SetIdleTimerDisabled(true);
    pf::CRunLoop* loop = pf::MainRunLoop();
    if (m_alwaysLit || !loop)
        return;
    m_timer = loop->ScheduleTimer(
        m_interval, false, [] { pf::CApplication::Shared().SetIdleTimerDisabled(false); }, weak_from_this());
}
