// Small text operations shared by the format engines.
#pragma once

#include <cstdint>
#include <memory>

class CWideString;

// Resolves backslash escapes in place: "\\\\" is one backslash, a backslash and
// four characters is the character of that hexadecimal value (non-digits
// count as 0; a value of 0 ends the text), a backslash with only one to three
// characters after it cuts the text there, and a final backslash is dropped.
void UnescapeBackslashes(CWideString& text);

// Index of the first character at or after start that differs from c; -1
// when the text ends first, start lies outside the text, or the text is null.
int FindCharNotEqual(const char* text, int start, char c);

constexpr int kDataRecordNameSize = 32;

// A named block of bytes.
struct CDataRecord {
    wchar_t name[kDataRecordNameSize] = {};
    int32_t length = 0;
    std::unique_ptr<uint8_t[]> data; // null when empty
};

// Deep copy of source into destination: the destination's bytes are released,
// the source's copied when it has some, then the name (at most 31 characters).
// 0, or 8 when memory runs out (the destination then holds no bytes).
int CopyDataRecord(const CDataRecord& source, CDataRecord& destination);

// Wide-string helpers of page text: reading text back from drawn pieces,
// searching it and splitting it into words. Text is UTF-32, so surrogates
// are only ones that arrived unjoined from UTF-16 sources.

#include <string>
#include <vector>

inline bool XEKIsHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool XEKIsLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Either half of a surrogate pair.
inline bool XEKIsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
// The code point of a pair; 0 when high or low is not the right half.
inline uint32_t XEKCombineSurrogates(uint32_t high, uint32_t low)
{
    if (!XEKIsHighSurrogate(high) || !XEKIsLowSurrogate(low))
        return 0;
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
// ASCII letters and digits only: what whole-word matching treats as a
// word character.
inline bool XEKIsAsciiAlnum(uint32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool XEKIsAsciiLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// ASCII upper case to lower case; everything else unchanged.
inline uint32_t XEKFoldAscii(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Removes every CR and LF in place.
void XEKRemoveLineBreaks(std::wstring& text);
// Replaces the Latin ligatures U+FB00-U+FB06 by their letters.
void XEKExpandLigatures(std::wstring& text);
// Every maximal run of characters other than the space, in order; leading,
// trailing and repeated spaces make no empty words. Works on any sequence
// of characters (wide strings, code point vectors).
template <class Sequence>
void XEKSplitWordsOf(const Sequence& text, std::vector<Sequence>& out)
{
    out.clear();
    Sequence word;
    for (auto c : text) {
        if (static_cast<uint32_t>(c) == 0x20) {
            if (!word.empty())
                out.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        out.push_back(std::move(word));
}
inline void XEKSplitWords(const std::wstring& text, std::vector<std::wstring>& out) { XEKSplitWordsOf(text, out); }
// Position of the earliest occurrence at or after from of any needle, with
// the needle found; -1 and null for an empty text or list. On equal
// positions the needle listed first wins.
int XEKFindFirstOf(const std::wstring& text, const std::vector<std::wstring>& needles, int from,
                   const std::wstring** needle);
// Lower-cases every character in place with the platform's wide mapping.
void XEKToLower(std::wstring& text);
// Character normalisation and width folding of text drawing and search:
// hooks that leave the text as it is.
inline uint32_t XEKNormalizeChar(uint32_t c) { return c; }
inline void XEKFoldWidth(std::wstring&) {}
