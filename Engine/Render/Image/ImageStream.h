// The read-only byte streams that image decoders read from. A stream can
// rewind, read, skip and tell its total length; it is reference counted
// because decoders and their callers may both hold it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class CImageStream {
public:
    CImageStream() = default;
    CImageStream(const CImageStream&) = delete;
    CImageStream& operator=(const CImageStream&) = delete;

    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // Back to the first byte; false when the stream cannot start over.
    virtual bool Rewind() = 0;
    // With a buffer: copies up to size bytes and returns the count. Without a
    // buffer: skips up to size bytes and returns the count, or, for size 0,
    // returns the total length of the stream.
    virtual size_t Read(void* buffer, size_t size) = 0;
    // Streams over files name them; the others have no name.
    virtual const char* GetFileName() { return nullptr; }

    size_t GetLength() { return Read(nullptr, 0); }
    size_t Skip(size_t size) { return size ? Read(nullptr, size) : 0; }

protected:
    virtual ~CImageStream() = default;

private:
    std::atomic<int> m_refs{1};
};

// Holds one reference for the scope.
class CImageStreamRef {
public:
    explicit CImageStreamRef(CImageStream* stream = nullptr) : m_stream(stream) {}
    ~CImageStreamRef()
    {
        if (m_stream)
            m_stream->Release();
    }
    CImageStreamRef(const CImageStreamRef&) = delete;
    CImageStreamRef& operator=(const CImageStreamRef&) = delete;
    CImageStream* Get() const { return m_stream; }
    CImageStream* operator->() const { return m_stream; }
    explicit operator bool() const { return m_stream != nullptr; }

private:
    CImageStream* m_stream;
};

// Reads the stream from its current position to its end, refusing more
// than maxBytes. False when the stream holds more than that.
bool ReadWholeImageStream(CImageStream* stream, size_t maxBytes, std::vector<uint8_t>* out);
