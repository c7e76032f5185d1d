// Which engine a book goes to: the format is told from the file's first
// bytes and, where they show no signature, from its name's extension. Files
// of other kinds (images, archives, programs) are told apart too, so that the
// front end can say what a file is instead of reading it as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class BookFormat {
    kTxt, // no signature: the TXT engine decides whether it is text
    kPdf,
    kEpub,
    kVelm,
    kOther, // a file of a known kind that is no book
};

// Bytes of the file's start that identification looks at. A PDF header may
// stand anywhere in them.
constexpr size_t kBookHeadBytes = 1024;

// The format of a file from up to kBookHeadBytes of its start and its name.
// For kOther, *kind names what the file is ("a PNG image").
BookFormat IdentifyBook(const uint8_t* head, size_t size, const std::string& fileName, std::string* kind);

// "TXT", "PDF", "EPUB", "VELM"; empty for kOther.
const char* BookFormatName(BookFormat format);
