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

// The command-line binary's own main turns this on: a program run on the
// process's own standard streams then takes the process over (exec), so a
// command is one process that ends when its program ends, not a waiting
// parent and a child. Callers in a longer-lived process keep it off.
void SetSiblingProgramsReplaceProcess(bool replace);

// The environment a program is started with: env (null-ended) with the
// C library's heap tunables added unless env sets tunables of its own;
// null-ended, its strings borrowed from env.
std::vector<char*> SiblingEnvironment(char* const* env);
