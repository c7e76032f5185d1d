#include "tools/EpubCommands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FrontEndFixture.h" // beside the tests
#include "support/EpubBookBuilder.h"
#include "support/ScratchFolder.h"

namespace {

class EpubCommandRun : public ::testing::Test {
protected:
    CapturedRun Run(OrviaCommand command, const CEpubBookBuilder& book)
    {
        const std::string path = folder.Join("book" + std::to_string(++m_books) + ".epub");
        book.WriteTo(path);
        CommandArgs parsed;
        std::string error;
        EXPECT_TRUE(ParseCommandArgs(command, {path}, parsed, error)) << error;
        lastPath = path;
        return CaptureRun([&](std::FILE* out, std::FILE* err) {
            return RunEpubCommand(CommandRun{parsed, setup, out, err});
        });
    }

    ScratchFolder folder;
    FrontEndSetup setup{ORVIA_RESOURCE_DIR "/../", ""};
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
    EXPECT_EQ(o.out, "Chapter One\tchapter 1\n"
                     "  Part A\tchapter 1#part-a\n"
                     "Chapter Two\tchapter 2\n"
                     "Chapter Three\tchapter 3\n");

    // Labels as one line; a target outside the spine.
    const std::string ncx = "<ncx><navMap><navPoint><navLabel><text>\n  Notes\tand\n  more </text></navLabel>"
                            "<content src=\"notes.xhtml#n1\"/></navPoint></navMap></ncx>";
    o = Run(OrviaCommand::kToc, CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kNcxPath, ncx));
    EXPECT_EQ(o.out, "Notes and more\t-\n");

    // Without an NCX the guide gives a flat list.
    o = Run(OrviaCommand::kToc, CEpubBookBuilder::SmallBook().Remove(CEpubBookBuilder::kNcxPath));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Start\tchapter 1\n");
}

TEST_F(EpubCommandRun, DamagedBooksNameTheEnginesCode)
{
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

TEST_F(EpubCommandRun, PagesAreNotMadeYet)
{
    for (OrviaCommand command : {OrviaCommand::kRender, OrviaCommand::kText}) {
        const CapturedRun o = Run(command, CEpubBookBuilder::SmallBook());
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find("reads the info and table of contents of EPUB books only (code 3)"), std::string::npos)
            << o.err;
    }
}

} // namespace
