// The front end's `orvia read`: runs the read program that stands beside
// the running binary (see ReadCommand.h for why it is a program of its own).
#include "tools/ReadCommand.h"

#include "tools/FrontEnd.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kReadProgram = "orvia_read";

// The folder of the running binary, or "" when it cannot be told.
std::string OwnFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    path[n] = 0;
    std::string folder(path);
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

} // namespace

int RunReadProgram(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    const std::string program = OwnFolder() + "/" + kReadProgram;
    if (access(program.c_str(), X_OK) != 0) {
        std::fprintf(err, "orvia read: %s is missing (it is built with orvia)\n", program.c_str());
        return kExitFailed;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(out);
    std::fflush(err);
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(err, "orvia read: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
        return kExitFailed;
    }
    if (child == 0) {
        if (fileno(out) != STDOUT_FILENO)
            dup2(fileno(out), STDOUT_FILENO);
        if (fileno(err) != STDERR_FILENO)
            dup2(fileno(err), STDERR_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return kExitFailed;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 127)
        return WEXITSTATUS(status);
    std::fprintf(err, "orvia read: %s did not end normally\n", program.c_str());
    return kExitFailed;
}
