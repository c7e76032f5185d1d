// The first-launch help: the host told it shows, closed by a tap (only
// once), the last book asked for, and laid out for each orientation.
#include "Classes/Settings/HelpViewController.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Gestures.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

struct CHost : HelpViewControllerHost {
    std::vector<std::string> calls;
    std::shared_ptr<HelpViewController> held;
    void setIsShowingHelpview(bool on) override { calls.push_back(on ? "showing" : "gone"); }
    void clearHelpViewcontroller() override
    {
        calls.push_back("clear");
        held.reset();
    }
    void opentheOppointedBook() override { calls.push_back("reopen"); }
};

class HelpViewControllerTest : public testing::Test {
protected:
    HelpViewControllerTest() : saved(pf::CurrentDevice()), loop(clock)
    {
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
    }
    ~HelpViewControllerTest() override
    {
        HelpViewController::setHost({});
        pf::SetCurrentDevice(saved);
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }
    pf::CDeviceFacts saved;
    pf::CVirtualClock clock;
    pf::CRunLoop loop;
};

} // namespace

TEST_F(HelpViewControllerTest, ATapClosesItOnceAndTheLastBookIsAskedFor)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhoneTall));
    auto host = std::make_shared<CHost>();
    HelpViewController::setHost(host);
    host->held = HelpViewController::init();
    std::weak_ptr<HelpViewController> help = host->held;
    EXPECT_EQ(host->calls, std::vector<std::string>{"showing"});
    auto window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 568));
    window->AddSubview(help.lock()->View());
    EXPECT_EQ(help.lock()->View()->Frame(), pf::MakeRect(0, 0, 320, 568));
    pf::CTouchDriver(*window, clock).Tap(pf::MakePoint(160, 300));
    EXPECT_EQ(host->calls, (std::vector<std::string>{"showing", "clear", "reopen", "gone"}));
    // The host let go of it on the way: nothing is left of it.
    EXPECT_TRUE(help.expired());
    EXPECT_TRUE(window->Subviews().empty());
}

TEST_F(HelpViewControllerTest, WithoutAHostItStillCloses)
{
    auto help = HelpViewController::init();
    auto window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
    window->AddSubview(help->View());
    help->closeHelp();
    help->closeHelp();
    EXPECT_TRUE(help->isClosed());
    EXPECT_EQ(help->View()->Superview(), nullptr);
}

TEST_F(HelpViewControllerTest, ItCoversTheScreenInEachOrientation)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    auto help = HelpViewController::init();
    help->resizeViewFrame(pf::EInterfaceOrientation::kLandscapeRight);
    EXPECT_EQ(help->View()->Frame(), pf::MakeRect(0, 0, 1024, 768));
    help->resizeViewFrame(pf::EInterfaceOrientation::kPortraitUpsideDown);
    EXPECT_EQ(help->View()->Frame(), pf::MakeRect(0, 0, 768, 1024));
}

}  // namespace ORVIA_UNITY_ID
