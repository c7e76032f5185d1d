/*
 * Keeps one process-wide session flag and event list behind a single mutex, so the static methods
 * can be called from several threads. Events are recorded whether or not a session has started.
 */
#include "Platform/System/UsageStatistics.h"

#include "Platform/Foundation/Log.h"

#include <mutex>

namespace pf {

namespace {
std::mutex g_mutex;
bool g_started = false;
std::vector<std::string> g_events;
} // namespace

void CUsageStatistics::StartSession(const std::string& appKey)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_started = true;
    }
    // Logged after the lock is released, so the mutex is not held during the call.
    Log(ELogLevel::kInfo, "usage statistics: session started for " + appKey);
}

bool CUsageStatistics::IsStarted()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_started;
}

void CUsageStatistics::LogEvent(const std::string& name, const std::map<std::string, std::string>& parameters)
{
    std::string line = name;
    // The map iterates in key order: "tap" with b=2 and a=1 gives "tap a=1 b=2".
    for (const auto& [key, value] : parameters)
        line += " " + key + "=" + value;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_events.push_back(line);
    }
    Log(ELogLevel::kInfo, "usage statistics: event " + line);
}

std::vector<std::string> CUsageStatistics::Events()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_events;
}

void CUsageStatistics::Reset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_started = false;
    g_events.clear();
}

} // namespace pf
