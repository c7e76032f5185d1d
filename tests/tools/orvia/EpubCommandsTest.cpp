/*
 * Runs the orvia info, toc, render, text and search commands on EPUB books built in memory and
 * checks their exit status, standard output and error output. Each test takes the builder's small
 * book, replaces or removes archive entries to bring about one situation, and passes it to the
 * fixture's Run. Run writes the archive, parses the words as the real command line would, and
 * captures what the command prints. Many checks compare the whole output, so a change of wording,
 * padding or line order in a command has to be made here too.
 */
#include "tools/orvia/EpubCommands.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"

#include "support/common/ScratchFolder.h"
#include "tests/tools/common/FrontEndFixture.h"
#include "tools/gen/books/EpubBookBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Keeps the scratch folder and front end setup for one test; the books that test builds and the
// images it renders share that folder.
class EpubCommandRun : public ::testing::Test {
protected:
    // The words are put together as options, book path, then after. A search text therefore
    // belongs in after, because the first plain word is taken as the book. Failures in here use
    // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
    CapturedRun Run(OrviaCommand command, const CEpubBookBuilder& book, const std::vector<std::string>& options = {},
                    const std::vector<std::string>& after = {})
    {
        // The counter is raised before use, giving book1.epub, book2.epub and so on, so a later
        // run in the same test does not overwrite an earlier book.
        const std::string path = folder.Join("book" + std::to_string(++m_books) + ".epub");
        EXPECT_TRUE(book.WriteTo(path));
        CommandArgs parsed;
        std::string error;
        std::vector<std::string> words = options;
        words.push_back(path);
        words.insert(words.end(), after.begin(), after.end());
        EXPECT_TRUE(ParseCommandArgs(command, words, parsed, error)) << error;
        lastPath = path;
        // The format is fixed to the EPUB entry instead of being picked from the file, so a
        // damaged archive still reaches the EPUB commands.
        return CaptureRun([&](std::FILE* out, std::FILE* err) {
            return RunFormatCommand(*CMKBookFormatOfType(kMKDocEPUB), CommandRun{parsed, setup, out, err});
        });
    }

    ScratchFolder folder;
    // The resource macro must expand to a string literal, because it is joined to "/../" by
    // literal concatenation.
    FrontEndSetup setup{ORVIA_RESOURCE_DIR "/../", ""};
    // Path of the book of the latest Run, for tests that expect it inside an error message; the
    // next Run replaces it.
    std::string lastPath;

private:
    int m_books = 0;
};

TEST_F(EpubCommandRun, InfoOfASmallBook)
{
    const CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
    const CapturedRun o = Run(OrviaCommand::kInfo, book);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // Compared as a whole, which fixes line order and the 17-column label width. The file size
    // comes from the builder, so changes to the small book's contents do not upset that line.
    EXPECT_EQ(o.out, "Format:          EPUB\n"
                     "Title:           A Small Book\n"
                     "Author:          Alice Author\n"
                     "Language:        en\n"
                     "Publisher:       Orvia Press\n"
                     "Identifier:      urn:uuid:0f1e2d3c\n"
                     "Date:            2024-01-02\n"
                     "Chapters:        3\n"
                     "NCX:             OEBPS/toc.ncx, 4 entries\n"
                     "Cover:           OEBPS/images/cover.png (image)\n"
                     "Cover page:      none\n"
                     "Pages:           3\n"
                     "File size:       " +
                         std::to_string(book.Finish().size()) + " bytes\n");
}

