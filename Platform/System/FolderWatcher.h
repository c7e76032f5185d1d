// Watches one folder for entries made, removed, renamed or written (inotify)
// and calls back on the run loop's thread, at most once per loop turn however
// many changes arrived together.
#pragma once

#include "Platform/Foundation/RunLoop.h"

#include <functional>
#include <string>

namespace pf {

class CFolderWatcher {
public:
    CFolderWatcher(CRunLoop& loop, std::string folder, std::function<void()> changed);
    ~CFolderWatcher();
    CFolderWatcher(const CFolderWatcher&) = delete;
    CFolderWatcher& operator=(const CFolderWatcher&) = delete;

    // 0, kNotFound (no such folder) or kIOError.
    int Start();
    void Stop();
    bool IsWatching() const { return m_fd >= 0; }

private:
    void Drain();

    CRunLoop& m_loop;
    std::string m_folder;
    std::function<void()> m_changed;
    int m_fd = -1;
    CRunLoopToken m_token;
};

} // namespace pf
