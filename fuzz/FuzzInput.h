// Takes the fields of a fuzz input from its front: small headers that choose
// parameters, then the rest as the payload. Past the end every field reads as
// 0, so any input, even an empty one, is a valid case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    // Little-endian.
    uint16_t U16()
    {
        uint16_t low = Byte();
        return uint16_t(low | (Byte() << 8));
    }
    uint32_t U32()
    {
        uint32_t low = U16();
        return low | (uint32_t(U16()) << 16);
    }
    // Up to n bytes.
    std::vector<uint8_t> Take(size_t n)
    {
        size_t k = n < Left() ? n : Left();
        std::vector<uint8_t> out(m_data + m_position, m_data + m_position + k);
        m_position += k;
        return out;
    }

    // The bytes not taken yet.
    const uint8_t* Rest() const { return m_data + m_position; }
    size_t Left() const { return m_size - m_position; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// The writing side, for the seed builders: the same fields in the same order.
class FuzzInputWriter {
public:
    FuzzInputWriter& Byte(uint8_t b)
    {
        m_bytes.push_back(b);
        return *this;
    }
    FuzzInputWriter& U16(uint16_t v) { return Byte(uint8_t(v)).Byte(uint8_t(v >> 8)); }
    FuzzInputWriter& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    FuzzInputWriter& Append(const std::vector<uint8_t>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