TEST_F(EpubCommandRun, InfoOfOtherBooks)
{
    // Creators without the author role, spread over lines; a guide cover page,
    // no NCX, encrypted fonts.
    const std::string opf =
        "<package xmlns=\"http://www.idpf.org/2007/opf\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:title>\n   Two\n   Lines </dc:title><dc:creator>Alice</dc:creator><dc:creator>Bob</dc:creator>"
        "</metadata><manifest><item id=\"c\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
        "<spine><itemref idref=\"c\"/></spine><guide><reference type=\"cover\" title=\"Cover\" "
        "href=\"text/ch1.xhtml\"/></guide></package>";
    // Only the package file is replaced and the encryption file added. The small book's NCX and
    // cover image stay in the archive, but the new manifest no longer lists them, so info must
    // report none for both.
    auto book =
        CEpubBookBuilder::SmallBook()
            .Set(CEpubBookBuilder::kOpfPath, opf)
            .Set("META-INF/encryption.xml",
                 "<encryption><EncryptedData><EncryptionMethod Algorithm=\"http://www.idpf.org/2008/embedding\"/>"
                 "</EncryptedData></encryption>");
    const CapturedRun o = Run(OrviaCommand::kInfo, book);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\nTitle:           Two Lines\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nAuthor:          Alice; Bob\n"), std::string::npos) << o.out;
    // A missing language drops its line altogether, unlike NCX and Cover, which print "none".
    EXPECT_EQ(o.out.find("Language:"), std::string::npos) << o.out;
    // The guide's href is relative to the package file, hence the OEBPS/ in front of
    // text/ch1.xhtml.
    EXPECT_NE(
        o.out.find("\nChapters:        1\nNCX:             none\nCover:           none\n"
                   "Cover page:      OEBPS/text/ch1.xhtml\nEncryption:      encrypted resources\nPages:           1\n"),
        std::string::npos)
        << o.out;
}

// Each file the encryption file lists gets a line saying how it was read:
// the first font is obfuscated by a Python helper of its own with the small
// book's identifier; the others fall back, each for its reason.
TEST_F(EpubCommandRun, InfoSaysWhichObfuscatedFontsAreRead)
{
    // The test needs this exact font and a Python interpreter at fixed paths; where either is
    // absent it is skipped and does not fail.
    constexpr char kMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (access("/usr/bin/python3", X_OK) != 0 || access(kMono, R_OK) != 0)
        GTEST_SKIP() << "python3 or DejaVu Sans Mono is not installed";
    const std::string obfuscated = folder.Join("a.ttf");
    const std::string command = "/usr/bin/python3 " + std::string(ORVIA_TEST_DATA_DIR) +
                                "/epub/obfuscate_font.py idpf urn:uuid:0f1e2d3c " + kMono + " " + obfuscated;
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Builds one encrypted file record. The enc: prefix used here is bound on the root element of
    // the string below, so the two must stay in step.
    auto entry = [](const std::string& algorithm, const std::string& uri) {
        return "<enc:EncryptedData><enc:EncryptionMethod Algorithm=\"" + algorithm +
               "\"/><enc:CipherData><enc:CipherReference URI=\"" + uri + "\"/></enc:CipherData></enc:EncryptedData>";
    };
    const std::string idpf = "http://www.idpf.org/2008/embedding";
    // The order of these five entries is the order of the report lines. The URI c%20d.ttf is
    // percent-encoded while the archive entry is named "c d.ttf", so the reader has to decode it
    // to find the file.
    const std::string encryption =
        "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
        "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\">" +
        entry(idpf, "OEBPS/fonts/a.ttf") + entry("http://ns.adobe.com/pdf/enc#RC", "OEBPS/fonts/b.ttf") +
        entry(idpf, "OEBPS/fonts/c%20d.ttf") + entry("http://www.w3.org/2001/04/xmlenc#aes128-cbc", "OEBPS/e.xhtml") +
        entry(idpf, "OEBPS/fonts/missing.ttf") + "</encryption>";
    const std::string plain = read(kMono);
    auto book = CEpubBookBuilder::SmallBook()
                    .Set("META-INF/encryption.xml", encryption)
                    .Set("OEBPS/fonts/a.ttf", read(obfuscated))
                    .Set("OEBPS/fonts/b.ttf", plain)
                    .Set("OEBPS/fonts/c d.ttf", plain)
                    .Set("OEBPS/e.xhtml", "<html/>");
    const CapturedRun o = Run(OrviaCommand::kInfo, book);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Encryption:      encrypted resources\n"
                         "Encrypted file:  OEBPS/fonts/a.ttf (IDPF font obfuscation): de-obfuscated\n"
                         "Encrypted file:  OEBPS/fonts/b.ttf (older font obfuscation): no identifier of the book "
                         "gives its key; drawn in the default fonts\n"
                         "Encrypted file:  OEBPS/fonts/c d.ttf (IDPF font obfuscation): the identifier's key does "
                         "not fit (the result is no font); drawn in the default fonts\n"
                         "Encrypted file:  OEBPS/e.xhtml: encrypted by an algorithm that is not read; drawn in the "
                         "default fonts\n"
                         "Encrypted file:  OEBPS/fonts/missing.ttf (IDPF font obfuscation): cannot be read from the "
                         "archive\n"),
              std::string::npos)
        << o.out;
}

