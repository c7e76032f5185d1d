// The settings store's operation object: it holds one reading-settings
// model and writes the defaults into it. Reading and writing the settings
// file join it later; until then a model lives in memory only.
#pragma once

#include "Classes/Settings/BookSettingData.h"

#include <memory>

class SettingOptionsDataOperation {
public:
    SettingOptionsDataOperation() = default;

    // Never null.
    const std::shared_ptr<BookSettingData>& settingData() const { return m_settingData; }
    // Another model; null is ignored, so the operation always has one.
    void setSettingData(std::shared_ptr<BookSettingData> data);

    // The defaults written field by field into the existing sub-records, by
    // the device's kind (tablet or phone). Fields nothing sets are left as
    // they are: padColumnMode, strOrviaUser, strOrviaOrganization, the VELM
    // alignType, the TXT hyphenationLanguage, the widths of the highlight,
    // strike-through and underline lines and the styles of the highlight
    // and freehand lines. The file is not touched.
    void initSettings();

private:
    std::shared_ptr<BookSettingData> m_settingData = std::make_shared<BookSettingData>();
};
