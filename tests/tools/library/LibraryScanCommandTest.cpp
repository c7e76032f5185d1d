// `orvia library scan` killed in the middle, as a user's machine may kill it:
// the scan run right after leaves nothing of the killed one behind and
// records every book whole.
#include "Platform/Foundation/FileManager.h"
#include "tests/support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kBooks = 24;

std::string Book(int i) { return "book-" + std::to_string(i) + ".pdf"; }

// The command's standard output; its status in status.
std::string RunScan(const std::string& home, const std::string& sub, int& status, std::string& errors)
{
    const std::string errFile = home + "/../err.txt";
    const std::string command = std::string(ORVIA_FRONT_END) + " library --home '" + home + "' " + sub + " 2>'" +
                                errFile + "'";
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n = 0;
    while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int raw = pipe != nullptr ? pclose(pipe) : -1;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    errors = ScratchFolder::ReadFile(errFile);
    return out;
}

// The hidden files under home (temporary names), and the notes of
// records still in progress.
std::vector<std::string> LeftOver(const std::string& home)
{
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        const std::string name = entry.path().filename().string();
        const std::string relative = std::filesystem::relative(entry.path(), home).string();
        if (name[0] == '.' || relative.rfind("Library/UserData/Recording/", 0) == 0)
            left.push_back(relative);
    }
    return left;
}

} // namespace

// The scan is stopped again and again until a cover's temporary file is
// seen, then killed there: the write cut off in its last step.
TEST(LibraryScanCommandTest, TheScanAfterAKillLeavesNoStrayFileAndEveryBookComplete)
{
    ScratchFolder folder;
    const std::string home = folder.Join("home");
    const std::string covers = home + "/Library/UserData/History/LocalBooks";
    pf::CFileManager::MakeFolder(home + "/Documents", true);
    for (int i = 0; i < kBooks; ++i)
        ASSERT_EQ(pf::CFileManager::Copy(ORVIA_RESOURCE_DIR "/../pages/sample.pdf", home + "/Documents/" + Book(i)), 0);

    const pid_t scan = ::fork();
    ASSERT_GE(scan, 0);
    if (scan == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execl(ORVIA_FRONT_END, ORVIA_FRONT_END, "library", "--home", home.c_str(), "scan", nullptr);
        ::_exit(127);
    }
    std::string caught;
    bool ended = false;
    for (int attempt = 0; attempt < 20000 && caught.empty() && !ended; ++attempt) {
        ::usleep(attempt % 5 * 200);
        ::kill(scan, SIGSTOP);
        int status = 0;
        ended = ::waitpid(scan, &status, WUNTRACED) == scan && !WIFSTOPPED(status);
        std::vector<std::string> names;
        pf::CFileManager::List(covers, names);
        for (const std::string& name : names)
            if (name[0] == '.')
                caught = name;
        if (caught.empty() && !ended)
            ::kill(scan, SIGCONT);
    }
    if (!ended) {
        ::kill(scan, SIGKILL);
        ::waitpid(scan, nullptr, 0);
    }
    ASSERT_FALSE(caught.empty()) << "the scan was never caught writing a cover";
    ASSERT_FALSE(LeftOver(home).empty());

    int status = -1;
    std::string errors;
    RunScan(home, "scan", status, errors);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(LeftOver(home), std::vector<std::string>{}) << "the killed scan wrote " << caught;

    // Every book recorded with its pages, as the one book recorded alone.
    const std::string listed = RunScan(home, "list", status, errors);
    std::istringstream lines(listed);
    std::string line;
    int books = 0;
    while (std::getline(lines, line)) {
        if (line.find("\tbook-") == std::string::npos)
            continue;
        ++books;
        EXPECT_EQ(line.substr(line.rfind('\t') + 1), "2") << line; // the sample's pages
    }
    EXPECT_EQ(books, kBooks);
}

} // namespace ORVIA_UNITY_ID
