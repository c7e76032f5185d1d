// Bounded reading of binary file structures. Every parser of a file format
// (ZIP, the index and block files, image headers, font tables, PDF cross
// reference streams, VPK packages) reads through these two types, so that a
// length, count or offset taken from a hostile file can never move a read
// outside the bytes that are actually there.
//
// CByteSpan is random access: a read outside the span yields 0, and Has()
// tells whether a structure is there where its absence matters.
// CByteCursor reads forward: a read past the end yields 0 and marks the cursor
// failed, so a parser can read a whole record and check once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

class CByteSpan {
public:
    constexpr CByteSpan() = default;
    constexpr CByteSpan(const uint8_t* data, size_t size) : m_data(size ? data : nullptr), m_size(data ? size : 0) {}
    CByteSpan(const std::vector<uint8_t>& bytes) : CByteSpan(bytes.data(), bytes.size()) {}
    CByteSpan(std::string_view bytes) : CByteSpan(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    const uint8_t* begin() const { return m_data; }
    const uint8_t* end() const { return m_data + m_size; }

    // True when count bytes from offset lie inside the span (no overflow in the sum).
    bool Has(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }

    // Address of count bytes at offset, or null when they are not all there.
    const uint8_t* Ptr(size_t offset, size_t count) const { return Has(offset, count) ? m_data + offset : nullptr; }

    // The part from offset on, at most count bytes; empty when offset is outside.
    CByteSpan Sub(size_t offset, size_t count = SIZE_MAX) const
    {
        if (offset > m_size)
            return {};
        size_t left = m_size - offset;
        return {m_data + offset, count < left ? count : left};
    }

    uint8_t U8(size_t offset) const { return Has(offset, 1) ? m_data[offset] : 0; }
    int8_t I8(size_t offset) const { return static_cast<int8_t>(U8(offset)); }

    uint16_t U16BE(size_t offset) const { return Fixed<uint16_t, true>(offset); }
    uint32_t U24BE(size_t offset) const { return static_cast<uint32_t>(BE(offset, 3)); }
    uint32_t U32BE(size_t offset) const { return Fixed<uint32_t, true>(offset); }
    uint64_t U64BE(size_t offset) const { return Fixed<uint64_t, true>(offset); }
    int16_t I16BE(size_t offset) const { return static_cast<int16_t>(U16BE(offset)); }
    int32_t I32BE(size_t offset) const { return static_cast<int32_t>(U32BE(offset)); }

    uint16_t U16LE(size_t offset) const { return Fixed<uint16_t, false>(offset); }
    uint32_t U24LE(size_t offset) const { return static_cast<uint32_t>(LE(offset, 3)); }
    uint32_t U32LE(size_t offset) const { return Fixed<uint32_t, false>(offset); }
    uint64_t U64LE(size_t offset) const { return Fixed<uint64_t, false>(offset); }
    int16_t I16LE(size_t offset) const { return static_cast<int16_t>(U16LE(offset)); }
    int32_t I32LE(size_t offset) const { return static_cast<int32_t>(U32LE(offset)); }

    // Big-endian unsigned integer of width bytes (0-8); 0 when not all there.
    uint64_t BE(size_t offset, size_t width) const
    {
        if (width > 8 || !Has(offset, width))
            return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v = (v << 8) | m_data[offset + i];
        return v;
    }

    // Little-endian unsigned integer of width bytes (0-8); 0 when not all there.
    uint64_t LE(size_t offset, size_t width) const
    {
        if (width > 8 || !Has(offset, width))
            return 0;
        uint64_t v = 0;
        for (size_t i = width; i-- > 0;)
            v = (v << 8) | m_data[offset + i];
        return v;
    }

    // Copies count bytes at offset into out; false (and nothing copied) when
    // they are not all there.
    bool Copy(size_t offset, void* out, size_t count) const
    {
        if (!Has(offset, count))
            return false;
        if (count != 0)
            std::memcpy(out, m_data + offset, count);
        return true;
    }

    bool StartsWith(CByteSpan prefix) const
    {
        return prefix.m_size <= m_size &&
               (prefix.m_size == 0 || std::memcmp(m_data, prefix.m_data, prefix.m_size) == 0);
    }

private:
    // The common widths as one load: digest and cipher loops read every
    // word of their blocks through here.
    template <typename T, bool bigEndian>
    T Fixed(size_t offset) const
    {
        if (!Has(offset, sizeof(T)))
            return 0;
        T v;
        std::memcpy(&v, m_data + offset, sizeof(T));
        if constexpr (bigEndian != (std::endian::native == std::endian::big)) {
            if constexpr (sizeof(T) == 2)
                v = __builtin_bswap16(v);
            else if constexpr (sizeof(T) == 4)
                v = __builtin_bswap32(v);
            else
                v = __builtin_bswap64(v);
        }
        return v;
    }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

class CByteCursor {
public:
    CByteCursor() = default;
    explicit CByteCursor(CByteSpan span, size_t pos = 0) : m_span(span), m_pos(pos)
    {
        if (pos > span.Size()) {
            m_pos = span.Size();
            m_failed = true;
        }
    }

    CByteSpan Span() const { return m_span; }
    size_t Pos() const { return m_pos; }
    size_t Left() const { return m_span.Size() - m_pos; }
    bool AtEnd() const { return m_pos == m_span.Size(); }
    // True once any read or skip ran past the end; stays true.
    bool Failed() const { return m_failed; }
    bool Ok() const { return !m_failed; }
    bool Has(size_t count) const { return count <= Left(); }

    // Moves to an absolute offset; a position beyond the end fails the cursor
    // and leaves it at the end.
    bool Seek(size_t pos)
    {
        if (pos > m_span.Size()) {
            m_pos = m_span.Size();
            m_failed = true;
            return false;
        }
        m_pos = pos;
        return true;
    }

    bool Skip(size_t count)
    {
        if (!Has(count)) {
            m_pos = m_span.Size();
            m_failed = true;
            return false;
        }
        m_pos += count;
        return true;
    }

    uint8_t U8() { return static_cast<uint8_t>(Take(1, false)); }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16BE() { return static_cast<uint16_t>(Take(2, true)); }
    uint32_t U24BE() { return static_cast<uint32_t>(Take(3, true)); }
    uint32_t U32BE() { return static_cast<uint32_t>(Take(4, true)); }
    uint64_t U64BE() { return Take(8, true); }
    int16_t I16BE() { return static_cast<int16_t>(U16BE()); }
    int32_t I32BE() { return static_cast<int32_t>(U32BE()); }
    uint16_t U16LE() { return static_cast<uint16_t>(Take(2, false)); }
    uint32_t U24LE() { return static_cast<uint32_t>(Take(3, false)); }
    uint32_t U32LE() { return static_cast<uint32_t>(Take(4, false)); }
    uint64_t U64LE() { return Take(8, false); }
    int16_t I16LE() { return static_cast<int16_t>(U16LE()); }
    int32_t I32LE() { return static_cast<int32_t>(U32LE()); }
    uint64_t BE(size_t width) { return Take(width, true); }
    uint64_t LE(size_t width) { return Take(width, false); }

    // The next count bytes as a span, or an empty span (and a failed cursor)
    // when they are not all there.
    CByteSpan Bytes(size_t count)
    {
        if (!Has(count)) {
            Skip(count);
            return {};
        }
        CByteSpan out = m_span.Sub(m_pos, count);
        m_pos += count;
        return out;
    }

    bool Copy(void* out, size_t count)
    {
        if (!m_span.Copy(m_pos, out, count)) {
            Skip(count);
            return false;
        }
        m_pos += count;
        return true;
    }

private:
    uint64_t Take(size_t width, bool bigEndian)
    {
        if (width > 8 || !Has(width)) {
            m_pos = m_span.Size();
            m_failed = true;
            return 0;
        }
        uint64_t v = bigEndian ? m_span.BE(m_pos, width) : m_span.LE(m_pos, width);
        m_pos += width;
        return v;
    }

    CByteSpan m_span;
    size_t m_pos = 0;
    bool m_failed = false;
};

// Writing the same integer forms, for the few places that lay a binary
// structure out themselves: into bytes the caller has already sized (width
// 0-8, the low bytes of the value), or appended to a growing buffer.
inline void PutLE(uint8_t* out, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width && i < 8; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutBE(uint8_t* out, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width && i < 8; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

inline void AppendLE(std::vector<uint8_t>& out, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width && i < 8; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void AppendBE(std::vector<uint8_t>& out, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width && i < 8; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * (width - 1 - i))));
}
