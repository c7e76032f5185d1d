// What the parts of the file parser share: a lexer and an object parser over
// a window of the document file (or over decoded data), made for one step
// and gone when it ends, and the bounded number reading of the
// cross-reference syntax. Private to the parser's sources.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/PdfValue.h"

class CDPKByteStream;
class CDPKLexer;
class CDPKObjectParser;
class CDPKParser;

// White space of PDF syntax: space, tab, line feed, vertical tab, form feed,
// carriage return.
inline bool DPKIsWhiteSpace(int c) { return c == ' ' || (c >= 9 && c <= 13); }
inline bool DPKIsDigit(int c) { return c >= '0' && c <= '9'; }

// The decimal number in the digits of text[0, n) that start it (no sign),
// saturated at INT64_MAX / 10 so that no count of digits overflows; 0 when
// there are none.
int64_t DPKParseDigits(const char* text, int n);

// Saturates a 64-bit value into 32 bits.
inline int32_t DPKClampToInt32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v));
}

class CDPKSyntaxReader {
public:
    // Over a window of the parser's file at offset, length bytes (-1: to the
    // end of the file).
    CDPKSyntaxReader(CDPKParser& owner, CDPKByteStream* file, int32_t offset, int32_t length);
    // Over a byte stream of decoded data (an object stream); the source is
    // reset.
    CDPKSyntaxReader(CDPKParser& owner, CDPKByteStream* source);
    ~CDPKSyntaxReader();
    CDPKSyntaxReader(const CDPKSyntaxReader&) = delete;
    CDPKSyntaxReader& operator=(const CDPKSyntaxReader&) = delete;

    bool IsOpen() const { return m_objects != nullptr; }
    // Reads on from offset of the file with a new object parser (a reader
    // over a window kept for many reads); false when that cannot be made.
    bool Restart(int32_t offset);
    CDPKObjectParser& Objects() { return *m_objects; }
    CDPKByteStream* Source() const { return m_source; }
    // Reads "n g obj": the object number (an integer >= 0), the generation
    // (0-65535) and the marker; false, with nothing consumed beyond, for
    // anything else.
    bool ReadHeader(int& number, int& generation);
    // The next value, not decrypted.
    void Next(CDPKValue& out);

private:
    // Takes a reference on source and makes the lexer and the object parser
    // over it.
    void Start(CDPKParser& owner, CDPKByteStream* source);

    CDPKParser* m_owner = nullptr;
    CDPKByteStream* m_source = nullptr; // one reference
    CDPKLexer* m_lexer = nullptr;       // one reference
    CDPKObjectParser* m_objects = nullptr;
};
