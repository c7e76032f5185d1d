// Reader-writer lock handle and its scoped guard. Objects that several
// threads reach keep a CRWLock member, create it in their constructor and
// start each public method with a CRWLockGuard: read mode for queries, write
// mode for changes and for building cached state. A handle whose creation
// failed stays null, and guards on it hold nothing, so the owner still works,
// unguarded.
#pragma once

#include <pthread.h>

class CRWLock {
public:
    CRWLock() = default;

    // Allocates and initialises the lock into *handle. On failure the handle
    // keeps its previous value. Returns whether the handle is non-null.
    static bool Create(CRWLock* handle);
    // Destroys and frees the lock, if any, and nulls the handle. Always 0.
    static int Destroy(CRWLock* handle);

    pthread_rwlock_t* Get() const { return m_lock; }
    bool IsNull() const { return m_lock == nullptr; }

private:
    pthread_rwlock_t* m_lock = nullptr;
};

class CRWLockGuard {
public:
    static constexpr int kRead = 0;
    static constexpr int kWrite = 1;

    // Mode 1 takes the lock for writing, mode 0 for reading; any other mode,
    // or a null lock, holds nothing.
    CRWLockGuard(CRWLock lock, int mode);
    ~CRWLockGuard();

    CRWLockGuard(const CRWLockGuard&) = delete;
    CRWLockGuard& operator=(const CRWLockGuard&) = delete;

    bool Holds() const { return m_held != nullptr; }

private:
    pthread_rwlock_t* m_held = nullptr;
};
