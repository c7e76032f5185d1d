#include "Classes/WifiTransfer/WifiAndCodeNavigationViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

struct CLibrary : WifiAndCodeNavigationViewControllerDelegate {
    std::vector<std::string> calls;
    bool opening = false;
    void rememberGroupIDWifiOpenning() override { calls.push_back("remember"); }
    void recoverGroupIDWifiClosed() override { calls.push_back("recover"); }
    void flipsideWifiAndCodeViewControllerDidFinish(bool animated) override
    {
        calls.push_back(animated ? "finish animated" : "finish");
    }
    void setWifiOpening(bool on) override { opening = on; }
};

} // namespace

TEST(WifiAndCodeNavigationViewController, ItsRowsAndButtonsReportToTheLibrary)
{
    auto screen = WifiAndCodeNavigationViewController::init();
    screen->View();
    screen->doingDone(); // no delegate: nothing
    auto library = std::make_shared<CLibrary>();
    screen->setDelegate(library);
    screen->wifiButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_TRUE(library->opening);
    screen->wifiTransferClosed();
    EXPECT_FALSE(library->opening);
    screen->doneButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(library->calls, (std::vector<std::string>{"remember", "recover", "finish animated"}));
}

}  // namespace ORVIA_UNITY_ID
