/*
 * Turns inotify events on one folder into a plain callback. Start opens a descriptor, watches the
 * folder and registers with the run loop, which runs Drain when there is something to read. Stop
 * undoes this, and Start may then be called again.
 */
#include "Platform/System/FolderWatcher.h"

#include "Platform/Foundation/FoundationResult.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pf {

CFolderWatcher::CFolderWatcher(CRunLoop& loop, std::string folder, std::function<void()> changed)
    : m_loop(loop), m_folder(std::move(folder)), m_changed(std::move(changed))
{
}

CFolderWatcher::~CFolderWatcher() { Stop(); }

int CFolderWatcher::Start()
{
    if (m_fd >= 0)
        return kOk;
    struct stat st {};
    if (stat(m_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kNotFound;
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return kIOError;
    if (inotify_add_watch(m_fd, m_folder.c_str(),
                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF |
                              IN_MOVE_SELF) < 0) {
        close(m_fd);
        m_fd = -1;
        return kIOError;
    }
    m_token = m_loop.AddReadSource(m_fd, [this] { Drain(); });
    return kOk;
}

void CFolderWatcher::Stop()
{
    // The source leaves the loop before the descriptor closes; otherwise the loop could still hold
    // a number the system may give to another file.
    m_token.Invalidate();
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

void CFolderWatcher::Drain()
{
    // Everything queued so far is one change for the caller.
    alignas(inotify_event) char buffer[8192];
    bool any = false;
    for (;;) {
        // The events' contents are not looked at. IN_NONBLOCK ends this loop: an empty queue gives
        // EAGAIN, where a blocking descriptor would hang the loop's thread.
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (any && m_changed)
        m_changed();
}

} // namespace pf
