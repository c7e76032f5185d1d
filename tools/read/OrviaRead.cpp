// orvia_read: the program behind `orvia read` (ReadCommand.h).
#include "tools/read/ReadCommand.h"

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Every turn makes and drops page images and snapshots of a few
    // megabytes each. Kept in the heap instead of mapped afresh each time,
    // their pages are not faulted in and cleared again by the kernel for
    // every image.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunRead(args, stdout, stderr);
}
