/*
 * Runs a table of event ids and values through the statistics calls and checks what reaches the
 * usage reporter and what goes to the log instead. Each row sets the device first, because the
 * label begins with its name, and clears the reporter so that the row sees just its own event. A
 * second test checks that the launch call starts both the usage and the crash reporter.
 */
#include "Classes/AppShell/Global/ORStatistics.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Log.h"
#include "Platform/System/CrashReporter.h"
#include "Platform/System/UsageStatistics.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

struct EventCase {
    pf::EDeviceProfile device;
    int id;
    int value; // -1: an event without a value
    const char* sent; // null: nothing sent
    const char* logged; // null: nothing logged
};

// The rows for 24 and 25 sit at the edges of the bands: 5 still gets the first label, 6 the second
// and 11 the third.
const EventCase kEvents[] = {
    {pf::EDeviceProfile::kPhone, 1, -1, "STORE_KVT_DOWNLOADFINISHE label=iPhone", nullptr},
    {pf::EDeviceProfile::kTablet, 26, -1, "MANAGER_ENCRYPTIONGROUP label=iPad", nullptr},
    {pf::EDeviceProfile::kPhone, 11, -1, nullptr, "Error event:11"},
    {pf::EDeviceProfile::kTablet, 3, 0, "READING_CUTBORDER_2 label=iPad_Auto", nullptr},
    {pf::EDeviceProfile::kPhone, 8, 1, "READING_THEME label=iPhone Custom", nullptr},
    {pf::EDeviceProfile::kPhone, 5, 3, nullptr, "Error event:READING_PAGEANIMATION label:3"},
    {pf::EDeviceProfile::kPhone, 6, 2, nullptr, "Error event:READING_LOCKSCREEN label:2"},
    {pf::EDeviceProfile::kPhone, 24, 5, "MANAGER_ADDGROUP label=iPhone Less than 5", nullptr},
    {pf::EDeviceProfile::kPhone, 24, 6, "MANAGER_ADDGROUP label=iPhone Between 5 and 10", nullptr},
    {pf::EDeviceProfile::kTablet, 25, 11, "MANAGER_REMOVEGROUP label=iPad More than 10", nullptr},
    {pf::EDeviceProfile::kPhone, 20, 3, "VELM_ADDANNOTATION label=iPhone Cross out", nullptr},
    {pf::EDeviceProfile::kPhone, 28, 2, nullptr, "Error event:28 label:2"},
    {pf::EDeviceProfile::kPhone, 99, 0, nullptr, "Error event:99 label:0"},
};

TEST(ORStatisticsTest, EventsBecomeNamedEventsWithTheirLabels)
{
    for (const EventCase& c : kEvents) {
        pf::SetCurrentDevice(pf::DeviceProfile(c.device));
        pf::CUsageStatistics::Reset();
        pf::CLogCapture capture;
        // A negative value selects the overload without a value, so a row cannot pass a negative
        // number on.
        if (c.value < 0)
            ORStatistics::event(c.id);
        else
            ORStatistics::event(c.id, c.value);
        const std::vector<std::string> events = pf::CUsageStatistics::Events();
        if (c.sent) {
            // The assertion leaves the test before events[0] is read from an empty list.
            ASSERT_EQ(events.size(), 1u) << c.id;
            EXPECT_EQ(events[0], c.sent);
        } else {
            EXPECT_TRUE(events.empty()) << c.id;
        }
        // Starting at true for a null text also keeps find from being called with a null pointer.
        bool found = c.logged == nullptr;
        for (const std::string& line : capture.Lines())
            found = found || line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << c.id;
    }
    // The device profile is shared by the process, so the phone is put back.
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
}

TEST(ORStatisticsTest, LaunchStartsBothReporters)
{
    pf::CCrashReporter::Reset();
    ORStatistics::appLaunched();
    EXPECT_TRUE(pf::CUsageStatistics::IsStarted());
    EXPECT_TRUE(pf::CCrashReporter::IsStarted());
    EXPECT_EQ(pf::CCrashReporter::AppId(), ORStatistics::kCrashReporterKey);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
