/*
 * Serves reads and writes from one byte vector through a single shared position, which Seek sets
 * and both Read and Write advance by the bytes they copy. The position may lie past the end: Read
 * then gives 0, and Write grows the vector.
 */
#include "support/pdf/MemoryFileOp.h"

#include <cstring>
#include <cwchar>

int32_t MemoryFileOp::Seek(int32_t offset, int whence)
{
    ++m_seeks;
    int64_t base = whence == 0 ? 0 : whence == 1 ? m_position : whence == 2 ? int64_t(m_bytes.size()) : -1;
    if (base < 0)
        return 0;
    // fseek's rule: a position before the start fails and moves nothing.
    if (base + offset >= 0)
        m_position = base + offset;
    return int32_t(m_position);
}

int32_t MemoryFileOp::Read(void* buffer, int32_t n)
{
    ++m_reads;
    if (buffer == nullptr || n < 1 || m_position >= int64_t(m_bytes.size()))
        return 0;
    int64_t count = int64_t(m_bytes.size()) - m_position;
    if (count > n)
        count = n;
    // The limit applies after the clamp to the remaining bytes and to n, so it can only shorten a
    // read.
    if (m_readLimit > 0 && count > m_readLimit)
        count = m_readLimit;
    std::memcpy(buffer, m_bytes.data() + m_position, size_t(count));
    m_position += count;
    return int32_t(count) + m_overclaim;
}

int32_t MemoryFileOp::Write(const void* bytes, int32_t n)
{
    if (bytes == nullptr || n < 1)
        return 0;
    // With 4 bytes held, position 6 and n 2, the vector grows to 8 and bytes 4 and 5 become zero.
    size_t end = size_t(m_position) + size_t(n);
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::memcpy(m_bytes.data() + m_position, bytes, size_t(n));
    m_position = int64_t(end);
    return n;
}

void MemoryFileOp::GetPath(wchar_t* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return;
    size_t n = m_path.size() < size_t(size - 1) ? m_path.size() : size_t(size - 1);
    std::wmemcpy(buffer, m_path.data(), n);
    buffer[n] = L'\0';
}
