#include "Classes/Kit/Engines/Base/BookFormats.h"

#include "Classes/Kit/Core/DocEngine.h"
#include "Classes/Kit/Engines/EPUB/EPubBookPages.h"
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"
#include "Classes/Kit/Engines/PDF/PDFBookPages.h"
#include "Classes/Kit/Engines/PDF/PDFEngine.h"
#include "Classes/Kit/Engines/TXT/TXTBookPages.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Classes/Kit/Engines/VELM/VELMBookPages.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Engine/Base/ByteReader.h"

#include <iterator>
#include <string>

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kVelmSignature = "@VPK"sv;
constexpr std::string_view kPdfHeader = "%PDF-"sv;
constexpr std::string_view kZipLocalHeader = "PK\x03\x04"sv;
constexpr std::string_view kZipEmptyArchive = "PK\x05\x06"sv;
// An EPUB's first member is the uncompressed "mimetype" file: its name at
// offset 30 of the local header, its content right after it.
constexpr size_t kZipNameOffset = 30;
constexpr std::string_view kEpubMimetype = "mimetypeapplication/epub+zip"sv;

bool IsZip(const CByteSpan& head) { return head.StartsWith(kZipLocalHeader) || head.StartsWith(kZipEmptyArchive); }

bool SniffVelm(const CByteSpan& head, std::string_view) { return head.StartsWith(kVelmSignature); }

// A ZIP archive is an EPUB book when its first member says so, or when its
// name does: a book whose mimetype member is missing or out of place still
// goes to the engine, which says what is wrong.
bool SniffEpub(const CByteSpan& head, std::string_view extension)
{
    return IsZip(head) && (head.Sub(kZipNameOffset).StartsWith(kEpubMimetype) || extension == "epub");
}

bool SniffPdf(const CByteSpan& head, std::string_view)
{
    for (size_t at = 0; head.Has(at, kPdfHeader.size()); ++at) {
        if (head.Sub(at).StartsWith(kPdfHeader))
            return true;
    }
    return false;
}

std::shared_ptr<CMKDocEngine> CreatePdf() { return std::make_shared<CMKPDFEngine>(); }

std::shared_ptr<CMKDocEngine> CreateVelm()
{
    // Reflowed pages carry flow positions: the views make VELM descriptors.
    CMKDocPageData::setMakerForDocFormat(
        kMKDocVELM, [] { return std::shared_ptr<CMKDocPageData>(std::make_shared<CMKVELMDocPageData>()); });
    return std::make_shared<CMKVELMEngine>();
}

std::shared_ptr<CMKDocEngine> CreateTxt()
{
    // Its pages carry byte offsets: the views make TXT descriptors.
    CMKDocPageData::setMakerForDocFormat(
        kMKDocTXT, [] { return std::shared_ptr<CMKDocPageData>(std::make_shared<CMKTXTDocPageData>()); });
    return std::make_shared<CMKTXTEngine>();
}

std::shared_ptr<CMKDocEngine> CreateEpub()
{
    // Its pages carry chapters and flow positions.
    CMKDocPageData::setMakerForDocFormat(
        kMKDocEPUB, [] { return std::shared_ptr<CMKDocPageData>(std::make_shared<CMKEPubDocPageData>()); });
    return std::make_shared<CMKEPubEngine>();
}

// Plain text takes no password.
std::unique_ptr<CMKBookPages> OpenTxtPages(const std::u16string& path, const std::optional<std::u16string>&,
                                           const CMKPagesLayout& layout, CMKPagesOpen* open)
{
    return CMKTXTBookPages::open(path, layout, open);
}

// An EPUB book takes no password.
std::unique_ptr<CMKBookPages> OpenPdfPages(const std::u16string& path, const std::optional<std::u16string>& password,
                                           const CMKPagesLayout& layout, CMKPagesOpen* open)
{
    return CMKPDFBookPages::open(path, password, layout, open);
}

std::unique_ptr<CMKBookPages> OpenEpubPages(const std::u16string& path, const std::optional<std::u16string>&,
                                            const CMKPagesLayout& layout, CMKPagesOpen* open)
{
    return CMKEPubBookPages::open(path, layout, open);
}

constexpr const char* kVelmExtensions[] = {"velm", nullptr};
constexpr const char* kEpubExtensions[] = {"epub", nullptr};
constexpr const char* kPdfExtensions[] = {"pdf", nullptr};
constexpr const char* kTxtExtensions[] = {"txt", nullptr};

