// CDPKMemoryStream: the raw data of a stream the engine made itself, a copy
// of its bytes held in memory and read like a window on the file, so that
// the decode chain of the stream's filters reads it as it reads a file's
// stream. The bytes were never encrypted: no document parser is told, so
// no crypt stage comes before the filters.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/PDF/Object/RawStream.h"

class CDPKMemoryStream final : public CDPKRawStream {
public:
    // A stream over a copy of length bytes under dict, with count 0; null
    // for a negative length, null bytes with a length above 0, or when
    // memory runs out.
    static CDPKMemoryStream* Create(const uint8_t* bytes, int32_t length, const CDPKValue& dict);

    void Reset() override { m_at = 0; }
    void ResetSmall() override { m_at = 0; }
    void Restore() override {}
    int NextByte() override { return m_at < m_bytes.size() ? m_bytes[m_at++] : -1; }
    int NextByteSmall() override { return NextByte(); }
    int PeekByte() override { return m_at < m_bytes.size() ? m_bytes[m_at] : -1; }
    void SkipByte() override;
    int32_t Tell() override { return int32_t(m_at); }
    // Positions outside the data stand at its nearer end.
    void Seek(int32_t position) override;
    bool AtEnd() override { return m_at >= m_bytes.size(); }
    int32_t GetLength() override { return int32_t(m_bytes.size()); }
    int Read(void* buffer, int32_t n, int32_t* count) override;
    int ReadSmall(void* buffer, int32_t n, int32_t* count) override { return Read(buffer, n, count); }
    CDPKByteStream* GetBaseStream() override { return this; }
    int GetStreamType() override { return kDPKStreamMemory; }
    // All the data are loaded from the start: true while some are unread.
    bool FillBuffer() override { return m_at < m_bytes.size(); }
    bool FillSmall() override { return m_at < m_bytes.size(); }

    // No window on a file, no file position, no key to decrypt with.
    CDPKRawStream* OpenWindow(int32_t, int32_t, const CDPKValue&) override { return nullptr; }
    int32_t GetStart() override { return 0; }
    void MoveStart(int32_t) override {}
    void SetObjectKey(const uint8_t*, int, int, int) override {}

private:
    explicit CDPKMemoryStream(const CDPKValue& dict);
    ~CDPKMemoryStream() override = default;

    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
};
