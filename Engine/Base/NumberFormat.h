// Writing numbers as text. The fixed-point formatter is the engine's own: it
// always writes '.' and drops trailing fraction zeros, so 2.5 with three
// decimals is "2.5" and 3.0 is "3".
#pragma once

#include <cstdint>

class CWideString;

// Fixed-point text of value with at most `decimals` (0 to 6) fraction digits,
// halves rounded up. Writes "" when the text does not fit in size characters
// (terminator included) or the value is too large for the formatter.
void FormatDoubleDigits(double value, wchar_t* buffer, int size, int decimals);
void DoubleToWideText(double value, wchar_t* buffer, int size, int decimals);
void DoubleToNarrowText(double value, char* buffer, int size, int decimals);

constexpr int kIntToTextNoRoom = 22;

// Digits of value in radix 2 to 16 (lower-case letters), most significant
// first, terminated; a negative value gets a leading '-'. Returns 0, or
// kIntToTextNoRoom (leaving "") when the text does not fit in size - 1
// characters or the radix is out of range.
int IntToText(int64_t value, char* buffer, int size, int radix);
// The same into wide characters; returns the buffer.
wchar_t* WideIntToString(int64_t value, wchar_t* buffer, int size, int radix);

// FormatDoubleDigits into out; when that writes nothing (a value too large or
// not a number), printf's "%.<decimals>f" with trailing fraction zeros and a
// bare trailing point removed. Decimals above 6 count as 6.
void FormatDouble(double value, CWideString& out, int decimals);
// "%d".
void FormatInt(int value, CWideString& out);
void FormatInteger(int value, CWideString& out);
// "%u".
void FormatUnsigned(unsigned value, CWideString& out);
// "true" or "false".
void FormatBool(bool value, CWideString& out);
// Two upper-case hexadecimal digits per byte.
void FormatBytesHex(const uint8_t* bytes, int count, CWideString& out);
