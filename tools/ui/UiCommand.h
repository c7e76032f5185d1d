// `orvia ui`: the application itself, headless. main and the launch run on
// a virtual clock with the device profile asked for, then the script's
// steps (the language of `orvia read` with the application's words) drive
// the window. Log lines and usage events go to standard output.
//
// The application's views draw text through Pango, which Debian ships only
// as shared objects, so the command is a program of its own, orvia_ui,
// which `orvia ui` runs: the other commands keep their start.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

std::string UiUsage();
// 0 the script ran, 1 a line found nothing to act on (named) or a file
// cannot be written, 2 usage (a script that does not parse too).
int RunUi(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
// The front end's side: runs orvia_ui beside the running binary.
int RunUiProgram(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
