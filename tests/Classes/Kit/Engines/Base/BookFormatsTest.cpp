#include "Classes/Kit/Engines/Base/BookFormats.h"

#include "Classes/Kit/Core/DocEngine.h"

#include <string>

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

// The format's name, "" for a file that is no book.
std::string Identify(const std::string& head, const std::string& name, std::string* kind)
{
    const CMKBookFormat* format = CMKIdentifyBook(reinterpret_cast<const uint8_t*>(head.data()), head.size(), name, kind);
    return format != nullptr ? format->name : "";
}

TEST(BookFormats, SignaturesAndExtensionsTellTheFormat)
{
    const std::string zip = std::string("PK\x03\x04", 4) + std::string(26, '\0');
    const struct Case {
        std::string head;
        const char* name;
        const char* format;
        const char* kind;
    } cases[] = {
        {"Plain text.\n", "book.txt", "TXT", ""},
        {"", "empty", "TXT", ""},
        {"%PDF-1.4\n", "paper.txt", "PDF", ""},
        // A PDF header may follow some junk.
        {std::string(900, ' ') + "%PDF-1.7", "paper", "PDF", ""},
        {std::string(1020, ' ') + "%PDF-1.7", "late.txt", "TXT", ""},
        {"%PDF", "short.txt", "TXT", ""},
        {zip + "mimetypeapplication/epub+zip", "book.zip", "EPUB", ""},
        {zip + "other", "book.EPUB", "EPUB", ""},
        {zip + "other", "files.zip", "", "a ZIP archive"},
        // A stored PDF member shows its header inside the archive: still a ZIP.
        {zip + "paper.pdf%PDF-1.4", "files.zip", "", "a ZIP archive"},
        {std::string("PK\x05\x06", 4), "empty.zip", "", "a ZIP archive"},
        {std::string("@VPK\0\0", 6), "book", "VELM", ""},
        {"\x89PNG\r\n\x1A\n", "cover.txt", "", "a PNG image"},
        {"\xFF\xD8\xFF\xE0", "cover.jpg", "", "a JPEG image"},
        {"\x1F\x8B\x08", "book.txt.gz", "", "a gzip archive"},
        {"\x7F\x45\x4C\x46\x02", "orvia", "", "an ELF program"},
        // Without a signature the name decides; a damaged book goes to its
        // engine, which says what is wrong.
        {"junk", "broken.pdf", "PDF", ""},
        {"junk", "broken.Velm", "VELM", ""},
        {"junk", "dir.pdf/book", "TXT", ""},
    };
    for (const Case& c : cases) {
        std::string kind;
        EXPECT_EQ(Identify(c.head, c.name, &kind), c.format) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
}

TEST(BookFormats, NamesTellTheFormatInAnyCase)
{
    const struct Case {
        std::u16string path;
        int32_t docType; // -1: no format
    } cases[] = {
        {u"/books/a.velm", kMKDocVELM},
        {u"a.PDF", kMKDocPDF},
        {u"a.Txt", kMKDocTXT},
        {u"a.ePub", kMKDocEPUB},
        {u"a.pdf.zip", -1},
        {u"dir.pdf/book", -1},
        {u"pdf", -1},
        {u"a.", -1},
        {u"a.pdfx", -1},
        {u"a.p\u00F0f", -1},
    };
    for (const Case& c : cases) {
        const CMKBookFormat* format = CMKBookFormatOfPath(c.path);
        EXPECT_EQ(format != nullptr ? format->docType : -1, c.docType);
        // The byte form of the name answers the same.
        const std::string bytes(c.path.begin(), c.path.end());
        if (c.path.find(u'\u00F0') == std::u16string::npos) {
            EXPECT_EQ(CMKBookFormatOfPath(std::string_view(bytes)), format);
        }
    }
}

// Every document type has one record, the scene's engines come from it with
// their type set, and every record's own extension names it.
TEST(BookFormats, EachTypeHasOneRecordThatMakesItsEngine)
{
    ASSERT_EQ(CMKBookFormatCount(), 4u);
    int fallbacks = 0;
    for (size_t i = 0; i < CMKBookFormatCount(); ++i) {
        const CMKBookFormat& format = *CMKBookFormats()[i];
        SCOPED_TRACE(format.name);
        EXPECT_EQ(CMKBookFormatOfType(format.docType), &format);
        EXPECT_EQ(CMKBookFormatOfPath(std::string("book.") + format.extensions[0]), &format);
        const std::shared_ptr<CMKDocEngine> engine = CMKDocEngine::createEngineWithType(format.docType);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->docType(), format.docType);
        fallbacks += format.fallback ? 1 : 0;
    }
    EXPECT_EQ(fallbacks, 1);
    EXPECT_EQ(CMKBookFormatOfType(4), nullptr);
    EXPECT_EQ(CMKDocEngine::createEngineWithType(4), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
