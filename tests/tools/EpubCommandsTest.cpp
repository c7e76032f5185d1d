/*
 * Runs the info, toc, text and render commands on EPUB books built in memory and compares what
 * they print. Each test starts from the same small three-chapter book and replaces or removes
 * single entries to reach one behaviour. The fixture writes the book to disk, parses the options
 * as the front end would, and captures both streams. Results belong on the first stream and
 * messages on the second, so many checks look at both as well as the exit status.
 */
#include "tools/EpubCommands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FrontEndFixture.h" // beside the tests
#include "support/EpubBookBuilder.h"
#include "support/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

class EpubCommandRun : public ::testing::Test {
protected:
    // The path goes after the options, as the last word of the command line, and the parsed result
    // is handed to the format's own command.
    CapturedRun Run(OrviaCommand command, const CEpubBookBuilder& book, const std::vector<std::string>& options = {})
    {
        // The counter is raised before use, so the files are book1.epub, book2.epub and so on, and
        // a second run in a test does not overwrite the first one's book.
        const std::string path = folder.Join("book" + std::to_string(++m_books) + ".epub");
        book.WriteTo(path);
        CommandArgs parsed;
        std::string error;
        std::vector<std::string> words = options;
        words.push_back(path);
        // ASSERT_TRUE cannot be used in a function that returns a value, so after a parse failure
        // the run still goes ahead.
        EXPECT_TRUE(ParseCommandArgs(command, words, parsed, error)) << error;
        lastPath = path;
        // Capturing by reference is fine because CaptureRun calls this before it returns.
        return CaptureRun([&](std::FILE* out, std::FILE* err) {
            return RunFormatCommand(BookFormat::kEpub, CommandRun{parsed, setup, out, err});
        });
    }

    ScratchFolder folder;
    FrontEndSetup setup{ORVIA_RESOURCE_DIR "/../", ""};
    // The generated path of the latest run, needed to build the expected error messages.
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
    // The whole output is compared, so the order and padding of the rows count too. Only the file
    // size is computed, from the bytes the same builder produces.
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
    // The small book's NCX is still in the archive, but the new manifest does not list it, so the
    // output must say there is none. The guide's href is relative to the package file, which turns
    // text/ch1.xhtml into OEBPS/text/ch1.xhtml.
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
    // A missing language drops its row altogether, while a missing NCX or cover is printed as
    // "none".
    EXPECT_EQ(o.out.find("Language:"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nChapters:        1\nNCX:             none\nCover:           none\n"
                         "Cover page:      OEBPS/text/ch1.xhtml\nEncryption:      encrypted resources\n"),
              std::string::npos)
        << o.out;
}

TEST_F(EpubCommandRun, TocOfTheNcxAndOfTheGuide)
{
    CapturedRun o = Run(OrviaCommand::kToc, CEpubBookBuilder::SmallBook());
    EXPECT_EQ(o.status, 0) << o.err;
    // Each line is a label, a tab and a target. A nested entry is indented by two spaces, and a
    // fragment follows the chapter number after a "#".
    EXPECT_EQ(o.out, "Chapter One\tchapter 1\n"
                     "  Part A\tchapter 1#part-a\n"
                     "Chapter Two\tchapter 2\n"
                     "Chapter Three\tchapter 3\n");

    // Labels as one line; a target outside the spine.
    const std::string ncx = "<ncx><navMap><navPoint><navLabel><text>\n  Notes\tand\n  more </text></navLabel>"
                            "<content src=\"notes.xhtml#n1\"/></navPoint></navMap></ncx>";
    o = Run(OrviaCommand::kToc, CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kNcxPath, ncx));
    // The tab and line breaks inside the label become single spaces, which keeps the tab before
    // the target the only one in the line. The dash stands for a target that is no chapter of the
    // spine.
    EXPECT_EQ(o.out, "Notes and more\t-\n");

    // Without an NCX the guide gives a flat list.
    o = Run(OrviaCommand::kToc, CEpubBookBuilder::SmallBook().Remove(CEpubBookBuilder::kNcxPath));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Start\tchapter 1\n");
}

TEST_F(EpubCommandRun, DamagedBooksNameTheEnginesCode)
{
    // The rows follow the way a book is opened: the container, its rootfile, the package file, its
    // XML and last the spine. A missing container and a missing package file share code 7209, so
    // the file name in the message tells them apart.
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
        // Both commands must fail alike; only the command name at the start of the message
        // differs.
        for (OrviaCommand command : {OrviaCommand::kInfo, OrviaCommand::kToc}) {
            const CapturedRun o = Run(command, c.book);
            EXPECT_EQ(o.status, 1) << c.name;
            // Nothing may reach the result stream when the book cannot be opened.
            EXPECT_EQ(o.out, "") << c.name;
            EXPECT_EQ(o.err, std::string("orvia ") + CommandName(command) + ": cannot read " + lastPath + ": " +
                                 c.message + "\n")
                << c.name;
        }
    }
}

TEST_F(EpubCommandRun, PagesAreNotMadeYet)
{
    // The arguments parse and the run begins, so this ends with status 1 and a message, not with a
    // usage error.
    const CapturedRun o = Run(OrviaCommand::kRender, CEpubBookBuilder::SmallBook());
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("reads the info, table of contents and text of EPUB books only (code 3)"), std::string::npos)
        << o.err;
}

// A paragraph a line, a form feed between chapters; --chapters picks them.
TEST_F(EpubCommandRun, TextOfChapters)
{
    CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
    // This chapter covers the layout rules: the head's title is left out, runs of white space
    // shrink to one space, a br starts a new line, and each list item is a line of its own. The
    // pre block keeps its line break but loses its indentation.
    book.Set("OEBPS/text/ch2.xhtml",
             "<html><head><title>T</title></head><body><h1>Two</h1><p>A  <em>first</em>\n line<br/>and more.</p>"
             "<ul><li>one</li><li>two</li></ul><pre>  kept\n  as is</pre></body></html>");
    // Without options all three chapters come out. A range is cut at the last chapter, so 3-9
    // gives chapter 3 alone, but one that starts past the end, such as 4, fails with no text.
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
    // The unreadable chapter adds no text but its form feed stays, hence two in a row. Counting
    // form feeds therefore still leads to the right chapter.
    EXPECT_EQ(broken.out, "Text of chapter 1.\n\f\fText of chapter 3.\n");
    EXPECT_EQ(broken.err, "orvia text: chapter 2 cannot be read (code 7210)\n");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
