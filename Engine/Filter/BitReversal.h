// Each byte with its bit order reversed; shared by the codecs that accept
// least-significant-first bit order.
#pragma once

#include <array>
#include <cstdint>

namespace BitReversal {

constexpr std::array<uint8_t, 256> MakeTable()
{
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b)
            if (i & (1u << b))
                r |= 0x80u >> b;
        t[i] = static_cast<uint8_t>(r);
    }
    return t;
}

// Built at compile time, so that codecs on several threads never race to
// fill it.
inline constexpr std::array<uint8_t, 256> kTable = MakeTable();

} // namespace BitReversal
