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
