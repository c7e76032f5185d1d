// The settings container the library opens: the settings look by device and
// its done button closing it through the library screen.
#include "Classes/Settings/BookMgrSettingsContentViewController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

struct CLibrary : SettingViewControllerForBookMgrDelegate {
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

TEST_F(BookMgrSettingsContentViewControllerTest, BuiltForTheDeviceAndClosedByItsDoneButton)
{
    const struct {
        pf::EDeviceProfile profile;
        bool tablet;
        pf::CSize size;
    } cases[] = {
        {pf::EDeviceProfile::kPhone, false, pf::MakeSize(320, 480)},
        {pf::EDeviceProfile::kPhoneTall, false, pf::MakeSize(320, 568)},
        {pf::EDeviceProfile::kTablet, true, pf::MakeSize(320, 392)},
    };
    for (const auto& c : cases) {
        pf::SetCurrentDevice(pf::DeviceProfile(c.profile));
        auto settings = BookMgrSettingsContentViewController::init();
        auto library = std::make_shared<CLibrary>();
        settings->setDelegate(library);
        c.tablet ? settings->initViewForiPad() : settings->initViewForiPhone();
        EXPECT_EQ(settings->View()->Frame().size, c.size);
        // The general background lies behind everything else.
        ASSERT_FALSE(settings->View()->Subviews().empty());
        EXPECT_GE(settings->View()->Subviews().front()->Subviews().size(), 2u);
        ASSERT_NE(settings->titleLabel(), nullptr);
        EXPECT_EQ(settings->titleLabel()->Text(), pf::CBundle::Main().LocalizedString(u"STRING_SETTINGS"));
        settings->doneButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
        EXPECT_EQ(library->closed, 1);
        // A container whose library is gone closes nothing and does not crash.
        library.reset();
        settings->doneClicked();
    }
}

}  // namespace ORVIA_UNITY_ID
