#include "Engine/PDF/Text/TextRunMemory.h"

void* CDPKTextRunMemory::do_allocate(size_t bytes, size_t alignment)
{
    const size_t index = SizeClass(bytes, alignment);
    if (index == kSizes)
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    if (FreePiece* piece = m_free[index]) {
        m_free[index] = piece->next;
        return piece;
    }
    const size_t size = kSmallest << index;
    if (m_cursor == nullptr || static_cast<size_t>(m_end - m_cursor) < size) {
        // What is left of the old block is too small for this piece; it stays
        // unused until the next release.
        m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockBytes));
        m_cursor = m_blocks.back().get();
        m_end = m_cursor + kBlockBytes;
    }
    void* piece = m_cursor;
    m_cursor += size;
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
}

void CDPKTextRunMemory::Release()
{
    for (FreePiece*& list : m_free)
        list = nullptr;
    m_blocks.clear();
    m_cursor = nullptr;
    m_end = nullptr;
}
