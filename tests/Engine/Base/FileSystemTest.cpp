/*
 * Exercises temporary names, file queries, folder creation and removal, and complete reads and
 * writes against the real file system. Tests that need files on disk build them in a
 * ScratchFolder, using narrow paths for the system calls and wide ones for the functions under
 * test. Failure shows in the return value: 0 from the name functions, false or -1 from the
 * queries, an errno number from the transfers. Many buffers start filled with a marker character,
 * so that a write where none belongs is seen.
 */
#include "Engine/Base/FileSystem.h"

#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

namespace fs = std::filesystem;

// Test paths are ASCII apart from the one name spelt out in UTF-8 below.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

TEST(FileSystemTest, GetTempDirectoryNeedsRoomForTheTerminator)
{
    struct Case {
        int size;
        int length;
        const wchar_t* text;
    };
    // "/tmp" needs four characters and a terminator, so 5 is the smallest size that works. With 4
    // the call returns 0 and leaves an empty text, not a path cut short.
    const Case cases[] = {{100, 4, L"/tmp"}, {5, 4, L"/tmp"}, {4, 0, L""}, {1, 0, L""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        wchar_t buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        EXPECT_EQ(GetTempDirectory(c.size, buffer), c.length);
        EXPECT_EQ(std::wstring(buffer), c.text);
        // Nothing is written past the room the caller gave.
        for (int i = std::max(c.size, 5); i < 8; ++i)
            EXPECT_EQ(buffer[i], L'#') << i;
        // A refusal writes the terminator alone, so the second character keeps its marker.
        if (c.size < 5) {
            EXPECT_EQ(buffer[1], L'#');
        }
    }
    // Size 0 has no room even for a terminator, so the buffer must stay as it was.
    wchar_t untouched[1] = {L'#'};
    EXPECT_EQ(GetTempDirectory(0, untouched), 0);
    EXPECT_EQ(untouched[0], L'#');
    EXPECT_EQ(GetTempDirectory(10, nullptr), 0);
}

TEST(FileSystemTest, MakeTempFileNameBuildsFolderPrefixTimeAndCounter)
{
    wchar_t buffer[128];
    const std::wregex shape(LR"(/work/dir/pre(\d+)-(\d+))");
    // Both spellings of the folder must give a single slash before the prefix, as the pattern
    // allows no second one.
    for (const wchar_t* folder : {L"/work/dir", L"/work/dir/"}) {
        const int length = MakeTempFileName(128, buffer, folder, L"pre");
        EXPECT_EQ(length, static_cast<int>(std::wcslen(buffer)));
        EXPECT_TRUE(std::regex_match(buffer, shape)) << buffer;
    }
    std::wcmatch first, second;
    MakeTempFileName(128, buffer, L"/work/dir", L"pre");
    // The match results point into the text they were made from, and the next call overwrites the
    // buffer, so each name is copied before matching.
    const std::wstring one = buffer;
    MakeTempFileName(128, buffer, L"/work/dir", L"pre");
    const std::wstring two = buffer;
    ASSERT_TRUE(std::regex_match(one.c_str(), first, shape));
    ASSERT_TRUE(std::regex_match(two.c_str(), second, shape));
    // The second capture is the counter. The times are not compared, because the clock may tick
    // between the two calls.
    EXPECT_EQ(std::stol(second[2].str()), std::stol(first[2].str()) + 1);

    // Cut to the room given, zero-filled behind.
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    // Size 7 holds six characters and the terminator: "/w/pre" fits exactly, while the time and
    // counter are dropped. The return value is the length of the cut text, and a cut name is no
    // longer unique.
    EXPECT_EQ(MakeTempFileName(7, buffer, L"/w", L"pre"), 6);
    EXPECT_EQ(std::wstring(buffer), L"/w/pre");
    EXPECT_EQ(buffer[7], L'#');
}

TEST(FileSystemTest, MakeTempFileNameRefusals)
{
    struct Case {
        int size;
        const wchar_t* folder;
        const wchar_t* prefix;
    };
    // Size 1 would hold a terminator but no name, so it counts as a refusal. Unlike
    // GetTempDirectory, a refusal here leaves even the first character untouched.
    const Case cases[] = {
        {1, L"/w", L"p"},    {0, L"/w", L"p"},     {-5, L"/w", L"p"},
        {64, nullptr, L"p"}, {64, L"/w", nullptr}, {64, L"", L"p"},
    };
    for (const Case& c : cases) {
        wchar_t buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        EXPECT_EQ(MakeTempFileName(c.size, buffer, c.folder, c.prefix), 0) << c.size;
        EXPECT_EQ(buffer[0], L'#');
    }
    EXPECT_EQ(MakeTempFileName(64, nullptr, L"/w", L"p"), 0);
}

TEST(FileSystemTest, TempNamesFromManyThreadsAreDistinct)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 2000;
    std::vector<std::vector<std::wstring>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread fills only its own list, and the outer vector is sized beforehand, so no
        // lock is needed.
        threads.emplace_back([&names, t] {
            wchar_t buffer[64];
            for (int i = 0; i < kNames; ++i) {
                MakeTempFileName(64, buffer, L"/tmp", L"n");
                names[t].emplace_back(buffer);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Names that share a second differ by their counter alone.
    std::set<long> counters;
    // Only the counters are compared: whole names could differ by their time and so hide a counter
    // given twice. The set drops repeats, so 8 threads with 2000 names each must leave 16000
    // entries.
    for (const auto& list : names) {
        for (const auto& name : list)
            counters.insert(std::stol(name.substr(name.rfind(L'-') + 1)));
    }
    EXPECT_EQ(counters.size(), static_cast<size_t>(kThreads * kNames));
}

TEST(FileSystemTest, CreateTempFileNeverReusesAnExistingNameOrLink)
{
    ScratchFolder scratch;
    const std::string victim = scratch.WriteFile("victim.txt", "precious");
    const std::wstring folder = scratch.WidePath();

    // Occupy the names the next calls are about to produce (for this second
    // and the next), with plain files and with links to the victim.
    wchar_t probe[256];
    MakeTempFileName(256, probe, folder.c_str(), L"t");
    const std::wstring probeName = probe;
    // The probe uses up one counter value, so the next call starts at the one after it.
    const long next = std::stol(probeName.substr(probeName.rfind(L'-') + 1)) + 1;
    const long now = static_cast<long>(time(nullptr));
    std::set<std::string> occupied;
    // The clock may tick before CreateTempFile runs, so both seconds are covered. Six counters
    // each make twelve taken names: if next is 11, then 11 to 16 are occupied, the even ones by
    // files and the odd ones by links.
    for (long second = now; second <= now + 1; ++second) {
        for (long n = next; n < next + 6; ++n) {
            const std::string name = "t" + std::to_string(second) + "-" + std::to_string(n);
            if (n % 2 == 0)
                scratch.WriteFile(name, "taken");
            else
                ASSERT_EQ(symlink(victim.c_str(), scratch.Join(name).c_str()), 0);
            occupied.insert(scratch.Join(name));
        }
    }

    wchar_t buffer[256];
    const int length = CreateTempFile(256, buffer, folder.c_str(), L"t");
    ASSERT_GT(length, 0);
    const std::string created = Narrow(buffer);
    EXPECT_EQ(occupied.count(created), 0u) << created;
    struct stat st {};
    // Unlike stat, lstat looks at the name itself, so a link to a regular file would not pass as
    // one.
    ASSERT_EQ(lstat(created.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    // Only the owner may read or write the new file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ScratchFolder::ReadFile(victim), "precious");
    for (const std::string& path : occupied) {
        // Links are skipped because reading one yields the victim's text, already compared above.
        if (!fs::is_symlink(path)) {
            EXPECT_EQ(ScratchFolder::ReadFile(path), "taken");
        }
    }

    EXPECT_EQ(CreateTempFile(256, buffer, scratch.WideJoin("no/such/folder").c_str(), L"t"), 0);
    EXPECT_EQ(CreateTempFile(1, buffer, folder.c_str(), L"t"), 0);
}

TEST(FileSystemTest, ExistenceLengthCreationAndRemoval)
{
    ScratchFolder scratch;
    scratch.WriteFile("empty", "");
    scratch.WriteFile("five", "12345");

    struct Case {
        std::wstring path;
        bool exists;
        int64_t length;
    };
    // An empty file has length 0, so only -1 says that the length could not be had.
    const Case cases[] = {
        {scratch.WideJoin("empty"), true, 0},
        {scratch.WideJoin("five"), true, 5},
        {scratch.WideJoin("missing"), false, -1},
        {L"", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        EXPECT_EQ(FileExists(c.path.c_str()), c.exists);
        EXPECT_EQ(GetFileLength(c.path.c_str()), c.length);
    }
    EXPECT_FALSE(FileExists(nullptr));
    EXPECT_EQ(GetFileLength(nullptr), -1);

    // Non-ASCII names pass through the locale's code set (UTF-8 here).
    const std::wstring folder = scratch.WidePath() + L"/\u0431\u0443\u043a\u0432\u044b\u4e66";
    ASSERT_TRUE(MakeDirectory(folder.c_str()));
    // This is the same name in UTF-8: five letters of two bytes and one of three, 13 bytes in all.
    // The folder is found under it only if MakeDirectory converted the wide name correctly.
    const std::string utf8 = scratch.Join("\xd0\xb1\xd1\x83\xd0\xba\xd0\xb2\xd1\x8b\xe4\xb9\xa6");
    EXPECT_TRUE(fs::is_directory(utf8));
    EXPECT_EQ(fs::status(utf8).permissions() & fs::perms::owner_all, fs::perms::owner_all);
    // A folder that already exists also gives false, so a caller cannot read false as "there is no
    // such folder".
    EXPECT_FALSE(MakeDirectory(folder.c_str()));
    EXPECT_TRUE(FileExists(folder.c_str()));
    EXPECT_FALSE(MakeDirectory(nullptr));
    EXPECT_FALSE(MakeDirectory(L""));

    EXPECT_TRUE(RemoveFile(scratch.WideJoin("five").c_str()));
    EXPECT_FALSE(FileExists(scratch.WideJoin("five").c_str()));
    EXPECT_FALSE(RemoveFile(scratch.WideJoin("five").c_str()));
    EXPECT_FALSE(RemoveFile(nullptr));
    EXPECT_FALSE(RemoveFile(L""));
}

TEST(FileSystemTest, RemoveDirectoryTreeRemovesEverythingButFollowsNoLink)
{
    ScratchFolder scratch;
    const std::string outside = scratch.Join("outside");
    fs::create_directories(outside + "/inner");
    scratch.WriteFile("outside/keep.txt", "keep");
    scratch.WriteFile("outside/inner/keep2.txt", "keep");

    const std::string tree = scratch.Join("tree");
    fs::create_directories(tree + "/b/c/d");
    fs::create_directories(tree + "/empty");
    scratch.WriteFile("tree/f1", "1");
    scratch.WriteFile("tree/b/f2", "2");
    scratch.WriteFile("tree/b/c/d/f3", "3");
    // The links point to a folder outside, a file outside and a target that does not exist. Each
    // must be removed as a link: following the first would delete the contents of the outside
    // folder, and the last must not stop the removal.
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/b/dirlink").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (tree + "/filelink").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/target", (tree + "/dangling").c_str()), 0);

    const fs::path cwdBefore = fs::current_path();
    EXPECT_TRUE(RemoveDirectoryTree(scratch.WideJoin("tree").c_str()));
    // The working folder is shared by the whole process, so the removal must leave it where it
    // was.
    EXPECT_EQ(fs::current_path(), cwdBefore);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(ScratchFolder::ReadFile(outside + "/keep.txt"), "keep");
    EXPECT_EQ(ScratchFolder::ReadFile(outside + "/inner/keep2.txt"), "keep");

    // An empty folder goes too; what is not a folder is refused and kept.
    fs::create_directory(scratch.Join("bare"));
    EXPECT_TRUE(RemoveDirectoryTree(scratch.WideJoin("bare").c_str()));
    EXPECT_FALSE(fs::exists(scratch.Join("bare")));
    scratch.WriteFile("plain", "x");
    EXPECT_FALSE(RemoveDirectoryTree(scratch.WideJoin("plain").c_str()));
    EXPECT_EQ(ScratchFolder::ReadFile(scratch.Join("plain")), "x");
    EXPECT_FALSE(RemoveDirectoryTree(scratch.WideJoin("missing").c_str()));
    EXPECT_FALSE(RemoveDirectoryTree(nullptr));
    EXPECT_FALSE(RemoveDirectoryTree(L""));
    EXPECT_EQ(fs::current_path(), cwdBefore);
}

TEST(FileSystemTest, RemoveDirectoryTreeKeepsRelativePathsOfTheProcessValid)
{
    ScratchFolder scratch;
    fs::create_directories(scratch.Join("work/tree/sub"));
    scratch.WriteFile("work/tree/sub/f", "f");
    scratch.WriteFile("work/marker", "here");

    const fs::path cwdBefore = fs::current_path();
    // From here until the old folder is restored the tests only collect results. They are checked
    // afterwards, so that the working folder is back in place first.
    fs::current_path(scratch.Join("work"));
    const bool removed = RemoveDirectoryTree(L"tree");
    // A relative name still resolves where it did before the removal.
    const std::string marker = ScratchFolder::ReadFile("marker");
    const bool treeGone = !fs::exists("tree");
    fs::current_path(cwdBefore);

    EXPECT_TRUE(removed);
    EXPECT_TRUE(treeGone);
    EXPECT_EQ(marker, "here");
}

// A hostile tree (an extracted archive) may nest folders far deeper than any
// real one: the removal must not need stack in proportion to the depth.
TEST(FileSystemTest, RemoveDirectoryTreeRemovesDeepTreesOnASmallStack)
{
    ScratchFolder scratch;
    constexpr int kDepth = 2000;
    int fd = open(scratch.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(mkdirat(fd, "deep", 0700), 0);
    int level = openat(fd, "deep", O_RDONLY | O_DIRECTORY);
    close(fd);
    // Each level is made relative to its parent's descriptor, because 2000 times "/d" is already
    // 4000 characters and a full path would come close to or pass the system's length limit.
    // Closing the parent at each step keeps the number of open descriptors small. A failed open
    // ends the loop with -1, which the assertion below reports.
    for (int i = 0; i < kDepth && level >= 0; ++i) {
        ASSERT_EQ(mkdirat(level, "d", 0700), 0);
        const int next = openat(level, "d", O_RDONLY | O_DIRECTORY);
        close(level);
        level = next;
    }
    ASSERT_GE(level, 0);
    close(openat(level, "leaf", O_WRONLY | O_CREAT, 0600));
    close(level);

    // Carries the path into the thread and the result back through the single pointer that pthread
    // passes. It lives on this function's stack, so the thread must be joined before the function
    // ends.
    struct Job {
        std::wstring path;
        bool removed = false;
    } job{scratch.WideJoin("deep")};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 128 KiB over 2000 levels is about 65 bytes a level, too little for a function that calls
    // itself once per folder.
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* arg) -> void* {
                      auto* j = static_cast<Job*>(arg);
                      j->removed = RemoveDirectoryTree(j->path.c_str());
                      return nullptr;
                  },
                  &job),
              0);
    // The join also makes the thread's write to removed visible here, so the result is read only
    // afterwards.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(job.removed);
    EXPECT_FALSE(fs::exists(scratch.Join("deep")));
}

// A pipe hands its bytes over in pieces of at most its buffer: the reads and
// writes go on until everything is through or the writer has closed.
TEST(FileSystemTest, ReadFullyAndWriteFullyGoOnPastShortTransfers)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::vector<uint8_t> sent(1 << 20);
    // The product alone repeats every 256 bytes, so a misplaced block could compare equal. The
    // shifted term changes every 4096 bytes: byte 0 is 0, but byte 4096 is 1.
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    int written = -1;
    // The data is larger than a pipe normally buffers, so writing it on the reading thread would
    // block with nobody to empty the pipe.
    std::thread writer([&] {
        written = WriteFully(pipeFds[1], sent.data(), sent.size());
        // The reader asks for 4096 bytes more than are sent and would wait for them forever if the
        // write end stayed open.
        close(pipeFds[1]);
    });
    // More asked for than comes: the end of the data ends the read.
    std::vector<uint8_t> received(sent.size() + 4096);
    size_t got = 0;
    EXPECT_EQ(ReadFully(pipeFds[0], received.data(), received.size(), &got), 0);
    // The writer sets written, so it may be read only after the join.
    writer.join();
    close(pipeFds[0]);
    EXPECT_EQ(written, 0);
    ASSERT_EQ(got, sent.size());
    received.resize(got);
    EXPECT_EQ(received, sent);
}

TEST(FileSystemTest, ReadFullyAndWriteFullyGiveTheErrno)
{
    ScratchFolder scratch;
    // A folder can be opened for reading, but reading bytes from it gives EISDIR, and writing to a
    // descriptor opened read-only gives EBADF.
    const int folder = open(scratch.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    char buffer[16];
    // Starts at a value no read here could produce, to show that the count is set on failure too.
    size_t got = 99;
    EXPECT_EQ(ReadFully(folder, buffer, sizeof buffer, &got), EISDIR);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(WriteFully(folder, "x", 1), EBADF);
    close(folder);
    // Nothing to read or write is no error.
    EXPECT_EQ(ReadFully(-1, buffer, 0, &got), 0);
    EXPECT_EQ(WriteFully(-1, "", 0), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
