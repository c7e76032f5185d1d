// orvia_read: the program behind `orvia read` (ReadCommand.h).
#include "tools/ReadCommand.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunRead(args, stdout, stderr);
}
