// The front end's `orvia read`: runs the read program that stands beside
// the running binary (see ReadCommand.h for why it is a program of its own).
#include "tools/read/ReadCommand.h"

#include "tools/orvia/SiblingProgram.h"

int RunReadProgram(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    return RunSiblingProgram("read", "orvia_read", args, out, err);
}
