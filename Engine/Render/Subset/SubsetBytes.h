// Big-endian appending for the tables the subsetter writes, and the 32-bit
// form of a table tag. Reading goes through the bounded byte reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Base/ByteReader.h"

inline void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

inline void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v >> 16);
    PutU16(out, v & 0xFFFF);
}

inline void PutBytes(std::vector<uint8_t>& out, const uint8_t* p, size_t n)
{
    if (n != 0)
        out.insert(out.end(), p, p + n);
}

constexpr uint32_t SubsetTag(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint8_t>(d);
}
