/*
 * Holds an exclusive flock on one file per container from a successful Take until the object is
 * destroyed.
 */
#include "tools/common/ReadingLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CReadingLock::~CReadingLock()
{
    // Closing the descriptor drops the lock; the file itself stays, and its mere presence blocks
    // nobody.
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string CReadingLock::PathFor(const std::string& home) { return home + "/tmp/reading.lock"; }

bool CReadingLock::Take(const std::string& home, const char* command, std::FILE* waiting, std::string& why)
{
    if (m_fd >= 0)
        return true;
    const std::string file = PathFor(home);
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the
    // lock on.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = file + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    // Tried without blocking first, so the message appears only when another holder exists.
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    if (locked != 0 && errno == EWOULDBLOCK) {
        // Said once, so that a command that seems to hang says why.
        if (waiting != nullptr) {
            std::fprintf(waiting, "%s: waiting for another reading of %s to end\n", command, home.c_str());
            std::fflush(waiting);
        }
        // A signal can interrupt the blocking wait, so EINTR retries.
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
    }
    if (locked != 0) {
        why = file + " cannot be locked: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Stored only once locked, so Held() is never true for a failed Take.
    m_fd = fd;
    return true;
}
