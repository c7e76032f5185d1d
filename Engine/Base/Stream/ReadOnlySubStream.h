// Read-only window (type 7): a fixed byte range of another stream shown as a
// stream of its own, the way one archive entry is presented. The window owns
// its inner stream; its position is the inner position minus the offset.
#pragma once

#include <cstdint>

#include "Engine/Base/Stream/IEosStream.h"

class CEosReadOnlySubStream : public IEosStream {
public:
    // Takes *inner at once and nulls the caller's pointer. A null inner
    // stream, a negative offset or length, or a range past the 64-bit limit
    // releases the inner stream and throws std::invalid_argument. An open
    // inner stream is closed.
    CEosReadOnlySubStream(IEosStream** inner, int64_t offset, int64_t length);
    ~CEosReadOnlySubStream() override;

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
    bool IsValidAccess(int access) override;

private:
    bool m_open = false;
    IEosStream* m_inner = nullptr;
    int64_t m_offset;
    int64_t m_length;
};
