/*
 * Builds text lines and bit fields on the byte operations a concrete stream supplies. ReadLine
 * takes single bytes, while ReadBits fetches whole bytes through Read and keeps up to 7 leftover
 * bits for its next call. ReadLine neither uses nor clears those bits.
 */
#include "Engine/PDF/Object/ByteStream.h"

#include <cstdint>

namespace {

constexpr int kByteStreamMaxBits = 32;

} // namespace

char* CDPKByteStream::ReadLine(char* buffer, int size)
{
    // Room for at least one byte and the terminator, or a caller reading
    // line by line would never move.
    if (buffer == nullptr || size < 2)
        return nullptr;
    // Checked before the loop, so an empty line gives an empty string and the end of data gives
    // null.
    if (PeekByte() == -1)
        return nullptr;
    int stored = 0;
    while (stored < size - 1) {
        int c = NextByte();
        if (c == -1 || c == '\n')
            break;
        if (c == '\r') {
            if (PeekByte() == '\n')
                SkipByte();
            break;
        }
        buffer[stored++] = char(c);
    }
    buffer[stored] = '\0';
    return buffer;
}

int CDPKByteStream::ReadBits(int n)
{
    if (n < 1 || n > kByteStreamMaxBits)
        return -1;
    // 64 bits wide because 7 pending bits and 4 new bytes make 39.
    uint64_t bits = 0;
    if (n <= m_pendingBitCount) {
        for (int i = 0; i < n; ++i)
            bits = (bits << 1) | uint64_t(m_pendingBits[i]);
        for (int i = n; i < m_pendingBitCount; ++i)
            m_pendingBits[i - n] = m_pendingBits[i];
        m_pendingBitCount -= n;
        return int(uint32_t(bits));
    }
    // With 3 bits pending and n = 12, need is 9, two bytes are read and spare is 7; the 19
    // gathered bits shifted right by 7 leave 12.
    int need = n - m_pendingBitCount;
    int byteCount = (need + 7) / 8; // at most 4
    uint8_t bytes[4];
    int32_t got = 0;
    Read(bytes, byteCount, &got);
    if (got < byteCount)
        return -1;
    for (int i = 0; i < m_pendingBitCount; ++i)
        bits = (bits << 1) | uint64_t(m_pendingBits[i]);
    for (int i = 0; i < byteCount; ++i)
        bits = (bits << 8) | bytes[i];
    // The last byte's unused low bits stay pending.
    int spare = byteCount * 8 - need;
    uint8_t last = bytes[byteCount - 1];
    m_pendingBitCount = spare;
    for (int i = 0; i < spare; ++i)
        m_pendingBits[i] = (last >> (spare - 1 - i)) & 1;
    return int(uint32_t(bits >> spare));
}