// A ZIP archive is looked at before the PDF header, which may stand anywhere
// in the head, also inside a member's bytes.
constexpr CMKBookFormat kVelm{kMKDocVELM, "VELM",     kVelmExtensions,        SniffVelm, nullptr,
                              nullptr,    CreateVelm, CMKVELMBookPages::open, true,      false};
constexpr CMKBookFormat kEpub{kMKDocEPUB,      "EPUB",     kEpubExtensions, SniffEpub, IsZip,
                              "a ZIP archive", CreateEpub, OpenEpubPages,   false,     false};
constexpr CMKBookFormat kPdf{kMKDocPDF, "PDF",     kPdfExtensions, SniffPdf, nullptr,
                             nullptr,   CreatePdf, OpenPdfPages,   true,     false};
// Plain text has no signature: its engine decides whether a file is text.
constexpr CMKBookFormat kTxt{kMKDocTXT, "TXT",     kTxtExtensions, nullptr, nullptr,
                             nullptr,   CreateTxt, OpenTxtPages,   false,   true};
constexpr const CMKBookFormat* kFormats[] = {&kVelm, &kEpub, &kPdf, &kTxt};

// Signatures of common files that are not books; every one holds bytes that
// text never starts with.
const struct {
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

// The longest extension of the table: a longer one names no format.
constexpr size_t kLongestExtension = 4;

// The name's extension in lower case (ASCII letters folded: the table's
// extensions are ASCII), empty for none or one too long to be a format's.
template <class Char>
std::string LowerExtension(std::basic_string_view<Char> path)
{
    const size_t slash = path.find_last_of(Char('/'));
    const size_t dot = path.find_last_of(Char('.'));
    if (dot == path.npos || (slash != path.npos && dot < slash) || path.size() - dot - 1 > kLongestExtension)
        return {};
    std::string extension;
    for (const Char c : path.substr(dot + 1)) {
        if (c >= Char('A') && c <= Char('Z'))
            extension.push_back(static_cast<char>(c - Char('A') + 'a'));
        else if (c > 0 && c < 0x80)
            extension.push_back(static_cast<char>(c));
        else
            return {};
    }
    return extension;
}

const CMKBookFormat* FormatOfExtension(std::string_view extension)
{
    if (extension.empty())
        return nullptr;
    for (const CMKBookFormat* format : kFormats) {
        for (const char* const* name = format->extensions; *name != nullptr; ++name) {
            if (extension == *name)
                return format;
        }
    }
    return nullptr;
}

} // namespace

const CMKBookFormat* const* CMKBookFormats() { return kFormats; }

size_t CMKBookFormatCount() { return std::size(kFormats); }

const CMKBookFormat* CMKBookFormatOfType(int32_t docType)
{
    for (const CMKBookFormat* format : kFormats) {
        if (format->docType == docType)
            return format;
    }
    return nullptr;
}

const CMKBookFormat* CMKBookFormatOfPath(std::u16string_view path) { return FormatOfExtension(LowerExtension(path)); }

const CMKBookFormat* CMKBookFormatOfPath(std::string_view path) { return FormatOfExtension(LowerExtension(path)); }

const CMKBookFormat* CMKIdentifyBook(const uint8_t* head, size_t size, std::string_view fileName, std::string* kind)
{
    const CByteSpan bytes = CByteSpan(head, size).Sub(0, kMKBookHeadBytes);
    const std::string extension = LowerExtension(fileName);
    auto other = [&](const char* what) -> const CMKBookFormat* {
        if (kind != nullptr)
            *kind = what;
        return nullptr;
    };
    for (const CMKBookFormat* format : kFormats) {
        if (format->sniff != nullptr && format->sniff(bytes, extension))
            return format;
        if (format->container != nullptr && format->container(bytes))
            return other(format->containerKind);
    }
    for (const auto& row : kOtherKinds) {
        if (bytes.StartsWith(row.magic))
            return other(row.kind);
    }
    if (const CMKBookFormat* named = FormatOfExtension(extension))
        return named;
    for (const CMKBookFormat* format : kFormats) {
        if (format->fallback)
            return format;
    }
    return nullptr;
}

std::shared_ptr<CMKDocEngine> CMKOpenBook(const CMKBookFormat& format, const std::u16string& path,
                                          const std::optional<std::u16string>& password, int32_t* result)
{
    std::shared_ptr<CMKDocEngine> engine = format.create();
    engine->setDocType(format.docType);
    const int32_t opened = password ? engine->openBookfromPath(path, password) : engine->openBookfromPath(path);
    if (result != nullptr)
        *result = opened;
    return engine;
}
