#include "Platform/System/CrashReporter.h"

#include "Platform/Foundation/Log.h"

#include <mutex>

namespace pf {

namespace {
std::mutex g_mutex;
bool g_started = false;
std::string g_appId;
} // namespace

void CCrashReporter::Start(const std::string& appId)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_started)
            return;
        g_started = true;
        g_appId = appId;
    }
    Log(ELogLevel::kInfo, "crash reporter started for " + appId);
}

bool CCrashReporter::IsStarted()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_started;
}

std::string CCrashReporter::AppId()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_appId;
}

void CCrashReporter::Reset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_started = false;
    g_appId.clear();
}

} // namespace pf
