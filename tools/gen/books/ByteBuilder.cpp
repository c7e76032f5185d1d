/*
 * Appends values, text and padding to one growing byte vector through calls that chain, while
 * Patch overwrites bytes already there by the same shift rule as Int.
 */
#include "tools/gen/books/ByteBuilder.h"

#include <stdexcept>

ByteBuilder& ByteBuilder::Int(uint32_t v, int width)
{
    for (int i = 0; i < width; ++i) {
        // With width 2, 0x1234 is stored as 34 12 in little order and as 12 34 in big order.
        int shift = m_order == Order::kLittle ? 8 * i : 8 * (width - 1 - i);
        m_bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
    return *this;
}

ByteBuilder& ByteBuilder::Text(std::string_view s) { return Raw(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

ByteBuilder& ByteBuilder::Raw(const uint8_t* p, size_t n)
{
    if (n != 0)
        m_bytes.insert(m_bytes.end(), p, p + n);
    return *this;
}

ByteBuilder& ByteBuilder::Zeros(size_t n)
{
    m_bytes.resize(m_bytes.size() + n, 0);
    return *this;
}

ByteBuilder& ByteBuilder::Align(size_t alignment)
{
    while (m_bytes.size() % alignment != 0)
        m_bytes.push_back(0);
    return *this;
}

void ByteBuilder::Patch(size_t pos, uint32_t v, int width)
{
    // A patch cannot grow the data: one that reaches past the end throws.
    if (pos + static_cast<size_t>(width) > m_bytes.size())
        throw std::out_of_range("ByteBuilder::Patch beyond the end");
    for (int i = 0; i < width; ++i) {
        int shift = m_order == Order::kLittle ? 8 * i : 8 * (width - 1 - i);
        m_bytes[pos + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
    }
}
