// Manual-reset event: once signalled it stays signalled for every wait until
// it is reset. Every function accepts a null event.
#pragma once

#include <pthread.h>

struct CEvent {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    unsigned char signalled;
};

constexpr int kEventWaitSignalled = 1;
constexpr int kEventWaitFailed = 3; // null event, time limit ran out, or the wait failed
constexpr int kEventWaitForever = -1;

// A new event, not signalled; null when it cannot be made.
CEvent* EventCreate();
void EventDestroy(CEvent* event);
// Sets the flag and wakes every waiting thread. 1, or 0 for a null event.
int EventSignal(CEvent* event);
// Clears the flag. 1, or 0 for a null event.
int EventReset(CEvent* event);
// Waits until the flag is set; the flag stays set. timeLimitMs 0 only looks,
// a negative limit (kEventWaitForever) waits without limit, a positive one
// waits at most that many milliseconds. Returns kEventWaitSignalled or
// kEventWaitFailed.
int EventWait(CEvent* event, int timeLimitMs);
