// orvia_ui: the program behind `orvia ui` (UiCommand.h).
#include "tools/ui/UiCommand.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunUi(args, stdout, stderr);
}
