// The crash reporter: started once with the application's identifier; no
// report leaves the device here, the start is logged.
#pragma once

#include <string>

namespace pf {

class CCrashReporter {
public:
    static void Start(const std::string& appId);
    static bool IsStarted();
    static std::string AppId();
    static void Reset();
};

} // namespace pf
