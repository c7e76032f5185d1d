// Where the text command writes: the file -o names, else the command's
// standard output. Every format's text goes through it, so a write that
// fails is reported the same way for each: the status is 1 and a partly
// written file is removed.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "tools/orvia/FrontEnd.h"

class CTextOutput {
public:
    explicit CTextOutput(const CommandRun& run) : m_run(run) {}
    ~CTextOutput() { Discard(); }
    CTextOutput(const CTextOutput&) = delete;
    CTextOutput& operator=(const CTextOutput&) = delete;

    // Makes the file; false, with the failure reported and its exit status in
    // *status, when it cannot be made.
    bool Open(int* status);
    std::FILE* Stream() const { return m_file ? m_file.get() : m_run.out; }
    // Flushes (and closes the file): kExitDone, or the failure reported with
    // the file removed.
    int Finish();
    // Removes a file begun for a command that failed.
    void Discard();

private:
    bool ToFile() const { return m_run.args.output != "-"; }

    const CommandRun& m_run;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file{nullptr, std::fclose};
};
