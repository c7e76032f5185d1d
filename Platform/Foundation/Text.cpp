#include "Platform/Foundation/Text.h"

#include "Engine/Base/Charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// An ICU converter that stops at the first invalid, unmapped or cut-off
// sequence instead of substituting.
ConverterPtr OpenStrict(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr conv(ucnv_open(name, &status));
    if (U_FAILURE(status))
        return nullptr;
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return nullptr;
    return conv;
}

std::optional<std::u16string> DecodeWithICU(const char* name, const char* bytes, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    ConverterPtr conv = OpenStrict(name);
    if (!conv)
        return std::nullopt;
    // No encoding here makes more UTF-16 units than bytes, but a short input
    // of a multi-byte code can make up to two units per byte.
    std::u16string out(size * 2 + 2, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), bytes,
                                    static_cast<int32_t>(size), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> EncodeWithICU(const char* name, std::u16string_view text)
{
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4))
        return std::nullopt;
    ConverterPtr conv = OpenStrict(name);
    if (!conv)
        return std::nullopt;
    std::string out(text.size() * 4 + 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                      static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.resize(static_cast<size_t>(n));
    return out;
}

bool HasUnpairedSurrogate(std::u16string_view text)
{
    bool bad = false;
    for (size_t i = 0; i < text.size() && !bad; ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                ++i;
            else
                bad = true;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            bad = true;
        }
    }
    return bad;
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
    std::vector<wchar_t> wide(utf8.size() + 1);
    const long n = DecodeReplacing(&DecodeUTF8, reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(),
                                   wide.data());
    if (n < 0)
        return std::u16string();
    return FromWide(std::wstring_view(wide.data(), static_cast<size_t>(n)));
}

std::string ToUTF8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](uint32_t c) { AppendUTF8(out, c); });
    return out;
}

std::u16string FromWide(std::wstring_view wide)
{
    std::u16string out;
    out.reserve(wide.size());
    for (wchar_t c : wide)
        AppendCodePoint(out, static_cast<uint32_t>(c));
    return out;
}

std::wstring ToWide(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](uint32_t c) { out.push_back(static_cast<wchar_t>(c)); });
    return out;
}

std::optional<std::u16string> Decode(const void* bytes, size_t size, uint32_t encoding)
{
    const char* p = static_cast<const char*>(bytes);
    if (!p && size != 0)
        return std::nullopt;
    switch (encoding) {
    case kEncodingUTF8:
        return FromUTF8Strict(std::string_view(p, size));
    case kEncodingASCII: {
        std::u16string out;
        out.reserve(size);
        for (size_t i = 0; i < size; ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c >= 0x80)
                return std::nullopt;
            out.push_back(c);
        }
        return out;
    }
    case kEncodingISOLatin1: {
        std::u16string out;
        out.reserve(size);
        for (size_t i = 0; i < size; ++i)
            out.push_back(static_cast<unsigned char>(p[i]));
        return out;
    }
    case kEncodingUTF16: {
        if (size >= 2) {
            const unsigned char b0 = static_cast<unsigned char>(p[0]), b1 = static_cast<unsigned char>(p[1]);
            if (b0 == 0xFF && b1 == 0xFE)
                return DecodeWithICU("UTF-16LE", p + 2, size - 2);
            if (b0 == 0xFE && b1 == 0xFF)
                return DecodeWithICU("UTF-16BE", p + 2, size - 2);
        }
        return DecodeWithICU("UTF-16BE", p, size);
    }
    case kEncodingUTF16BE:
        return DecodeWithICU("UTF-16BE", p, size);
    case kEncodingUTF16LE:
        return DecodeWithICU("UTF-16LE", p, size);
    case kEncodingUTF32: {
        if (size % 4 != 0)
            return std::nullopt;
        std::u16string out;
        out.reserve(size / 4);
        for (size_t i = 0; i < size; i += 4) {
            char32_t c;
            std::memcpy(&c, p + i, 4);
            if (c > 0x10FFFF || IsSurrogate(c))
                return std::nullopt;
            AppendCodePoint(out, c);
        }
        return out;
    }
    case kEncodingGB18030:
    case kEncodingGB18030Number:
        return DecodeWithICU("GB18030", p, size);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> Encode(std::u16string_view text, uint32_t encoding)
{
    switch (encoding) {
    case kEncodingUTF8:
        if (HasUnpairedSurrogate(text))
            return std::nullopt;
        return ToUTF8(text);
    case kEncodingASCII:
    case kEncodingISOLatin1: {
        const char16_t limit = encoding == kEncodingASCII ? 0x80 : 0x100;
        std::string out;
        out.reserve(text.size());
        for (char16_t c : text) {
            if (c >= limit)
                return std::nullopt;
            out.push_back(static_cast<char>(c));
        }
        return out;
    }
    case kEncodingUTF16:
    case kEncodingUTF16BE:
        return EncodeWithICU("UTF-16BE", text);
    case kEncodingUTF16LE:
        return EncodeWithICU("UTF-16LE", text);
    case kEncodingUTF32: {
        if (HasUnpairedSurrogate(text))
            return std::nullopt;
        const std::wstring wide = ToWide(text);
        return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    }
    case kEncodingGB18030:
    case kEncodingGB18030Number:
        return EncodeWithICU("GB18030", text);
    default:
        return std::nullopt;
    }
}

namespace {

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::u16string MapCase(std::u16string_view text, const char* locale, CaseMapper mapper)
{
    if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4))
        return std::u16string(text);
    std::u16string out(text.size() * 3 + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = mapper(out.data(), static_cast<int32_t>(out.size()), text.data(),
                             static_cast<int32_t>(text.size()), locale ? locale : "", &status);
    if (U_FAILURE(status))
        return std::u16string(text);
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace

std::u16string ToUpper(std::u16string_view text, const char* locale)
{
    return MapCase(text, locale, &u_strToUpper);
}

std::u16string ToLower(std::u16string_view text, const char* locale)
{
    return MapCase(text, locale, &u_strToLower);
}

int CompareCaseInsensitive(std::u16string_view a, std::u16string_view b)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t r = u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                       static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &status);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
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
