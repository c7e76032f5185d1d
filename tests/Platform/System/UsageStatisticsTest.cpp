/*
 * Checks usage events and crash reporter start-up through their static state and the log lines
 * they write. That state lasts for the whole process, so each test resets it before and after.
 */
#include "Platform/Foundation/Log.h"
#include "Platform/System/CrashReporter.h"
#include "Platform/System/UsageStatistics.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(UsageStatisticsTest, SessionAndEventsAreLoggedAndKept)
{
    CUsageStatistics::Reset();
    CLogCapture capture;
    CUsageStatistics::StartSession("key");
    CUsageStatistics::LogEvent("open_book", {{"format", "epub"}});
    CUsageStatistics::LogEvent("share");
    EXPECT_TRUE(CUsageStatistics::IsStarted());
    EXPECT_EQ(CUsageStatistics::Events(), (std::vector<std::string>{"open_book format=epub", "share"}));
    // One line for the session and one for each event: 1 + 2 = 3.
    EXPECT_EQ(capture.Lines().size(), 3u);
    CUsageStatistics::Reset();
}

TEST(UsageStatisticsTest, TheCrashReporterStartsOnce)
{
    CCrashReporter::Reset();
    CLogCapture capture;
    CCrashReporter::Start("app-1");
    // Ignored: the first id stays and no second line is logged.
    CCrashReporter::Start("app-2");
    EXPECT_TRUE(CCrashReporter::IsStarted());
    EXPECT_EQ(CCrashReporter::AppId(), "app-1");
    EXPECT_EQ(capture.Lines().size(), 1u);
    CCrashReporter::Reset();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
