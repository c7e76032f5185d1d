// Growable in-memory stream (type 3): the engine's general in-memory sink.
// Content is kept in chunks of 1 KB, 2 KB, ... doubling up to 64 KB each, so
// stored bytes never move; the content survives closing and reopening and
// only a clear (or an open with mode 2 or 5) drops it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/Stream/IEosStream.h"

class CEosDynamicMemoryStream : public IEosStream {
public:
    CEosDynamicMemoryStream();
    ~CEosDynamicMemoryStream() override;

    int Open(int mode) override;
    int Close() override;
    bool IsOpen() override;
    int Clear() override;
    void Discard() override;
    int64_t GetSize() override;
    bool IsEOF() override;
    int GetType() override;
    int PeekByte(int* byte) override;
    int Read(void* buffer, int64_t count, int64_t* read) override;
    int Write(const void* data, int64_t length) override;
    int Flush() override;
    int64_t Tell() override;
    int Seek(int64_t offset, int origin) override;
    int SetSize(int64_t size) override;
    bool IsRandomAccess() override;
    int SkipByte() override;
    IEosStream* Clone() override;
    int GetAccess() override;
    int SetAccess(int access) override;

    // Chunk geometry: capacity of chunk i, absolute start of chunk i, and the
    // chunk holding an absolute position.
    static int64_t ChunkCapacity(size_t index);
    static int64_t ChunkStart(size_t index);
    static size_t ChunkIndex(int64_t position);

private:
    // Makes sure chunks exist up to and including the one that holds the
    // byte at absolute position `last`.
    int EnsureChunksFor(int64_t last);
    // Frees the chunks that hold nothing below m_end.
    void DropChunksPastEnd();
    // Calls visit(bytes, n) for each run of stored bytes that covers
    // [from, from + length) within one chunk, in order; the chunks exist.
    template <typename Visit>
    void ForEachPiece(int64_t from, int64_t length, Visit visit);

    int m_access = kEosAccessRead;
    int m_mode = kEosOpenNone;
    std::vector<std::unique_ptr<unsigned char[]>> m_chunks;
    bool m_open = false;
    int64_t m_end = 0;      // absolute end of the content
    int64_t m_position = 0; // absolute position, never below m_base
    int64_t m_base = 0;     // absolute origin: the old end while appending
};
