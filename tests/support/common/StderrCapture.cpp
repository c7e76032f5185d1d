/*
 * Points descriptor 2 at a temporary file for the object's lifetime, so writes that bypass stdio
 * are caught too, then restores the saved descriptor.
 */
#include "support/common/StderrCapture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

CStderrCapture::CStderrCapture()
{
    std::fflush(stderr);
    char name[] = "/tmp/orvia-stderr-XXXXXX";
    m_file = ::mkstemp(name);
    if (m_file < 0)
        return;
    ::unlink(name);
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(m_file, STDERR_FILENO);
}

CStderrCapture::~CStderrCapture()
{
    std::fflush(stderr);
    if (m_saved >= 0) {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    if (m_file >= 0)
        ::close(m_file);
}

std::string CStderrCapture::Text() const
{
    std::fflush(stderr);
    std::string text;
    if (m_file < 0)
        return text;
    char buffer[4096];
    off_t at = 0;
    for (;;) {
        // pread leaves alone the file offset shared with descriptor 2, so later writes still land
        // at the end.
        const ssize_t n = ::pread(m_file, buffer, sizeof buffer, at);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        at += n;
    }
    return text;
}
