#include "Engine/Base/FixedBlockPool.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

constexpr size_t kChunkBytes = 4096;

FixedBlockPool*& ListHead()
{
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
    ++m_allocations;
    const uint32_t live = m_allocations - m_releases;
    if (live > m_peak)
        m_peak = live;
    return block;
}

void FixedBlockPool::Free(void* block)
{
    if (block == nullptr)
        return;
    std::free(block);
    ++m_releases;
}
