/*
 * Turns numbers up to 0x0FFFFFFF into one to four bytes and back. The writer picks the shortest
 * length and the prefix that names it; the reader tests the prefix patterns from shortest to
 * longest, checks that enough bytes follow and strips the prefix. The vector form goes through
 * Write.
 */
#include "Engine/VELM/SXC/SXCByteCoder.h"

#include <cstdio>

namespace SXCByteCoder {

int Write(uint32_t value, uint8_t* out)
{
    int length;
    uint8_t prefix;
    if (value <= 0x7F) {
        length = 1;
        prefix = 0x00;
    } else if (value < 0x4000) {
        length = 2;
        prefix = 0x80;
    } else if (value < 0x200000) {
        length = 3;
        prefix = 0xC0;
    } else if (value <= kMaxValue) {
        length = 4;
        prefix = 0xE0;
    } else {
        std::fputs("Out of ByteCoder range.", stdout);
        std::fflush(stdout);
        return 0;
    }
    PutBE(out, value, static_cast<size_t>(length));
    // The range tests leave the prefix bits of the first byte clear, so the OR loses nothing.
    out[0] |= prefix;
    return length;
}

bool Append(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[kMaxLength];
    const int length = Write(value, bytes);
    out.insert(out.end(), bytes, bytes + length);
    return length > 0;
}

bool Read(CByteCursor& cursor, uint32_t* value)
{
    *value = 0;
    if (cursor.AtEnd())
        return false;
    const uint8_t first = cursor.Span().U8(cursor.Pos());
    size_t length;
    uint8_t mask;
    if ((first & 0x80) == 0x00) {
        length = 1;
        mask = 0x7F;
    } else if ((first & 0xC0) == 0x80) {
        length = 2;
        mask = 0x3F;
    } else if ((first & 0xE0) == 0xC0) {
        length = 3;
        mask = 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 4;
        mask = 0x0F;
    } else {
        return false;
    }
    if (!cursor.Has(length))
        return false;
    uint64_t raw = cursor.BE(length);
    // Keeps the payload bits: for the bytes 81 2C the mask is 0x3FFF, so 0x812C becomes 0x012C,
    // which is 300.
    raw &= (static_cast<uint64_t>(mask) << (8 * (length - 1))) | ((uint64_t{1} << (8 * (length - 1))) - 1);
    *value = static_cast<uint32_t>(raw);
    return true;
}

} // namespace SXCByteCoder