TEST_F(EpubCommandRun, TocOfTheNcxAndOfTheGuide)
{
    CapturedRun o = Run(OrviaCommand::kToc, CEpubBookBuilder::SmallBook());
    EXPECT_EQ(o.status, 0) << o.err;
    // Tab-separated columns: label, page, place. Nesting shows as two spaces before the label, and
    // a fragment such as #part-a follows the chapter.
    EXPECT_EQ(o.out, "Chapter One\t1\tchapter 1\n"
                     "  Part A\t1\tchapter 1#part-a\n"
                     "Chapter Two\t2\tchapter 2\n"
                     "Chapter Three\t3\tchapter 3\n");

    // Labels as one line; a target outside the spine.
    const std::string ncx = "<ncx><navMap><navPoint><navLabel><text>\n  Notes\tand\n  more </text></navLabel>"
                            "<content src=\"notes.xhtml#n1\"/></navPoint></navMap></ncx>";
    o = Run(OrviaCommand::kToc, CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kNcxPath, ncx));
    // notes.xhtml is not in the spine, so page and place are both "-". The tab and line breaks in
    // the label collapse to single spaces, which keeps the columns intact.
    EXPECT_EQ(o.out, "Notes and more\t-\t-\n");

    // Without an NCX the guide gives a flat list.
    o = Run(OrviaCommand::kToc, CEpubBookBuilder::SmallBook().Remove(CEpubBookBuilder::kNcxPath));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Start\t1\tchapter 1\n");
}

TEST_F(EpubCommandRun, DamagedBooksNameTheEnginesCode)
{
    // The cases follow the order of opening a book: container, rootfile, package file, its XML,
    // its spine. Each book passes the steps before its own and fails there. Two of them share code
    // 7209, so the path in the message tells them apart.
    const struct Case {
        const char* name;
        CEpubBookBuilder book;
        std::string message; // after "cannot read BOOK: "
    } cases[] = {
        {"no container", CEpubBookBuilder::SmallBook().Remove("META-INF/container.xml"),
         "META-INF/container.xml is missing or cannot be read (code 7209)"},
        {"no rootfile", CEpubBookBuilder::SmallBook().Container({}),
         "no rootfile in META-INF/container.xml (code 51030060)"},
        {"no package file", CEpubBookBuilder::SmallBook().Remove(CEpubBookBuilder::kOpfPath),
         "OEBPS/content.opf is missing or cannot be read (code 7209)"},
        {"broken package file",
         CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kOpfPath, "<package><spine>"
                                                                       "</package>"),
         "OEBPS/content.opf is not well-formed XML or has an encoding that is not read (code 7213)"},
        {"no spine", CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kOpfPath, "<package/>"),
         "OEBPS/content.opf has no spine (code 7219)"},
    };
    for (const Case& c : cases) {
        // Both commands must report the same text and differ only in the command name.
        for (OrviaCommand command : {OrviaCommand::kInfo, OrviaCommand::kToc}) {
            const CapturedRun o = Run(command, c.book);
            EXPECT_EQ(o.status, 1) << c.name;
            EXPECT_EQ(o.out, "") << c.name;
            EXPECT_EQ(o.err, std::string("orvia ") + CommandName(command) + ": cannot read " + lastPath + ": " +
                                 c.message + "\n")
                << c.name;
        }
    }
}

