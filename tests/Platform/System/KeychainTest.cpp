/*
 * Runs one script of stores, reads and deletes against a keychain held in memory and one kept in a
 * folder. It then checks what the second adds: items that outlast the object, access modes pulled
 * back to the owner, and a usable store after its file is cut short.
 */
#include "Platform/System/Keychain.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// The keychain must come in empty, as the first read expects nothing. UserID is left stored at the
// end, and the file test reads it back through a second instance.
void StoreReadReplaceDelete(IKeychain& keychain)
{
    const std::string service = "WB_key_WeiBoServiceName";
    EXPECT_FALSE(keychain.Read(service, "AccessToken"));
    EXPECT_EQ(keychain.Store(service, "AccessToken", "t1"), 0);
    EXPECT_EQ(keychain.Store(service, "UserID", "42"), 0);
    EXPECT_EQ(keychain.Store(service, "AccessToken", "t2"), 0);
    EXPECT_EQ(keychain.Read(service, "AccessToken"), "t2");
    EXPECT_EQ(keychain.Read(service, "UserID"), "42");
    // Service and account together form the key, so the same account under another service finds
    // nothing.
    EXPECT_FALSE(keychain.Read("QQ_key_QQServiceName", "UserID"));
    EXPECT_EQ(keychain.Delete(service, "AccessToken"), 0);
    // Deleting an item that is already gone still returns 0.
    EXPECT_EQ(keychain.Delete(service, "AccessToken"), 0);
    EXPECT_FALSE(keychain.Read(service, "AccessToken"));
    EXPECT_EQ(keychain.Read(service, "UserID"), "42");
}

TEST(KeychainTest, TheMemoryFakeStoresReplacesAndDeletes)
{
    CMemoryKeychain keychain;
    StoreReadReplaceDelete(keychain);
}

TEST(KeychainTest, TheFileStoreKeepsItemsAcrossInstancesAndFromOthers)
{
    ScratchFolder folder;
    const std::string dir = folder.Join("keys");
    {
        CFileKeychain keychain(dir);
        StoreReadReplaceDelete(keychain);
    }
    CFileKeychain again(dir);
    EXPECT_EQ(again.Read("WB_key_WeiBoServiceName", "UserID"), "42");
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(again.FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(KeychainTest, AFolderOrFileOpenToOthersIsTightened)
{
    ScratchFolder folder;
    const std::string dir = folder.Join("keys");
    // The umask may trim the mode given to mkdir; the chmod makes it 0777 whatever the umask.
    mkdir(dir.c_str(), 0777);
    chmod(dir.c_str(), 0777);
    CFileKeychain keychain(dir);
    ASSERT_EQ(keychain.Store("s", "a", "v"), 0);
    // Read is the only keychain call between this and the checks, so reading alone has to restore
    // 0600.
    chmod(keychain.FilePath().c_str(), 0644);
    EXPECT_EQ(keychain.Read("s", "a"), "v");
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(keychain.FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(KeychainTest, ADamagedFileReadsAsEmpty)
{
    ScratchFolder folder;
    CFileKeychain keychain(folder.Join("keys"));
    ASSERT_EQ(keychain.Store("s", "a", "v"), 0);
    folder.WriteFile("keys/keychain.plist", "<plist><dict><key>s</key>");
    EXPECT_FALSE(keychain.Read("s", "a"));
    EXPECT_EQ(keychain.Store("s", "b", "w"), 0);
    EXPECT_EQ(keychain.Read("s", "b"), "w");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
