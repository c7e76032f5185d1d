// Plain-text books as wide text: the encoding is told from the bytes (UTF-8
// with or without a byte-order mark, else GBK, as Chinese TXT books usually
// are), and line ends are made uniform for the layout. A file whose bytes are
// not text (a binary file, a document of another format) is refused before
// anything is decoded, so that it never reaches the layout as garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine/Base/WideString.h"

enum class TxtEncoding {
    kUTF8,    // valid UTF-8 throughout (plain ASCII included)
    kUTF8Bom, // starts with the UTF-8 byte-order mark
    kGBK,     // anything else
};

// Bytes of a file above this size are refused: a book is read whole.
constexpr size_t kMaxTxtFileBytes = size_t{256} << 20;

// Text holds a control byte here and there (a stray form feed, the end-of-file
// mark of old DOS files); a binary file holds them everywhere. Above this
// share of all bytes a file is not taken for text.
constexpr double kMaxTxtControlShare = 0.02;

TxtEncoding DetectTxtEncoding(const uint8_t* data, size_t size);
const char* TxtEncodingName(TxtEncoding encoding);

// The share of bytes that plain text in UTF-8 or GBK does not hold: NUL, the
// C0 controls other than tab, line feed, vertical tab, form feed, carriage
// return and escape, and DEL. 0 for no bytes.
double TxtControlShare(const uint8_t* data, size_t size);

// Decodes the bytes in the detected encoding. Bytes that do not decode become
// U+FFFD, as does a NUL (the layout takes zero-terminated text); CR LF and a
// lone CR become LF. False only when memory runs out.
bool DecodeTxtBytes(const uint8_t* data, size_t size, CWideString& text, TxtEncoding* encoding);

// One plain-text book file, read whole and decoded.
class CTxtFile {
public:
    // Reads and decodes the file: 0, or a location code with a message naming
    // the file when it cannot be read, is not a regular file, is too large,
    // is not text, is UTF-16 or UTF-32 (not read yet) or memory runs out.
    // A failed open leaves the object empty.
    int Open(const std::string& path, std::string* error);

    const CWideString& GetText() const { return m_text; }
    TxtEncoding GetEncoding() const { return m_encoding; }
    uint64_t GetFileSize() const { return m_fileSize; }

private:
    CWideString m_text;
    TxtEncoding m_encoding = TxtEncoding::kUTF8;
    uint64_t m_fileSize = 0;
};
