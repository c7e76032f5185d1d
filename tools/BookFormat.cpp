/*
 * Tells a book's format from its opening bytes first and from its name second. IdentifyBook tries
 * the signatures in a fixed order, the book formats before the table of foreign kinds, and the
 * first match decides. The extension is consulted inside the ZIP case and again when no signature
 * matched, so a name cannot turn a recognised image or program into a book. TXT remains when
 * neither bytes nor name tell.
 */
#include "tools/BookFormat.h"

#include <cctype>
#include <string_view>

#include "Engine/Base/ByteReader.h"

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPdfHeader = "%PDF-"sv;
constexpr std::string_view kZipLocalHeader = "PK\x03\x04"sv;
constexpr std::string_view kZipEmptyArchive = "PK\x05\x06"sv;
// An EPUB's first member is the uncompressed "mimetype" file: its name at
// offset 30 of the local header, its content right after it.
constexpr size_t kZipNameOffset = 30;
// Name and content touch only when the member has no extra field; the 28 characters then fill
// bytes 30 to 57.
constexpr std::string_view kEpubMimetype = "mimetypeapplication/epub+zip"sv;
constexpr std::string_view kVelmSignature = "@VPK"sv;

// Signatures of common files that are not books; every one holds bytes that
// text never starts with.
const struct {
    // The sv literals carry their length, so the zero byte that ends the xz and "II*" signatures
    // is compared too.
    std::string_view magic;
    const char* kind;
} kOtherKinds[] = {
    {"\x89PNG\r\n\x1A\n"sv, "a PNG image"},
    {"\xFF\xD8\xFF"sv, "a JPEG image"},
    {"GIF87a"sv, "a GIF image"},
    {"GIF89a"sv, "a GIF image"},
    {"II*\0"sv, "a TIFF image"},
    {"MM\0*"sv, "a TIFF image"},
    {"\x1F\x8B"sv, "a gzip archive"},
    {"\xFD\x37\x7A\x58\x5A\x00"sv, "an xz archive"},
    {"7z\xBC\xAF\x27\x1C"sv, "a 7-Zip archive"},
    {"Rar!\x1A\x07"sv, "a RAR archive"},
    {"\x7F\x45\x4C\x46"sv, "an ELF program"},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "an OLE compound document"},
};

const struct {
    const char* extension;
    BookFormat format;
} kExtensions[] = {
    {"pdf", BookFormat::kPdf},
    {"epub", BookFormat::kEpub},
    {"velm", BookFormat::kVelm},
};

// Only a dot after the last slash counts: "a.b/Book.PDF" gives "pdf", "a.b/book" gives an empty
// string.
std::string LowerExtension(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::string();
    }
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension) {
        // std::tolower is undefined for a negative char, hence the cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

bool HasPdfHeader(CByteSpan head)
{
    for (size_t at = 0; head.Has(at, kPdfHeader.size()); ++at) {
        if (head.Sub(at).StartsWith(kPdfHeader)) {
            return true;
        }
    }
    return false;
}

} // namespace

BookFormat IdentifyBook(const uint8_t* head, size_t size, const std::string& fileName, std::string* kind)
{
    const CByteSpan bytes = CByteSpan(head, size).Sub(0, kBookHeadBytes);
    const std::string extension = LowerExtension(fileName);
    // kind may be null, and it is written only when the answer is kOther.
    auto other = [&](const char* what) {
        if (kind != nullptr) {
            *kind = what;
        }
        return BookFormat::kOther;
    };
    if (bytes.StartsWith(kVelmSignature)) {
        return BookFormat::kVelm;
    }
    if (bytes.StartsWith(kZipLocalHeader) || bytes.StartsWith(kZipEmptyArchive)) {
        // An archive that does not start with the mimetype member still passes as an EPUB by its
        // name.
        if (bytes.Sub(kZipNameOffset).StartsWith(kEpubMimetype) || extension == "epub") {
            return BookFormat::kEpub;
        }
        return other("a ZIP archive");
    }
    if (HasPdfHeader(bytes)) {
        return BookFormat::kPdf;
    }
    for (const auto& row : kOtherKinds) {
        if (bytes.StartsWith(row.magic)) {
            return other(row.kind);
        }
    }
    // A file named notes.pdf without a known signature goes to the PDF engine here.
    for (const auto& row : kExtensions) {
        if (extension == row.extension) {
            return row.format;
        }
    }
    return BookFormat::kTxt;
}

const char* BookFormatName(BookFormat format)
{
    switch (format) {
    case BookFormat::kTxt:
        return "TXT";
    case BookFormat::kPdf:
        return "PDF";
    case BookFormat::kEpub:
        return "EPUB";
    case BookFormat::kVelm:
        return "VELM";
    case BookFormat::kOther:
        return "";
    }
    return "";
}