// Pages are numbered through the book; chapter 2 of many paragraphs takes
// several pages at a small page size.
TEST_F(EpubCommandRun, PagesOfTheBookRenderTextAndSearch)
{
    std::string paragraphs;
    for (int i = 1; i <= 12; ++i)
        paragraphs += "<p>Line " + std::to_string(i) + " of the second chapter.</p>";
    CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
    book.Set("OEBPS/text/ch2.xhtml", "<html><head><title>T</title></head><body>" + paragraphs + "</body></html>");
    // Page numbers depend on page and font size, so the runs whose pages are compared with each
    // other all start from these options.
    const std::vector<std::string> small = {"--size", "300x200", "--font-size", "16"};

    CapturedRun o = Run(OrviaCommand::kInfo, book, small);
    ASSERT_EQ(o.status, 0) << o.err;
    const size_t at = o.out.find("Pages:           ");
    ASSERT_NE(at, std::string::npos) << o.out;
    // 17 is the width of the label; stoi then stops at the line end.
    const int pages = std::stoi(o.out.substr(at + 17));
    // Chapters 1 and 3 take one page each, so more than 4 pages means at least three for chapter
    // 2. Pages 2 to 4 are then inside it, as the ranges below rely on.
    ASSERT_GT(pages, 4);

    std::vector<std::string> options = small;
    options.insert(options.end(), {"--pages", "2-3", "-o", folder.Join("e%d.pgm")});
    o = Run(OrviaCommand::kRender, book, options);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "page 2: " + folder.Join("e2.pgm") + " (chapter 2 page 1)\npage 3: " + folder.Join("e3.pgm") +
                         " (chapter 2 page 2)\n");
    const std::string image = ScratchFolder::ReadFile(folder.Join("e2.pgm"));
    // The binary PGM header is 3 + 8 + 4 = 15 bytes long, which is where the pixel loop starts.
    ASSERT_EQ(image.rfind("P5\n300 200\n255\n", 0), 0u);
    // Counts pixels darker than mid grey, to tell drawn text from a blank page. The cast matters
    // where char is signed: white, 255, would read as -1 and count as dark.
    size_t dark = 0;
    for (size_t i = 15; i < image.size(); ++i)
        dark += static_cast<unsigned char>(image[i]) < 128 ? 1 : 0;
    EXPECT_GT(dark, 100u);

    options = small;
    options.insert(options.end(), {"--pages", "1-2"});
    o = Run(OrviaCommand::kText, book, options);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.rfind("Text of chapter 1.\fLine 1 of the second chapter.", 0), 0u) << o.out;

    // Any range is its slice of the whole book's pages, also one that starts
    // inside a chapter.
    options = small;
    options.insert(options.end(), {"--pages", "1-" + std::to_string(pages)});
    o = Run(OrviaCommand::kText, book, options);
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> all;
    // Splits at form feeds. These stand only between pages, so the piece after the last one is a
    // page too: "a\fb" gives two.
    for (size_t from = 0;;) {
        const size_t feed = o.out.find('\f', from);
        all.push_back(o.out.substr(from, feed == std::string::npos ? std::string::npos : feed - from));
        if (feed == std::string::npos)
            break;
        from = feed + 1;
    }
    ASSERT_EQ(all.size(), static_cast<size_t>(pages));
    // Two pages inside chapter 2, a single page, a run from inside chapter 2 into chapter 3, and
    // the last page alone.
    const std::pair<int, int> ranges[] = {{3, 4}, {2, 2}, {3, pages}, {pages, pages}};
    for (const auto& [first, last] : ranges) {
        options = small;
        options.insert(options.end(), {"--pages", std::to_string(first) + "-" + std::to_string(last)});
        o = Run(OrviaCommand::kText, book, options);
        ASSERT_EQ(o.status, 0) << o.err;
        // Joined again with a form feed before each page but the first, so no range may end with
        // one.
        std::string expected;
        for (int p = first; p <= last; ++p)
            expected += (p > first ? "\f" : "") + all[static_cast<size_t>(p - 1)];
        EXPECT_EQ(o.out, expected) << first << "-" << last;
    }

    // Only paragraph 12 contains this text. The default context of 20 characters after the match
    // ends within "chapter", hence "chapt..." in the result.
    o = Run(OrviaCommand::kSearch, book, small, {"Line 12"});
    ASSERT_EQ(o.status, 0) << o.err;
    // Chapter 3 takes the last page.
    EXPECT_EQ(o.out, std::to_string(pages - 1) + "\tLine 12 of the second chapt...\n");

    // One page past the end must fail and state the real count.
    options = small;
    options.insert(options.end(), {"--pages", std::to_string(pages + 1), "-o", folder.Join("e%d.pgm")});
    o = Run(OrviaCommand::kRender, book, options);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("has only " + std::to_string(pages) + " pages"), std::string::npos) << o.err;

    // A damaged book names the engine's code.
    o = Run(OrviaCommand::kRender, CEpubBookBuilder::SmallBook().Remove("META-INF/container.xml"));
    EXPECT_EQ(o.status, 1);
    // Render gives the bare code, without the explanation that info and toc add for the same
    // damage.
    EXPECT_EQ(o.err, "orvia render: cannot read " + lastPath + " (code 7209)\n");
}

