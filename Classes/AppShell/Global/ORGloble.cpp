/*
 * Folder paths are built from the container's home on each call, and the user data, setting and
 * history folders are made on the way. The paths nest, so asking for a deep one makes its parents
 * first. Only the settings object is kept, behind a mutex; naming another container drops it, and
 * the next use opens the file of the new one.
 */
#include "Classes/AppShell/Global/ORGloble.h"

#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <mutex>

namespace {

// The container's place is the platform's (one for the whole process, the
// kit's stores included); the settings read from it are kept here.
struct ContainerState {
    std::mutex mutex;
    std::unique_ptr<pf::CUserDefaults> defaults;
};

ContainerState& State()
{
    static ContainerState state;
    return state;
}

std::string LastComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "/a/b" gives "b", a path without a slash comes back whole, and one ending in a slash gives
    // an empty text.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the folder when missing; true when it was made now.
bool MakeWhenMissing(const std::string& folder)
{
    if (pf::CFileManager::Exists(folder))
        return false;
    std::string error;
    if (pf::CFileManager::MakeFolder(folder, true, &error) != 0) {
        // Another thread may have made it meanwhile: harmless.
        if (!pf::CFileManager::Exists(folder))
            pf::Log(pf::ELogLevel::kError, "could not create folder " + folder + ": " + error);
        return false;
    }
    // True goes only to the call that made the folder, which lets a caller do its first-time work
    // once.
    return true;
}

} // namespace

void ORGloble::setContainerHome(const std::string& home)
{
    ContainerState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    pf::CAppContainer::SetProcessHome(home);
    // This destroys the settings object, so a reference got earlier from userDefaults is dead
    // afterwards; name the container before anyone keeps one.
    state.defaults.reset();
}

std::string ORGloble::containerHome() { return pf::CAppContainer::ProcessHome(); }

std::string ORGloble::getDocumentsPath() { return containerHome() + "/Documents"; }
std::string ORGloble::getLibraryPath() { return containerHome() + "/Library"; }
std::string ORGloble::getCachesPath() { return containerHome() + "/Library/Caches"; }

std::string ORGloble::getUserDataPath()
{
    const std::string path = getLibraryPath() + "/UserData";
    // The backup mark is set only when the folder is made; one that was already there is left as
    // it is, without an attribute write on each lookup.
    if (MakeWhenMissing(path))
        addSkipBackupAttributeToFile(path);
    return path;
}

std::string ORGloble::getUserSettingDataPath()
{
    const std::string path = getUserDataPath() + "/Setting";
    MakeWhenMissing(path);
    return path;
}

std::string ORGloble::getSettingPlistFilePath() { return getUserSettingDataPath() + "/setting.plist"; }

std::string ORGloble::getUserHistoryPath()
{
    const std::string path = getUserDataPath() + "/History";
    MakeWhenMissing(path);
    return path;
}

void ORGloble::addSkipBackupAttributeToFile(const std::string& path)
{
    if (path.empty())
        return;
    if (const int result = pf::CFileManager::SetExcludedFromBackup(path, true); result != 0)
        pf::Log(pf::ELogLevel::kError,
                "Error excluding " + LastComponent(path) + " from backup (code " + std::to_string(result) + ")");
}

pf::CUserDefaults& ORGloble::userDefaults()
{
    const std::string library = getLibraryPath();
    ContainerState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    if (!state.defaults) {
        MakeWhenMissing(library + "/Preferences");
        // Changes are announced on the default centre, as the platform's are.
        state.defaults = std::make_unique<pf::CUserDefaults>(library + "/Preferences/UserDefaults.plist",
                                                             &pf::CNotificationCenter::Default());
    }
    // The lock covers finding or making the object, not what the caller then does with the
    // reference.
    return *state.defaults;
}

bool ORGloble::isTablet() { return pf::CurrentDevice().IsTablet(); }
