/*
 * Runs the front end inside the test process and compares its exit status and both output streams
 * with what each command line should give. The fixture supplies a small text book, a font, a
 * scratch folder and a setup; the tests add books of other formats, whole or damaged, and pass
 * argument lists through RunOrvia with its streams captured. Status 0 stands for an answer, 1 for
 * a command that could not be carried out, 2 for a bad command line. One test also ties the table
 * of format engines to the visible behaviour, so a new format has to be entered there.
 */
#include "tools/orvia/FrontEnd.h"

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes/FileBytes.h"
#include "support/pdf/PdfSampleFile.h"
#include "tests/tools/common/FrontEndFixture.h"
#include "tools/gen/books/EpubBookBuilder.h"
#include "tools/gen/books/VelmBook.h"
#include "tools/gen/books/ZipWriter.h"

namespace ORVIA_UNITY_ID {

namespace {

using Args = std::vector<std::string>;

// RunOrvia takes its streams as parameters, so it can be captured without a child process. A test
// that needs another stream calls CaptureRun itself, as the one for the full device does.
CapturedRun Orvia(const Args& args, const FrontEndSetup& setup)
{
    return CaptureRun([&](std::FILE* out, std::FILE* err) { return RunOrvia(args, setup, out, err); });
}

using FrontEnd = TwelveLineBook;

// Every command line gets its exit status and a message that says why: the
// engine's code when an engine refused the book.
TEST_F(FrontEnd, ExitStatusAndMessageOfEachCommandLine)
{
    // The header begins at byte 23, behind a line of text, and the name ends in .txt. The cases
    // expect a failure, where the same bytes taken as plain text would simply be read.
    const std::string pdf = folder.WriteFile("paper.txt", "junk before the header\n%PDF-1.7\n1 0 obj\n");
    // The opposite case: no header to recognise, so only the name makes this a PDF.
    const std::string pdfByName = folder.WriteFile("damaged.pdf", "no header at all\n");
    // Declares itself an EPUB, but its container names no rootfile. toc has to give that reason in
    // words with the code, render the code alone.
    CZipWriter epubZip;
    epubZip.AddStored("mimetype", "application/epub+zip");
    epubZip.AddStored("META-INF/container.xml", "<container/>");
    const std::string epub = folder.Join("book.epub");
    WriteFileBytes(epub, epubZip.Finish());
    CZipWriter plainZip;
    plainZip.AddStored("readme.txt", "hello");
    const std::string zip = folder.Join("files.txt");
    WriteFileBytes(zip, plainZip.Finish());
    // The length is passed because the bytes hold NULs: 4 for the mark and 10 zeros. Built from
    // the bare literal, the string would end after 4 bytes.
    const std::string velm = folder.WriteFile("book.velm", std::string("@VPK\0\0\0\0\0\0\0\0\0\0", 14));
    const std::string png = folder.WriteFile("picture.txt", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    std::string binary(400, 'x');
    // Every tenth byte becomes NUL: 40 of 400, the 10% that the expected message quotes.
    for (size_t i = 0; i < binary.size(); i += 10) {
        binary[i] = '\0';
    }
    const std::string nulls = folder.WriteFile("nulls.txt", binary);
    // A little-endian UTF-16 mark and then "hi", 6 bytes in all. A hex escape takes in the hex
    // digits that follow it, so text beginning with a to f could not stand directly after \xFE.
    const std::string wide = folder.WriteFile("wide.txt", std::string("\xFF\xFEh\0i\0", 6));
    const std::string empty = folder.WriteFile("empty.txt", "");
    const std::string missing = folder.Join("missing.txt");
    FrontEndSetup noResources;
    noResources.resourceError = "no resource folder found (looked for /x/Resource); set ORVIA_RESOURCE_DIR";

    // Some rows fix a precedence or a limit: --help wins over a bad --size on the same line, an
    // empty text fails render but not info, and a failed page write names the file with %d already
    // filled in. The fixture's book has 3 pages at 100x100 with font size 20, so page 4 is
    // refused; another text or font in the fixture can move that count.
    const struct Case {
        Args args;
        int status;
        std::string err; // what the messages start with; empty: no message
        const FrontEndSetup* setup = nullptr;
    } cases[] = {
        {{}, 2, "usage: orvia COMMAND"},
        {{"--help"}, 0, ""},
        {{"help"}, 0, ""},
        {{"--version"}, 0, ""},
        {{"draw", book}, 2, "orvia: unknown command 'draw' (try orvia --help)\n"},
        {{"--bogus"}, 2, "orvia: unknown command '--bogus'"},
        {{"render", book, "--size", "10"}, 2, "orvia render: bad --size '10'"},
        {{"render", book, "--size", "10", "--help"}, 0, ""},
        {{"search", book}, 2, "orvia search: no search text given"},
        {{"search", book, "\xFF\xFE"}, 2, "orvia search: the search text is not UTF-8\n"},
        {{"info", missing}, 1, "orvia info: cannot read " + missing + ": No such file or directory\n"},
        {{"info", folder.Path()}, 1, "orvia info: cannot read " + folder.Path() + ": not a regular file\n"},
        {{"render", pdf}, 1, "orvia render: cannot read " + pdf + ": "},
        {{"info", pdfByName},
         1,
         "orvia info: cannot read " + pdfByName + ": no \"%PDF-\" header with a version in its first 1024 bytes\n"},
        {{"info", pdf}, 1, "orvia info: cannot read " + pdf + ": "},
        {{"toc", epub},
         1,
         "orvia toc: cannot read " + epub + ": no rootfile in META-INF/container.xml (code 51030060)\n"},
        {{"render", epub}, 1, "orvia render: cannot read " + epub + " (code 51030060)\n"},
        {{"text", velm}, 1, "orvia text: cannot read " + velm + ": the VELM package does not open (code "},
        {{"info", velm}, 1, "orvia info: cannot read " + velm + ": the VELM package does not open (code "},
        {{"render", zip}, 1, "orvia render: " + zip + " is a ZIP archive, not a book (code 3)\n"},
        {{"search", png, "x"}, 1, "orvia search: " + png + " is a PNG image, not a book (code 3)\n"},
        {{"render", nulls},
         1,
         "orvia render: cannot read " + nulls + ": not a text file (10% of its bytes are control characters)\n"},
        {{"toc", nulls}, 1, "orvia toc: cannot read " + nulls + ": not a text file"},
        // A UTF-16 mark: the book reads.
        {{"render", wide, "--font", font, "-o", folder.Join("wide-%d.png")}, 0, ""},
        {{"info", wide, "--font", font}, 0, ""},
        {{"render", empty, "--font", font}, 1, "orvia render: " + empty + " holds no text\n"},
        {{"info", empty, "--font", font}, 0, ""},
        {{"toc", book}, 0, ""},
        {{"info", book, "--font", font}, 1, "orvia info: no resource folder found", &noResources},
        {{"info", book, "--font", folder.Join("none.ttf")}, 1, "orvia info: cannot open font " + folder.Join("none.ttf") + "\n"},
        {{"render", book, "--font", folder.Join("none.ttf")},
         1,
         "orvia render: cannot open font " + folder.Join("none.ttf") + "\n"},
        {{"render", book, "--font", font, "-o", folder.Join("no/dir/p%d.png")},
         1,
         "orvia render: cannot write " + folder.Join("no/dir/p1.png") + ": No such file or directory\n"},
        {{"text", book, "--font", font, "-o", folder.Join("no/dir/out.txt")},
         1,
         "orvia text: cannot write " + folder.Join("no/dir/out.txt") + ": No such file or directory\n"},
        {{"render", book, "--font", font, "--size", "100x100", "--font-size", "20", "--pages", "4", "-o",
          folder.Join("p%d.png")},
         1,
         "orvia render: " + book + " has only 3 pages\n"},
        {{"search", book, "Line 1", "--font", font}, 0, ""},
    };
    for (const Case& c : cases) {
        const CapturedRun o = Orvia(c.args, c.setup != nullptr ? *c.setup : setup);
        const std::string line = c.args.empty() ? "(nothing)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(o.status, c.status) << line << "\n" << o.err;
        // An empty prefix would match whatever was printed, so a row without a message demands an
        // empty standard error.
        if (c.err.empty()) {
            EXPECT_EQ(o.err, "") << line;
        } else {
            // rfind from position 0 can match only at the start, which makes this a starts-with
            // test. A row that ends in a newline fixes the first line and still lets usage lines
            // follow.
            EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << line << "\n" << o.err;
        }
        // A usage error of a known command must also print that command's usage. With no command,
        // or an unknown one, there is none to show.
        if (c.status == 2 && !c.args.empty() && c.args[0] != "draw" && c.args[0] != "--bogus") {
            EXPECT_NE(o.err.find("usage: orvia " + c.args[0]), std::string::npos) << line;
        }
    }
}

// The table of format engines: a book of each format through each command
// gives the documented answer, a command the format's engine does not
// answer yet exits 1 with the engine-neutral code 3 and says what is built.
TEST_F(FrontEnd, EveryFormatAnswersEveryCommandAsDocumented)
{
    const std::string pdf = folder.WriteFile("book.pdf", PdfSampleFile(2));
    const std::string epub = folder.Join("book.epub");
    EXPECT_TRUE(CEpubBookBuilder::SmallBook().WriteTo(epub));
    const std::string velm = folder.Join("book.velm");
    ASSERT_EQ(WriteVelmBook(VelmBookSpec(), velm), 0);
    const struct Book {
        int32_t docType;
        std::string path;
        std::string info; // what info's first line says
    } books[] = {
        {kMKDocTXT, book, "Format:          TXT\n"},
        {kMKDocPDF, pdf, "Format:          PDF\n"},
        {kMKDocEPUB, epub, "Format:          EPUB\n"},
        {kMKDocVELM, velm, "Format:          VELM\n"},
    };
    // Per format: the refusal of each command ("" when it is answered), in
    // the order render, info, toc, text, search.
    const std::map<int32_t, std::vector<std::string>> refusals = {
        {kMKDocTXT, {"", "", "", "", ""}},
        {kMKDocPDF, {"", "", "", "", ""}},
        {kMKDocEPUB, {"", "", "", "", ""}},
        {kMKDocVELM, {"", "", "", "", ""}},
    };
    // Index i below reads this array and a row of refusals together, so reordering one means
    // reordering the other.
    const OrviaCommand commands[] = {OrviaCommand::kRender, OrviaCommand::kInfo, OrviaCommand::kToc,
                                     OrviaCommand::kText, OrviaCommand::kSearch};
    // A newly added engine fails here until it has a row in books. It needs one in refusals too,
    // as at() throws for a type the map lacks.
    ASSERT_EQ(FormatEngines().size(), std::size(books));
    for (const Book& b : books) {
        const FormatEngine* row = nullptr;
        for (const FormatEngine& engine : FormatEngines()) {
            row = engine.docType == b.docType ? &engine : row;
        }
        ASSERT_NE(row, nullptr) << CMKBookFormatOfType(b.docType)->name;
        // A function per command: the table dispatches, not a row's own
        // switch over the command.
        std::set<EngineCommand> functions;
        // The set drops equal pointers, so two commands sharing one function leave 4 entries where
        // 5 are expected. A single null still counts as an entry of its own.
        for (const OrviaCommand command : commands) {
            functions.insert(row->Of(command));
        }
        EXPECT_EQ(functions.size(), std::size(commands)) << CMKBookFormatOfType(b.docType)->name;
        for (size_t i = 0; i < std::size(commands); ++i) {
            const char* name = CommandName(commands[i]);
            Args args = {name, b.path, "--font", font, "--size", "100x100", "--font-size", "20"};
            if (commands[i] == OrviaCommand::kRender) {
                args.insert(args.end(), {"--dpi", "9", "-o", folder.Join("page-%d.pgm")});
            } else if (commands[i] == OrviaCommand::kText) {
                args.insert(args.end(), {"-o", folder.Join("text.txt")});
            } else if (commands[i] == OrviaCommand::kSearch) {
                args.push_back("Line");
            }
            const CapturedRun o = Orvia(args, setup);
            const std::string& refusal = refusals.at(b.docType)[i];
            const std::string line = std::string(name) + " " + CMKBookFormatOfType(b.docType)->name;
            // The table and the behaviour are checked against each other: an answered command has
            // a function and leaves standard error empty, a refused one has none, prints nothing
            // and gives the exact message.
            if (refusal.empty()) {
                EXPECT_EQ(o.status, 0) << line << "\n" << o.err;
                EXPECT_EQ(o.err, "") << line;
                EXPECT_NE(row->Of(commands[i]), nullptr) << line;
            } else {
                EXPECT_EQ(o.status, 1) << line;
                EXPECT_EQ(o.err, std::string("orvia ") + name + ": " + b.path + refusal) << line;
                EXPECT_EQ(o.out, "") << line;
                EXPECT_EQ(row->Of(commands[i]), nullptr) << line;
            }
            if (commands[i] == OrviaCommand::kInfo && !b.info.empty()) {
                EXPECT_EQ(o.out.rfind(b.info, 0), 0u) << line << "\n" << o.out;
            }
        }
    }
}

// Text that cannot be written is a failure for every format: to a full
// device the command exits 1 and says so.
TEST_F(FrontEnd, TextThatCannotBeWrittenFailsForEveryFormat)
{
    const std::string pdf = folder.WriteFile("book.pdf", PdfSampleFile(2));
    const std::string epub = folder.Join("book.epub");
    EXPECT_TRUE(CEpubBookBuilder::SmallBook().WriteTo(epub));
    // /dev/full opens for writing but fails writes with ENOSPC. stdio may keep a short text in its
    // buffer, so the error can appear as late as the flush; the command has to notice it before it
    // returns, since the stream is closed here only afterwards.
    for (const std::string& path : {book, pdf, epub}) {
        std::FILE* full = std::fopen("/dev/full", "w");
        if (full == nullptr) {
            GTEST_SKIP() << "no /dev/full here";
        }
        const CapturedRun o = CaptureRun([&](std::FILE*, std::FILE* err) {
            return RunOrvia({"text", path, "--font", font}, setup, full, err);
        });
        std::fclose(full);
        EXPECT_EQ(o.status, 1) << path;
        EXPECT_EQ(o.err, "orvia text: cannot write the standard output: No space left on device\n") << path;
    }
}

// Help that was asked for is an answer, with status 0 on standard output. The bare command line in
// the first test gets its usage on standard error with status 2.
TEST_F(FrontEnd, HelpGoesToTheStandardOutput)
{
    CapturedRun o = Orvia({"--help"}, setup);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("usage: orvia COMMAND BOOK", 0), 0u) << o.out;
    // Only what is built is claimed to be read.
    EXPECT_NE(o.out.find("Formats read: TXT, PDF, EPUB, VELM.\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("Recognised and refused"), std::string::npos) << "every format is built";
    for (const char* command : {"render", "info", "toc", "text", "search"}) {
        EXPECT_NE(o.out.find(std::string("  ") + command + " BOOK"), std::string::npos) << command;
    }

    // -h counts even behind another option and ahead of the book, and nothing may be printed
    // around the usage text.
    o = Orvia({"text", "--pages", "0", "-h", book}, setup);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, CommandUsage(OrviaCommand::kText));

    // The front end's own words are all in its usage.
    EXPECT_NE(OrviaUsage().find("\n       orvia help | -h | --help | --version\n"), std::string::npos);
    // --version has to stay last: o keeps the final run, and the check after the loop reads its
    // output.
    for (const char* word : {"help", "-h", "--help", "--version"}) {
        o = Orvia({word}, setup);
        EXPECT_EQ(o.status, 0) << word;
    }
    EXPECT_EQ(o.out.rfind("orvia ", 0), 0u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
