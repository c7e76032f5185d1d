// The base of a stream that only reads forward over something it does not
// own (an inner stream it filters or reads ahead): it cannot be opened,
// sized, sought, written, peeked or cloned; those operations answer 3 or
// nothing, closing answers 0. A reader gives Read, IsEOF, IsOpen and Tell.
#pragma once

#include <cstdint>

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
};
