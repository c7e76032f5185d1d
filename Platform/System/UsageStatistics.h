// Usage statistics without a collecting service: the session start and each
// event go to the application log, and are kept for a test to read.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pf {

class CUsageStatistics {
public:
    static void StartSession(const std::string& appKey);
    static bool IsStarted();
    static void LogEvent(const std::string& name, const std::map<std::string, std::string>& parameters = {});
    // "name" or "name key=value ..." per event since the last Reset.
    static std::vector<std::string> Events();
    static void Reset();
};

} // namespace pf
