// Makes the engine's nothrow array allocations fail on demand, so that tests
// reach the paths where a component finds no memory for a buffer. Only
// `new (std::nothrow) T[n]` is affected, and only on the thread that holds
// the scope.
#pragma once

#include <cstddef>

class CFailingAllocations {
public:
    // While the scope lives, nothrow array allocations of at least
    // minimumSize bytes on this thread return null.
    explicit CFailingAllocations(size_t minimumSize);
    ~CFailingAllocations();
    CFailingAllocations(const CFailingAllocations&) = delete;
    CFailingAllocations& operator=(const CFailingAllocations&) = delete;

    // Allocations refused so far.
    int Refused() const;
};

// Makes one ordinary (throwing) allocation fail: while the scope lives, the
// nth `new` on this thread from the scope's start throws std::bad_alloc.
// Sweeping n over a call finds every place where a failed allocation could
// leave the call as an exception or leave half-done state behind.
class CFailingNthAllocation {
public:
    explicit CFailingNthAllocation(int nth);
    ~CFailingNthAllocation();
    CFailingNthAllocation(const CFailingNthAllocation&) = delete;
    CFailingNthAllocation& operator=(const CFailingNthAllocation&) = delete;

    // Whether the nth allocation came (and failed) while the scope lived.
    bool Failed() const;
};

// Counts the ordinary allocations and releases on this thread while the
// scope lives, so that a test can see an object give back what it took
// without a leak checker.
class CCountedAllocations {
public:
    CCountedAllocations();
    ~CCountedAllocations();
    CCountedAllocations(const CCountedAllocations&) = delete;
    CCountedAllocations& operator=(const CCountedAllocations&) = delete;

    // Allocations made less allocations released since the scope began.
    long Outstanding() const;
};
