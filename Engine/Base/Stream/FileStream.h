// Buffered file stream (type 1) on a wide path, with one 64 KB buffer
// between the caller and the file (reads of a buffer or more that it does not
// hold bypass it). Handles come from the OpenFileRegistry. The buffer is
// moved with positioned reads and writes on the handle's descriptor, so
// handles shared through the registry's pool carry no file position between
// streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamBufferCache.h"
#include "Engine/Base/WideString.h"

class CEosFileStream : public IEosStream {
public:
    static constexpr int64_t kBufferSize = CStreamBufferCache::kBufferSize;

    // Throws std::invalid_argument for a null or empty path. The stream
    // starts closed.
    CEosFileStream(const wchar_t* path, bool noLock);
    ~CEosFileStream() override;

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
    IEosStream* Clone() override;
    int GetAccess() override;
    int SetAccess(int access) override;

    // The stream's buffer comes from the cache while it is open and goes
    // back at close; clones use the same cache.
    void UseBufferCache(std::shared_ptr<CStreamBufferCache> cache) { m_bufferCache = std::move(cache); }
    // How many bytes a refill of the buffer reads at most (1 to a buffer;
    // a buffer unless set). A reader that takes a few bytes here and there,
    // or only a short window of the file, sets it low: every refill copies
    // what it reads out of the file, used or not.
    void SetReadAhead(int64_t bytes);

private:
    // The buffer serves the position as it stands (the position lies in its
    // valid bytes, or just after them when they are the file's tail and
    // there is room).
    bool Serves() const;
    // Writes the buffer out when it is dirty and the position lies outside
    // it, then makes the buffer serve the position.
    int Sync();
    int Reload();
    // Part of a read of a whole buffer or more that the buffer does not hold
    // goes from the file straight into the caller's memory, so its bytes are
    // copied once (the buffer must not be dirty). Moves the position by *got.
    int ReadDirect(unsigned char* out, int64_t count, int64_t* got);
    int WriteOut();
    int64_t PhysicalLength();
    void ResetBuffer();

    CWideString m_path;
    bool m_noLock;
    std::FILE* m_file = nullptr;
    int m_fd = -1;
    int m_mode = kEosOpenNone;
    int m_access = kEosAccessRead;
    int64_t m_size = -1;
    int64_t m_position = 0;
    int64_t m_base = 0; // file offset of the stream's origin (the old end in append mode)
    std::unique_ptr<unsigned char[]> m_buffer;
    std::shared_ptr<CStreamBufferCache> m_bufferCache;
    int64_t m_bufferStart = 0; // stream position of the buffer's first byte
    int64_t m_valid = 0;       // valid bytes in the buffer
    int64_t m_readAhead = kBufferSize;
    bool m_dirty = false;
};
