// Holds a base-library mutex for a scope; a null handle holds nothing.
#pragma once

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
