/*
 * Checks where the user folders lie under a container home and that asking for a folder's path
 * creates it. The home is static, so it points at a scratch folder during the test and is cleared
 * at the end.
 */
#include "Classes/AppShell/Global/ORGloble.h"

#include "Platform/Foundation/FileManager.h"
#include "tests/support/common/ScratchFolder.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

TEST(ORGlobleTest, UserFoldersAreMadeUnderLibraryAndExcludedFromBackup)
{
    ScratchFolder folder;
    // The trailing slash must not show up doubled in the paths below.
    ORGloble::setContainerHome(folder.Path() + "/");
    const std::string userData = folder.Join("Library/UserData");
    EXPECT_EQ(ORGloble::getUserDataPath(), userData);
    EXPECT_TRUE(pf::CFileManager::Exists(userData));
    EXPECT_TRUE(pf::CFileManager::IsExcludedFromBackup(userData));
    EXPECT_EQ(ORGloble::getUserSettingDataPath(), userData + "/Setting");
    EXPECT_EQ(ORGloble::getSettingPlistFilePath(), userData + "/Setting/setting.plist");
    // Only the path is answered; no settings file is created.
    EXPECT_FALSE(pf::CFileManager::Exists(userData + "/Setting/setting.plist"));
    EXPECT_EQ(ORGloble::getUserHistoryPath(), userData + "/History");
    EXPECT_TRUE(pf::CFileManager::Exists(userData + "/History"));
    EXPECT_EQ(ORGloble::getCachesPath(), folder.Join("Library/Caches"));
    EXPECT_EQ(ORGloble::getDocumentsPath(), folder.Join("Documents"));
    // A later call only answers the path.
    pf::CFileManager::SetExcludedFromBackup(userData, false);
    ORGloble::getUserDataPath();
    // The flag is set when the folder is made and not on later calls.
    EXPECT_FALSE(pf::CFileManager::IsExcludedFromBackup(userData));
    ORGloble::setContainerHome({});
}

} // namespace

}  // namespace ORVIA_UNITY_ID
