// The formats the kit reads, a record each: the format's name, the file name
// extensions it goes by, how its files are told by their first bytes, and
// its document engine. The scene makes its engines from the table, the
// library tells a book's format by name from it and the front end by name and
// bytes; a fifth format is one record here beside its engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CByteSpan;
class CMKBookPages;
class CMKDocEngine;
struct CMKPagesLayout;
struct CMKPagesOpen;

struct CMKBookFormat {
    // The kit's document type (kMKDocVELM, kMKDocPDF, kMKDocTXT, kMKDocEPUB).
    int32_t docType;
    // "VELM", "PDF", "TXT", "EPUB": what the library stores and shows.
    const char* name;
    // Lower-case extensions without the dot, the first the format's own;
    // ends with a null.
    const char* const* extensions;
    // Whether the file's first bytes are of this format (extension: the
    // name's, lower case). A format without a signature has none: it is
    // taken by its extension, or, for the format marked fallback, when
    // nothing else is told.
    bool (*sniff)(const CByteSpan& head, std::string_view extension);
    // The container the format's files are made in, when it is a common
    // kind of file of its own: a file of the container that the sniff does
    // not take is that kind of file ("a ZIP archive"), no book.
    bool (*container)(const CByteSpan& head);
    const char* containerKind;
    // A new engine of the format with its docType set.
    std::shared_ptr<CMKDocEngine> (*create)();
    // The book opened in a new engine of the format as pages at a layout,
    // with the password when one is given (CMKOpenBookPages).
    std::unique_ptr<CMKBookPages> (*openPages)(const std::u16string& path,
                                               const std::optional<std::u16string>& password,
                                               const CMKPagesLayout& layout, CMKPagesOpen* open);
    // Whether a book of the format may ask for a password when it opens.
    bool takesPassword;
    // The format of a file of no signature and no known extension.
    bool fallback;
};

// Every format, in the order signatures are looked at.
const CMKBookFormat* const* CMKBookFormats();
size_t CMKBookFormatCount();

// The format of a document type; null for another.
const CMKBookFormat* CMKBookFormatOfType(int32_t docType);
// The format a file name's extension names, in any case (ASCII letters fold);
// null for a name without one of the formats' extensions.
const CMKBookFormat* CMKBookFormatOfPath(std::u16string_view path);
const CMKBookFormat* CMKBookFormatOfPath(std::string_view path);

// Bytes of a file's start that identification looks at; a PDF header may
// stand anywhere in them.
constexpr size_t kMKBookHeadBytes = 1024;

// The format of a file from up to kMKBookHeadBytes of its start and its name:
// a signature decides, then a known kind of file that is no book (null, with
// *kind naming it: "a PNG image", "a ZIP archive"), then the extension, then
// the fallback format, which decides itself whether the file is a book.
const CMKBookFormat* CMKIdentifyBook(const uint8_t* head, size_t size, std::string_view fileName, std::string* kind);

// A new engine of the format with the book at path opened, with the password
// when one is given: *result gets kMKOpened, kMKOpenNeedsPassword or
// kMKOpenFailed. The engine is answered whatever the result, so that a caller
// can close it or ask it why.
std::shared_ptr<CMKDocEngine> CMKOpenBook(const CMKBookFormat& format, const std::u16string& path,
                                          const std::optional<std::u16string>& password, int32_t* result);
