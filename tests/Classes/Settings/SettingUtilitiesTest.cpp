/*
 * Compares the frames of settings views with fixed numbers for phone and tablet profiles on
 * several platform versions. A test first makes a device current, then asks the shared helper for
 * a view, so the device has to be set before the call. Device facts and application state are
 * process-wide; the fixture resets the application around each test and puts the device back.
 */
#include "Classes/Settings/SettingUtilities.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Views/Application.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

class SettingUtilitiesTest : public testing::Test {
protected:
    SettingUtilitiesTest() : saved(pf::CurrentDevice()) { pf::CApplication::Shared().Reset(); }
    ~SettingUtilitiesTest() override
    {
        pf::SetCurrentDevice(saved);
        pf::CApplication::Shared().Reset();
    }
    static void Use(pf::EDeviceProfile profile, double platform)
    {
        // The profile's version is replaced before the facts become current, so one profile can
        // stand for an old or a new platform.
        pf::CDeviceFacts facts = pf::DeviceProfile(profile);
        facts.coreFoundationVersion = platform;
        pf::SetCurrentDevice(facts);
    }
    pf::CDeviceFacts saved;
};

// The settings root's title strip and body by device, platform generation
// and (before the overlaid status bar) whether the status bar shows.
TEST_F(SettingUtilitiesTest, GeneralBackgroundFramesByDevice)
{
    struct Case {
        pf::EDeviceProfile profile;
        double platform;
        bool statusBarHidden;
        pf::CRect bar, body;
    };
    // Below 847.2 a showing status bar costs the phone body 20 points of height: 45 + 415 = 460,
    // against 45 + 435 = 480 with the bar hidden. At 847.2 the strip starts at 20 instead and the
    // body reaches the bottom again, 65 + 415 = 480.
    const Case cases[] = {
        {pf::EDeviceProfile::kPhone, 847.2, false, pf::MakeRect(0, 20, 320, 46), pf::MakeRect(0, 65, 320, 415)},
        {pf::EDeviceProfile::kPhoneTall, 847.2, false, pf::MakeRect(0, 20, 320, 46), pf::MakeRect(0, 65, 320, 503)},
        {pf::EDeviceProfile::kPhone, 793, false, pf::MakeRect(0, 0, 320, 46), pf::MakeRect(0, 45, 320, 415)},
        {pf::EDeviceProfile::kPhone, 793, true, pf::MakeRect(0, 0, 320, 46), pf::MakeRect(0, 45, 320, 435)},
        {pf::EDeviceProfile::kPhoneTall, 700, true, pf::MakeRect(0, 0, 320, 46), pf::MakeRect(0, 45, 320, 523)},
        {pf::EDeviceProfile::kTablet, 700, false, pf::MakeRect(0, 0, 320, 46), pf::MakeRect(0, 45, 320, 343)},
        {pf::EDeviceProfile::kTablet, 847.2, false, pf::MakeRect(0, 0, 320, 46), pf::MakeRect(0, 44, 320, 343)},
    };
    for (const Case& c : cases) {
        Use(c.profile, c.platform);
        pf::CApplication::Shared().SetStatusBarHidden(c.statusBarHidden);
        const auto view = SettingUtilities::sharedInstance().getGeneralSettingBackgroundImageView();
        ASSERT_EQ(view->Subviews().size(), 2u);
        EXPECT_EQ(view->Subviews()[0]->Frame(), c.bar) << c.platform;
        EXPECT_EQ(view->Subviews()[1]->Frame(), c.body) << c.platform << " hidden " << c.statusBarHidden;
    }
}

TEST_F(SettingUtilitiesTest, PhoneOptionBackgroundAndHeaderControls)
{
    Use(pf::EDeviceProfile::kPhone, 847.2);
    SettingUtilities& utilities = SettingUtilities::sharedInstance();
    const auto background = utilities.getBackgroundImageViewForiPhone(480);
    const auto top = background->ViewWithTag(200);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Frame(), pf::MakeRect(0, 0, 320, 65));
    EXPECT_EQ(background->Subviews().back().get(), top); // the strip lies in front
    // The body runs from 45 to the 480 passed in and the strip ends at 65, so they overlap by 20
    // points and the subview order matters.
    EXPECT_EQ(background->Subviews().front()->Frame(), pf::MakeRect(0, 45, 320, 435));
    EXPECT_EQ(utilities.getSettingButton()->Frame(), pf::MakeRect(10, 28, 53, 31));
    EXPECT_EQ(utilities.getSettingDoneButton()->Frame(), pf::MakeRect(257, 28, 53, 31));
    EXPECT_EQ(utilities.getSettingTitleLabel()->Frame(), pf::MakeRect(95, 20, 130, 45));

    // The same helper reference is asked again, so its frames must follow the device that is
    // current at the call.
    Use(pf::EDeviceProfile::kTablet, 847.2);
    EXPECT_EQ(utilities.getSettingButton()->Frame(), pf::MakeRect(10, 8, 53, 31));
    EXPECT_EQ(utilities.getSettingTitleLabel()->Frame(), pf::MakeRect(80, 0, 130, 44));
    const auto catalog = utilities.getCatalogBackgroundImageView();
    ASSERT_EQ(catalog->Subviews().size(), 3u);
    EXPECT_EQ(catalog->Subviews()[1]->Frame(), pf::MakeRect(0, 45, 290, 299));
    EXPECT_EQ(catalog->Subviews()[2]->Frame(), pf::MakeRect(0, 344, 290, 45));

    utilities.setSettingViewStatus(true);
    EXPECT_TRUE(SettingUtilities::sharedInstance().isSettingViewLocked());
    // The helper outlives the test, so a lock left on would reach later ones.
    utilities.setSettingViewStatus(false);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
