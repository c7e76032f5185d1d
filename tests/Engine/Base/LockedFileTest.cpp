/*
 * Tests files opened as stdio streams under fcntl locks, covering what the modes do to the content
 * and what is refused. Such locks belong to a process and do not conflict within one, so
 * contention has to come from forked children: LockHolder keeps a lock while a test runs, and
 * OtherProcessCanLock makes a brief attempt and gives it back. Closing any descriptor of a file
 * drops the process's locks on it, so a test must not read the file back while it relies on a lock
 * of its own.
 */
#include "Engine/Base/LockedFile.h"

#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

// Another process that holds an fcntl lock on a file until it is let go.
class LockHolder {
public:
    // Forks a child that takes the lock and then waits. The constructor returns once the child has
    // answered, so Locked() is settled before the test goes on; it stays false when a pipe, the
    // fork or the lock fails.
    LockHolder(const std::string& path, short type)
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            // The child must drop its copy of the write end, or its read below would never see end
            // of file when the parent closes.
            close(release[1]);
            const int fd = open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
            struct flock lock {};
            lock.l_type = type;
            lock.l_whence = SEEK_SET;
            // F_SETLK fails at once instead of waiting, so a conflict is reported as 'E' rather
            // than stalling the test.
            const char ok = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'L' : 'E';
            if (write(ready[1], &ok, 1) != 1)
                _exit(2);
            char ignored;
            while (read(release[0], &ignored, 1) > 0) {
            }
            _exit(0);
        }
        // With this end closed, a child that dies without answering gives the read below end of
        // file instead of a hang.
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        char answer = 0;
        m_locked = read(ready[0], &answer, 1) == 1 && answer == 'L';
        close(ready[0]);
    }

    ~LockHolder()
    {
        // Closing the pipe lets the child go, so it must come before waitpid, which would
        // otherwise wait forever.
        if (m_release >= 0)
            close(m_release);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }

    bool Locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

