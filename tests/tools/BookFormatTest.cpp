/*
 * Checks how a book's format is told from its first bytes and its file name, using a table of
 * invented heads. A recognised signature outranks the name, and the name decides only when the
 * bytes say nothing. Content that is no book must also be described in words.
 */
#include "tools/BookFormat.h"

#include <string>

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

TEST(BookFormat, SignaturesAndExtensionsTellTheFormat)
{
    // A ZIP local file header is 30 bytes long: 4 of signature and here 26 zeros. The entry name
    // "mimetype" therefore starts at byte 30 and its stored content at byte 38.
    const std::string epubStart = std::string("PK\x03\x04", 4) + std::string(26, '\0') + "mimetypeapplication/epub+zip";
    // A PDF header after 900 bytes still counts, one after 1020 does not. In "dir.pdf/book" the
    // folder's extension must not be taken for the file's.
    const struct Case {
        std::string head;
        const char* name;
        BookFormat format;
        // Filled only for kOther; for a book format the text must stay empty.
        const char* kind;
    } cases[] = {
        {"Plain text.\n", "book.txt", BookFormat::kTxt, ""},
        {"", "empty", BookFormat::kTxt, ""},
        {"%PDF-1.4\n", "paper.txt", BookFormat::kPdf, ""},
        // A PDF header may follow some junk.
        {std::string(900, ' ') + "%PDF-1.7", "paper", BookFormat::kPdf, ""},
        {std::string(1020, ' ') + "%PDF-1.7", "late.txt", BookFormat::kTxt, ""},
        {"%PDF", "short.txt", BookFormat::kTxt, ""},
        {epubStart, "book.zip", BookFormat::kEpub, ""},
        {std::string("PK\x03\x04", 4) + std::string(26, '\0') + "other", "book.EPUB", BookFormat::kEpub, ""},
        {std::string("PK\x03\x04", 4) + std::string(26, '\0') + "other", "files.zip", BookFormat::kOther,
         "a ZIP archive"},
        {std::string("PK\x05\x06", 4), "empty.zip", BookFormat::kOther, "a ZIP archive"},
        {std::string("@VPK\0\0", 6), "book", BookFormat::kVelm, ""},
        {"\x89PNG\r\n\x1A\n", "cover.txt", BookFormat::kOther, "a PNG image"},
        {"\xFF\xD8\xFF\xE0", "cover.jpg", BookFormat::kOther, "a JPEG image"},
        {"\x1F\x8B\x08", "book.txt.gz", BookFormat::kOther, "a gzip archive"},
        {"\x7F\x45\x4C\x46\x02", "orvia", BookFormat::kOther, "an ELF program"},
        // Without a signature the name decides; a damaged book goes to its
        // engine, which says what is wrong.
        {"junk", "broken.pdf", BookFormat::kPdf, ""},
        {"junk", "broken.Velm", BookFormat::kVelm, ""},
        {"junk", "dir.pdf/book", BookFormat::kTxt, ""},
    };
    for (const Case& c : cases) {
        std::string kind;
        EXPECT_EQ(IdentifyBook(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size(), c.name, &kind), c.format)
            << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    EXPECT_STREQ(BookFormatName(BookFormat::kEpub), "EPUB");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
