// The stream the ZIP reader hands out for one member: the member's window
// (or the inflater over it) with the member's CRC-32 checked on the way. The
// checksum is taken over the bytes as they are read, from the member's first
// byte on; once a reader has had every byte up to the end, a checksum that
// differs from the archive's makes the read that completed it, and every
// later read that reaches the end, fail with 6008 (the bytes are delivered
// all the same). Bytes skipped by a seek are not counted until a later read
// covers them, so a reader that jumps about is checked when it has read
// everything once. Every other operation is the inner stream's; the type
// reported is the inner stream's.
#pragma once

#include <cstdint>

#include "Engine/Base/Stream/IEosStream.h"

class CZipMemberStream : public IEosStream {
public:
    // Takes *inner and nulls the caller's pointer; an open inner stream is
    // closed. A null inner stream throws std::invalid_argument.
    CZipMemberStream(IEosStream** inner, uint32_t expectedCrc);
    ~CZipMemberStream() override;

    int Open(int mode) override;
    int Close() override;
    bool IsOpen() override;
    int Clear() override;
    int SeekToBegin() override;
    void Discard() override;
    int64_t GetSize() override;
    bool IsEOF() override;
    int GetType() override;
    int ReadByte(int* byte) override;
    int PeekByte(int* byte) override;
    int Read(void* buffer, int64_t count, int64_t* read) override;
    int WriteByte(int byte) override;
    int Write(const void* data, int64_t length) override;
    int Flush() override;
    int64_t Tell() override;
    int Seek(int64_t offset, int origin) override;
    int SetSize(int64_t size) override;
    bool IsRandomAccess() override;
    int SkipByte() override;
    // A clone reads the same member from its own position and checks it on
    // its own.
    IEosStream* Clone() override;
    int GetAccess() override;
    int SetAccess(int access) override;
    bool IsValidAccess(int access) override;

private:
    // Adds the bytes of a read at position `at` to the checksum where they
    // continue what it already covers.
    void Account(int64_t at, const unsigned char* bytes, int64_t count);

    IEosStream* m_inner = nullptr;
    uint32_t m_expectedCrc;
    uint32_t m_crc = 0; // over the member's bytes [0, m_covered)
    int64_t m_covered = 0;
    int64_t m_end = -1;     // the member's length, once a read reached its end
    bool m_checked = false; // the checksum was compared once the end was read
    int m_failure = 0;      // 6008 once it was found wrong
};
