// Reading numbers and flags from text. These parsers never fail on bad
// characters: they stop at the first one they cannot use. The decimal parser
// is the engine's own and ignores the locale's decimal separator, so text
// written by one part of the engine reads back the same everywhere.
#pragma once

#include <cstdint>

class CWideString;

// Decimal number with optional sign, fraction and exponent (the exponent's
// magnitude is capped at 308). *end, when given, receives the first character
// not used.
double StringToDouble(const char* text, const char** end = nullptr);
// The same on wide text; a null text gives 0.
double WideStringToDouble(const wchar_t* text, const wchar_t** end = nullptr);
double NarrowToDouble(const char* text, const char** end = nullptr);
double WideToDouble(const wchar_t* text, const wchar_t** end = nullptr);

// Spaces and tabs, an optional sign, then decimal digits up to the first
// non-digit; 0 without digits. Values beyond the int range saturate at
// INT_MAX or INT_MIN.
int WideToInt(const wchar_t* text);
int WideToInt2(const wchar_t* text);
// wcstol with base 0 ("0x" hexadecimal, leading-zero octal); a negative value
// gives 0 and a value beyond INT_MAX gives INT_MAX.
int WideToNonNegativeInt(const wchar_t* text);

// True when the first character that is not a space is 'T' or 't'.
bool ParseBoolText(const wchar_t* text);
// The one reader of hexadecimal digits, inline for the lexers and codecs
// that call it per byte (a char, a byte as int or a wide character).
constexpr bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}
// 0-15 for a hexadecimal digit of either case, 0 for anything else (ask
// IsHexDigit first where anything else is an error).
constexpr int HexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return 0;
}
// Up to two hexadecimal digits after optional white space; 0 when none.
int ScanHexByte(const wchar_t* text);
// Zero-fills buffer, then converts pairs of hexadecimal characters (high digit
// first) into min(length / 2, size) bytes; an odd last character is ignored.
void HexTextToBytes(const CWideString& text, uint8_t* buffer, int size);
