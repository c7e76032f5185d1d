// The text rules of the element feed: character-set classes that cut runs
// (each class gets its own font), the case transforms of text-transform, the
// word separators of capitalisation, and the text of list markers.
#pragma once

#include "Engine/Base/WideString.h"

// Character-set class of a code point: 0 (Western, also the phonetic and
// symbol blocks U+1D00..U+2DDF) or 134 (everything else, served by the CJK
// fonts).
int EPKCharsetClass(wchar_t ch);

// The 48 separators after which capitalisation starts a word (digits and
// most ASCII punctuation included, the plus sign not).
bool EPKIsWordSeparator(wchar_t ch);

// text-transform modes as the style stores them.
namespace EPKTransformMode {
constexpr int kCapitalize = 2;
constexpr int kUppercase = 3;
constexpr int kLowercase = 4;
} // namespace EPKTransformMode

// Changes ASCII letters in place up to a NUL or length. In capitalise mode a
// letter after a separator (or at the start with startAfterSeparator) is
// raised.
void TransformText(wchar_t* text, int length, int mode, bool startAfterSeparator);
// Whether the transform would change any letter of the text.
bool TransformChangesText(const wchar_t* text, int length, int mode);

// list-style-type ids as the style stores them.
namespace EPKListStyle {
constexpr int kNone = 1;
constexpr int kDisc = 2;
constexpr int kCircle = 3;
constexpr int kSquare = 4;
constexpr int kDecimal = 5;
constexpr int kDecimalLeadingZero = 6;
constexpr int kLowerRoman = 7;
constexpr int kUpperRoman = 8;
constexpr int kLowerGreek = 9;
constexpr int kLowerLatin = 10; // also lower-alpha
constexpr int kUpperLatin = 11; // also upper-alpha
constexpr int kArmenian = 12;
constexpr int kGeorgian = 13;
} // namespace EPKListStyle

// Five characters, the marker at index 2 (numbers: tens at 1, units at 2,
// "." at 3); five spaces when the ordinal is out of the type's range.
CWideString ListMarkerText(int listStyleType, int ordinal);
bool EPKIsBlankMarker(const CWideString& marker);
