/*
 * Converts wide text to UTF-8 or UTF-16 little-endian bytes, and holds the escape, entity and name
 * rules that go with it. Each wide character is handled as one whole code point, so surrogates
 * belong only to the 16-bit side and to escapes. Decoding UTF-16 therefore builds a wide string
 * first and hands it to the UTF-8 encoder. Encoded bytes are appended to the caller's string,
 * while pair joining rewrites its text in place.
 */
#include "Engine/VELM/XML/XmlText.h"

#include "Engine/Base/Charset.h"
#include "Engine/Base/WideString.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Takes the highest four bits first, so 0x00E9 becomes \00E9. Bits above the sixteenth are masked
// away, so a larger code must be split before it gets here.
size_t FormatEscape16(uint32_t unit, char* out)
{
    out[0] = '\\';
    for (int i = 0; i < 4; ++i)
        out[1 + i] = kHexDigits[(unit >> (12 - 4 * i)) & 0xF];
    return 5;
}

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

} // namespace

size_t FormatBackslashEscape(uint32_t c, char* out)
{
    if (c > 0x10FFFF)
        c = 0xFFFD;
    if (c <= 0xFFFF)
        return FormatEscape16(c, out);
    // The 20 bits left are shared between two units: 0x1F600 gives v = 0xF600, whose top ten bits
    // 0x3D make D83D and whose low ten 0x200 make DE00, written as \D83D\DE00.
    const uint32_t v = c - 0x10000;
    size_t n = FormatEscape16(0xD800 | (v >> 10), out);
    return n + FormatEscape16(0xDC00 | (v & 0x3FF), out + n);
}

void JoinSurrogatePairs(CWideString& text)
{
    const wchar_t* in = text.GetString();
    const size_t length = static_cast<size_t>(text.GetLength());
    size_t i = 0;
    // Looks for the first real pair, so a text without one is left untouched. Comparing i + 1 with
    // length, not i with length - 1, keeps an empty text from wrapping around.
    while (i + 1 < length && !(in[i] >= 0xD800 && in[i] <= 0xDBFF && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF))
        ++i;
    if (i + 1 >= length)
        return;
    std::wstring out(in, i);
    out.reserve(length);
    for (; i < length; ++i) {
        const uint32_t c = static_cast<uint32_t>(in[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length) {
            const uint32_t low = static_cast<uint32_t>(in[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00)));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner is kept as it is; the encoders below refuse it later.
        out.push_back(in[i]);
    }
    text = out.c_str();
}

const char* XmlEntityOf(uint32_t c)
{
    switch (c) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

bool AppendWideAsUTF8(std::string& out, const wchar_t* text, size_t count)
{
    size_t i = 0;
    while (i < count) {
        // Runs of ASCII go out a buffer at a time: most texts written are
        // a short name or number, and growing the string by each run would
        // clear the bytes before they are written.
        if (static_cast<uint32_t>(text[i]) < 0x80) {
            char narrow[64];
            size_t n = 0;
            // Eight characters at a time while they are all ASCII.
            while (i + 8 <= count && n + 8 <= sizeof narrow) {
                uint32_t any = 0;
                // A bit at 0x80 or above in one of the eight survives the OR, so a single test
                // covers them all. On a miss neither i nor n has moved, and the loop below takes
                // the ASCII characters before the odd one.
                for (size_t k = 0; k < 8; ++k)
                    any |= static_cast<uint32_t>(text[i + k]);
                if (any >= 0x80)
                    break;
                for (size_t k = 0; k < 8; ++k)
                    narrow[n + k] = static_cast<char>(text[i + k]);
                i += 8;
                n += 8;
            }
            while (i < count && n < sizeof narrow && static_cast<uint32_t>(text[i]) < 0x80)
                narrow[n++] = static_cast<char>(text[i++]);
            out.append(narrow, n);
            continue;
        }
        const uint32_t c = static_cast<uint32_t>(text[i++]);
        // A lone surrogate or a value past Unicode has no UTF-8 form: refuse
        // the text rather than write a replacement into the document.
        if (IsSurrogate(c) || c > 0x10FFFF)
            return false;
        AppendUTF8(out, c);
    }
    return true;
}

bool AppendWideAsUTF16LE(std::string& out, const wchar_t* text, size_t count)
{
    out.reserve(out.size() + 2 * count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (IsSurrogate(c) || c > 0x10FFFF)
            return false;
        // The high half goes out here and c becomes the low half, which the common lines below
        // write after it.
        if (c >= 0x10000) {
            const uint32_t v = c - 0x10000;
            const uint32_t high = 0xD800 | (v >> 10);
            out.push_back(static_cast<char>(high & 0xFF));
            out.push_back(static_cast<char>(high >> 8));
            c = 0xDC00 | (v & 0x3FF);
        }
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return true;
}

bool UTF16LEToUTF8(const uint8_t* bytes, size_t byteCount, std::string& out)
{
    // An odd last byte is dropped.
    const size_t units = byteCount / 2;
    std::wstring wide;
    wide.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = bytes[2 * i] | (uint32_t(bytes[2 * i + 1]) << 8);
        if (c == 0)
            break;
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units)
                return false;
            const uint32_t low = bytes[2 * i + 2] | (uint32_t(bytes[2 * i + 3]) << 8);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        wide.push_back(static_cast<wchar_t>(c));
    }
    // Pairs are joined and lone surrogates refused by now, so out gains nothing from a text that
    // is refused.
    return AppendWideAsUTF8(out, wide.data(), wide.size());
}

bool IsXmlName(const char* text)
{
    if (text == nullptr || *text == 0)
        return false;
    // Takes unsigned char because a plain char may be signed, and bytes of 0x80 and above would
    // then compare as negative.
    auto isStart = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    };
    auto isName = [&](unsigned char c) { return isStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    if (!isStart(static_cast<unsigned char>(text[0])))
        return false;
    for (const char* p = text + 1; *p; ++p)
        if (!isName(static_cast<unsigned char>(*p)))
            return false;
    return true;
}
