// Brings stored reading settings forward to the current form at launch.
// The settings live in memory only so far: there is nothing stored to
// bring forward, and upgrade changes nothing.
#pragma once

#include <string>

class SettingDataUpgrade {
public:
    // The form the settings are kept in.
    static constexpr const char* kCurrentVersion = "11";

    SettingDataUpgrade() = default;
    // True when the stored settings are in the current form afterwards.
    bool upgrade();
};
