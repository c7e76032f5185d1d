// The application delegate: the launch (the kit started, the last book or a
// handed-in file decided on, the window and the library screen installed),
// the lifecycle events, the last-book record and the "openRecentBook"
// launch preference. The window, the navigation controller and the library
// screen live for the whole process. Main thread only.
#pragma once

#include "Classes/Settings/IdlingWindow.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class BookManagerViewController;

class OrviaReaderAppDelegate : public pf::IApplicationDelegate {
public:
    static constexpr const char16_t* kOpenRecentBookKey = u"openRecentBook";
    static constexpr const char* kKitStarted = "initialize orviakit successful.";
    static constexpr const char* kKitFailed = "initialize orviakit failed.";

    OrviaReaderAppDelegate();
    ~OrviaReaderAppDelegate() override;

    // What starts the reading kit at launch; the kit's own initialize
    // unless replaced (a test, a program without engines).
    void setKitInitializer(std::function<bool()> initializer) { m_kitInitializer = std::move(initializer); }

    // The main interface file's part: the window of the screen's size, the
    // library screen (the shared one) and the navigation controller with it
    // as root. Made once; the launch makes them when nobody did before.
    void loadMainInterface();
    const std::shared_ptr<IdlingWindow>& window() const { return m_window; }
    void setWindow(std::shared_ptr<IdlingWindow> window) { m_window = std::move(window); }
    const std::shared_ptr<pf::CNavigationController>& navBarController() const { return m_navBarController; }
    void setNavBarController(std::shared_ptr<pf::CNavigationController> controller)
    {
        m_navBarController = std::move(controller);
    }

    void initOrviaKit();
    void setupByPreferences();
    void saveLastReadedBook();

    // pf::IApplicationDelegate
    bool DidFinishLaunching(pf::CApplication& app, const std::string& launchURL) override;
    bool OpenURL(pf::CApplication& app, const std::string& url, const std::string& sourceApplication) override;
    void WillResignActive(pf::CApplication& app) override;
    void DidEnterBackground(pf::CApplication&) override {}
    void WillEnterForeground(pf::CApplication& app) override;
    void DidBecomeActive(pf::CApplication& app) override;
    void WillTerminate(pf::CApplication& app) override;

    // The path of a file URL ("file://", percent escapes decoded); none for
    // any other URL.
    static std::optional<std::string> filePathOfURL(const std::string& url);

private:
    void EmptyInbox();

    std::shared_ptr<IdlingWindow> m_window;
    std::shared_ptr<pf::CNavigationController> m_navBarController;
    std::function<bool()> m_kitInitializer;
    pf::CObserverToken m_defaultsObserver;
};
