// The front end's `orvia ui`: runs the application's program that stands
// beside the running binary (see UiCommand.h for why it is a program of its
// own).
#include "tools/ui/UiCommand.h"

#include "tools/orvia/SiblingProgram.h"

int RunUiProgram(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    return RunSiblingProgram("ui", "orvia_ui", args, out, err);
}
