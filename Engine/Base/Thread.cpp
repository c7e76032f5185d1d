/*
 * Thin wrappers over pthread create and join that report a failure as 0 instead of an error code.
 */
#include "Engine/Base/Thread.h"

#include <cstdint>

ThreadHandle ThreadCreate(ThreadRoutine routine, void* argument)
{
    if (routine == nullptr)
        return 0;
    pthread_t thread{};
    if (pthread_create(&thread, nullptr, routine, argument) != 0)
        return 0;
    return thread;
}

int ThreadJoin(ThreadHandle thread)
{
    if (thread == 0)
        return 0;
    void* result = nullptr;
    if (pthread_join(thread, &result) != 0)
        return 0;
    // The routine's pointer result carries an integer, so 0 can also be its own answer.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(result));
}
