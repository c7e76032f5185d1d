// Books whose font is obfuscated, made by a Python helper of its own
// (hashlib, not our digest code), drawn and compared with the same book
// carrying the plain font.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BookFixture.h"
#include "Engine/EPUB/FontObfuscation.h"
#include "Engine/EPUB/Package.h"
#include "support/render/PageCompare.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr char kMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr char kFontPath[] = "OEBPS/fonts/mine.ttf";
// The unique identifier, with white space around and inside it that the
// IDPF key leaves out; another identifier stands before it.
constexpr char kUniqueIdentifier[] = "  urn:uuid:3b5e1a40-7c2d-4e8f-9a61-2d4c8e0f1b7a\n  ";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ObfuscationXml(const std::string& algorithm)
{
    return "<?xml version=\"1.0\"?>\n<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
           "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
           "<enc:EncryptionMethod Algorithm=\"" +
           algorithm + "\"/><enc:CipherData><enc:CipherReference URI=\"" + kFontPath +
           "\"/></enc:CipherData></enc:EncryptedData></encryption>";
}

class EPKObfuscatedFontTest : public EpkBookTest {
protected:
    void SetUp() override
    {
        EpkBookTest::SetUp();
        if (access("/usr/bin/python3", X_OK) != 0)
            GTEST_SKIP() << "Debian's python3 is not installed";
        m_plain = ReadAll(kMono);
        if (m_plain.empty())
            GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    }

    // The font obfuscated by the helper with the method ("idpf" or "legacy")
    // and the identifier's text.
    std::string Obfuscated(const std::string& method, const std::string& identifier)
    {
        const std::string out = folder.Join("font-" + std::to_string(++m_made) + ".ttf");
        const std::string command = "/usr/bin/python3 " + std::string(ORVIA_TEST_DATA_DIR) +
                                    "/epub/obfuscate_font.py " + method + " '" + identifier + "' " + kMono + " " + out;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadAll(out);
    }

    // A chapter of monospaced text in the book's own font (the document's
    // default is DejaVu Sans, so a fallback shows), under an OPF with the
    // given unique identifier.
    static CEpubBookBuilder Book(const std::string& font, const std::string& identifier)
    {
        std::string text;
        for (int i = 0; i < 6; ++i)
            text += "<p>Mono iiii WWWW " + std::to_string(i) + "</p>";
        CEpubBookBuilder builder = BookWithChapter(
            text, "@font-face{font-family:Mine; src:url(../fonts/mine.ttf)} p{font-family:Mine; margin:0}");
        std::string opf = CEpubBookBuilder::SmallOpf();
        const std::string old = "<dc:identifier id=\"uid\">urn:uuid:0f1e2d3c</dc:identifier>";
        const size_t at = opf.find(old);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            opf.replace(at, old.size(),
                        "<dc:identifier id=\"isbn\">978-0-00-000000-0</dc:identifier>"
                        "<dc:identifier id=\"uid\">" +
                            identifier + "</dc:identifier>");
        builder.Set(CEpubBookBuilder::kOpfPath, opf);
        builder.Set(kFontPath, font);
        return builder;
    }

    // Page 1 drawn, and what became of the font file.
    GreyPicture DrawFirstPage(const CEpubBookBuilder& builder, int* outcome)
    {
        int status = 0;
        CEPKBook* book = OpenBook(builder, &status);
        GreyPicture picture;
        if (book == nullptr || status != 0)
            return picture;
        IEPKChapter* chapter = book->GetChapter(1);
        auto* page = static_cast<CXEKPage*>(chapter->GetPage(1, nullptr));
        if (page == nullptr)
            return picture;
        std::vector<unsigned char> gray = Draw(book, page, &picture.width, &picture.height);
        picture.pixels.assign(gray.begin(), gray.end());
        chapter->ReleasePage(page);
        const EPKFontProgram* font = book->Package()->FontProgram(L"OEBPS/fonts/mine.ttf");
        *outcome = font != nullptr ? font->outcome : -1;
        return picture;
    }

    std::string m_plain;
    int m_made = 0;
};

} // namespace

TEST_F(EPKObfuscatedFontTest, BothMethodsDrawAsThePlainFontAndAWrongKeyFallsBack)
{
    int outcome = -1;
    const GreyPicture plain = DrawFirstPage(Book(m_plain, kUniqueIdentifier), &outcome);
    ASSERT_GT(plain.width, 0);
    EXPECT_EQ(outcome, EPKFontOutcome::kPlain);
    constexpr char kIdpf[] = "http://www.idpf.org/2008/embedding";
    constexpr char kLegacy[] = "http://ns.adobe.com/pdf/enc#RC";
    struct Case {
        const char* name;
        const char* method;    // of the helper
        const char* keyedWith; // the identifier the helper is given
        const char* algorithm; // named by encryption.xml
        int outcome;
    };
    const Case cases[] = {
        {"IDPF", "idpf", kUniqueIdentifier, kIdpf, EPKFontOutcome::kDeobfuscated},
        {"legacy", "legacy", kUniqueIdentifier, kLegacy, EPKFontOutcome::kDeobfuscated},
        // The helper keys the IDPF way, the book names the legacy way: the
        // identifier's UUID makes a key, but the result is no font.
        {"method mismatch", "idpf", kUniqueIdentifier, kLegacy, EPKFontOutcome::kNotFont},
        {"other identifier", "idpf", "urn:uuid:00000000-0000-0000-0000-000000000000", kIdpf, EPKFontOutcome::kNotFont},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string font = Obfuscated(c.method, c.keyedWith);
        ASSERT_EQ(font.size(), m_plain.size());
        ASSERT_NE(font.compare(0, 1040, m_plain, 0, 1040), 0);
        CEpubBookBuilder builder = Book(font, kUniqueIdentifier);
        builder.Set("META-INF/encryption.xml", ObfuscationXml(c.algorithm));
        const GreyPicture drawn = DrawFirstPage(builder, &outcome);
        EXPECT_EQ(outcome, c.outcome);
        const PageAgreement agreement = ComparePages(drawn, plain);
        std::printf("%s: agree %.4f with the plain font's page\n", c.name, agreement.agree);
        if (c.outcome == EPKFontOutcome::kDeobfuscated)
            EXPECT_GE(agreement.agree, 0.99);
        else
            EXPECT_LT(agreement.agree, 0.99) << "a fallback face must not pass for the book's font";
    }
}

// A legacy-obfuscated font in a book whose identifiers hold no UUID gives
// no key: the font falls back and the package says why.
TEST_F(EPKObfuscatedFontTest, AnIdentifierWithoutUuidGivesNoLegacyKey)
{
    const std::string font = Obfuscated("legacy", kUniqueIdentifier);
    CEpubBookBuilder builder = Book(font, "isbn:978-3-16-148410-0");
    builder.Set("META-INF/encryption.xml", ObfuscationXml("http://ns.adobe.com/pdf/enc#RC"));
    int outcome = -1;
    const GreyPicture drawn = DrawFirstPage(builder, &outcome);
    ASSERT_GT(drawn.width, 0);
    EXPECT_EQ(outcome, EPKFontOutcome::kNoKey);
}

}  // namespace ORVIA_UNITY_ID
