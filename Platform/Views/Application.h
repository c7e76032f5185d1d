// The application object: its delegate's lifecycle, the window, the status
// bar, the idle timer, the network activity indicator and the URLs it was
// asked to open (recorded, since headless nothing else opens them). Each
// lifecycle step also posts its notice on the default notification centre.
// Main thread only.
#pragma once

#include "Platform/Views/ViewController.h"
#include "Platform/Views/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace pf {

class CApplication;

// Every method has a default that does nothing (or answers yes).
class IApplicationDelegate {
public:
    virtual ~IApplicationDelegate() = default;
    // launchURL: the file or address handed in at launch, empty for none.
    virtual bool DidFinishLaunching(CApplication&, const std::string& /*launchURL*/) { return true; }
    virtual bool OpenURL(CApplication&, const std::string& /*url*/, const std::string& /*sourceApplication*/)
    {
        return true;
    }
    virtual void WillResignActive(CApplication&) {}
    virtual void DidEnterBackground(CApplication&) {}
    virtual void WillEnterForeground(CApplication&) {}
    virtual void DidBecomeActive(CApplication&) {}
    virtual void WillTerminate(CApplication&) {}
};

enum class EApplicationState { kNotRunning, kActive, kInactive, kBackground };
enum class EStatusBarStyle { kDefault = 0, kLightContent = 1, kBlackOpaque = 2 };

class CApplication {
public:
    static constexpr const char16_t* kDidFinishLaunchingNotification = u"ApplicationDidFinishLaunchingNotification";
    static constexpr const char16_t* kWillResignActiveNotification = u"ApplicationWillResignActiveNotification";
    static constexpr const char16_t* kDidEnterBackgroundNotification = u"ApplicationDidEnterBackgroundNotification";
    static constexpr const char16_t* kWillEnterForegroundNotification = u"ApplicationWillEnterForegroundNotification";
    static constexpr const char16_t* kDidBecomeActiveNotification = u"ApplicationDidBecomeActiveNotification";
    static constexpr const char16_t* kWillTerminateNotification = u"ApplicationWillTerminateNotification";

    static CApplication& Shared();
    // Back to a new, not running application (between tests).
    void Reset();

    // Kept strongly: the application owns its delegate.
    void SetDelegate(std::shared_ptr<IApplicationDelegate> delegate) { m_delegate = std::move(delegate); }
    IApplicationDelegate* Delegate() const { return m_delegate.get(); }
    EApplicationState State() const { return m_state; }

    // Did finish launching with the URL, then did become active. A second
    // launch does nothing; the result is the delegate's.
    bool Launch(const std::string& launchURL = {});
    // Another application hands a URL in while this one runs.
    bool HandOpenURL(const std::string& url, const std::string& sourceApplication = {});
    // Active -> inactive -> background -> inactive -> active; each call
    // does nothing from the wrong state.
    void ResignActive();
    void EnterBackground();
    void EnterForeground();
    void BecomeActive();
    void Terminate();

    // The window touches and rotations go to.
    CWindow* KeyWindow() const { return m_window.get(); }
    void SetKeyWindow(std::shared_ptr<CWindow> window) { m_window = std::move(window); }

    bool IsStatusBarHidden() const { return m_statusBarHidden; }
    void SetStatusBarHidden(bool hidden, bool animated = false);
    EStatusBarStyle StatusBarStyle() const { return m_statusBarStyle; }
    void SetStatusBarStyle(EStatusBarStyle style) { m_statusBarStyle = style; }
    // The key window's orientation, portrait without one.
    EInterfaceOrientation StatusBarOrientation() const;
    bool IsIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void SetIdleTimerDisabled(bool disabled) { m_idleTimerDisabled = disabled; }
    bool IsNetworkActivityIndicatorVisible() const { return m_networkActivity; }
    void SetNetworkActivityIndicatorVisible(bool visible) { m_networkActivity = visible; }

    // Asked to open a URL in another application: recorded; false for an
    // empty one.
    bool OpenURL(const std::string& url);
    const std::vector<std::string>& OpenedURLs() const { return m_opened; }

private:
    void Post(const char16_t* name);

    std::shared_ptr<IApplicationDelegate> m_delegate;
    std::shared_ptr<CWindow> m_window;
    EApplicationState m_state = EApplicationState::kNotRunning;
    bool m_statusBarHidden = false;
    EStatusBarStyle m_statusBarStyle = EStatusBarStyle::kDefault;
    bool m_idleTimerDisabled = false;
    bool m_networkActivity = false;
    std::vector<std::string> m_opened;
};

} // namespace pf
