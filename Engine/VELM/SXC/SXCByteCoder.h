// The variable-length numbers of the binary XML structure stream: 0 to
// 0x0FFFFFFF in 1 to 4 big-endian bytes, the length given by a prefix in the
// high bits of the first byte (0, 10, 110, 1110).
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/ByteReader.h"

namespace SXCByteCoder {

constexpr uint32_t kMaxValue = 0x0FFFFFFF;
constexpr int kMaxLength = 4;

// The shortest form of value into out (room for 4 bytes); its length, or 0
// when the value is out of range ("Out of ByteCoder range." is printed).
int Write(uint32_t value, uint8_t* out);
// Appends the shortest form; false when the value is out of range.
bool Append(std::vector<uint8_t>& out, uint32_t value);
// Reads a number at the cursor (a longer form than needed is accepted).
// False when the input ends inside or before the number, or the first byte
// carries no valid prefix (1111xxxx); the cursor is then left where it was.
bool Read(CByteCursor& cursor, uint32_t* value);

} // namespace SXCByteCoder
