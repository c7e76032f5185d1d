#include "tools/orvia/SiblingProgram.h"

#include "tools/orvia/FrontEnd.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool g_replaceProcess = false;

// The programs behind orvia open books: a read touches some ten megabytes of
// heap, and in 4 KiB pages the first touches alone were a third of a page
// read's time. Their heap grows by at least 4 MiB at a time in transparent
// huge pages (the system's setting permitting), set through the C library's
// tunables, which are read only when a program starts. Tunables the user
// set are left alone.
constexpr const char* kHeapTunables = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.top_pad=4194304";

// The folder of the running binary, or "" when it cannot be told.
std::string SiblingFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    path[n] = 0;
    const std::string folder(path);
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

} // namespace

std::vector<char*> SiblingEnvironment(char* const* env)
{
    std::vector<char*> out;
    bool tuned = false;
    for (char* const* e = env; e != nullptr && *e != nullptr; ++e) {
        tuned = tuned || std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0;
        out.push_back(*e);
    }
    if (!tuned)
        out.push_back(const_cast<char*>(kHeapTunables));
    out.push_back(nullptr);
    return out;
}

int RunSiblingProgram(const std::string& command, const char* program, const std::vector<std::string>& args,
                      std::FILE* out, std::FILE* err)
{
    const std::string path = SiblingFolder() + "/" + program;
    if (access(path.c_str(), X_OK) != 0) {
        std::fprintf(err, "orvia %s: %s is missing (it is built with orvia)\n", command.c_str(), path.c_str());
        return kExitFailed;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::vector<char*> env = SiblingEnvironment(environ);
    std::fflush(out);
    std::fflush(err);
    if (g_replaceProcess && out == stdout && err == stderr) {
        execve(path.c_str(), argv.data(), env.data());
        std::fprintf(err, "orvia %s: cannot start %s: %s\n", command.c_str(), path.c_str(), std::strerror(errno));
        return kExitFailed;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(err, "orvia %s: cannot start %s: %s\n", command.c_str(), path.c_str(), std::strerror(errno));
        return kExitFailed;
    }
    if (child == 0) {
        if (fileno(out) != STDOUT_FILENO)
            dup2(fileno(out), STDOUT_FILENO);
        if (fileno(err) != STDERR_FILENO)
            dup2(fileno(err), STDERR_FILENO);
        execve(path.c_str(), argv.data(), env.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return kExitFailed;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 127)
        return WEXITSTATUS(status);
    std::fprintf(err, "orvia %s: %s did not end normally\n", command.c_str(), path.c_str());
    return kExitFailed;
}

void SetSiblingProgramsReplaceProcess(bool replace) { g_replaceProcess = replace; }
