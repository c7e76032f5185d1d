#include "Classes/Settings/SettingViewController.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using SettingViewControllerTest = SettingsFixture;

// Each settings root loads the file when it is made and saves its whole
// model; the roots share nothing but the file, so the last save wins.
TEST_F(SettingViewControllerTest, RootsLoadAtCreationAndTheLastSaveWins)
{
    SettingOptionsDataOperation stored;
    stored.settingData()->pageAnimation = 2;
    stored.settingData()->txtData->alignType = 1;
    ASSERT_EQ(stored.saveSettings(), 0);

    SettingViewController first;
    SettingViewController second;
    EXPECT_EQ(first.settingData()->pageAnimation, 2);
    EXPECT_EQ(second.settingData()->txtData->alignType, 1);
    EXPECT_NE(first.settingData(), second.settingData());

    first.settingData()->pageAnimation = 0;
    first.saveSettings();
    second.settingData()->txtData->alignType = 2;
    second.saveSettings();
    const SettingViewController third;
    EXPECT_EQ(third.settingData()->pageAnimation, 2) << "the second root saved its own model last";
    EXPECT_EQ(third.settingData()->txtData->alignType, 2);
}

}  // namespace ORVIA_UNITY_ID
