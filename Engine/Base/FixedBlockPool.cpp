/*
 * Hands out heap blocks of one size and counts them, while the constructor and destructor link the
 * pool into and out of a shared singly linked list. Callers walk that list from GetFirst through
 * GetNext. Blocks come straight from malloc, so the blocks-per-chunk figure is only recorded and
 * does not affect allocation.
 */
#include "Engine/Base/FixedBlockPool.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

constexpr size_t kChunkBytes = 4096;

FixedBlockPool*& ListHead()
{
    // A function-local static is initialised on first use, so pools built during static
    // initialisation of other source files find a valid head.
    static FixedBlockPool* head = nullptr;
    return head;
}

} // namespace

FixedBlockPool::FixedBlockPool(size_t blockSize, const wchar_t* name, uint32_t blocksPerChunk)
    : m_blocksPerChunk(blocksPerChunk), m_blockSize(blockSize), m_name(name), m_next(ListHead())
{
    if (m_blocksPerChunk == 0) {
        const size_t perChunk = blockSize == 0 ? 1 : kChunkBytes / blockSize;
        m_blocksPerChunk = perChunk == 0 ? 1 : static_cast<uint32_t>(perChunk);
    }
    ListHead() = this;
}

// A pool that goes away must not stay reachable through the list.
FixedBlockPool::~FixedBlockPool()
{
    // Walking the links rather than the pools lets the head be removed like any other entry.
    for (FixedBlockPool** link = &ListHead(); *link != nullptr; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

FixedBlockPool* FixedBlockPool::GetFirst() { return ListHead(); }

void* FixedBlockPool::Allocate(size_t size)
{
    if (size != m_blockSize)
        throw std::invalid_argument("invalid size");
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    const uint32_t made = m_allocations.fetch_add(1, std::memory_order_relaxed) + 1;
    const uint32_t live = made - m_releases.load(std::memory_order_relaxed);
    uint32_t peak = m_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once another thread has stored one at least
    // as high.
    while (live > peak && !m_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return block;
}

void FixedBlockPool::Free(void* block)
{
    if (block == nullptr)
        return;
    std::free(block);
    m_releases.fetch_add(1, std::memory_order_relaxed);
}
