// The application's own folders (user data, settings, history) under the
// container's Library folder, the container's folders the library keeps its
// paths against, the application's settings (user defaults) and backup
// exclusion. The container is the platform's (--home, ORVIA_HOME, the data
// home); a front end or a test may name another one before the first use.
#pragma once

#include "Platform/Foundation/UserDefaults.h"

#include <memory>
#include <string>

class ORGloble {
public:
    // Names the container folder (an empty text goes back to the platform's
    // lookup) and forgets the settings read from the old one.
    static void setContainerHome(const std::string& home);
    static std::string containerHome();

    static std::string getDocumentsPath();
    static std::string getLibraryPath();
    static std::string getCachesPath();

    // Library/UserData, made with its parents and excluded from backup
    // when missing.
    static std::string getUserDataPath();
    // UserData/Setting, made when missing.
    static std::string getUserSettingDataPath();
    // Setting/setting.plist (not made).
    static std::string getSettingPlistFilePath();
    // UserData/History, made when missing.
    static std::string getUserHistoryPath();

    // Marks the file or folder as not to be backed up; nothing for an empty
    // path, a failure is logged.
    static void addSkipBackupAttributeToFile(const std::string& path);

    // The application's settings, kept in Library/Preferences.
    static pf::CUserDefaults& userDefaults();

    // True on a device of the tablet idiom.
    static bool isTablet();
};
