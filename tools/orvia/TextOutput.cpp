/*
 * Sends the text command's output to its file or to the standard output, and keeps a file only
 * when Finish succeeds.
 */
#include "tools/orvia/TextOutput.h"

#include <cerrno>
#include <cstring>

bool CTextOutput::Open(int* status)
{
    if (!ToFile())
        return true;
    m_file.reset(std::fopen(m_run.args.output.c_str(), "wb"));
    if (!m_file) {
        *status = m_run.Fail("cannot write " + m_run.args.output + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

int CTextOutput::Finish()
{
    std::FILE* out = Stream();
    bool failed = std::fflush(out) != 0 || std::ferror(out) != 0;
    // release() hands the handle over, so the destructor's Discard finds none and leaves a
    // finished file alone.
    if (m_file)
        failed = std::fclose(m_file.release()) != 0 || failed;
    if (!failed)
        return kExitDone;
    // Copied before std::remove, which may overwrite errno.
    const std::string why = std::strerror(errno);
    if (ToFile())
        std::remove(m_run.args.output.c_str());
    return m_run.Fail("cannot write " + (ToFile() ? m_run.args.output : std::string("the standard output")) + ": " +
                      why);
}

void CTextOutput::Discard()
{
    if (!m_file)
        return;
    m_file.reset();
    std::remove(m_run.args.output.c_str());
}
