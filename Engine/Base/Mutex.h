// Plain, non-recursive mutex behind an opaque handle. Every function accepts
// a null handle and then does nothing, so an owner whose mutex could not be
// created runs unguarded.
#pragma once

#include <pthread.h>

using MutexHandle = pthread_mutex_t*;

// A new mutex with default attributes; null when it cannot be initialised.
MutexHandle MutexCreate();
void MutexDestroy(MutexHandle mutex);
void MutexLock(MutexHandle mutex);
// The result of the unlock; 0 for a null handle.
int MutexUnlock(MutexHandle mutex);
