/*
 * Serves reads and skips from a fixed block through one position that Rewind resets.
 */
#include "Engine/Render/Image/MemoryImageStream.h"

#include <algorithm>
#include <cstring>

// Null data forces the length to zero, so later reads return nothing.
CMemoryImageStream::CMemoryImageStream(const void* data, size_t length)
    : m_data(static_cast<const uint8_t*>(data)), m_length(data ? length : 0)
{
}

bool CMemoryImageStream::Rewind()
{
    m_position = 0;
    return IsValid();
}

size_t CMemoryImageStream::Read(void* buffer, size_t size)
{
    // Cannot wrap, since no read or skip moves the position past the length.
    size_t remaining = m_length - m_position;
    if (!buffer) {
        if (size == 0)
            return remaining;
        size_t skip = std::min(size, remaining);
        m_position += skip;
        return skip;
    }
    size_t count = std::min(size, remaining);
    if (count)
        std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    return count;
}
