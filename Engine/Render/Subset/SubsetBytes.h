// Big-endian reading inside a bounded span of the font buffer, and
// big-endian appending for the tables the subsetter writes. A read outside
// the span yields 0: every structure is checked with Has() where its absence
// matters, and a stray read can never leave the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CSubsetSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool Empty() const { return size == 0; }
    bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    uint8_t U8(size_t offset) const { return Has(offset, 1) ? data[offset] : 0; }
    uint16_t U16(size_t offset) const
    {
        return Has(offset, 2) ? static_cast<uint16_t>((data[offset] << 8) | data[offset + 1]) : 0;
    }
    int16_t I16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
    uint32_t U32(size_t offset) const
    {
        if (!Has(offset, 4))
            return 0;
        return (static_cast<uint32_t>(data[offset]) << 24) | (static_cast<uint32_t>(data[offset + 1]) << 16) |
               (static_cast<uint32_t>(data[offset + 2]) << 8) | data[offset + 3];
    }
    // The part from offset on, at most count bytes; empty when offset is outside.
    CSubsetSpan Sub(size_t offset, size_t count = SIZE_MAX) const
    {
        if (offset > size)
            return {};
        size_t left = size - offset;
        return {data + offset, count < left ? count : left};
    }
};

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
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint8_t>(d);
}
