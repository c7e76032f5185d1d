/*
 * Holds one process-wide started flag and application identifier under a single mutex. The first
 * Start records the identifier and logs it; later calls change nothing until Reset clears both
 * values together.
 */
#include "Platform/System/CrashReporter.h"

#include "Platform/Foundation/Log.h"

#include <mutex>

namespace pf {

namespace {
std::mutex g_crashMutex;
bool g_crashStarted = false;
std::string g_appId;
} // namespace

void CCrashReporter::Start(const std::string& appId)
{
    {
        std::lock_guard<std::mutex> lock(g_crashMutex);
        if (g_crashStarted)
            return;
        g_crashStarted = true;
        g_appId = appId;
    }
    // Logged once the lock's scope has closed, so the mutex is not held while the logger runs.
    Log(ELogLevel::kInfo, "crash reporter started for " + appId);
}

bool CCrashReporter::IsStarted()
{
    std::lock_guard<std::mutex> lock(g_crashMutex);
    return g_crashStarted;
}

std::string CCrashReporter::AppId()
{
    std::lock_guard<std::mutex> lock(g_crashMutex);
    return g_appId;
}

void CCrashReporter::Reset()
{
    std::lock_guard<std::mutex> lock(g_crashMutex);
    g_crashStarted = false;
    g_appId.clear();
}

} // namespace pf
