// Whole-file writes that replace a file in one step.
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/FoundationResult.h"

#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

std::vector<std::string> Listed(const std::string& folder)
{
    std::vector<std::string> names;
    pf::CFileManager::List(folder, names);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(AtomicFileTest, AWriteReplacesTheFileAndLeavesNothingElse)
{
    ScratchFolder scratch;
    const std::string file = scratch.WriteFile("cover.jpg", "old");
    ::chmod(file.c_str(), 0640);
    ASSERT_EQ(pf::WriteFileAtomically(file, "new bytes"), pf::kOk);
    EXPECT_EQ(ScratchFolder::ReadFile(file), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(pf::WriteFileAtomically(scratch.Join("fresh.jpg"), ""), pf::kOk);
    EXPECT_EQ(Listed(scratch.Path()), (std::vector<std::string>{"cover.jpg", "fresh.jpg"}));
    // A name at the limit leaves no room for decorations: the temporary
    // name is cut.
    const std::string longest = scratch.Join(std::string(251, 'l') + ".jpg");
    ASSERT_EQ(pf::WriteFileAtomically(longest, "cover"), pf::kOk);
    EXPECT_EQ(ScratchFolder::ReadFile(longest), "cover");
    pf::CFileManager::Remove(longest);
    EXPECT_NE(pf::WriteFileAtomically(scratch.Join("missing/file"), "x"), pf::kOk);
    EXPECT_NE(pf::WriteFileAtomically(scratch.Join("folder/"), "x"), pf::kOk);
}

// A process killed in the middle of its writes leaves the old file or the
// new one, and no half-written temporary file beside it.
TEST(AtomicFileTest, AKilledWriterLeavesNoTemporaryFile)
{
    ScratchFolder scratch;
    const std::string file = scratch.WriteFile("cover.jpg", "old");
    const std::string bytes(8 << 20, 'n');
    for (int round = 0; round < 5; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;)
                pf::WriteFileAtomically(file, bytes);
        }
        ::usleep(20000 + round * 7000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The only name a kill may leave is the whole, synced file linked for
        // the instant before its rename (the library's scan removes it);
        // never a file cut short.
        for (const std::string& name : Listed(scratch.Path())) {
            if (name == "cover.jpg")
                continue;
            EXPECT_EQ(name.rfind(".cover.jpg.", 0), 0u) << name;
            EXPECT_EQ(std::filesystem::file_size(scratch.Path() + "/" + name), bytes.size()) << "round " << round;
            std::filesystem::remove(scratch.Path() + "/" + name);
        }
        const std::string now = ScratchFolder::ReadFile(file);
        EXPECT_TRUE(now == "old" || now == bytes) << now.size();
    }
}

}  // namespace ORVIA_UNITY_ID
