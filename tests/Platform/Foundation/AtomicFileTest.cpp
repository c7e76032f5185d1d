// Whole-file writes that replace a file in one step.
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/FoundationResult.h"

#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <csignal>
#include <sys/time.h>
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
        // the instant before its rename, named for the killed writer; never
        // a file cut short.
        for (const std::string& name : Listed(scratch.Path())) {
            if (name == "cover.jpg")
                continue;
            EXPECT_EQ(name.rfind(".cover.jpg." + std::to_string(child) + ".", 0), 0u) << name;
            EXPECT_EQ(std::filesystem::file_size(scratch.Path() + "/" + name), bytes.size()) << "round " << round;
        }
        pf::RemoveAbandonedWrites(scratch.Path());
        EXPECT_EQ(Listed(scratch.Path()), std::vector<std::string>{"cover.jpg"});
        const std::string now = ScratchFolder::ReadFile(file);
        EXPECT_TRUE(now == "old" || now == bytes) << now.size();
    }
}

// A writer caught between its temporary file's link and its rename, then
// killed: the whole file it leaves goes at the next clean-up, at once; the
// temporary file of a writer still at work stays, whatever its age.
TEST(AtomicFileTest, WhatAKilledWriterLeftGoesAtTheNextCleanUp)
{
    ScratchFolder scratch;
    const std::string file = scratch.WriteFile("cover.jpg", "old");
    const std::string bytes(64 << 10, 'n');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;)
            pf::WriteFileAtomically(file, bytes);
    }
    // Stopped again and again until the temporary name is seen.
    std::string left;
    for (int attempt = 0; attempt < 5000 && left.empty(); ++attempt) {
        ::usleep(attempt % 7 * 150);
        ::kill(child, SIGSTOP);
        int status = 0;
        ::waitpid(child, &status, WUNTRACED);
        for (const std::string& name : Listed(scratch.Path()))
            if (name != "cover.jpg")
                left = name;
        if (left.empty())
            ::kill(child, SIGCONT);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(left.empty()) << "the writer was never caught between its link and its rename";
    EXPECT_EQ(pf::AtomicWriteWriter(left), long(child));

    // Beside it, this process's own: one written now (a write at work) and
    // one written before this process began (its id was another's then).
    const std::string self = std::to_string(::getpid());
    const std::string working = scratch.WriteFile(".settings.plist." + self + ".1700000000-1", "w");
    const std::string older = scratch.WriteFile(".settings.plist." + self + ".1700000000-2", "o");
    const struct timeval before[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(::utimes(older.c_str(), before), 0);
    EXPECT_EQ(pf::RemoveAbandonedWrites(scratch.Path()), 2);
    EXPECT_EQ(Listed(scratch.Path()),
              (std::vector<std::string>{".settings.plist." + self + ".1700000000-1", "cover.jpg"}));
    const std::string now = ScratchFolder::ReadFile(file);
    EXPECT_TRUE(now == "old" || now == bytes) << now.size();
}

TEST(AtomicFileTest, TemporaryNamesSayTheirWriter)
{
    const struct {
        const char* name;
        long writer;
    } cases[] = {
        {".cover.jpg.4242.1700000000-17", 4242},
        {".a.1.2.3-4", 2},                   // the name's own dots and digits
        {".cover.jpg.1700000000-17", 0},     // the earlier kind, without its writer
        {"cover.jpg.4242.1700000000-17", 0}, // not hidden
        {".4242.1700000000-17", 0},          // no name before the writer
        {".cover.jpg.x.1700000000-17", 0},
        {".cover.jpg.4242.1700000000-", 0},
        {".cover.jpg.4242.-17", 0},
        {".cover.jpg.99999999999.1-2", 0},
        {".cover.jpg", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pf::AtomicWriteWriter(c.name), c.writer) << c.name;
}

} // namespace ORVIA_UNITY_ID
