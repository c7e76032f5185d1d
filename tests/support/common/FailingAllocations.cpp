#include "support/common/FailingAllocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_armed = false;
thread_local size_t t_minimumSize = 0;
thread_local int t_refused = 0;

} // namespace

CFailingAllocations::CFailingAllocations(size_t minimumSize)
{
    t_armed = true;
    t_minimumSize = minimumSize;
    t_refused = 0;
}

CFailingAllocations::~CFailingAllocations() { t_armed = false; }

int CFailingAllocations::Refused() const { return t_refused; }

// Replaces the library's nothrow array allocation for the whole test
// program; outside a scope it hands the request to the ordinary allocation,
// which the ordinary array delete releases.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (t_armed && size >= t_minimumSize) {
        ++t_refused;
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

thread_local int t_countdown = 0; // 0: disarmed
thread_local bool t_nthFailed = false;
thread_local bool t_counting = false;
thread_local long t_outstanding = 0;

void CountRelease(void* memory)
{
    if (t_counting && memory != nullptr)
        --t_outstanding;
}

} // namespace

CFailingNthAllocation::CFailingNthAllocation(int nth)
{
    t_countdown = nth;
    t_nthFailed = false;
}

CFailingNthAllocation::~CFailingNthAllocation() { t_countdown = 0; }

bool CFailingNthAllocation::Failed() const { return t_nthFailed; }

CCountedAllocations::CCountedAllocations()
{
    t_counting = true;
    t_outstanding = 0;
}

CCountedAllocations::~CCountedAllocations() { t_counting = false; }

long CCountedAllocations::Outstanding() const { return t_outstanding; }

// Replaces the ordinary allocation and its release for the whole test
// program, as a pair over malloc and free: outside a scope they behave as
// the library's, and a sanitizer sees matching calls.
void* operator new(std::size_t size)
{
    if (t_countdown > 0 && --t_countdown == 0) {
        t_nthFailed = true;
        throw std::bad_alloc();
    }
    for (;;) {
        if (void* memory = std::malloc(size != 0 ? size : 1)) {
            if (t_counting)
                ++t_outstanding;
            return memory;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* memory) noexcept
{
    CountRelease(memory);
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    CountRelease(memory);
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    CountRelease(memory);
    std::free(memory);
}
