/*
 * Tells wide characters from narrow ones, and those that stand upright in vertical lines. On first
 * use a table of class bits is built for U+0000 to U+FFFF from three range lists, and both tests
 * read it from then on. Characters above U+FFFF are looked up in the script ranges directly.
 */
#include "Engine/Layout/MPCharClass.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// Both ends belong to the range, so a single character has first equal to last, as in {0x115F,
// 0x115F}.
struct CharRange {
    uint32_t first;
    uint32_t last;
};

#include "Engine/Layout/LayoutCharTables.inc"

// East Asian Width W and F.
const CharRange kFullWidthRanges[] = {
    {0x1100, 0x1159}, {0x115F, 0x115F}, {0x2329, 0x232A}, {0x2E80, 0x2E99}, {0x2E9B, 0x2EF3},
    {0x2F00, 0x2FD5}, {0x2FF0, 0x2FFB}, {0x3000, 0x303E}, {0x3041, 0x3096}, {0x3099, 0x30FF},
    {0x3105, 0x312D}, {0x3131, 0x318E}, {0x3190, 0x31B7}, {0x31C0, 0x31E3}, {0x31F0, 0x321E},
    {0x3220, 0x3243}, {0x3250, 0x32FE}, {0x3300, 0x4DB5}, {0x4E00, 0x9FC3}, {0xA000, 0xA48C},
    {0xA490, 0xA4C6}, {0xAC00, 0xD7A3}, {0xF900, 0xFA2D}, {0xFA30, 0xFA6A}, {0xFA70, 0xFAD9},
    {0xFE10, 0xFE19}, {0xFE30, 0xFE52}, {0xFE54, 0xFE66}, {0xFE68, 0xFE6B}, {0xFF01, 0xFF60},
    {0xFFE0, 0xFFE6},
};

// Binary search over the span from lo up to but not including hi. The ranges must be ascending and
// must not overlap, or an entry could be missed.
template <size_t N>
bool InRanges(const CharRange (&ranges)[N], uint32_t c)
{
    size_t lo = 0;
    size_t hi = N;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (c < ranges[mid].first) {
            hi = mid;
        } else if (c > ranges[mid].last) {
            lo = mid + 1;
        } else {
            return true;
        }
    }
    return false;
}

constexpr uint8_t kScript = 1;
constexpr uint8_t kFull = 2;
constexpr uint8_t kAmbiguous = 4;

// The layout asks for every character of a page; one table lookup per BMP
// character instead of three searches.
const std::array<uint8_t, 0x10000>& BmpClasses()
{
    static const std::array<uint8_t, 0x10000> table = [] {
        std::array<uint8_t, 0x10000> t{};
        for (uint32_t c = 0; c < 0x10000; ++c) {
            uint8_t v = 0;
            if (InRanges(kWideScriptRanges, c)) {
                v |= kScript;
            }
            if (InRanges(kFullWidthRanges, c)) {
                v |= kFull;
            }
            // Ambiguous characters up to U+03FF, Greek letters among them, get no bit from this
            // list.
            if (c > 0x3FF && InRanges(kAmbiguousRanges, c)) {
                v |= kAmbiguous;
            }
            t[c] = v;
        }
        return t;
    }();
    return table;
}

} // namespace

bool IsWideChar(int ch)
{
    if (ch < 0) {
        return false;
    }
    const uint32_t c = static_cast<uint32_t>(ch);
    if (c < 0x10000) {
        return BmpClasses()[c] != 0;
    }
    return InRanges(kWideScriptRanges, c);
}

bool IsUprightChar(int ch)
{
    if (ch >= 0x300C && ch <= 0x300F) {
        return (BmpClasses()[static_cast<uint32_t>(ch)] & kScript) != 0;
    }
    return IsWideChar(ch);
}
