// Holds a base-library mutex for a scope; a null handle holds nothing.
#pragma once

#include <atomic>

#include "Engine/Base/Mutex.h"

class CCacheMutexGuard {
public:
    explicit CCacheMutexGuard(MutexHandle mutex, bool take = true) : m_mutex(take ? mutex : nullptr)
    {
        MutexLock(m_mutex);
    }
    ~CCacheMutexGuard() { MutexUnlock(m_mutex); }
    CCacheMutexGuard(const CCacheMutexGuard&) = delete;
    CCacheMutexGuard& operator=(const CCacheMutexGuard&) = delete;

private:
    MutexHandle m_mutex;
};

// The lock of a font cache's tables, taken by every glyph request even when
// the request is a repeat served from memory: taking and giving it back
// uncontended is one atomic step each, inline, where a mutex behind a handle
// costs two calls each way. A thread that finds it taken sleeps on the word.
// Not recursive.
class CCacheLock {
public:
    void Lock()
    {
        int expected = kFree;
        if (!m_state.compare_exchange_strong(expected, kHeld, std::memory_order_acquire)) {
            LockContended();
        }
    }
    void Unlock()
    {
        if (m_state.exchange(kFree, std::memory_order_release) == kWaited) {
            m_state.notify_one();
        }
    }

private:
    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    static constexpr int kWaited = 2; // held, and a thread may be asleep on it
    [[gnu::noinline]] void LockContended()
    {
        // Whoever takes it from here marks it waited: one wake-up too many
        // at worst, never one too few.
        while (m_state.exchange(kWaited, std::memory_order_acquire) != kFree) {
            m_state.wait(kWaited, std::memory_order_relaxed);
        }
    }

    std::atomic<int> m_state{kFree};
};

// Holds a cache lock for a scope; take false holds nothing.
class CCacheLockGuard {
public:
    explicit CCacheLockGuard(CCacheLock& lock, bool take = true) : m_lock(take ? &lock : nullptr)
    {
        if (m_lock != nullptr) {
            m_lock->Lock();
        }
    }
    ~CCacheLockGuard()
    {
        if (m_lock != nullptr) {
            m_lock->Unlock();
        }
    }
    CCacheLockGuard(const CCacheLockGuard&) = delete;
    CCacheLockGuard& operator=(const CCacheLockGuard&) = delete;

private:
    CCacheLock* m_lock;
};
