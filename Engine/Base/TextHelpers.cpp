/*
 * Small edits and searches on wide and narrow text, plus a deep copy for named byte records. The
 * functions are independent of each other and keep no state between calls. Escapes and ligatures
 * are resolved by building a second string and putting it back, and both functions return early
 * when the text has nothing to replace.
 */
#include "Engine/Base/TextHelpers.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/WideString.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>
#include <string>

void UnescapeBackslashes(CWideString& text)
{
    const wchar_t* in = text.GetString();
    const size_t length = static_cast<size_t>(text.GetLength());
    if (std::wcschr(in, L'\\') == nullptr)
        return;
    std::wstring out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (in[i] != L'\\') {
            out.push_back(in[i]);
            continue;
        }
        const size_t after = length - i - 1;
        if (after == 0)
            break;
        if (in[i + 1] == L'\\') {
            out.push_back(L'\\');
            ++i;
            continue;
        }
        if (after < 4)
            break;
        // For the digits 0041 the value runs 0, 0, 4 and then 4 * 16 + 1 = 65, the letter A.
        wchar_t value = 0;
        for (size_t k = 1; k <= 4; ++k)
            value = static_cast<wchar_t>(value * 16 + HexDigitValue(in[i + k]));
        out.push_back(value);
        // With the loop's own increment this steps over the backslash and its four digits.
        i += 4;
    }
    // Assigning through c_str() stops at the first zero, which is how an escape of value 0 ends
    // the text.
    text = out.c_str();
}

int FindCharNotEqual(const char* text, int start, char c)
{
    if (text == nullptr || start < 0)
        return -1;
    // Walk up to start first, so that a start past the end reads nothing
    // beyond the terminator.
    for (int i = 0; i < start; ++i) {
        if (text[i] == 0)
            return -1;
    }
    for (int i = start; text[i] != 0; ++i) {
        if (text[i] != c)
            return i;
    }
    return -1;
}

int CopyDataRecord(const CDataRecord& source, CDataRecord& destination)
{
    if (&source == &destination)
        return EngineResult::kOk;
    // Data and length are reset together, so a failed allocation below leaves them consistent. The
    // name is then still the old one.
    destination.data.reset();
    destination.length = 0;
    if (source.data != nullptr && source.length > 0) {
        destination.data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(source.length)]);
        if (destination.data == nullptr)
            return EngineResult::kOutOfMemory;
        std::memcpy(destination.data.get(), source.data.get(), static_cast<size_t>(source.length));
        destination.length = source.length;
    }
    size_t n = 0;
    // Copies at most 31 characters, which leaves room for the terminator and never runs off a
    // source name that has none.
    while (n + 1 < kDataRecordNameSize && source.name[n] != 0) {
        destination.name[n] = source.name[n];
        ++n;
    }
    destination.name[n] = 0;
    return EngineResult::kOk;
}

void XEKRemoveLineBreaks(std::wstring& text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }),
               text.end());
}

void XEKExpandLigatures(std::wstring& text)
{
    // Indexed by c - 0xFB00, so the entries must stay in code order without gaps: 0xFB03 picks
    // entry 3, "ffi".
    static const struct {
        wchar_t ligature;
        const wchar_t* letters;
    } kLigatures[] = {{0xFB00, L"ff"},  {0xFB01, L"fi"}, {0xFB02, L"fl"}, {0xFB03, L"ffi"},
                      {0xFB04, L"ffl"}, {0xFB05, L"st"}, {0xFB06, L"st"}};
    bool any = false;
    for (wchar_t c : text)
        any = any || (c >= 0xFB00 && c <= 0xFB06);
    if (!any)
        return;
    std::wstring out;
    out.reserve(text.size() + 8);
    for (wchar_t c : text) {
        if (c >= 0xFB00 && c <= 0xFB06)
            out += kLigatures[c - 0xFB00].letters;
        else
            out += c;
    }
    text.swap(out);
}

int XEKFindFirstOf(const std::wstring& text, const std::vector<std::wstring>& needles, int from,
                   const std::wstring** needle)
{
    if (needle != nullptr)
        *needle = nullptr;
    if (text.empty() || needles.empty() || from < 0)
        return -1;
    size_t best = std::wstring::npos;
    const std::wstring* found = nullptr;
    for (const std::wstring& candidate : needles) {
        // An empty needle would match at `from` itself and win over real matches further on.
        if (candidate.empty())
            continue;
        // A `from` beyond the end is harmless here: find answers npos and the result is -1.
        const size_t at = text.find(candidate, static_cast<size_t>(from));
        // Strictly earlier only: on a tie the needle listed first stays.
        if (at != std::wstring::npos && (best == std::wstring::npos || at < best)) {
            best = at;
            found = &candidate;
        }
    }
    if (found == nullptr)
        return -1;
    // Points at an element of `needles`, so it is valid only while that vector lives unchanged.
    if (needle != nullptr)
        *needle = found;
    return static_cast<int>(best);
}

void XEKToLower(std::wstring& text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}
