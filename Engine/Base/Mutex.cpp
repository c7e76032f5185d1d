/*
 * Keeps pthread mutexes on the heap, from MutexCreate to MutexDestroy. A mutex must be unlocked
 * when destroyed, and its handle must not be used afterwards. A thread that locks twice without
 * unlocking blocks itself.
 */
#include "Engine/Base/Mutex.h"

#include <new>

MutexHandle MutexCreate()
{
    auto* mutex = new (std::nothrow) pthread_mutex_t;
    if (mutex == nullptr)
        return nullptr;
    if (pthread_mutex_init(mutex, nullptr) != 0) {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

void MutexDestroy(MutexHandle mutex)
{
    if (mutex == nullptr)
        return;
    pthread_mutex_destroy(mutex);
    delete mutex;
}

void MutexLock(MutexHandle mutex)
{
    if (mutex != nullptr)
        pthread_mutex_lock(mutex);
}

int MutexUnlock(MutexHandle mutex)
{
    if (mutex == nullptr)
        return 0;
    return pthread_mutex_unlock(mutex);
}
