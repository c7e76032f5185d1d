// Runs a program that stands beside the running binary with the given
// arguments, its output and errors on the caller's streams: the front end's
// commands that need libraries it does not link are programs of their own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The program's exit status; kExitFailed (after a message naming the
// command) when it is missing, cannot be started or does not end normally.
int RunSiblingProgram(const std::string& command, const char* program, const std::vector<std::string>& args,
                      std::FILE* out, std::FILE* err);
