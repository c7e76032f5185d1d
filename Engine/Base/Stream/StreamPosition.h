// Position arithmetic shared by the stream kinds: every target a caller asks
// for is computed without signed overflow, so a hostile offset near the
// 64-bit limits is refused instead of wrapping into a valid-looking position.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"

// from + offset into *target; false when the sum does not fit.
inline bool AddStreamOffset(int64_t from, int64_t offset, int64_t* target)
{
    return !__builtin_add_overflow(from, offset, target);
}

// The target of a seek by offset from the origin's position (begin, current
// or end, all in one frame). 5 for an unknown origin; outOfRange when the sum
// overflows or the target lies outside begin..end.
inline int SeekTarget(int64_t offset, int origin, int64_t begin, int64_t current, int64_t end, int outOfRange,
                      int64_t* target)
{
    int64_t from;
    switch (origin) {
    case kEosSeekBegin:
        from = begin;
        break;
    case kEosSeekCurrent:
        from = current;
        break;
    case kEosSeekEnd:
        from = end;
        break;
    default:
        return EngineResult::kInvalidArgument;
    }
    if (!AddStreamOffset(from, offset, target) || *target < begin || *target > end)
        return outOfRange;
    return EngineResult::kOk;
}
