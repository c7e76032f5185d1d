#include "Engine/Layout/Text/CharClass.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace charclass {
namespace {

struct CharRange {
    uint32_t first;
    uint32_t last;
};

struct CharPair {
    uint32_t first;
    uint32_t to;
};

#include "Engine/Layout/Text/CharClassTables.inc"

// Sorted tables without overlaps: the entry that holds c, or null.
inline uint32_t Last(const CharRange& r) { return r.last; }
inline uint32_t Last(const CharPair& p) { return p.first; }

template <class T>
const T* Find(const T* entries, size_t count, uint32_t c)
{
    size_t lo = 0;
    size_t hi = count;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (c < entries[mid].first) {
            hi = mid;
        } else if (c > Last(entries[mid])) {
            lo = mid + 1;
        } else {
            return &entries[mid];
        }
    }
    return nullptr;
}

enum Class : uint16_t {
    kWideScript = 1 << 0,
    kFullWidth = 1 << 1,
    kAmbiguous = 1 << 2,
    kIdeograph = 1 << 3,
    kLatinAlnum = 1 << 4,
    kWhite = 1 << 5,
    kOpeningMark = 1 << 6,
    kSqueeze = 1 << 7,
    kLineStart = 1 << 8,
    kLineEnd = 1 << 9,
    kSidewaysMark = 1 << 10,
    kCornerMark = 1 << 11,
    kStopComma = 1 << 12,
};

struct ClassTable {
    Class bit;
    const CharRange* ranges;
    size_t count;
};

template <size_t N>
constexpr ClassTable Table(Class bit, const CharRange (&ranges)[N])
{
    return {bit, ranges, N};
}

const ClassTable kClassTables[] = {
    Table(kWideScript, kWideScriptRanges),     Table(kFullWidth, kFullWidthRanges),
    Table(kAmbiguous, kAmbiguousRanges),       Table(kIdeograph, kIdeographRanges),
    Table(kLatinAlnum, kLatinAlnumRanges),     Table(kWhite, kWhiteRanges),
    Table(kOpeningMark, kOpeningMarkRanges),   Table(kSqueeze, kSqueezeRanges),
    Table(kLineStart, kLineStartRanges),       Table(kLineEnd, kLineEndRanges),
    Table(kSidewaysMark, kSidewaysMarkRanges), Table(kCornerMark, kCornerMarkRanges),
    Table(kStopComma, kStopCommaRanges),
};

bool InTable(const ClassTable& table, uint32_t c) { return Find(table.ranges, table.count, c) != nullptr; }

// The layout asks about every character of a page, several times over; the
// BMP answers come from one word per code point filled from the tables once.
const std::array<uint16_t, 0x10000>& BmpClasses()
{
    static const std::array<uint16_t, 0x10000> table = [] {
        std::array<uint16_t, 0x10000> t{};
        for (const ClassTable& c : kClassTables) {
            for (size_t i = 0; i < c.count; ++i) {
                for (uint32_t p = c.ranges[i].first; p <= c.ranges[i].last && p < 0x10000; ++p) {
                    t[p] = static_cast<uint16_t>(t[p] | c.bit);
                }
            }
        }
        return t;
    }();
    return table;
}

// Beyond the BMP: the tables searched one by one.
uint16_t AstralClassesOf(uint32_t u)
{
    uint16_t bits = 0;
    for (const ClassTable& table : kClassTables) {
        if (InTable(table, u)) {
            bits = static_cast<uint16_t>(bits | table.bit);
        }
    }
    return bits;
}

// Small enough to be folded into every test below: most of a page's
// characters are asked about several times each.
inline uint16_t ClassesOf(int c)
{
    if (c < 0) {
        return 0;
    }
    const uint32_t u = static_cast<uint32_t>(c);
    if (u < 0x10000) {
        return BmpClasses()[u];
    }
    return AstralClassesOf(u);
}

bool Has(int c, Class bit) { return (ClassesOf(c) & bit) != 0; }

// East Asian Width A counts only from U+0400 on: the ambiguous Latin and
// Greek letters below it are set in the Latin font.
constexpr int kFirstWideAmbiguous = 0x400;

} // namespace

bool IsWideChar(int c)
{
    const uint16_t bits = ClassesOf(c);
    return (bits & (kWideScript | kFullWidth)) != 0 || (c >= kFirstWideAmbiguous && (bits & kAmbiguous) != 0);
}

bool IsUprightChar(int c)
{
    // 「 」 『 』 are full-width but turn with a vertical line.
    if (c >= 0x300C && c <= 0x300F) {
        return Has(c, kWideScript);
    }
    return IsWideChar(c);
}

bool IsIdeograph(int c) { return Has(c, kIdeograph); }
bool IsLatinAlnum(int c) { return Has(c, kLatinAlnum); }
bool IsWhite(int c) { return Has(c, kWhite); }
bool IsOpeningMark(int c) { return Has(c, kOpeningMark); }
bool IsSqueezable(int c) { return Has(c, kSqueeze); }
bool IsLineStartForbidden(int c) { return Has(c, kLineStart); }
bool IsLineEndForbidden(int c) { return Has(c, kLineEnd); }
bool IsSidewaysMark(int c) { return Has(c, kSidewaysMark); }

VerticalMarkPlace VerticalMarkPlacement(int c, int punctuationMode)
{
    const uint16_t bits = ClassesOf(c);
    if ((bits & kCornerMark) == 0) {
        return VerticalMarkPlace::kNone;
    }
    const bool corner = punctuationMode == 0 || (punctuationMode == 2 && (bits & kStopComma) != 0);
    return corner ? VerticalMarkPlace::kCorner : VerticalMarkPlace::kCentred;
}

int ScriptHintOf(const wchar_t* text, int length)
{
    bool low = false;
    bool high = false;
    for (int i = 0; text != nullptr && i < length; ++i) {
        if (static_cast<uint32_t>(text[i]) < 0x80) {
            low = true;
        } else {
            high = true;
        }
    }
    if (low && high) {
        return 3;
    }
    return low ? 1 : 2;
}

int VerticalQuoteReplacement(int c)
{
    if (c < 0) {
        return 0;
    }
    const CharPair* pair = Find(kVerticalQuotes, std::size(kVerticalQuotes), static_cast<uint32_t>(c));
    return pair != nullptr ? static_cast<int>(pair->to) : 0;
}

} // namespace charclass
