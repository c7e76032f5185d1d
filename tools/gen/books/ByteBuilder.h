// Builds binary fixtures byte by byte: integers in either byte order, raw
// bytes and text, with patching at a remembered position for offsets that are
// known only after the data they point to has been laid out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class ByteBuilder {
public:
    enum class Order { kLittle, kBig };

    explicit ByteBuilder(Order order = Order::kLittle) : m_order(order) {}

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    const uint8_t* Data() const { return m_bytes.data(); }

    ByteBuilder& U8(uint32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    ByteBuilder& U16(uint32_t v) { return Int(v, 2); }
    ByteBuilder& U32(uint32_t v) { return Int(v, 4); }
    ByteBuilder& I16(int32_t v) { return Int(static_cast<uint32_t>(v), 2); }
    ByteBuilder& I32(int32_t v) { return Int(static_cast<uint32_t>(v), 4); }
    ByteBuilder& Text(std::string_view s);
    ByteBuilder& Raw(const std::vector<uint8_t>& b) { return Raw(b.data(), b.size()); }
    ByteBuilder& Raw(const uint8_t* p, size_t n);
    ByteBuilder& Zeros(size_t n);
    // Zero bytes up to the next multiple of `alignment`.
    ByteBuilder& Align(size_t alignment);

    // Overwrites `width` bytes (1, 2 or 4) at `pos` in the builder's byte order.
    void Patch(size_t pos, uint32_t v, int width);
    void PatchU16(size_t pos, uint32_t v) { Patch(pos, v, 2); }
    void PatchU32(size_t pos, uint32_t v) { Patch(pos, v, 4); }

private:
    ByteBuilder& Int(uint32_t v, int width);

    Order m_order;
    std::vector<uint8_t> m_bytes;
};

// Packs values of any width from 1 to 32 bits, most significant bit first,
// as PDF mesh and sampled data lay them out; the last byte is padded with
// zero bits.
class BitBuilder {
public:
    BitBuilder& Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (m_used == 0)
                m_bytes.push_back(0);
            if ((value >> i) & 1)
                m_bytes.back() |= static_cast<uint8_t>(0x80 >> m_used);
            m_used = (m_used + 1) % 8;
        }
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    int m_used = 0;
};
