// Position arithmetic shared by the stream kinds: every target a caller asks
// for is computed without signed overflow, so a hostile offset near the
// 64-bit limits is refused instead of wrapping into a valid-looking position.
#pragma once

#include <cstdint>

// from + offset into *target; false when the sum does not fit.
inline bool AddStreamOffset(int64_t from, int64_t offset, int64_t* target)
{
    return !__builtin_add_overflow(from, offset, target);
}
