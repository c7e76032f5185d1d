/*
 * Pins down that version strings are compared part by part as numbers, so 3.10 is above 3.2, a
 * missing part equals 0 and text without digits counts as 0, and that the device checks follow a
 * changed device version.
 */
#include "Classes/Annotation/Views/SystemVersion.h"

#include "Platform/Foundation/Device.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

TEST(SystemVersion, ComparesPartByPartAsNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"7.0", "6.1.4", 1}, {"10.3", "6.1.4", 1}, {"6.1.3", "6.1.4", -1}, {"6.1.4", "6.1.4", 0}, {"6.2", "6.1.4", 1},
        {"3.2", "3.2.0", 0}, {"3.1.9", "3.2", -1}, {"3.10", "3.2", 1},     {"", "3.2", -1},       {"x.y", "0", 0},
    };
    for (const Case& c : cases) {
        const int got = CompareSystemVersions(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because only its sign is compared.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(SystemVersion, ReadsTheDevicesVersion)
{
    KitScope kit;
    pf::CDeviceFacts device = pf::CurrentDevice();
    device.systemVersion = "6.1.3";
    pf::SetCurrentDevice(device);
    EXPECT_FALSE(SystemVersionIsAbove("6.1.4"));
    EXPECT_FALSE(SystemVersionIsBelow("3.2"));
    device.systemVersion = "3.1";
    pf::SetCurrentDevice(device);
    EXPECT_TRUE(SystemVersionIsBelow("3.2"));
}

}  // namespace ORVIA_UNITY_ID
