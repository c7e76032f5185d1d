// Plain-text books as wide text: the encoding is told from the bytes (UTF-8
// with or without a byte-order mark, else GBK, as Chinese TXT books usually
// are), and line ends are made uniform for the layout.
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

TxtEncoding DetectTxtEncoding(const uint8_t* data, size_t size);
const char* TxtEncodingName(TxtEncoding encoding);

// Decodes the bytes in the detected encoding. Bytes that do not decode become
// U+FFFD, as does a NUL (the layout takes zero-terminated text); CR LF and a
// lone CR become LF. False only when memory runs out.
bool DecodeTxtBytes(const uint8_t* data, size_t size, CWideString& text, TxtEncoding* encoding);

// Reads and decodes a whole file; on failure a message naming the file.
bool ReadTxtFile(const std::string& path, CWideString& text, TxtEncoding* encoding, std::string* error);
