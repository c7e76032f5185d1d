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
