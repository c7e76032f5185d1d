/*
 * Prepares text for layout: picks a character set class for a character, applies the case
 * transforms and builds list markers. The transforms touch ASCII letters alone and swap one
 * character for another in place, so a text keeps its length. TransformChangesText lets a caller
 * find out beforehand whether a transform could matter. List markers are five characters wide, and
 * one that cannot be written stays blank, which EPKIsBlankMarker detects.
 */
#include "Engine/EPUB/Layout/TextRuns.h"

#include <cstdint>
#include <cwchar>

namespace {

// Space, tab, line feed, carriage return, form feed, then ASCII punctuation
// and digits: 48 characters.
constexpr wchar_t kWordSeparators[] = L" \t\n\r\f~!@#$%^&*()_ |`1234567890-=\\{}[]:\";'<>?,./'";

bool IsLower(wchar_t ch) { return ch >= L'a' && ch <= L'z'; }
bool IsUpper(wchar_t ch) { return ch >= L'A' && ch <= L'Z'; }

} // namespace

int EPKCharsetClass(wchar_t ch)
{
    auto cp = static_cast<uint32_t>(ch);
    // The second range covers the bullets of ListMarkerText, such as 0x2022, so they take class 0
    // like Latin text.
    if (cp < 0x780 || (cp >= 0x1D00 && cp <= 0x2DDF)) return 0;
    return 134;
}

bool EPKIsWordSeparator(wchar_t ch)
{
    // wcschr also finds the terminating zero, so without this test 0 would count as a separator.
    if (ch == 0) return false;
    return std::wcschr(kWordSeparators, ch) != nullptr;
}

// startAfterSeparator tells whether the text begins a word, which matters when a word is split
// over several calls. Stops at a zero character even before length.
void TransformText(wchar_t* text, int length, int mode, bool startAfterSeparator)
{
    if (!text) return;
    bool afterSeparator = startAfterSeparator;
    for (int i = 0; i < length && text[i] != 0; ++i) {
        wchar_t& ch = text[i];
        switch (mode) {
        case EPKTransformMode::kLowercase:
            if (IsUpper(ch)) ch = ch - L'A' + L'a';
            break;
        case EPKTransformMode::kUppercase:
            if (IsLower(ch)) ch = ch - L'a' + L'A';
            break;
        case EPKTransformMode::kCapitalize:
            if (afterSeparator && IsLower(ch)) ch = ch - L'a' + L'A';
            // Digits and apostrophes are separators too, so at the start of a word "o'neil"
            // becomes "O'Neil" and "3d" becomes "3D".
            afterSeparator = static_cast<uint32_t>(ch) <= 127 && EPKIsWordSeparator(ch);
            break;
        default: return;
        }
    }
}

bool TransformChangesText(const wchar_t* text, int length, int mode)
{
    if (!text) return false;
    for (int i = 0; i < length && text[i] != 0; ++i) {
        wchar_t ch = text[i];
        switch (mode) {
        case EPKTransformMode::kLowercase:
            if (IsUpper(ch)) return true;
            break;
        case EPKTransformMode::kUppercase:
            if (IsLower(ch)) return true;
            break;
        case EPKTransformMode::kCapitalize:
            // Word starts are not tracked here, so any ASCII letter gives true: the text may
            // change, while false means it surely does not.
            if (IsLower(ch) || IsUpper(ch)) return true;
            break;
        default: return false;
        }
    }
    return false;
}

CWideString ListMarkerText(int type, int n)
{
    // The symbol or last digit sits at index 2 and the full stop at index 3.
    wchar_t marker[6] = L"     ";
    auto numbered = [&](wchar_t ch) {
        marker[2] = ch;
        marker[3] = L'.';
    };
    switch (type) {
    case EPKListStyle::kDisc: marker[2] = 0x2022; break;
    case EPKListStyle::kCircle: marker[2] = 0x25E6; break;
    case EPKListStyle::kSquare: marker[2] = 0x25AA; break;
    case EPKListStyle::kLowerRoman:
        // Each of these numerals is a single character, from 0x2170 for one to 0x2179 for ten;
        // numbers outside the range leave the marker blank.
        if (n >= 1 && n <= 10) numbered(static_cast<wchar_t>(0x2170 + n - 1));
        break;
    case EPKListStyle::kUpperRoman:
        if (n >= 1 && n <= 12) numbered(static_cast<wchar_t>(0x2160 + n - 1));
        break;
    case EPKListStyle::kLowerGreek:
        if (n >= 1 && n <= 26) numbered(static_cast<wchar_t>(0x03B1 + n - 1));
        break;
    case EPKListStyle::kLowerLatin:
        if (n >= 1 && n <= 26) numbered(static_cast<wchar_t>(L'a' + n - 1));
        break;
    case EPKListStyle::kUpperLatin:
        if (n >= 1 && n <= 26) numbered(static_cast<wchar_t>(L'A' + n - 1));
        break;
    case EPKListStyle::kNone:
    case EPKListStyle::kArmenian:
    case EPKListStyle::kGeorgian: break;
    default:
        // decimal, decimal-leading-zero and anything unnamed count in digits
        if (n >= 1 && n <= 99) {
            // Just plain decimal hides the leading zero: 7 gives "7." there and "07." for the
            // other types, while 42 puts its 4 here and its 2 at index 2.
            marker[1] = (type == EPKListStyle::kDecimal && n < 10) ? L' ' : static_cast<wchar_t>(L'0' + n / 10);
            numbered(static_cast<wchar_t>(L'0' + n % 10));
        }
        break;
    }
    return CWideString(marker);
}

// A marker of length zero counts as blank too.
bool EPKIsBlankMarker(const CWideString& marker)
{
    for (int i = 0; i < marker.GetLength(); ++i)
        if (marker[static_cast<uint32_t>(i)] != L' ') return false;
    return true;
}
