// A CDPKByteStream over bytes in memory that reports any stream type, so a
// reader's choice between byte-by-byte and whole-row reading can be driven
// without a file or a filter chain. Created on the heap (the streams delete
// themselves on their last Release); the test holds one reference.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/PDF/Object/ByteStream.h"

class CPdfMemoryStream final : public CDPKByteStream {
public:
    CPdfMemoryStream(std::vector<uint8_t> data, int type) : m_data(std::move(data)), m_type(type) {}

    // Counts how the reader asked for data.
    int nextByteCalls = 0;
    int readCalls = 0;

    void Reset() override { m_pos = 0; }
    void ResetSmall() override { m_pos = 0; }
    void Restore() override {}
    int NextByte() override
    {
        ++nextByteCalls;
        return m_pos < m_data.size() ? m_data[m_pos++] : -1;
    }
    int NextByteSmall() override { return NextByte(); }
    int PeekByte() override { return m_pos < m_data.size() ? m_data[m_pos] : -1; }
    void SkipByte() override
    {
        if (m_pos < m_data.size())
            ++m_pos;
    }
    int32_t Tell() override { return static_cast<int32_t>(m_pos); }
    void Seek(int32_t position) override
    {
        m_pos = std::min<size_t>(static_cast<size_t>(std::max(position, 0)), m_data.size());
    }
    bool AtEnd() override { return m_pos >= m_data.size(); }
    int32_t GetLength() override { return static_cast<int32_t>(m_data.size()); }
    int Read(void* buffer, int32_t n, int32_t* count) override
    {
        ++readCalls;
        const size_t take = std::min<size_t>(n > 0 ? static_cast<size_t>(n) : 0, m_data.size() - m_pos);
        if (take)
            std::memcpy(buffer, m_data.data() + m_pos, take);
        m_pos += take;
        if (count)
            *count = static_cast<int32_t>(take);
        return take == static_cast<size_t>(n) ? 1 : 0;
    }
    int ReadSmall(void* buffer, int32_t n, int32_t* count) override { return Read(buffer, n, count); }
    CDPKByteStream* GetBaseStream() override { return this; }
    int GetStreamType() override { return m_type; }
    bool FillBuffer() override { return false; }
    bool FillSmall() override { return false; }

private:
    std::vector<uint8_t> m_data;
    int m_type;
    size_t m_pos = 0;
};
