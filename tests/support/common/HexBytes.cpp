/*
 * Converts between bytes and hexadecimal text, throwing on malformed input so that a mistyped test
 * table cannot pass unnoticed.
 */
#include "support/common/HexBytes.h"

#include <stdexcept>

#include "Engine/Base/NumberParse.h"

namespace {
int Nibble(char c)
{
    if (!IsHexDigit(c))
        throw std::invalid_argument("not a hexadecimal digit");
    return HexDigitValue(c);
}
} // namespace

std::vector<unsigned char> HexBytes(const std::string& text)
{
    std::vector<unsigned char> out;
    // The first digit of a pair waits here, -1 meaning none: "1F" stores 1, then pushes 1 * 16 +
    // 15 = 31. A space may even split a pair.
    int high = -1;
    for (char c : text) {
        if (c == ' ')
            continue;
        const int v = Nibble(c);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hexadecimal digits");
    return out;
}

std::string ToHex(const unsigned char* data, size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}
