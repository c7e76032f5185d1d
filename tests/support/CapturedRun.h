// Runs something that writes to two C streams (results and messages) and
// keeps what it wrote, for tests of command-line tools.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

struct CapturedRun {
    int status = 0;  // what the run answered
    std::string out; // written to its first stream
    std::string err; // written to its second stream
};

CapturedRun CaptureRun(const std::function<int(std::FILE* out, std::FILE* err)>& run);
