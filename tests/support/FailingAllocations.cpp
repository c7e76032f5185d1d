#include "support/FailingAllocations.h"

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
