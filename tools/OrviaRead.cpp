// orvia_read: the program behind `orvia read` (ReadCommand.h).
#include "tools/ReadCommand.h"
#include "tools/TxtCommands.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // orvia's TXT info and toc, which go through the reading kit.
    if (!args.empty() && args[0] == "--txt")
        return RunTxtKitProcess(std::vector<std::string>(args.begin() + 1, args.end()), stdout, stderr);
    return RunRead(args, stdout, stderr);
}
