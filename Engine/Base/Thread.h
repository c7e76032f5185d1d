// Joinable threads. A handle of 0 means no thread.
#pragma once

#include <pthread.h>

using ThreadHandle = pthread_t;
using ThreadRoutine = void* (*)(void*);

// Starts a joinable thread with default attributes running routine(argument);
// 0 when it cannot be started.
ThreadHandle ThreadCreate(ThreadRoutine routine, void* argument);
// Waits for the thread to end and returns the routine's result as an integer;
// 0 for a null handle or a failed join.
int ThreadJoin(ThreadHandle thread);
