// Whole-process benchmark sides: a program run to its end with its output
// thrown away, and the path of a program built beside the benchmark binary.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// Starts args[0] (searched on PATH) with the arguments and the environment
// given (NAME=value entries, null for this process's own), its output thrown
// away; its process id, -1 when it could not start.
inline pid_t SpawnProcess(const std::vector<std::string>& args, char* const* environment = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1 /* O_WRONLY */, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1 /* O_WRONLY */, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment ? environment : environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs the program to its end: its exit status, -1 when it could not run or
// did not exit.
inline int RunProcessWithEnvironment(const std::vector<std::string>& args, char* const* environment)
{
    const pid_t pid = SpawnProcess(args, environment);
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

inline int RunProcess(const std::vector<std::string>& args) { return RunProcessWithEnvironment(args, nullptr); }

// This process's environment with the temporary folder variables (TMPDIR,
// TMP, TEMP) and the cache folder (XDG_CACHE_HOME) set to folder: a program
// that keeps files between runs there starts without them in a new folder.
class PrivateFolderEnvironment {
public:
    PrivateFolderEnvironment(const PrivateFolderEnvironment&) = delete;
    PrivateFolderEnvironment& operator=(const PrivateFolderEnvironment&) = delete;
    explicit PrivateFolderEnvironment(const std::string& folder)
    {
        static const char* const kNames[] = {"TMPDIR", "TMP", "TEMP", "XDG_CACHE_HOME"};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            bool replaced = false;
            for (const char* name : kNames)
                replaced = replaced || entry.rfind(std::string(name) + "=", 0) == 0;
            if (!replaced)
                m_entries.push_back(entry);
        }
        for (const char* name : kNames)
            m_entries.push_back(std::string(name) + "=" + folder);
        for (std::string& entry : m_entries)
            m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }

    char* const* Get() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

// relative (such as "orvia_subset_probe" or "../tools/orvia") joined to the
// folder of the running benchmark binary; empty when that is unknown.
inline std::string BesideBenchmark(const std::string& relative)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    std::string dir(self, static_cast<size_t>(n));
    return dir.substr(0, dir.rfind('/') + 1) + relative;
}
