// The kit's two process-wide locks: the render lock, held around every VELM,
// TXT and EPUB engine call that renders or lays out a page (and around the
// teardown of a scene), and the EPUB lock, held around EPUB chapter parsing
// and paging. A caller that needs both takes the render lock first. Neither
// is recursive.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// A plain mutex that knows its holder: taking it again on the thread that
// holds it would hang the kit, so that is stopped with a message instead.
class CMKPlainLock {
public:
    explicit CMKPlainLock(const char* name) : m_name(name) {}
    CMKPlainLock(const CMKPlainLock&) = delete;
    CMKPlainLock& operator=(const CMKPlainLock&) = delete;

    void lock();
    bool try_lock();
    void unlock();
    // Whether the calling thread holds it.
    bool isHeldByCurrentThread() const { return m_holder.load() == std::this_thread::get_id(); }

private:
    const char* m_name;
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_holder{};
};

class CMKLock {
public:
    CMKLock() = default;
    CMKLock(const CMKLock&) = delete;
    CMKLock& operator=(const CMKLock&) = delete;

    // The one instance of the process, made on first use; two threads asking
    // at once get the same one.
    static std::shared_ptr<CMKLock> sharedInstance();

    void lockAction() { m_renderPageLock.lock(); }
    void unlockAction() { m_renderPageLock.unlock(); }
    void lockEPUBAction() { m_ePUBLock.lock(); }
    void unlockEPUBAction() { m_ePUBLock.unlock(); }

    CMKPlainLock& renderPageLock() { return m_renderPageLock; }
    CMKPlainLock& ePUBLock() { return m_ePUBLock; }

private:
    CMKPlainLock m_renderPageLock{"render"};
    CMKPlainLock m_ePUBLock{"EPUB"};
};
