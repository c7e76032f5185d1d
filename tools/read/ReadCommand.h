// `orvia read`: a book opened through the reading kit as the application
// opens it (the kit started on the build's resource folder, settings from a
// device profile, the public scene, a position), run on the virtual clock
// until the kit's queues are idle, with an optional script of touches and
// calls. It prints the book's format, strategy and position and writes the
// window's snapshot.
//
// The kit draws its views through Pango, which Debian ships only as shared
// objects: the command is a program of its own (orvia_read), which the
// front end's `orvia read` runs, so that the other commands keep their
// start.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The read program's command line (without the program's name): exit
// codes as every command of the front end.
int RunRead(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
std::string ReadUsage();

// The front end's side: runs the read program beside the running binary
// with the arguments, its output going to out and err; its exit code, or
// 1 when it cannot be run.
int RunReadProgram(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
