/*
 * Converts text between wide characters and either UTF-8 or the locale's character set. One step
 * function picks the conversion by number and keeps iconv's habit of advancing pointers and
 * shrinking byte counts, and the helpers build on it. Appending widens the string first and trims
 * it afterwards, and narrowing to the locale allocates a guess and retries once. Narrowing to
 * UTF-8 skips the step function and builds the bytes directly.
 */
#include "Engine/VELM/SXC/SXCCodeConvert.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <memory>

#include "Engine/Base/Charset.h"
#include "Engine/VELM/XML/XmlText.h"

int SXCCodeConvert(int converter, const char** in, size_t* inLeft, char** out, size_t* outLeft)
{
    if (in == nullptr || *in == nullptr || inLeft == nullptr || out == nullptr || *out == nullptr || outLeft == nullptr)
        return -1;
    switch (converter) {
    case kSXCLocaleToWide:
        return CodeConvert(kConvLocaleToWide, in, inLeft, out, outLeft);
    case kSXCWideToLocale:
        return CodeConvert(kConvWideToLocale, in, inLeft, out, outLeft);
    case kSXCUTF8ToWide: {
        auto* wide = reinterpret_cast<wchar_t*>(*out);
        size_t room = *outLeft / sizeof(wchar_t);
        // DecodeUTF8 counts room in wide characters while the caller counts bytes, so the room
        // used is scaled back afterwards, on failure too.
        const size_t before = room;
        const int result = DecodeUTF8(in, inLeft, &wide, &room);
        *out += (before - room) * sizeof(wchar_t);
        *outLeft -= (before - room) * sizeof(wchar_t);
        return result;
    }
    case kSXCWideToUTF8: {
        // One character per round, and the pointers move only after its bytes are copied, so an
        // error leaves them at the character that failed. Trailing bytes too few for a wide
        // character stay counted in inLeft.
        while (*inLeft >= sizeof(wchar_t)) {
            wchar_t c;
            std::memcpy(&c, *in, sizeof c);
            std::string bytes;
            if (!AppendWideAsUTF8(bytes, &c, 1)) {
                errno = EILSEQ;
                return -1;
            }
            if (bytes.size() > *outLeft) {
                errno = E2BIG;
                return -1;
            }
            std::memcpy(*out, bytes.data(), bytes.size());
            *out += bytes.size();
            *outLeft -= bytes.size();
            *in += sizeof c;
            *inLeft -= sizeof c;
        }
        return 0;
    }
    default:
        return -1;
    }
}

char* SXCToNarrow(const wchar_t* text, bool toUtf8, int length)
{
    if (text == nullptr)
        return nullptr;
    const size_t count = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
    if (toUtf8) {
        std::string bytes;
        if (!AppendWideAsUTF8(bytes, text, count))
            return nullptr;
        char* result = new (std::nothrow) char[bytes.size() + 1];
        if (result == nullptr)
            return nullptr;
        std::memcpy(result, bytes.data(), bytes.size());
        result[bytes.size()] = 0;
        return result;
    }
    // A locale character uses at most a few bytes; one retry with twice the
    // room covers the rest.
    size_t capacity = 3 * count + 4;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The extra byte is for the terminator and is not counted in outLeft.
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity + 1]);
        if (!buffer)
            return nullptr;
        const char* in = reinterpret_cast<const char*>(text);
        size_t inLeft = count * sizeof(wchar_t);
        char* out = buffer.get();
        size_t outLeft = capacity;
        if (inLeft == 0) {
            buffer[0] = 0;
            return buffer.release();
        }
        const int result = SXCCodeConvert(kSXCWideToLocale, &in, &inLeft, &out, &outLeft);
        if (result >= 0 && inLeft == 0) {
            *out = 0;
            return buffer.release();
        }
        // Among errors, only a full output leads to another round: 10 characters get 34 bytes at
        // first and 67 on the retry.
        if (result < 0 && errno != E2BIG)
            return nullptr;
        capacity = 2 * (3 * count + 3) + 1;
    }
    return nullptr;
}

namespace {

// Narrow bytes through a converter into wide characters (a character never
// takes less than one byte).
bool AppendAsWide(int converter, std::wstring& out, const char* text, size_t length)
{
    if (length == 0)
        return true;
    const size_t base = out.size();
    out.resize(base + length);
    const char* in = text;
    size_t inLeft = length;
    char* o = reinterpret_cast<char*>(out.data() + base);
    size_t outLeft = length * sizeof(wchar_t);
    const int result = SXCCodeConvert(converter, &in, &inLeft, &o, &outLeft);
    // Cuts the string back to what was written, on failure too: two bytes that make one character
    // first grow it by two, then leave one.
    out.resize(base + (length * sizeof(wchar_t) - outLeft) / sizeof(wchar_t));
    return result >= 0 && inLeft == 0;
}

} // namespace

bool SXCAppendUTF8AsWide(std::wstring& out, const char* text, size_t length)
{
    return AppendAsWide(kSXCUTF8ToWide, out, text, length);
}

bool SXCAppendLocaleAsWide(std::wstring& out, const char* text, size_t length)
{
    return AppendAsWide(kSXCLocaleToWide, out, text, length);
}
