// Character conversion of the binary XML module. UTF-8 and UTF-32 convert
// through the engine's own lock-free UTF-8 code; the locale's character set
// goes through the base library's converter table (its code set found once
// per process there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Converter numbers.
constexpr int kSXCLocaleToWide = 0;
constexpr int kSXCUTF8ToWide = 1;
constexpr int kSXCWideToLocale = 2;
constexpr int kSXCWideToUTF8 = 3;

// One conversion step in iconv's manner: the pointers advance over what was
// converted and the counts (bytes, on both sides) shrink. Returns 0, or -1
// for an unknown converter, an unusable converter or a conversion error
// (errno E2BIG when the output filled up).
int SXCCodeConvert(int converter, const char** in, size_t* inLeft, char** out, size_t* outLeft);

// Wide text (length in characters, -1 up to the terminator) as a new[]
// NUL-terminated byte string in UTF-8 or the locale's character set; null on
// a conversion error. An empty text gives an empty string.
char* SXCToNarrow(const wchar_t* text, bool toUtf8, int length);

// Appends UTF-8 bytes as wide characters; false (out then holds what came
// before the bad sequence) for bytes that are not UTF-8.
bool SXCAppendUTF8AsWide(std::wstring& out, const char* text, size_t length);

// Appends locale-encoded bytes as wide characters; false on a conversion error.
bool SXCAppendLocaleAsWide(std::wstring& out, const char* text, size_t length);
