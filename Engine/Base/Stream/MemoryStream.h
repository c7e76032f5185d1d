// Stream over a buffer that the caller owns (type 2). The buffer must outlive
// the stream and its clones; the stream never frees or grows it.
#pragma once

#include <cstdint>

#include "Engine/Base/Stream/IEosStream.h"

class CEosMemoryStream : public IEosStream {
public:
    // Throws std::invalid_argument for a null buffer, a negative data length
    // or a capacity below the data length.
    CEosMemoryStream(void* buffer, int64_t capacity, int64_t dataLength);
    ~CEosMemoryStream() override;

    // The same construction without exceptions: null when it is refused.
    static CEosMemoryStream* Create(void* buffer, int64_t capacity, int64_t dataLength);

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

private:
    int m_access = kEosAccessRead;
    int m_mode = kEosOpenNone;
    unsigned char* m_buffer;
    unsigned char* m_view;  // start of the stream's content; past the old bytes in append mode
    int64_t m_capacity;     // bytes usable from m_view
    int64_t m_position = 0; // from m_view
    int64_t m_size;         // valid bytes from m_view
    bool m_open = false;
};