// Whether another process could take a lock of the type on the file now.
bool OtherProcessCanLock(const std::string& path, short type)
{
    // fork does not pass fcntl locks on to the child, so a lock held by the test counts as another
    // process's lock here.
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(path.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        // _exit skips the stdio flush, which could otherwise write the parent's buffered text a
        // second time. A lock that was granted ends with the child.
        _exit(fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Widens char by char, which is right for ASCII paths only.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(LockedFileTest, ModesOpenAsTheirTextSays)
{
    ScratchFolder scratch;
    struct Case {
        int mode;
        bool existsBefore;
        const char* write; // null: the mode only reads
        const char* after; // content after writing and closing; null: no file
    };
    // Update mode writes over the start and keeps the rest, so "N" over "old" leaves "Nld", and it
    // needs an existing file. ReadWrite empties the file first, so "xy" leaves just "xy".
    const Case cases[] = {
        {kLockedFileRead, true, nullptr, "old"},  {kLockedFileRead, false, nullptr, nullptr},
        {kLockedFileWrite, true, "new", "new"},   {kLockedFileWrite, false, "new", "new"},
        {kLockedFileAppend, true, "+", "old+"},   {kLockedFileAppend, false, "+", "+"},
        {kLockedFileUpdate, true, "N", "Nld"},    {kLockedFileUpdate, false, "N", nullptr},
        {kLockedFileReadWrite, true, "xy", "xy"}, {kLockedFileReadWrite, false, "xy", "xy"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.existsBefore ? " on a file" : " on nothing"));
        const std::string path = scratch.Join("f" + std::to_string(index++));
        if (c.existsBefore)
            scratch.WriteFile(path.substr(path.rfind('/') + 1), "old");
        std::FILE* file = OpenLockedFile(Wide(path).c_str(), c.mode, false);
        if (c.after == nullptr) {
            EXPECT_EQ(file, nullptr);
            EXPECT_EQ(ScratchFolder::ReadFile(path), "<missing>");
            continue;
        }
        ASSERT_NE(file, nullptr);
        if (c.write != nullptr) {
            EXPECT_GE(std::fputs(c.write, file), 0);
        } else {
            char text[8] = {};
            EXPECT_EQ(std::fread(text, 1, sizeof text - 1, file), 3u);
            EXPECT_STREQ(text, "old");
        }
        CloseLockedFile(file, false);
        EXPECT_EQ(ScratchFolder::ReadFile(path), c.after);
    }
}

TEST(LockedFileTest, RefusesBadArguments)
{
    ScratchFolder scratch;
    const std::wstring path = Wide(scratch.WriteFile("f", "data"));
    for (int mode : {0, 6, -1, 100})
        EXPECT_EQ(OpenLockedFile(path.c_str(), mode, false), nullptr) << mode;
    EXPECT_EQ(OpenLockedFile(nullptr, kLockedFileRead, false), nullptr);
    EXPECT_EQ(OpenLockedFile(L"", kLockedFileRead, false), nullptr);
    EXPECT_EQ(OpenLockedFile(Wide(scratch.Join("no/such/dir/f")).c_str(), kLockedFileWrite, false), nullptr);
    CloseLockedFile(nullptr, false);
}

TEST(LockedFileTest, FileWriteLockedElsewhereIsNeitherOpenedNorEmptied)
{
    ScratchFolder scratch;
    const std::string path = scratch.WriteFile("held", "precious content");
    LockHolder holder(path, F_WRLCK);
    ASSERT_TRUE(holder.Locked());

    // A mode that truncated on opening, before asking for the lock, would empty the file even
    // though it returns null.
    for (int mode = kLockedFileRead; mode <= kLockedFileReadWrite; ++mode) {
        EXPECT_EQ(OpenLockedFile(Wide(path).c_str(), mode, false), nullptr) << mode;
        EXPECT_EQ(ScratchFolder::ReadFile(path), "precious content") << mode;
    }
    // Without a lock the file opens whatever others hold.
    std::FILE* file = OpenLockedFile(Wide(path).c_str(), kLockedFileRead, true);
    ASSERT_NE(file, nullptr);
    CloseLockedFile(file, true);
}

TEST(LockedFileTest, ReadLocksAreShared)
{
    ScratchFolder scratch;
    const std::string path = scratch.WriteFile("shared", "text");
    LockHolder holder(path, F_RDLCK);
    ASSERT_TRUE(holder.Locked());

    std::FILE* reader = OpenLockedFile(Wide(path).c_str(), kLockedFileRead, false);
    EXPECT_NE(reader, nullptr);
    CloseLockedFile(reader, false);
    for (int mode : {kLockedFileWrite, kLockedFileAppend, kLockedFileUpdate, kLockedFileReadWrite})
        EXPECT_EQ(OpenLockedFile(Wide(path).c_str(), mode, false), nullptr) << mode;
    EXPECT_EQ(ScratchFolder::ReadFile(path), "text");
}

TEST(LockedFileTest, LockIsHeldUntilClosed)
{
    ScratchFolder scratch;
    const std::string path = scratch.WriteFile("mine", "");
    struct Case {
        int mode;
        bool othersMayRead;
    };
    for (const Case& c : {Case{kLockedFileRead, true}, Case{kLockedFileWrite, false}, Case{kLockedFileUpdate, false}}) {
        SCOPED_TRACE(c.mode);
        std::FILE* file = OpenLockedFile(Wide(path).c_str(), c.mode, false);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(OtherProcessCanLock(path, F_RDLCK), c.othersMayRead);
        EXPECT_FALSE(OtherProcessCanLock(path, F_WRLCK));
        CloseLockedFile(file, false);
        // The write lock is the stricter probe: it succeeds only when no other process has a lock
        // left.
        EXPECT_TRUE(OtherProcessCanLock(path, F_WRLCK));
    }
    std::FILE* unlocked = OpenLockedFile(Wide(path).c_str(), kLockedFileWrite, true);
    ASSERT_NE(unlocked, nullptr);
    EXPECT_TRUE(OtherProcessCanLock(path, F_WRLCK));
    CloseLockedFile(unlocked, true);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
