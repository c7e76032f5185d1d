// What the front end's tests share: a run of a command with its output and
// messages kept, and a small book with the font and resource folder that lay
// it out the same way everywhere.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "support/kit/KitScope.h"
#include "tools/orvia/FrontEnd.h"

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

// A command line run by the shell as a user runs it: its standard output
// kept, its standard error through the file named (which the shell writes),
// its exit status when it exited (-1 otherwise).
inline CapturedRun RunCommandLine(const std::string& command, const std::string& errFile)
{
    CapturedRun run;
    run.status = -1;
    std::FILE* pipe = popen((command + " 2>'" + errFile + "'").c_str(), "r");
    char buffer[4096];
    size_t n = 0;
    while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ScratchFolder::ReadFile(errFile);
    return run;
}

// Twelve short lines ("Line 0" to "Line 11", CR LF ends) in book.txt; at
// 100 by 100 pixels and 20 pixels in the Latin test font, four lines to a
// page and three pages.
class TwelveLineBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        font = folder.WriteFile("latin.ttf", testfonts::LatinTestFont().Build());
        std::string text;
        for (int i = 0; i < 12; ++i) {
            text += "Line " + std::to_string(i) + "\r\n";
        }
        book = folder.WriteFile("book.txt", text);
        setup.resourceRoot = ORVIA_RESOURCE_DIR "/../";
    }

    ScratchFolder folder;
    std::string font;
    std::string book;
    FrontEndSetup setup;
    // The reading kit's state (TXT info and toc keep their heading lists in
    // the container, ORVIA_HOME).
    KitScope kit;
};
