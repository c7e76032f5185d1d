/*
 * Exercises the file manager, the file handle and the app container on real files inside a scratch
 * folder made anew by each test. Results are checked through the returned status and then through
 * what is on disk, often read by a second route such as ReadFile or stat. The container test also
 * changes environment variables and the process home, which are shared by the whole process, so
 * its steps depend on their order.
 */
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/FileHandle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/FoundationResult.h"

#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(FileManagerTest, EnumerationListsRelativePathsAndDoesNotFollowFolderLinks)
{
    ScratchFolder scratch;
    ASSERT_EQ(CFileManager::MakeFolder(scratch.Join("books/a/b"), true), kOk);
    scratch.WriteFile("books/a/b/c.txt", "c");
    scratch.WriteFile("books/z.epub", "z");
    ASSERT_EQ(symlink(scratch.Join("books/a").c_str(), scratch.Join("books/loop").c_str()), 0);
    std::vector<std::string> paths;
    ASSERT_EQ(CFileManager::Enumerate(scratch.Join("books"), paths), kOk);
    // The comparison fixes the order as well: a folder comes before its contents, and names follow
    // in sorted order.
    EXPECT_EQ(paths, (std::vector<std::string>{"a", "a/b", "a/b/c.txt", "loop", "z.epub"}));

    std::string error;
    EXPECT_EQ(CFileManager::Enumerate(scratch.Join("none"), paths, &error), kIOError);
    EXPECT_NE(error.find("No such file"), std::string::npos);
}

TEST(FileManagerTest, MakeCopyMoveRemove)
{
    ScratchFolder scratch;
    // The parent x does not exist yet, and without the second argument set it is not made on the
    // way.
    EXPECT_EQ(CFileManager::MakeFolder(scratch.Join("x/y"), false), kIOError);
    ASSERT_EQ(CFileManager::MakeFolder(scratch.Join("x/y"), true), kOk);
    EXPECT_EQ(CFileManager::MakeFolder(scratch.Join("x/y"), true), kOk); // already there
    scratch.WriteFile("x/y/f", "data");
    ASSERT_EQ(CFileManager::Copy(scratch.Join("x"), scratch.Join("copy")), kOk);
    EXPECT_EQ(ScratchFolder::ReadFile(scratch.Join("copy/y/f")), "data");
    EXPECT_EQ(CFileManager::Copy(scratch.Join("x"), scratch.Join("copy")), kIOError); // target exists
    // Neither Copy nor Move replaces or merges into an existing target. The failed move must also
    // leave its source whole, since the next line moves it again.
    EXPECT_EQ(CFileManager::Move(scratch.Join("copy"), scratch.Join("x")), kIOError);
    ASSERT_EQ(CFileManager::Move(scratch.Join("copy"), scratch.Join("moved")), kOk);
    bool isFolder = false;
    EXPECT_TRUE(CFileManager::Exists(scratch.Join("moved"), &isFolder));
    EXPECT_TRUE(isFolder);
    CFileAttributes attributes;
    ASSERT_EQ(CFileManager::Attributes(scratch.Join("moved/y/f"), attributes), kOk);
    EXPECT_EQ(attributes.size, 4);
    EXPECT_TRUE(CFileManager::IsDeletable(scratch.Join("moved/y/f")));
    // Removing a link to a folder removes the link only.
    ASSERT_EQ(symlink(scratch.Join("x").c_str(), scratch.Join("link").c_str()), 0);
    ASSERT_EQ(CFileManager::Remove(scratch.Join("link")), kOk);
    EXPECT_TRUE(CFileManager::Exists(scratch.Join("x/y/f")));
    ASSERT_EQ(CFileManager::Remove(scratch.Join("moved")), kOk);
    EXPECT_FALSE(CFileManager::Exists(scratch.Join("moved")));
}

TEST(FileManagerTest, BackupExclusion)
{
    ScratchFolder scratch;
    const std::string path = scratch.WriteFile("book", "b");
    EXPECT_EQ(CFileManager::SetExcludedFromBackup(path, true), kOk);
    // /tmp may be a file system without user attributes: then nothing is set.
    if (CFileManager::IsExcludedFromBackup(path)) {
        // Reached only where the first call really stored the mark; elsewhere the call reports kOk
        // although nothing can be read back.
        EXPECT_EQ(CFileManager::SetExcludedFromBackup(path, false), kOk);
        EXPECT_FALSE(CFileManager::IsExcludedFromBackup(path));
    }
    EXPECT_EQ(CFileManager::SetExcludedFromBackup(scratch.Join("missing"), true), kIOError);
}

