// Character rules and encodings shared by the DOM facade, the XML writer and
// their readers: which characters an XML part may hold, the backslash escape
// of a character that it may not, and UTF-8 / UTF-16 forms of wide text with
// characters above U+FFFF kept whole (surrogate pairs on the 16-bit side).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CWideString;

// TAB, LF, CR, U+0020-U+D7FF and U+E000-U+FFFD: everything an XML part may
// carry as text. Codes above U+FFFF are held back too, so that a part never
// depends on a reader's handling of 4-byte sequences.
inline bool IsXmlAllowedChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

// The entity that stands for one of the five markup characters (quotation
// mark, ampersand, apostrophe, less-than and greater-than sign); null for any
// other character.
const char* XmlEntityOf(uint32_t c);

// The backslash escape of one character: a backslash and four uppercase hex
// digits, or for a code above U+FFFF the escapes of its two UTF-16 surrogates
// (four digits cannot hold it). Codes beyond U+10FFFF, which have no
// surrogates, are escaped as U+FFFD. Writes at most kBackslashEscapeMax bytes
// and returns the count; no terminator.
constexpr size_t kBackslashEscapeMax = 10;
size_t FormatBackslashEscape(uint32_t c, char* out);

// Joins every high surrogate directly followed by a low surrogate into the
// character the pair stands for; what the unescaping of an escaped pair
// leaves behind.
void JoinSurrogatePairs(CWideString& text);

// Appends the UTF-8 form of count characters; false (out then holds what was
// appended before the bad character) for a surrogate or a code beyond
// U+10FFFF, which have no UTF-8 form.
bool AppendWideAsUTF8(std::string& out, const wchar_t* text, size_t count);

// Appends the UTF-16 little-endian form of count characters, a code above
// U+FFFF as its surrogate pair; false as for AppendWideAsUTF8.
bool AppendWideAsUTF16LE(std::string& out, const wchar_t* text, size_t count);

// Decodes UTF-16 little-endian units (byteCount / 2 of them; a zero unit ends
// the text) into UTF-8, pairing surrogates; false for a lone surrogate.
bool UTF16LEToUTF8(const uint8_t* bytes, size_t byteCount, std::string& out);

// True when text (UTF-8, NUL-terminated) is an XML name: a name start
// character, then name characters. Bytes of 0x80 and above are taken as
// name characters; the text must still be valid UTF-8 where it is decoded.
bool IsXmlName(const char* text);
