/*
 * Checks the facts each device profile gives and that a set of facts made current is read back
 * unchanged. The current device is shared by the whole process, so the test that replaces it saves
 * the old facts first and puts them back last.
 */
#include "Platform/Foundation/Device.h"

#include <gtest/gtest.h>

namespace {

using namespace pf;

TEST(DeviceTest, ProfilesGiveTheScreensTheLayoutsAreMadeFor)
{
    const struct {
        EDeviceProfile profile;
        bool tablet;
        bool tall;
        int pixelWidth;
        int pixelHeight;
    } cases[] = {
        {EDeviceProfile::kPhone, false, false, 640, 960},
        {EDeviceProfile::kPhoneTall, false, true, 640, 1136},
        {EDeviceProfile::kTablet, true, false, 768, 1024},
        {EDeviceProfile::kTabletRetina, true, false, 1536, 2048},
    };
    for (const auto& c : cases) {
        const CDeviceFacts facts = DeviceProfile(c.profile);
        EXPECT_EQ(facts.IsTablet(), c.tablet);
        EXPECT_EQ(facts.IsTallPhone(), c.tall);
        EXPECT_EQ(facts.PixelWidth(), c.pixelWidth);
        EXPECT_EQ(facts.PixelHeight(), c.pixelHeight);
        EXPECT_GT(facts.coreFoundationVersion, 793);
    }
}

TEST(DeviceTest, SetFactsAreWhatEveryThreadReads)
{
    const CDeviceFacts saved = CurrentDevice();
    // Starts from a complete profile and overrides single fields, so the fields not named here
    // keep usable values.
    CDeviceFacts old = DeviceProfile(EDeviceProfile::kTablet);
    old.systemVersion = "4.3";
    old.coreFoundationVersion = 550.52;
    old.languages = {"zh-Hans", "en"};
    old.timeZone = "Asia/Shanghai";
    old.batteryLevel = 0.5;
    old.batteryState = EBatteryState::kCharging;
    SetCurrentDevice(old);
    const CDeviceFacts read = CurrentDevice();
    EXPECT_EQ(read.systemVersion, "4.3");
    EXPECT_LT(read.coreFoundationVersion, 675);
    EXPECT_EQ(read.languages.front(), "zh-Hans");
    EXPECT_EQ(read.timeZone, "Asia/Shanghai");
    EXPECT_EQ(read.batteryState, EBatteryState::kCharging);
    // A tall phone is told by its height alone.
    CDeviceFacts nearly = DeviceProfile(EDeviceProfile::kPhone);
    // The phone profile is not tall, and a height of 568.001 does not make it so: a near miss is
    // not rounded into a match.
    nearly.screenHeight = 568.001;
    EXPECT_FALSE(nearly.IsTallPhone());
    SetCurrentDevice(saved);
}

} // namespace
