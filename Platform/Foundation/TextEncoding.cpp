// The parts of the platform text that rest on ICU: decoding and encoding by
// encoding id, and case mapping. They live apart from the UTF conversions so
// that a program needing only those (the front end reads property lists)
// does not load ICU at start.
#include "Platform/Foundation/Text.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <cstring>
#include <limits>
#include <memory>

namespace pf {

namespace {

// Lets the early returns below close the converter without a call of their own.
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
    // ICU calls do nothing when status already holds a failure, so one check after both is enough.
    // Without these callbacks ICU would substitute a character and report success.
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
    // The count leaves out the terminator, so the spare room is cut off here.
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
    // Four bytes per UTF-16 unit covers the longest GB18030 form; a surrogate pair takes four
    // bytes for its two units. Three units get 16 bytes.
    std::string out(text.size() * 4 + 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                      static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.resize(static_cast<size_t>(n));
    return out;
}

// Encode asks this first because ToUTF8 and ToWide would quietly turn a lone surrogate into
// U+FFFD. D83D DE00 passes as a pair; DE00 D83D fails at its first unit.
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

} // namespace

std::optional<std::u16string> Decode(const void* bytes, size_t size, uint32_t encoding)
{
    const char* p = static_cast<const char*>(bytes);
    // A null pointer is accepted for empty input only.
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
    // Each byte value is its own code point, so no input can fail.
    case kEncodingISOLatin1: {
        std::u16string out;
        out.reserve(size);
        for (size_t i = 0; i < size; ++i)
            out.push_back(static_cast<unsigned char>(p[i]));
        return out;
    }
    case kEncodingUTF16: {
        if (size >= 2) {
            // FF FE 41 00 is read as little-endian and gives "A"; FE FF 00 41 gives the same
            // through the other branch. The two mark bytes are skipped, not decoded.
            const unsigned char b0 = static_cast<unsigned char>(p[0]), b1 = static_cast<unsigned char>(p[1]);
            if (b0 == 0xFF && b1 == 0xFE)
                return DecodeWithICU("UTF-16LE", p + 2, size - 2);
            if (b0 == 0xFE && b1 == 0xFF)
                return DecodeWithICU("UTF-16BE", p + 2, size - 2);
        }
        // Also reached by input shorter than a mark: empty input gives empty text, while a single
        // byte is a cut-off unit and fails.
        return DecodeWithICU("UTF-16BE", p, size);
    }
    // With the order named by the id, all bytes go to the converter; only the case above looks for
    // a mark.
    case kEncodingUTF16BE:
        return DecodeWithICU("UTF-16BE", p, size);
    case kEncodingUTF16LE:
        return DecodeWithICU("UTF-16LE", p, size);
    case kEncodingUTF32: {
        if (size % 4 != 0)
            return std::nullopt;
        std::wstring wide(size / 4, L'\0');
        // Copied rather than cast, since the bytes need not be aligned for wchar_t. The test keeps
        // a null p away from memcpy.
        if (size != 0)
            std::memcpy(wide.data(), p, size);
        // Checked here because FromWide would replace a bad value with U+FFFD where this function
        // has to fail.
        for (const wchar_t c : wide) {
            const uint32_t v = static_cast<uint32_t>(c);
            if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
                return std::nullopt;
        }
        return FromWide(wide);
    }
    case kEncodingGB18030:
    case kEncodingGB18030Number:
        return DecodeWithICU("GB18030", p, size);
    case kEncodingMacOSRoman:
        return DecodeWithICU("macintosh", p, size);
    case kEncodingISO2022JP:
        return DecodeWithICU("ISO-2022-JP", p, size);
    case kEncodingGBK:
        return DecodeWithICU("windows-936-2000", p, size);
    case kEncodingBig5:
        return DecodeWithICU("windows-950-2000", p, size);
    case kEncodingBig5E:
        // ICU has no table of its own for the ETen extensions; the HKSCS
        // table holds them (kana, Cyrillic, the box drawings of row F9) on
        // top of plain Big5.
        return DecodeWithICU("ibm-1375_P100-2008", p, size);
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
        // The first unit value with no form in the encoding. Surrogates lie far above both limits,
        // so they are refused without a separate test.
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
    // Plain UTF-16 is written big-endian without a mark, the order Decode assumes when it finds
    // none.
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
    // The older font-table encodings end here as well: Decode reads them, but they are not
    // written.
    default:
        return std::nullopt;
    }
}

namespace {

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::u16string MapCase(std::u16string_view text, const char* locale, CaseMapper mapper)
{
    // The limit keeps the tripled buffer size below within int32_t, which ICU uses for lengths.
    // Longer text comes back unmapped, as does text for which ICU reports an error.
    if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4))
        return std::u16string(text);
    // Full mapping can lengthen text, up to three units for one. A lone sharp s gets a buffer of 4
    // and upper-cases to 2 units, and the resize below trims the rest.
    std::u16string out(text.size() * 3 + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    // A null locale becomes the empty name, which is ICU's root locale; null itself would select
    // the machine's default and make results vary between systems.
    const int32_t n = mapper(out.data(), static_cast<int32_t>(out.size()), text.data(),
                             static_cast<int32_t>(text.size()), locale ? locale : "", &status);
    if (U_FAILURE(status))
        return std::u16string(text);
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace

std::u16string ToUpper(std::u16string_view text, const char* locale) { return MapCase(text, locale, &u_strToUpper); }

std::u16string ToLower(std::u16string_view text, const char* locale) { return MapCase(text, locale, &u_strToLower); }

int CompareCaseInsensitive(std::u16string_view a, std::u16string_view b)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t r = u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                       static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &status);
    // ICU promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace pf
