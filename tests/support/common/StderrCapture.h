// What the process writes to its standard error (descriptor 2) while the
// capture lives, for tests of what a program leaves the terminal.
#pragma once

#include <string>

class CStderrCapture {
public:
    CStderrCapture();
    ~CStderrCapture();
    CStderrCapture(const CStderrCapture&) = delete;
    CStderrCapture& operator=(const CStderrCapture&) = delete;

    // Everything written so far.
    std::string Text() const;

private:
    int m_saved = -1;
    int m_file = -1;
};
