// Runs something that writes to two C streams (results and messages) and
// keeps what it wrote: the front end's tests run commands through it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

struct CapturedRun {
    int status = 0;  // what the run answered
    std::string out; // written to its first stream
    std::string err; // written to its second stream
};

inline CapturedRun CaptureRun(const std::function<int(std::FILE* out, std::FILE* err)>& run)
{
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0;
    size_t errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    CapturedRun captured;
    captured.status = run(out, err);
    std::fclose(out);
    std::fclose(err);
    captured.out.assign(outText, outSize);
    captured.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return captured;
}
