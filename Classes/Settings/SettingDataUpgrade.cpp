#include "Classes/Settings/SettingDataUpgrade.h"

bool SettingDataUpgrade::upgrade() { return true; }
