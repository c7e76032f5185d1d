// orvia: the command-line front end of the Orvia Reader engine. It stands in
// for the application's entry point on a headless machine: open a book,
// render pages, list contents, search. Subcommands are added as the engines
// they drive land.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/RenderCommand.h"

#ifndef ORVIA_VERSION
#define ORVIA_VERSION "0.0.0"
#endif

namespace {

void PrintHelp(std::FILE* out)
{
    std::fputs(
        "usage: orvia <command> [options]\n"
        "\n"
        "Orvia Reader engine front end: reads VELM, PDF, EPUB and TXT books.\n"
        "\n"
        "commands:\n"
        "  render BOOK.txt [options]   write pages of a plain-text book as PNG files\n"
        "                              (orvia render --help for its options)\n"
        "\n"
        "options:\n"
        "  --help       show this help and exit\n"
        "  --version    print the version and exit\n",
        out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintHelp(stderr);
        return 2;
    }
    const std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        PrintHelp(stdout);
        return 0;
    }
    if (cmd == "--version") {
        std::printf("orvia %s\n", ORVIA_VERSION);
        return 0;
    }
    if (cmd == "render") {
        const std::vector<std::string> args(argv + 2, argv + argc);
        if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
            std::fputs(kRenderUsage, stdout);
            return 0;
        }
        return RunRenderCommand(args, stdout, stderr);
    }
    std::fprintf(stderr, "orvia: unknown command '%s' (try orvia --help)\n", cmd.c_str());
    return 2;
}
