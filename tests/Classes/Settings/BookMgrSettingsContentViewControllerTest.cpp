// The settings container the library opens: the general background behind
// the navigation stack of a library-context settings root, whose close
// reaches the library screen while it lives.
#include "Classes/Settings/BookMgrSettingsContentViewController.h"

#include "Platform/Foundation/Device.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

struct CLibrary : SettingViewControllerForBookMgrDelegate, SettingViewControllerForReadingDelegate {
    int closed = 0;
    void dismissSettingViewController() override { ++closed; }
    void clearAllHistory() override {}
    bool getHasBookHistoryRecord() override { return false; }
    void displayFileName(bool) override {}
    void popWifiTransferView(pf::CViewController&) override {}
};

class BookMgrSettingsContentViewControllerTest : public testing::Test {
protected:
    BookMgrSettingsContentViewControllerTest() : saved(pf::CurrentDevice()) {}
    ~BookMgrSettingsContentViewControllerTest() override { pf::SetCurrentDevice(saved); }
    pf::CDeviceFacts saved;
};

} // namespace

TEST_F(BookMgrSettingsContentViewControllerTest, BackgroundBehindTheStackAndTheRootClosesIt)
{
    for (const auto profile :
         {pf::EDeviceProfile::kPhone, pf::EDeviceProfile::kPhoneTall, pf::EDeviceProfile::kTablet}) {
        pf::SetCurrentDevice(pf::DeviceProfile(profile));
        auto settings = BookMgrSettingsContentViewController::init();
        auto library = std::make_shared<CLibrary>();
        settings->setDelegates(library, library);
        profile == pf::EDeviceProfile::kTablet ? settings->initViewForiPad() : settings->initViewForiPhone();
        const auto& subviews = settings->View()->Subviews();
        ASSERT_EQ(subviews.size(), 2u);
        EXPECT_GE(subviews.front()->Subviews().size(), 2u) << "the background's bar and body";
        EXPECT_EQ(subviews.back(), settings->SettingContentNavigationController()->View());
        const auto root = settings->settingViewController();
        ASSERT_NE(root, nullptr);
        root->View();
        root->closeButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
        EXPECT_EQ(library->closed, 1);
        // A container whose library is gone closes nothing and does not crash.
        library.reset();
        root->backToPrevious();
    }
}

} // namespace ORVIA_UNITY_ID
