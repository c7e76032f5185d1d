// A caller's stream over bytes the caller keeps, as a book handed to the
// engine: read-only unless writable, and then it still refuses writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/VELM/Binding/XEKStream.h"

// Serves reads and seeks from a vector it only refers to, so the vector must outlive the stream
// and keep its size. The position stays between 0 and the size, because Seek rejects a target
// outside and Read stops at the end.
class VelmBytesStream final : public IXEKStream {
public:
    explicit VelmBytesStream(const std::vector<uint8_t>& bytes, bool writable = false)
        : m_bytes(bytes), m_writable(writable)
    {
    }
    // A clone shares the bytes but starts at position 0 and is read-only even if this stream is
    // writable; the caller owns it.
    IXEKStream* Clone() override { return new VelmBytesStream(m_bytes); }
    int Open(int readOnly) override { return readOnly != 0 || m_writable ? 1 : 0; }
    void Close() override {}
    int64_t GetSize() override { return static_cast<int64_t>(m_bytes.size()); }
    int64_t Seek(int64_t offset, int origin) override
    {
        // Origins other than 0 and 1 count from the end: with 10 bytes, Seek(-3, 2) moves to 7. A
        // rejected seek leaves the position alone.
        const int64_t base = origin == 0 ? 0 : origin == 1 ? m_at : GetSize();
        if (offset < -base || base + offset > GetSize())
            return -1;
        m_at = base + offset;
        return m_at;
    }
    int64_t Tell() override { return m_at; }
    int IsReadOnly() override { return m_writable ? 0 : 1; }
    int64_t Read(void* buffer, int64_t count) override
    {
        if (count < 0)
            return -1;
        // At position 8 of 10 a request for 5 returns 2, and at the end it returns 0.
        const int64_t n = std::min(count, GetSize() - m_at);
        std::memcpy(buffer, m_bytes.data() + m_at, static_cast<size_t>(n));
        m_at += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return -1; }
    int Flush() override { return 0; }

private:
    const std::vector<uint8_t>& m_bytes;
    bool m_writable;
    int64_t m_at = 0;
};
