#include "Engine/PDF/Text/TextRunMemory.h"

#include <bit>

static_assert(CDPKTextRunMemory::kSmallestPiece == 16, "size classes count from 16 bytes");

size_t CDPKTextRunMemory::SizeClass(size_t bytes, size_t alignment)
{
    if (bytes > kLargest || alignment > kSmallest)
        return kSizes;
    // 16 bytes and less: 0; 17 to 32: 1; and so on.
    return bytes <= kSmallest ? 0 : static_cast<size_t>(std::bit_width(bytes - 1)) - 4;
}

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
        m_blocks.reserve(m_blocks.size() + 1);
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
