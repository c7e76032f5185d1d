// Byte searches over a plain-text book's raw bytes: delimiters (the bytes
// after which a block may be cut) and line terminators. All results are
// indices into the buffer, kMKTxtNotFound when there is nothing.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int32_t kMKTxtNotFound = 0x7FFFFFFF;

// Tab, LF, CR and space: in GB 18030 and UTF-8 these byte values never occur
// inside a multi-byte character, so a cut just after one is on a character
// boundary.
constexpr bool isTxtDelimiterByte(uint8_t b) { return b == 0x09 || b == 0x0A || b == 0x0D || b == 0x20; }

// Index of the first delimiter byte.
int32_t findDelimiterIndex(std::string_view bytes);
// Index just after the last delimiter byte.
int32_t reversefindDelimiterIndex(std::string_view bytes);
// From start: the index of an LF; at a CR, the index of the LF right after it
// when there is one, else of the CR itself.
int32_t findNextLineBreakFromStart(std::string_view bytes, int32_t start);
// Index of the last LF or CR byte.
int32_t reverseFindFirstLineBreak(std::string_view bytes);
int32_t findFirstLineBreak(std::string_view bytes);
