// The base of a stream that only reads forward over something it does not
// own (an inner stream it filters or reads ahead): it cannot be opened,
// sized, sought, written, peeked or cloned; those operations answer 3 or
// nothing, closing answers 0. A reader gives Read, IsEOF, IsOpen and Tell.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Engine/Base/Stream/IEosStream.h"

class CEosForwardReadStream : public IEosStream {
public:
    int Open(int) override { return EngineResult::kFailed; }
    int Close() override { return EngineResult::kOk; }
    int Clear() override { return EngineResult::kFailed; }
    void Discard() override {}
    int64_t GetSize() override { return -1; }
    int GetType() override { return 0; }
    int PeekByte(int*) override { return EngineResult::kFailed; }
    int Write(const void*, int64_t) override { return EngineResult::kFailed; }
    int Flush() override { return EngineResult::kOk; }
    int Seek(int64_t, int) override { return EngineResult::kFailed; }
    int SetSize(int64_t) override { return EngineResult::kFailed; }
    bool IsRandomAccess() override { return false; }
    IEosStream* Clone() override { return nullptr; }
    int GetAccess() override { return kEosAccessRead; }
    int SetAccess(int access) override { return access == kEosAccessRead ? EngineResult::kOk : EngineResult::kFailed; }

protected:
    // The arguments every read checks: 0, or the code to answer (*read is
    // cleared whenever it can be).
    static int CheckReadArguments(const void* buffer, int64_t count, int64_t* read, bool open)
    {
        if (read == nullptr)
            return EngineResult::kInvalidArgument;
        *read = 0;
        return buffer == nullptr || count < 0 || !open ? EngineResult::kInvalidArgument : EngineResult::kOk;
    }
    // Copies what is left of held bytes (from *at) into a read that has
    // room for `room` more; the bytes copied.
    static size_t TakeHeld(const uint8_t* held, size_t size, size_t* at, uint8_t* to, int64_t room)
    {
        const size_t take = std::min(size - *at, static_cast<size_t>(room));
        std::memcpy(to, held + *at, take);
        *at += take;
        return take;
    }
};
