// Brings "setting.plist" forward to the current layout once per launch: a
// file whose "Version" reads as "11" is left untouched; any other (a missing
// file, a damaged one, an older or a newer version) is read through the
// chain of older layouts into a model holding the defaults and written back
// whole in the current layout. On the first start this is what makes the
// file.
#pragma once

#include "Classes/Settings/SettingOptionsDataOperation.h"

#include <memory>

class SettingDataUpgrade {
public:
    // The version text of a current file.
    static constexpr const char* kCurrentVersion = "11";

    SettingDataUpgrade();
    // True when the file is current afterwards (left as it was, or written).
    bool upgrade();

    SettingOptionsDataOperation& upgradeSettingOperation() { return *m_upgradeSettingOperation; }

private:
    std::unique_ptr<SettingOptionsDataOperation> m_upgradeSettingOperation;
};
