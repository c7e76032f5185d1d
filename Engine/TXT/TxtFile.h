// What the front end takes for a plain-text file at all: a file whose bytes
// are not text (a binary file, a document of another format) is refused
// before a book is opened, so that it never reaches the layout as garbage.
// Codings, decoding and blocks are the reading kit's TXT engine's.
#pragma once

#include <cstddef>
#include <cstdint>

// Text holds a control byte here and there (a stray form feed, the end-of-file
// mark of old DOS files); a binary file holds them everywhere. Above this
// share of all bytes a file is not taken for text.
constexpr double kMaxTxtControlShare = 0.02;

// The share of bytes that plain text in UTF-8 or GB 18030 does not hold:
// NUL, the C0 controls other than tab, line feed, vertical tab, form feed,
// carriage return and escape, and DEL. 0 for no bytes.
double TxtControlShare(const uint8_t* data, size_t size);
