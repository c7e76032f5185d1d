// The byte stream that callers outside the engine exchange with it: a caller
// opens a package from its own stream object, and a part reference hands the
// bytes of a part out as one. Inside, the engine works on IEosStream; the
// adapters in StreamAdapters.h translate between the two.
#pragma once

#include <cstdint>

// Positions, sizes and counts are signed 64-bit; a negative position or count
// reports a failure.
class IXEKStream {
public:
    virtual ~IXEKStream() = default;

    // A new stream object on the same data, or null. The caller owns it.
    virtual IXEKStream* Clone() = 0;
    // Nonzero on success, 0 on failure.
    virtual int Open(int readOnly) = 0;
    virtual void Close() = 0;
    virtual int64_t GetSize() = 0;
    // Origin 0 begin, 1 current, 2 end: the new position, negative on failure.
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual int64_t Tell() = 0;
    // Nonzero when writing is not allowed.
    virtual int IsReadOnly() = 0;
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // 0, or 1 when the data could not be flushed.
    virtual int Flush() = 0;
};
