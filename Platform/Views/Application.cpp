/*
 * Moves the application through its lifecycle, each step guarded by the state it may start from. A
 * step sets the new state, calls the delegate and then posts the notice, so both see the new
 * state; Terminate alone changes it last. Launch passes through inactive to active, and
 * EnterBackground from active goes through ResignActive.
 */
#include "Platform/Views/Application.h"

#include "Platform/Foundation/NotificationCenter.h"

namespace pf {

CApplication& CApplication::Shared()
{
    static CApplication application;
    return application;
}

// Assigning a fresh object also drops the delegate, the window and the opened URLs, with no
// callback or notice.
void CApplication::Reset() { *this = CApplication(); }

void CApplication::Post(const char16_t* name) { CNotificationCenter::Default().Post(name, this); }

bool CApplication::Launch(const std::string& launchURL)
{
    if (m_state != EApplicationState::kNotRunning) {
        return false;
    }
    // Set before the delegate runs, so a nested Launch returns false while HandOpenURL already
    // gets through.
    m_state = EApplicationState::kInactive;
    // The delegate may replace itself while it runs.
    const auto delegate = m_delegate;
    // A false answer is only returned to the caller: the notice is still posted and the
    // application still becomes active.
    const bool result = delegate ? delegate->DidFinishLaunching(*this, launchURL) : true;
    Post(kDidFinishLaunchingNotification);
    BecomeActive();
    return result;
}

bool CApplication::HandOpenURL(const std::string& url, const std::string& sourceApplication)
{
    if (m_state == EApplicationState::kNotRunning) {
        return false;
    }
    const auto delegate = m_delegate;
    // Without a delegate nothing takes the URL, so the answer is false, whereas Launch answers
    // true.
    return delegate ? delegate->OpenURL(*this, url, sourceApplication) : false;
}

void CApplication::ResignActive()
{
    if (m_state != EApplicationState::kActive) {
        return;
    }
    m_state = EApplicationState::kInactive;
    if (const auto delegate = m_delegate) {
        delegate->WillResignActive(*this);
    }
    Post(kWillResignActiveNotification);
}

void CApplication::EnterBackground()
{
    if (m_state == EApplicationState::kActive) {
        ResignActive();
    }
    // Checked again because a delegate or observer may have changed the state during ResignActive.
    if (m_state != EApplicationState::kInactive) {
        return;
    }
    m_state = EApplicationState::kBackground;
    if (const auto delegate = m_delegate) {
        delegate->DidEnterBackground(*this);
    }
    Post(kDidEnterBackgroundNotification);
}

void CApplication::EnterForeground()
{
    if (m_state != EApplicationState::kBackground) {
        return;
    }
    // Coming forward stops at inactive; BecomeActive must follow to reach active.
    m_state = EApplicationState::kInactive;
    if (const auto delegate = m_delegate) {
        delegate->WillEnterForeground(*this);
    }
    Post(kWillEnterForegroundNotification);
}

void CApplication::BecomeActive()
{
    if (m_state != EApplicationState::kInactive) {
        return;
    }
    m_state = EApplicationState::kActive;
    if (const auto delegate = m_delegate) {
        delegate->DidBecomeActive(*this);
    }
    Post(kDidBecomeActiveNotification);
}

void CApplication::Terminate()
{
    if (m_state == EApplicationState::kNotRunning) {
        return;
    }
    // The delegate and observers still see the state the application was in when it ended.
    if (const auto delegate = m_delegate) {
        delegate->WillTerminate(*this);
    }
    Post(kWillTerminateNotification);
    m_state = EApplicationState::kNotRunning;
}

void CApplication::SetStatusBarHidden(bool hidden, bool) { m_statusBarHidden = hidden; }

EInterfaceOrientation CApplication::StatusBarOrientation() const
{
    return m_window ? m_window->Orientation() : EInterfaceOrientation::kPortrait;
}

bool CApplication::OpenURL(const std::string& url)
{
    if (url.empty()) {
        return false;
    }
    // Asking for the same URL twice records it twice.
    m_opened.push_back(url);
    return true;
}

} // namespace pf
