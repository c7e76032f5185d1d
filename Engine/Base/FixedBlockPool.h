// Allocator behind a class's own allocation and release operators: blocks of
// one fixed size from the process heap, with counts of allocations, releases
// and the peak number of live blocks, so the engine can see how many objects
// of a kind exist. Every pool registers itself in one process-wide list,
// newest first. Pools are meant to be created during static initialisation,
// before any thread starts, so the list is not locked; the counters are
// atomic, as objects of one kind are made and freed on several threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class FixedBlockPool {
public:
    // blocksPerChunk 0 records 4096 / blockSize (at least 1). The name is not
    // owned and must outlive the pool.
    FixedBlockPool(size_t blockSize, const wchar_t* name, uint32_t blocksPerChunk);
    // Leaves the process-wide list.
    ~FixedBlockPool();

    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    // A new block of the pool's size. Throws std::bad_alloc when the heap has
    // no memory, and std::invalid_argument("invalid size") for any other
    // size: a derived class larger than the pooled one must not use the pool.
    void* Allocate(size_t size);
    // Releases the block; a null block is not counted.
    void Free(void* block);

    uint32_t GetAllocations() const { return m_allocations.load(std::memory_order_relaxed); }
    uint32_t GetReleases() const { return m_releases.load(std::memory_order_relaxed); }
    uint32_t GetBlocksPerChunk() const { return m_blocksPerChunk; }
    size_t GetBlockSize() const { return m_blockSize; }
    const wchar_t* GetName() const { return m_name; }
    uint32_t GetLimit() const { return m_limit; }
    uint32_t GetPeak() const { return m_peak.load(std::memory_order_relaxed); }
    FixedBlockPool* GetNext() const { return m_next; }

    // The most recently registered pool.
    static FixedBlockPool* GetFirst();

private:
    std::atomic<uint32_t> m_allocations{0};
    std::atomic<uint32_t> m_releases{0};
    [[maybe_unused]] uint32_t m_reserved = 0;
    uint32_t m_blocksPerChunk;
    size_t m_blockSize;
    const wchar_t* m_name;
    FixedBlockPool* m_next;
    uint32_t m_limit = 10000;
    std::atomic<uint32_t> m_peak{0};
};
