/*
 * Pairs a heap-allocated pthread lock with a copyable handle. The guard takes its handle by value
 * but keeps the raw pointer, so Destroy must wait until no guard on any copy is alive.
 */
#include "Engine/Base/RWLock.h"

#include <new>

bool CRWLock::Create(CRWLock* handle)
{
    if (handle == nullptr)
        return false;
    auto* lock = new (std::nothrow) pthread_rwlock_t;
    if (lock != nullptr) {
        // The handle is set only after init succeeds, so Create never stores an uninitialised
        // lock.
        if (pthread_rwlock_init(lock, nullptr) == 0)
            handle->m_lock = lock;
        else
            delete lock;
    }
    return handle->m_lock != nullptr;
}

int CRWLock::Destroy(CRWLock* handle)
{
    if (handle != nullptr && handle->m_lock != nullptr) {
        pthread_rwlock_destroy(handle->m_lock);
        delete handle->m_lock;
        handle->m_lock = nullptr;
    }
    return 0;
}

CRWLockGuard::CRWLockGuard(CRWLock lock, int mode)
{
    pthread_rwlock_t* raw = lock.Get();
    if (raw == nullptr)
        return;
    if (mode == kWrite) {
        pthread_rwlock_wrlock(raw);
        m_held = raw;
    } else if (mode == kRead) {
        pthread_rwlock_rdlock(raw);
        m_held = raw;
    }
}

CRWLockGuard::~CRWLockGuard()
{
    if (m_held != nullptr)
        pthread_rwlock_unlock(m_held);
}
