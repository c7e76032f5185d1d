// The system settings: for now the launch preference "openRecentBook",
// which reopens the last book at launch. Its switch stores the value in the
// user defaults and hands it to the application's flag through a sink the
// application installs (the settings stand below the application shell).
#pragma once

#include "Platform/Foundation/UserDefaults.h"

#include <functional>

class SystemSettingsController {
public:
    static constexpr const char16_t* kOpenRecentBookKey = u"openRecentBook";

    // Where the switch's value goes besides the defaults: the process-wide
    // flag. None installed: the defaults alone.
    static void setOpenRecentBookSink(std::function<void(bool)> sink);

    explicit SystemSettingsController(pf::CUserDefaults& defaults) : m_defaults(defaults) {}

    // The switch: the flag set, the value stored and synchronised.
    void setOpenRecentBook(bool on);
    // Resetting the settings turns the preference back on.
    void resetSettings() { setOpenRecentBook(true); }

private:
    pf::CUserDefaults& m_defaults;
};
