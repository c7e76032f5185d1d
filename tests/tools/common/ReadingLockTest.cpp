// The container's reading lock, taken by every command that opens books on
// a container: while another process holds it, `orvia read`, `orvia library
// read` and `orvia ui` say that they wait and do not go on; once it is let
// go, each runs to its end.
#include "tools/common/ReadingLock.h"

#include "Platform/Foundation/FileManager.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ORVIA_UNITY_ID {

namespace {

// A command of the front end run through the shell, its streams into files.
class CBackgroundRun {
public:
    CBackgroundRun(const std::string& arguments, const std::string& out, const std::string& err)
    {
        const std::string line = std::string(ORVIA_FRONT_END) + " " + arguments + " >'" + out + "' 2>'" + err + "'";
        const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
        if (posix_spawn(&m_pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
    }
    ~CBackgroundRun()
    {
        if (m_pid > 0 && !m_done) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }
    CBackgroundRun(const CBackgroundRun&) = delete;
    CBackgroundRun& operator=(const CBackgroundRun&) = delete;

    bool Started() const { return m_pid > 0; }
    bool Running()
    {
        int status = 0;
        if (m_done || ::waitpid(m_pid, &status, WNOHANG) == 0)
            return !m_done;
        m_done = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    int Wait()
    {
        int status = 0;
        if (!m_done && ::waitpid(m_pid, &status, 0) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_done = true;
        return m_status;
    }

private:
    pid_t m_pid = -1;
    bool m_done = false;
    int m_status = -1;
};

// Until the file holds the text or the command has ended.
bool WaitForText(CBackgroundRun& run, const std::string& file, const std::string& text)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::minutes(5)) {
        if (ScratchFolder::ReadFile(file).find(text) != std::string::npos)
            return true;
        if (!run.Running())
            return ScratchFolder::ReadFile(file).find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

TEST(ReadingLockTest, EveryRoadThatOpensBooksWaitsForTheLock)
{
    ScratchFolder folder;
    const std::string home = folder.Join("home");
    std::filesystem::create_directories(home + "/Documents");
    ASSERT_EQ(pf::CFileManager::Copy(ORVIA_RESOURCE_DIR "/../pages/sample.pdf", home + "/Documents/sample.pdf"), 0);
    const std::string quit = folder.WriteFile("quit.script", "quit\n");
    const std::string quoted = "'" + home + "'";
    // The library knows the book before `library read` is asked for it.
    ASSERT_EQ(std::system((std::string(ORVIA_FRONT_END) + " library --home " + quoted + " scan >/dev/null 2>&1").c_str()),
              0);
    const struct {
        const char* command;
        std::string arguments;
    } cases[] = {
        {"orvia read", "read '" + home + "/Documents/sample.pdf' --home " + quoted},
        {"orvia library read", "library --home " + quoted + " read sample.pdf"},
        {"orvia ui", "ui --home " + quoted + " --script '" + quit + "' --snapshot '" + folder.Join("shots") + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string out = folder.Join("out.txt");
        const std::string err = folder.Join("err.txt");
        std::remove(err.c_str());
        auto lock = std::make_unique<CReadingLock>();
        std::string why;
        ASSERT_TRUE(lock->Take(home, "test", nullptr, why)) << why;
        CBackgroundRun run(c.arguments, out, err);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(WaitForText(run, err, std::string(c.command) + ": waiting for another reading of "))
            << ScratchFolder::ReadFile(err);
        // Told, and held there: it cannot end while the lock is ours.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(run.Running());
        lock.reset();
        EXPECT_EQ(run.Wait(), 0) << ScratchFolder::ReadFile(out) << ScratchFolder::ReadFile(err);
    }
}

// The lock is one for a container: a second container is not held up, and
// a container without its tmp folder is refused with the file's name.
TEST(ReadingLockTest, OneLockPerContainer)
{
    ScratchFolder folder;
    std::filesystem::create_directories(folder.Join("one/tmp"));
    std::filesystem::create_directories(folder.Join("two/tmp"));
    CReadingLock one, two, none;
    std::string why;
    ASSERT_TRUE(one.Take(folder.Join("one"), "test", nullptr, why)) << why;
    EXPECT_TRUE(one.Take(folder.Join("one"), "test", nullptr, why));
    EXPECT_TRUE(two.Take(folder.Join("two"), "test", nullptr, why)) << why;
    EXPECT_TRUE(one.Held() && two.Held());
    EXPECT_FALSE(none.Take(folder.Join("missing"), "test", nullptr, why));
    EXPECT_FALSE(none.Held());
    EXPECT_NE(why.find(folder.Join("missing/tmp/reading.lock")), std::string::npos) << why;
}

}  // namespace ORVIA_UNITY_ID
