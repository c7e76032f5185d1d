#include "Engine/PDF/Text/TextRunMemory.h"

// Under the address sanitizer, pieces not handed out are marked unusable, so
// that a run used after it was dropped is caught as it would be on the heap.
#if defined(__SANITIZE_ADDRESS__)
#define ORVIA_RUN_MEMORY_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVIA_RUN_MEMORY_CHECKED 1
#endif
#endif
#ifdef ORVIA_RUN_MEMORY_CHECKED
#include <sanitizer/asan_interface.h>
#define RUN_MEMORY_CLOSE(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define RUN_MEMORY_OPEN(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#else
#define RUN_MEMORY_CLOSE(at, bytes) ((void)(at), (void)(bytes))
#define RUN_MEMORY_OPEN(at, bytes) ((void)(at), (void)(bytes))
#endif

void* CDPKTextRunMemory::do_allocate(size_t bytes, size_t alignment)
{
    const size_t index = SizeClass(bytes, alignment);
    if (index == kSizes)
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    const size_t size = kSmallest << index;
    if (FreePiece* piece = m_free[index]) {
        RUN_MEMORY_OPEN(piece, size);
        m_free[index] = piece->next;
        return piece;
    }
    if (m_cursor == nullptr || static_cast<size_t>(m_end - m_cursor) < size) {
        // What is left of the old block is too small for this piece; it stays
        // unused until the next release.
        m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockBytes));
        m_cursor = m_blocks.back().get();
        m_end = m_cursor + kBlockBytes;
        RUN_MEMORY_CLOSE(m_cursor, kBlockBytes);
    }
    void* piece = m_cursor;
    m_cursor += size;
    RUN_MEMORY_OPEN(piece, size);
    return piece;
}

void CDPKTextRunMemory::do_deallocate(void* piece, size_t bytes, size_t alignment)
{
    const size_t index = SizeClass(bytes, alignment);
    if (index == kSizes) {
        std::pmr::new_delete_resource()->deallocate(piece, bytes, alignment);
        return;
    }
    auto* freed = static_cast<FreePiece*>(piece);
    freed->next = m_free[index];
    m_free[index] = freed;
    RUN_MEMORY_CLOSE(piece, kSmallest << index);
}

CDPKTextRunMemory::~CDPKTextRunMemory() { Release(); }

void CDPKTextRunMemory::Release()
{
    for (FreePiece*& list : m_free)
        list = nullptr;
    for (const auto& block : m_blocks)
        RUN_MEMORY_OPEN(block.get(), kBlockBytes);
    m_blocks.clear();
    m_cursor = nullptr;
    m_end = nullptr;
}

#undef RUN_MEMORY_OPEN
#undef RUN_MEMORY_CLOSE
#undef ORVIA_RUN_MEMORY_CHECKED
