// orvia_library_kit: the program behind `orvia library scan` and `orvia
// library cover` (LibraryKitCommand.h).
#include "tools/library/LibraryKitCommand.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunLibraryKit(args, stdout, stderr);
}