// A paragraph a line, a form feed between chapters; --chapters picks them.
TEST_F(EpubCommandRun, TextOfChapters)
{
    CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
    // Covers the ways white space and breaks are treated: runs of blanks and line ends become one
    // space, br starts a new line, each list item is a line, and pre keeps its lines but loses the
    // indent. The title T must not appear in the text.
    book.Set("OEBPS/text/ch2.xhtml",
             "<html><head><title>T</title></head><body><h1>Two</h1><p>A  <em>first</em>\n line<br/>and more.</p>"
             "<ul><li>one</li><li>two</li></ul><pre>  kept\n  as is</pre></body></html>");
    // A range reaching past the book is cut at its end, so 3-9 gives chapter 3 alone. A range that
    // starts past the end, as 4 does, fails and prints nothing.
    const struct {
        std::vector<std::string> options;
        int status;
        const char* out;
    } kCases[] = {
        {{}, 0, "Text of chapter 1.\n\fTwo\nA first line\nand more.\none\ntwo\nkept\nas is\n\fText of chapter 3.\n"},
        {{"--chapters", "2-2"}, 0, "Two\nA first line\nand more.\none\ntwo\nkept\nas is\n"},
        {{"--chapters", "3-9"}, 0, "Text of chapter 3.\n"},
        {{"--chapters", "4"}, 1, ""},
    };
    for (const auto& c : kCases) {
        const CapturedRun o = Run(OrviaCommand::kText, book, c.options);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.out, c.out);
    }
    // A chapter that cannot be read is named; the others are still written.
    const CapturedRun broken = Run(OrviaCommand::kText, CEpubBookBuilder::SmallBook().Remove("OEBPS/text/ch2.xhtml"));
    EXPECT_EQ(broken.status, 1);
    // The unreadable chapter leaves an empty piece between two form feeds, so chapter 3 is still
    // the third piece of the output.
    EXPECT_EQ(broken.out, "Text of chapter 1.\n\f\fText of chapter 3.\n");
    EXPECT_EQ(broken.err, "orvia text: chapter 2 cannot be read (code 7210)\n");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
