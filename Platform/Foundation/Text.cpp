#include "Platform/Foundation/Text.h"

#include "Engine/Base/Charset.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pf {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void AppendCodePoint(std::u16string& out, uint32_t c)
{
    if (c > 0x10FFFF || IsSurrogate(c))
        c = kReplacement;
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// Walks text by code point; unpaired surrogates come out as U+FFFD.
template <typename F>
void ForEachCodePoint(std::u16string_view text, F f)
{
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsSurrogate(c)) {
            c = kReplacement;
        }
        f(c);
    }
}

// Widens ASCII bytes to UTF-16 units, sixteen at a time where it can;
// false at the first byte above 0x7F (what was written before it stays).
bool WidenAscii(const char* from, size_t count, char16_t* to)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(bytes) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < count; ++i) {
        const auto c = static_cast<unsigned char>(from[i]);
        if (c >= 0x80)
            return false;
        to[i] = c;
    }
    return true;
}

bool IsWhite(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == 0xA0;
}

// The ASCII run at the start of text after white space, as narrow text.
std::string LeadingAscii(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsWhite(text[i]))
        ++i;
    std::string out;
    for (; i < text.size() && text[i] < 0x80 && text[i] > 0x20; ++i)
        out.push_back(static_cast<char>(text[i]));
    return out;
}

} // namespace

std::optional<std::u16string> FromUTF8Strict(std::string_view utf8)
{
    // The exact length in UTF-16 units of valid input: one per lead byte,
    // two for a four-byte form; decoding then checks the bytes.
    size_t units = 0;
    for (unsigned char c : utf8)
        units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    std::u16string out;
    out.reserve(units);
    // Decoded a piece at a time through a buffer on the stack.
    wchar_t piece[256];
    const char* in = utf8.data();
    size_t inLeft = utf8.size();
    while (inLeft > 0) {
        wchar_t* end = piece;
        size_t outLeft = sizeof piece / sizeof piece[0];
        const int result = DecodeUTF8(&in, &inLeft, &end, &outLeft);
        if (result != 0 && (errno != E2BIG || end == piece))
            return std::nullopt;
        for (const wchar_t* c = piece; c < end; ++c) {
            const uint32_t v = static_cast<uint32_t>(*c);
            if (IsSurrogate(v) || v > 0x10FFFF)
                return std::nullopt;
            AppendCodePoint(out, v);
        }
    }
    return out;
}

std::u16string FromUTF8(std::string_view utf8)
{
    // Paths, keys and most titles are ASCII: a unit per byte, nothing to
    // decode.
    {
        std::u16string out(utf8.size(), u'\0');
        if (WidenAscii(utf8.data(), utf8.size(), out.data()))
            return out;
    }
    // Short texts decode through the stack.
    wchar_t small[256];
    std::vector<wchar_t> large;
    wchar_t* wide = small;
    if (utf8.size() + 1 > std::size(small)) {
        large.resize(utf8.size() + 1);
        wide = large.data();
    }
    const long n = DecodeReplacing(&DecodeUTF8, reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), wide);
    if (n < 0)
        return std::u16string();
    return FromWide(std::wstring_view(wide, static_cast<size_t>(n)));
}

std::string ToUTF8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](uint32_t c) { AppendUTF8(out, c); });
    return out;
}

// The kit hands whole pages and books across this bridge, so neither
// direction fills its result twice: the text is converted a piece at a time
// into a buffer on the stack and appended to a result sized once, the
// common case (a character of the basic plane that is no surrogate) in one
// comparison.
namespace {

constexpr size_t kBridgePiece = 4096;

// Converts wide characters into at most two units each; answers the count.
size_t WideToUnits(const wchar_t* wide, size_t n, char16_t* out)
{
    char16_t* o = out;
    size_t i = 0;
    while (i < n) {
        // Runs of eight characters below the surrogates are narrowed
        // without a branch per character (the compiler makes vector code of
        // it); anything else one character at a time.
        if (i + 8 <= n) {
            uint32_t high = 0;
            for (size_t k = 0; k < 8; ++k)
                high |= static_cast<uint32_t>(wide[i + k]) >= 0xD800;
            if (high == 0) {
                for (size_t k = 0; k < 8; ++k)
                    o[k] = static_cast<char16_t>(wide[i + k]);
                o += 8;
                i += 8;
                continue;
            }
        }
        uint32_t c = static_cast<uint32_t>(wide[i++]);
        if (c > 0x10FFFF || IsSurrogate(c))
            c = kReplacement;
        if (c < 0x10000) {
            *o++ = static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return static_cast<size_t>(o - out);
}

} // namespace

std::u16string FromWide(std::wstring_view wide)
{
    size_t units = wide.size();
    for (const wchar_t c : wide)
        units += static_cast<uint32_t>(c) - 0x10000 <= 0x10FFFF - 0x10000;
    std::u16string out;
    out.reserve(units);
    char16_t piece[2 * kBridgePiece];
    for (size_t at = 0; at < wide.size(); at += kBridgePiece) {
        const size_t n = std::min(kBridgePiece, wide.size() - at);
        out.append(piece, WideToUnits(wide.data() + at, n, piece));
    }
    return out;
}

size_t ToWide(std::u16string_view text, wchar_t* out)
{
    wchar_t* o = out;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            uint32_t surrogates = 0;
            for (size_t k = 0; k < 8; ++k)
                surrogates |= (text[i + k] & 0xF800) == 0xD800;
            if (surrogates == 0) {
                for (size_t k = 0; k < 8; ++k)
                    o[k] = static_cast<wchar_t>(text[i + k]);
                o += 8;
                i += 8;
                continue;
            }
        }
        uint32_t c = text[i++];
        if (c >= 0xD800 && c <= 0xDBFF && i < n && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i] - 0xDC00);
            ++i;
        } else if (IsSurrogate(c)) {
            c = kReplacement;
        }
        *o++ = static_cast<wchar_t>(c);
    }
    return static_cast<size_t>(o - out);
}

std::wstring ToWide(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    wchar_t piece[kBridgePiece + 1];
    size_t at = 0;
    while (at < text.size()) {
        size_t n = std::min(kBridgePiece, text.size() - at);
        // A pair is never cut between two pieces.
        if (at + n < text.size() && text[at + n - 1] >= 0xD800 && text[at + n - 1] <= 0xDBFF)
            ++n;
        out.append(piece, ToWide(text.substr(at, n), piece));
        at += n;
    }
    return out;
}

int64_t LeadingInteger(std::u16string_view text)
{
    const std::string s = LeadingAscii(text);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(s[i] - '0');
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    if (overflow || magnitude > limit)
        magnitude = limit;
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

double LeadingReal(std::u16string_view text)
{
    std::string s = LeadingAscii(text);
    size_t start = 0;
    if (!s.empty() && s[0] == '+')
        start = 1;
    double value = 0;
    const auto result = std::from_chars(s.data() + start, s.data() + s.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range: the sign of the text, at the real's bound.
        const bool negative = start < s.size() && s[start] == '-';
        const size_t e = s.find_first_of("eE");
        const bool tiny = e != std::string::npos && e + 1 < s.size() && s[e + 1] == '-';
        if (tiny)
            return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (result.ec != std::errc())
        return 0;
    // Infinity and NaN spellings are not numbers in a text field.
    if (!std::isfinite(value))
        return 0;
    return value;
}

bool LeadingBool(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsWhite(text[i]))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const char16_t c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

} // namespace pf
