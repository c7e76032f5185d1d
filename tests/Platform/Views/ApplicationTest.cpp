/*
 * Takes the shared application object through launch, background, foreground and termination,
 * comparing the delegate's calls with the notices posted. The order of calls matters, since
 * several do nothing or return false in the wrong state. The second test covers switches and
 * opened addresses, which hold until Reset.
 */
#include "Platform/Views/Application.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

struct CAppLog : IApplicationDelegate {
    std::vector<std::string> calls;
    bool DidFinishLaunching(CApplication&, const std::string& url) override
    {
        calls.push_back("launch " + url);
        return true;
    }
    bool OpenURL(CApplication&, const std::string& url, const std::string& source) override
    {
        calls.push_back("open " + url + " from " + source);
        return true;
    }
    void WillResignActive(CApplication&) override { calls.push_back("resign"); }
    void DidEnterBackground(CApplication&) override { calls.push_back("background"); }
    void WillEnterForeground(CApplication&) override { calls.push_back("foreground"); }
    void DidBecomeActive(CApplication&) override { calls.push_back("active"); }
    void WillTerminate(CApplication&) override { calls.push_back("terminate"); }
};

class ApplicationTest : public ::testing::Test {
protected:
    // The application is one object for the whole process, so each test must hand it on cleared,
    // even after a failed check.
    ~ApplicationTest() override { CApplication::Shared().Reset(); }
};

TEST_F(ApplicationTest, LifecycleRunsInOrderWithItsNotices)
{
    CApplication& app = CApplication::Shared();
    auto log = std::make_shared<CAppLog>();
    app.SetDelegate(log);
    std::vector<std::u16string> notices;
    std::vector<CObserverToken> tokens;
    for (const char16_t* name : {CApplication::kWillResignActiveNotification, CApplication::kDidBecomeActiveNotification,
                                 CApplication::kDidEnterBackgroundNotification}) {
        // A null sender accepts the notice from anyone. The callback stores the name it receives,
        // so one list shows the order across all three names.
        tokens.push_back(CNotificationCenter::Default().Observe(
            name, nullptr, [&notices](const CNotification& n) { notices.push_back(n.name); }));
    }
    // Returns false and never reaches the delegate: the log starts with "launch".
    EXPECT_FALSE(app.HandOpenURL("file:///x.epub")); // not running yet
    // Launching also makes the app active, which is why "active" follows "launch" without a call
    // to BecomeActive.
    EXPECT_TRUE(app.Launch("file:///Inbox/a.velm"));
    EXPECT_FALSE(app.Launch()); // once
    app.BecomeActive();         // already active: nothing
    app.EnterBackground();      // resigns first
    // This logs "foreground" only; the app becomes active again through the next call.
    app.EnterForeground();
    app.BecomeActive();
    EXPECT_TRUE(app.HandOpenURL("file:///b.pdf", "mail"));
    // Ends an active app directly: the log gains "terminate" with no "resign" or "background"
    // before it.
    app.Terminate();
    EXPECT_EQ(log->calls, (std::vector<std::string>{"launch file:///Inbox/a.velm", "active", "resign", "background",
                                                    "foreground", "active", "open file:///b.pdf from mail",
                                                    "terminate"}));
    // Only three names are observed, so the foreground and terminate steps add nothing here.
    EXPECT_EQ(notices, (std::vector<std::u16string>{CApplication::kDidBecomeActiveNotification,
                                                    CApplication::kWillResignActiveNotification,
                                                    CApplication::kDidEnterBackgroundNotification,
                                                    CApplication::kDidBecomeActiveNotification}));
    EXPECT_EQ(app.State(), EApplicationState::kNotRunning);
}

TEST_F(ApplicationTest, SwitchesAndOpenedURLsAreKept)
{
    CApplication& app = CApplication::Shared();
    app.SetStatusBarHidden(true, true);
    app.SetIdleTimerDisabled(true);
    app.SetNetworkActivityIndicatorVisible(true);
    EXPECT_TRUE(app.IsStatusBarHidden());
    EXPECT_TRUE(app.IsIdleTimerDisabled());
    EXPECT_TRUE(app.IsNetworkActivityIndicatorVisible());
    // This is the outgoing direction, kept in OpenedURLs; HandOpenURL brings addresses in. An
    // empty address is refused and not kept.
    EXPECT_TRUE(app.OpenURL("https://example.org/store"));
    EXPECT_FALSE(app.OpenURL(""));
    EXPECT_EQ(app.OpenedURLs(), (std::vector<std::string>{"https://example.org/store"}));
    auto window = CWindow::Create(MakeRect(0, 0, 768, 1024));
    app.SetKeyWindow(window);
    // Nothing sets the orientation on the application; it follows the key window.
    window->RotateTo(EInterfaceOrientation::kLandscapeRight);
    EXPECT_EQ(app.StatusBarOrientation(), EInterfaceOrientation::kLandscapeRight);
    app.Reset();
    EXPECT_FALSE(app.IsStatusBarHidden());
    EXPECT_TRUE(app.OpenedURLs().empty());
    // The test still holds the window, so the null comes from Reset and not from the window's end.
    EXPECT_EQ(app.KeyWindow(), nullptr);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
