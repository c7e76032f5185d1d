// Platform text: UTF-16 in std::u16string, so lengths and ranges count UTF-16
// units as the application's text does. Bridges to the engine's UTF-8 and
// UTF-32 (wide) text, strict decoding of bytes by encoding id, case mapping
// and the leading-number reads of text fields. Decoding, encoding and case
// mapping go through ICU and are built apart (TextEncoding.cpp), so that a
// program using only the UTF bridges does not load it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pf {

// Encoding ids as the application stores them.
constexpr uint32_t kEncodingASCII = 1;
constexpr uint32_t kEncodingUTF8 = 4;
constexpr uint32_t kEncodingISOLatin1 = 5;
constexpr uint32_t kEncodingUTF16 = 10; // byte order from the mark, big-endian without one
constexpr uint32_t kEncodingUTF16BE = 0x90000100;
constexpr uint32_t kEncodingUTF16LE = 0x94000100;
constexpr uint32_t kEncodingUTF32 = 0x8C000100; // the engine's wide text, machine order
constexpr uint32_t kEncodingGB18030 = 0x80000632;
constexpr uint32_t kEncodingGB18030Number = 1586; // the same encoding under its table number
// The older encodings of font name tables (decoding only).
constexpr uint32_t kEncodingMacOSRoman = 30;
constexpr uint32_t kEncodingISO2022JP = 21;
constexpr uint32_t kEncodingGBK = 0x80000421;   // code page 936
constexpr uint32_t kEncodingBig5 = 0x80000423;  // code page 950
constexpr uint32_t kEncodingBig5E = 0x80000A06; // Big5 with the ETen extensions

// UTF-8 to platform text. The strict form gives no value when any byte is not
// UTF-8; the other puts U+FFFD for each bad byte.
std::optional<std::u16string> FromUTF8Strict(std::string_view utf8);
std::u16string FromUTF8(std::string_view utf8);
// Platform text to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUTF8(std::u16string_view text);

// Wide (UTF-32) text to platform text and back, by code point: characters
// beyond U+FFFF become surrogate pairs and pairs join again. A wide value
// that is no character (a surrogate, above U+10FFFF) and an unpaired
// surrogate become U+FFFD.
std::u16string FromWide(std::wstring_view wide);
std::wstring ToWide(std::u16string_view text);
// The same into a caller's array of at least text.size() wide characters
// (never more are written); answers how many were.
size_t ToWide(std::u16string_view text, wchar_t* out);

// Decodes bytes in the encoding; no value when the encoding is unknown or any
// byte is invalid or cut off. A UTF-16 mark chooses the order and is dropped.
std::optional<std::u16string> Decode(const void* bytes, size_t size, uint32_t encoding);
// Encodes text; no value when the encoding is unknown or a character has no
// form in it.
std::optional<std::string> Encode(std::u16string_view text, uint32_t encoding);

// Full Unicode case mapping (a sharp s upper-cases to "SS"), in the root
// locale unless one is named ("tr" maps i to dotted capital I).
std::u16string ToUpper(std::u16string_view text, const char* locale = "");
std::u16string ToLower(std::u16string_view text, const char* locale = "");
// Case-folded comparison: <0, 0 or >0.
int CompareCaseInsensitive(std::u16string_view a, std::u16string_view b);

// The number at the start of text, after white space: an optional sign and
// decimal digits (and for the real form a fraction and an exponent). 0 when
// there is none; integers saturate at the 64-bit bounds.
int64_t LeadingInteger(std::u16string_view text);
double LeadingReal(std::u16string_view text);
// YES for a leading "Y", "y", "T", "t" or a digit 1-9 (after white space,
// a sign and zeros).
bool LeadingBool(std::u16string_view text);

} // namespace pf
