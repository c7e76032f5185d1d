/*
 * Checks the stored version first; only on a mismatch does one owned object read, then save, with
 * 0 meaning success.
 */
#include "Classes/Settings/SettingDataUpgrade.h"

SettingDataUpgrade::SettingDataUpgrade() : m_upgradeSettingOperation(std::make_unique<SettingOptionsDataOperation>()) {}

bool SettingDataUpgrade::upgrade()
{
    if (m_upgradeSettingOperation->readVersion() == kCurrentVersion)
        return true;
    m_upgradeSettingOperation->updategrade();
    return m_upgradeSettingOperation->saveSettings() == 0;
}