TEST(FileHandleTest, SeeksReadsAndNeverReadsPastTheEnd)
{
    ScratchFolder scratch;
    const std::string path = scratch.WriteFile("t.txt", "0123456789");
    CFileHandle handle;
    ASSERT_EQ(handle.Open(path, CFileHandle::EMode::kRead), kOk);
    EXPECT_EQ(handle.Size(), 10);
    ASSERT_TRUE(handle.Seek(7));
    // Seven of the ten bytes are skipped, so a request for 100 yields the three left. Reading
    // again at the end gives empty text.
    EXPECT_EQ(handle.Read(100), "789");
    EXPECT_EQ(handle.Read(5), "");
    EXPECT_FALSE(handle.Seek(-1));
    EXPECT_TRUE(handle.Seek(2));
    EXPECT_EQ(handle.Read(3), "234");
    // Seek to 2 plus three bytes read gives 5.
    EXPECT_EQ(handle.Offset(), 5);
    // A missing file has a status of its own here, kNotFound, where the file manager reports
    // kIOError.
    EXPECT_EQ(handle.Open(scratch.Join("none"), CFileHandle::EMode::kRead), kNotFound);

    ASSERT_EQ(handle.Open(path, CFileHandle::EMode::kUpdate), kOk);
    EXPECT_EQ(handle.SeekToEnd(), 10);
    // The write at offset 10 makes the file twelve bytes long; truncating to 4 then drops the new
    // bytes and most of the old, which leaves 0123.
    EXPECT_TRUE(handle.Write("ab"));
    EXPECT_TRUE(handle.Truncate(4));
    handle.Close();
    EXPECT_EQ(ScratchFolder::ReadFile(path), "0123");
}

// The home is looked for in the option, then the process home, then ORVIA_HOME, then an orvia
// folder under XDG_DATA_HOME. Each step below sets or clears one source to bring the next one to
// light.
TEST(AppContainerTest, PlaceComesFromOptionThenEnvironment)
{
    ScratchFolder scratch;
    const char* oldHome = std::getenv("ORVIA_HOME");
    const std::string saved = oldHome ? oldHome : "";
    setenv("ORVIA_HOME", scratch.Join("env").c_str(), 1);
    setenv("XDG_DATA_HOME", scratch.Join("xdg").c_str(), 1);
    EXPECT_EQ(CAppContainer::ResolveHome(scratch.Join("opt")), scratch.Join("opt"));
    EXPECT_EQ(CAppContainer::ResolveHome(""), scratch.Join("env"));
    // The container the process was given wins over the environment, not
    // over an option; naming none goes back to the environment.
    CAppContainer::SetProcessHome(scratch.Join("named/"));
    EXPECT_EQ(CAppContainer::ResolveHome(""), scratch.Join("named"));
    EXPECT_EQ(CAppContainer::ProcessHome(), scratch.Join("named"));
    EXPECT_EQ(CAppContainer::ResolveHome(scratch.Join("opt")), scratch.Join("opt"));
    CAppContainer::SetProcessHome("");
    EXPECT_EQ(CAppContainer::ProcessHome(), scratch.Join("env"));
    // While ORVIA_HOME is set it hides XDG_DATA_HOME, so it has to go before the last source can
    // show.
    unsetenv("ORVIA_HOME");
    EXPECT_EQ(CAppContainer::ResolveHome(""), scratch.Join("xdg") + "/orvia");

    CAppContainer container;
    ASSERT_EQ(container.Open(scratch.Join("opt/")), kOk);
    EXPECT_EQ(container.Home(), scratch.Join("opt"));
    // The test made none of these folders itself; Open is what creates them.
    for (const std::string& folder : {container.Inbox(), container.Caches(), container.Temporary()}) {
        bool isFolder = false;
        EXPECT_TRUE(CFileManager::Exists(folder, &isFolder) && isFolder) << folder;
    }
    struct stat st {};
    ASSERT_EQ(stat(container.Temporary().c_str(), &st), 0);
    // The mask drops the file type bits of st_mode. What remains must be 0700: the temporary
    // folder is open to its owner and nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    unsetenv("XDG_DATA_HOME");
    if (oldHome)
        setenv("ORVIA_HOME", saved.c_str(), 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
