// Usage events: the application's numbered events turned into a named event
// with a label for the usage-statistics reporter, and the start of that
// reporter and of the crash reporter at launch.
#pragma once

#include <string>

class ORStatistics {
public:
    // Starts the usage-statistics reporter and the crash reporter.
    static void appLaunched();
    // An event without a value: the label is the device kind.
    static void event(int eventID);
    // An event with a value: the label is the device kind and the value's
    // word.
    static void event(int eventID, int value);

    // The reporters' keys (placeholders of ours: no report leaves the device).
    static const std::string kAppKey;
    static const std::string kChannelID;
    static const std::string kCrashReporterKey;
};
