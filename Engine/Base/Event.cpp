/*
 * Builds a waitable flag from a mutex, a condition variable and a byte. The flag is written and
 * tested with the mutex held, so a signal cannot slip in between a waiter's test and its sleep.
 * Waits report what the flag says, and a limited wait first turns its limit into a fixed deadline.
 */
#include "Engine/Base/Event.h"

#include <cerrno>
#include <ctime>
#include <new>

namespace {

timespec DeadlineAfter(int milliseconds)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Adding the leftover milliseconds can pass one second, which is carried below. At 10 s and
    // 700,000,000 ns, 1500 ms gives 1,200,000,000 ns, so the deadline is 12 s and 200,000,000 ns.
    long long nsec = now.tv_nsec + static_cast<long long>(milliseconds % 1000) * 1000000LL;
    timespec deadline{};
    deadline.tv_sec = now.tv_sec + milliseconds / 1000 + static_cast<time_t>(nsec / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(nsec % 1000000000LL);
    return deadline;
}

} // namespace

CEvent* EventCreate()
{
    auto* event = new (std::nothrow) CEvent;
    if (event == nullptr)
        return nullptr;
    if (pthread_mutex_init(&event->mutex, nullptr) != 0) {
        delete event;
        return nullptr;
    }
    // Timed waits measure against the monotonic clock so that a change of the
    // wall clock neither cuts a wait short nor stretches it.
    pthread_condattr_t attr;
    bool made = false;
    if (pthread_condattr_init(&attr) == 0) {
        made = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0 && pthread_cond_init(&event->cond, &attr) == 0;
        pthread_condattr_destroy(&attr);
    }
    if (!made) {
        pthread_mutex_destroy(&event->mutex);
        delete event;
        return nullptr;
    }
    event->signalled = 0;
    return event;
}

void EventDestroy(CEvent* event)
{
    if (event == nullptr)
        return;
    // No thread may still be waiting on the event or using it here, since its memory goes too.
    pthread_cond_destroy(&event->cond);
    pthread_mutex_destroy(&event->mutex);
    delete event;
}

int EventSignal(CEvent* event)
{
    if (event == nullptr)
        return 0;
    pthread_mutex_lock(&event->mutex);
    event->signalled = 1;
    // A manual-reset event releases every waiter, not just one: waking a
    // single thread would leave the others asleep on a set flag.
    pthread_cond_broadcast(&event->cond);
    pthread_mutex_unlock(&event->mutex);
    return 1;
}

int EventReset(CEvent* event)
{
    if (event == nullptr)
        return 0;
    pthread_mutex_lock(&event->mutex);
    event->signalled = 0;
    pthread_mutex_unlock(&event->mutex);
    return 1;
}

int EventWait(CEvent* event, int timeLimitMs)
{
    if (event == nullptr)
        return kEventWaitFailed;
    pthread_mutex_lock(&event->mutex);
    int result = kEventWaitSignalled;
    if (event->signalled == 0) {
        if (timeLimitMs == 0) {
            result = kEventWaitFailed;
        } else if (timeLimitMs < 0) {
            int rc = 0;
            // A condition wait may wake without a signal, hence the loop on the flag.
            while (event->signalled == 0 && rc == 0)
                rc = pthread_cond_wait(&event->cond, &event->mutex);
            result = event->signalled != 0 ? kEventWaitSignalled : kEventWaitFailed;
        } else {
            const timespec deadline = DeadlineAfter(timeLimitMs);
            int rc = 0;
            while (event->signalled == 0 && rc == 0)
                rc = pthread_cond_timedwait(&event->cond, &event->mutex, &deadline);
            // The flag decides, not rc: a signal that arrives just as the time runs out still
            // counts as signalled.
            result = event->signalled != 0 ? kEventWaitSignalled : kEventWaitFailed;
        }
    }
    pthread_mutex_unlock(&event->mutex);
    return result;
}
