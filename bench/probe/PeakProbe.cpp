// The peak resident size of one program run, for the PdfRenderPeak pair:
// orvia_peak_probe <result file> <program> <arguments...> runs the program
// (searched on PATH, its output thrown away) and writes its peak resident
// size in KiB to the result file.
//
// The benchmark cannot take the figure from its own child: a process keeps
// the largest resident size of every image it executed, and a child spawned
// by the benchmark starts as a copy (or a borrower) of the benchmark's
// address space of a gigabyte, which it then reports for every program. The
// program started from this small process carries only this one's few
// hundred KiB into its figure.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: orvia_peak_probe <result file> <program> [arguments...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr)
        return 1;
    const bool written = std::fprintf(out, "%ld\n", usage.ru_maxrss) > 0;
    return std::fclose(out) == 0 && written ? 0 : 1;
}
