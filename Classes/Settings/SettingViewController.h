// The settings screen: the root of the reading settings, which owns one
// settings operation and its model. Other screens read the reading settings
// through one of these (the library screen makes a new one at every
// appearance). Made with the defaults for the device; the settings file
// and the option screens join it later.
#pragma once

#include "Classes/Settings/BookSettingData.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class SettingViewController : public pf::CViewController {
public:
    SettingViewController();

    // The operation's model; never null.
    const std::shared_ptr<BookSettingData>& settingData() const { return m_operation->settingData(); }
    SettingOptionsDataOperation& operation() const { return *m_operation; }
    // Keeps the model: while the settings live in memory only there is
    // nothing to write.
    void saveSettings();

private:
    std::unique_ptr<SettingOptionsDataOperation> m_operation;
};
