/*
 * Serves a private copy of a byte array as a raw stream without parser or parent. SkipByte, Seek
 * and Read share one position and never move it past the end.
 */
#include "Engine/PDF/Object/StreamMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

CDPKMemoryStream::CDPKMemoryStream(const CDPKValue& dict) : CDPKRawStream(nullptr, dict, nullptr) {}

CDPKMemoryStream* CDPKMemoryStream::Create(const uint8_t* bytes, int32_t length, const CDPKValue& dict)
{
    if (length < 0 || (bytes == nullptr && length > 0))
        return nullptr;
    auto* stream = new (std::nothrow) CDPKMemoryStream(dict);
    if (stream == nullptr)
        return nullptr;
    try {
        stream->m_bytes.assign(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void CDPKMemoryStream::SkipByte()
{
    if (m_at < m_bytes.size())
        ++m_at;
}

void CDPKMemoryStream::Seek(int32_t position)
{
    m_at = std::min(size_t(std::max(position, 0)), m_bytes.size());
}

int CDPKMemoryStream::Read(void* buffer, int32_t n, int32_t* count)
{
    // SkipByte and Seek keep m_at within the size, so the subtraction cannot wrap. With 10 bytes
    // and m_at at 8, a Read of 5 copies 2, sets count to 2 and returns 0.
    const size_t take = n > 0 ? std::min(size_t(n), m_bytes.size() - m_at) : 0;
    if (take > 0)
        std::memcpy(buffer, m_bytes.data() + m_at, take);
    m_at += take;
    if (count != nullptr)
        *count = int32_t(take);
    return n > 0 && take == size_t(n) ? 1 : 0;
}
