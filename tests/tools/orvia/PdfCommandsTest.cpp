/*
 * Runs the info, text, search, toc and render commands on small PDF books and compares the exit
 * status, both output streams and the written files with exact text. Each test writes its book to
 * the fixture's scratch folder, and Run parses the arguments as the command line would, then calls
 * the format command for PDF with captured streams. Googletest builds a new fixture for each test,
 * so folder and settings are not shared between tests. Much of the expected text is whole lines,
 * so a changed label, column width or number format in a command shows up here. PdfDateText is
 * checked directly, without a command.
 */
#include "tools/orvia/PdfCommands.h"

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfMemoryDocument.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/pdf/PdfSampleFile.h"
#include "support/pdf/QpdfFixture.h"
#include "tests/tools/common/FrontEndFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

class PdfCommandRun : public ::testing::Test {
protected:
    // Parses the arguments with the real parser and runs the command on the result, so option
    // spelling is tested along with the output. A parse failure is reported with EXPECT, because
    // ASSERT needs a function returning void; the command then still runs on whatever was parsed.
    CapturedRun Run(OrviaCommand command, const std::vector<std::string>& args)
    {
        CommandArgs parsed;
        std::string error;
        EXPECT_TRUE(ParseCommandArgs(command, args, parsed, error)) << error;
        // The lambda captures by reference and uses locals of this call, so it must not be kept
        // beyond it. The command prints to the two streams handed in here, which is how its output
        // gets into the CapturedRun.
        return CaptureRun([&](std::FILE* out, std::FILE* err) {
            return RunFormatCommand(*CMKBookFormatOfType(kMKDocPDF), CommandRun{parsed, setup, out, err});
        });
    }

    ScratchFolder folder;
    // The adjacent literals join into one path, the parent of the resource folder.
    FrontEndSetup setup{ORVIA_RESOURCE_DIR "/../", ""};
};

// The range 2-5 reaches past the third page and is cut to pages 2 and 3 without an error. Sizes
// are given before rotation: page 2 is turned by 90 and still reads 500 x 700.
TEST_F(PdfCommandRun, InfoWithPagesAndLayers)
{
    const std::string book = folder.WriteFile("book.pdf", PdfSampleFile(3, "%PDF-1.6\n", true));
    const CapturedRun o = Run(OrviaCommand::kInfo, {book, "--pages", "2-5"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // The file size is taken from building the same sample again, so this call must keep the same
    // arguments as the one that wrote the book.
    EXPECT_EQ(o.out, "Format:          PDF\n"
                     "Title:           Plain\n"
                     "Producer:        Builder\n"
                     "Pages:           3\n"
                     "Encrypted:       no\n"
                     "Layer:           Notes (off)\n"
                     "Layer:           Grid (on)\n"
                     "Page size:       500 x 700 pts\n"
                     "File size:       " +
                         std::to_string(PdfSampleFile(3, "%PDF-1.6\n", true).size()) +
                         " bytes\n"
                         "PDF version:     1.6\n"
                         "Page    2 size:  500 x 700 pts\n"
                         "Page    2 rot:   90\n"
                         "Page    2 UserUnit: 1\n"
                         "Page    3 size:  500 x 700 pts\n"
                         "Page    3 rot:   180\n"
                         "Page    3 UserUnit: 1\n");
}

// Parts left out take their lowest value: D:2009 becomes January 1 at midnight, D:2009040116
// becomes 16:00:00. A zone is shown only when the date has one. The whole text has to fit the
// form: a three-digit year, month 13, half a seconds field or one character after the zone leaves
// the text exactly as written, not partly converted.
TEST(PdfDateTextTest, DatesInIsoFormOtherTextAsWritten)
{
    const struct {
        const char* date;
        const char* shown;
    } cases[] = {
        {"D:20090401163925-07'00'", "2009-04-01T16:39:25-07:00"},
        {"D:20090401163925+05'30'", "2009-04-01T16:39:25+05:30"},
        {"D:20090401163925-07'00", "2009-04-01T16:39:25-07:00"}, // last apostrophe left out
        {"D:20090401163925+05", "2009-04-01T16:39:25+05:00"},
        {"D:20090401163925Z", "2009-04-01T16:39:25Z"},
        {"D:20090401163925Z00'00'", "2009-04-01T16:39:25Z"},
        {"20090401163925", "2009-04-01T16:39:25"}, // no prefix, no zone
        {"D:2009", "2009-01-01T00:00:00"},
        {"D:200904", "2009-04-01T00:00:00"},
        {"D:2009040116", "2009-04-01T16:00:00"},
        // Not a date: shown as the file has it.
        {"April 1, 2009", "April 1, 2009"},
        {"D:", "D:"},
        {"D:209", "D:209"},
        {"D:20091301", "D:20091301"},
        {"D:2009040116392", "D:2009040116392"},
        {"D:20090401163925X", "D:20090401163925X"},
        {"D:20090401163925-7'00'", "D:20090401163925-7'00'"},
        {"D:20090401163925+05'30'x", "D:20090401163925+05'30'x"},
        {"D:191090401163925", "D:191090401163925"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PdfDateText(c.date), c.shown) << c.date;
}

// A protected book, AES-256 in revisions 5 and 6: 3 without a password or
// with a wrong one (the message says which), 0 with either password; a book
// whose user password is empty opens without one.
TEST_F(PdfCommandRun, PasswordsAndExitStatus)
{
    const std::string plain = folder.WriteFile("plain.pdf", PdfSampleFile(2));
    const struct {
        const char* name;
        // The order is user password, owner password, key length, then options. The first entry is
        // also read below as the user password, so it has to stay first.
        std::vector<std::string> encrypt; // qpdf's --encrypt arguments
    } books[] = {
        {"r5.pdf", {"user", "owner", "256", "--force-R5"}},
        {"r6.pdf", {"user", "owner", "256"}},
        {"r6-open.pdf", {"", "owner", "256"}},
    };
    for (const auto& made : books) {
        const std::string book = folder.Join(made.name);
        std::vector<std::string> args = {"--encrypt"};
        args.insert(args.end(), made.encrypt.begin(), made.encrypt.end());
        // The "--" ends the encryption options; the input and output files follow it.
        args.insert(args.end(), {"--", plain, book});
        // The skip returns from the whole test, not just from this turn of the loop, so the
        // remaining books go untested too and the test counts as skipped, not failed.
        if (RunQpdf(args) != 0)
            GTEST_SKIP() << "qpdf cannot run";
        const bool needsPassword = !made.encrypt[0].empty();
        // The table is built inside the loop because the messages contain the book's path and the
        // first case depends on the book. A wrong password gives 3 for each book, even for the one
        // that opens without a password. The last two cases cover both spellings, "--password
        // value" and "--password=value".
        struct Case {
            std::vector<std::string> args;
            int status;
            std::string err;
        } cases[] = {
            {{book},
             needsPassword ? 3 : 0,
             needsPassword ? "orvia info: " + book + ": the book needs a password (--password)\n" : ""},
            {{book, "--password", "wrong"}, 3, "orvia info: " + book + ": the password given is refused\n"},
            {{book, "--password", made.encrypt[0]}, 0, ""},
            {{book, "--password=owner"}, 0, ""},
        };
        // Rendering must answer a missing password with the same status as info, so a script can
        // tell a locked book from a damaged one, which gives 1.
        const CapturedRun locked = Run(OrviaCommand::kRender, {book, "-o", folder.Join("locked.pgm")});
        EXPECT_EQ(locked.status, needsPassword ? 3 : 0) << made.name;
        for (const Case& c : cases) {
            const CapturedRun o = Run(OrviaCommand::kInfo, c.args);
            EXPECT_EQ(o.status, c.status) << made.name << " " << c.args.back();
            EXPECT_EQ(o.err, c.err) << made.name << " " << c.args.back();
            if (c.status == 0) {
                EXPECT_NE(o.out.find("Title:           Plain\n"), std::string::npos) << o.out;
                EXPECT_NE(o.out.find("Pages:           2\n"), std::string::npos) << o.out;
                // The line reports that the password entries exist, not that a password is needed,
                // so it is the same for the book that opens without one.
                EXPECT_NE(o.out.find("Encrypted:       yes (standard handler, user password entry: yes, owner "
                                     "password entry: yes)\n"),
                          std::string::npos)
                    << o.out;
            }
        }
    }
}

TEST_F(PdfCommandRun, DamagedBooksAndOtherCommands)
{
    // The trailer's Root points at a dictionary of type Pages that has no Pages entry, so there is
    // no page tree to follow. The file has no cross-reference table either, yet the message
    // expected is the one about the catalog.
    const std::string noCatalog = folder.WriteFile("nocatalog.pdf", "%PDF-1.4\n1 0 obj\n<</Type/Pages>>\nendobj\n"
                                                                    "trailer\n<</Size 2/Root 1 0 R>>\n");
    CapturedRun o = Run(OrviaCommand::kInfo, {noCatalog});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "orvia info: cannot read " + noCatalog + ": no catalog with a usable page tree\n");
    const std::string book = folder.WriteFile("book.pdf", PdfSampleFile(1));
    // Page 2 of a one-page book: no page of the range exists, so this is an error instead of a
    // shortened range. The message also has to use the singular "page".
    o = Run(OrviaCommand::kText, {book, "--pages", "2"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "orvia text: " + book + " has only 1 page\n");
}

// Covers three ways for an outline entry to lead somewhere: a page index counted from 0, a
// reference to a page object, and an action that leads to no page.
TEST_F(PdfCommandRun, TocPrintsTheOutline)
{
    // Object 20 has both a child and a next sibling, so the expected order shows that children are
    // printed before the sibling. Object 21's title is UTF-16 with a byte order mark and ends in a
    // space, which is kept.
    std::map<int, std::string> objects = {
        {1, "<</Type/Catalog/Pages 2 0 R/Outlines<</Count 4/First 20 0 R>>>>"},
        {20, "<</Title(Part one)/Dest[0/Fit]/First 22 0 R/Next 21 0 R>>"},
        {21, "<</Title<FEFF00DC0062006500720020>/A<</S/URI/URI(http://x)>>>>"},
        {22, "<</Title(Chapter)/Dest[4 0 R/XYZ 0 0 0]/First 23 0 R>>"},
        {23, "<</Title(Section)/Dest[1/Fit]>>"},
    };
    AddPdfPages(objects, 3, 2, 6);
    const std::string book = folder.WriteFile("outline.pdf", PdfFileOfObjects(objects));
    CapturedRun o = Run(OrviaCommand::kToc, {book});
    EXPECT_EQ(o.status, 0) << o.err;
    // Each level is indented by two spaces, and a tab precedes the page number. Index 0 prints as
    // 1, index 1 and object 4 as 2, and the web link as "-". The literal is split after \x9C
    // because the "b" and "e" of the next letters would otherwise be read as more hex digits.
    EXPECT_EQ(o.out, "Part one\t1\n  Chapter\t2\n    Section\t2\n\xC3\x9C"
                     "ber \t-\n");

    // A book without an outline is no error: status 0 and no output.
    const std::string plain = folder.WriteFile("plain.pdf", PdfSampleFile(2));
    o = Run(OrviaCommand::kToc, {plain});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
}

TEST_F(PdfCommandRun, InfoLinksGivesEachLinksRectangleAndTarget)
{
    // The name intro is looked up in the catalog's Dests and leads to object 4, the second page. A
    // link that gives only this name must therefore print "page 2 FitH".
    std::map<int, std::string> objects = {{1, "<</Type/Catalog/Pages 2 0 R/Dests<</intro[4 0 R/FitH 90]>>>>"}};
    // One link for each kind of target, with a Text annotation among them that must give no line.
    // The last link has neither a destination nor an action and prints "-"; the page index 0 in
    // the other file prints as page 1.
    AddPdfPages(objects, 3, 2, 6,
                {{0, "/Annots[<</Subtype/Link/Rect[10 20 30 40]/A<</S/URI/URI(http://a.b/c)>>>> "
                     "<</Subtype/Text/Rect[0 0 5 5]>> <</Subtype/Link/Rect[1 2 3 4]/Dest(intro)>> "
                     "<</Subtype/Link/Rect[0 0 1 1]/A<</S/Launch/F(run.sh)>>>> "
                     "<</Subtype/Link/Rect[0 0 1 1]/A<</S/GoToR/F(other.pdf)/D[0/Fit]>>>> "
                     "<</Subtype/Link/Rect[0 0 1 1]/A<</S/Named/N/LastPage>>>> "
                     "<</Subtype/Link/Rect[0 0 1 1]/A<</S/JavaScript>>>> <</Subtype/Link/Rect[0 0 1 1]>>]"}});
    const std::string book = folder.WriteFile("links.pdf", PdfFileOfObjects(objects));
    const CapturedRun o = Run(OrviaCommand::kInfo, {book, "--pages", "1-2", "--links"});
    EXPECT_EQ(o.status, 0) << o.err;
    // The text starts with the line before the links and ends with the start of page 2's lines, so
    // an extra line between any of them, such as one for the Text annotation, makes the search
    // fail.
    const std::string expected = "Page    1 UserUnit: 1\n"
                                 "Page    1 link:  10 20 30 40 uri http://a.b/c\n"
                                 "Page    1 link:  1 2 3 4 page 2 FitH\n"
                                 "Page    1 link:  0 0 1 1 file run.sh\n"
                                 "Page    1 link:  0 0 1 1 file other.pdf page 1 Fit\n"
                                 "Page    1 link:  0 0 1 1 named LastPage\n"
                                 "Page    1 link:  0 0 1 1 action JavaScript\n"
                                 "Page    1 link:  0 0 1 1 -\n"
                                 "Page    2 size:";
    EXPECT_NE(o.out.find(expected), std::string::npos) << o.out;
}

// A line per annotation after the page's lines: index, Subtype, rectangle
// (corners put in order), flags, colour, author, creation date, contents
// (cut at 40 characters) and the items of its kind; a link's target last.
TEST_F(PdfCommandRun, InfoAnnotsGivesALinePerAnnotation)
{
    std::map<int, std::string> objects = {{1, "<</Type/Catalog/Pages 2 0 R>>"}};
    // The array mixes annotations written in place with the reference 20 0 R, and the index counts
    // both. The first rectangle has its corners swapped, and several annotations have no rectangle
    // at all, which prints as four zeros.
    AddPdfPages(objects, 3, 1, 6,
                {{0, "/Annots[<</Subtype/Text/Rect[30 40 10 20]/F 4/C[1 0 0]/T(Ann \\\"B\\\")"
                     "/CreationDate(D:2024)/Contents(a note\nthat runs on for well over forty ...aracters)"
                     "/Name/Help/State(Accepted)/Popup 20 0 R>> 20 0 R "
                     "<</Subtype/Link/Rect[300 400 100 200]/A<</S/URI/URI(http://a.b)>>>> "
                     "<</Subtype/Highlight/Rect[0 0 100 20]/QuadPoints[0 20 100 20 0 0 100 0]>> "
                     "<</Subtype/Ink/InkList[[1 2 3 4][5 6]]>> <</Subtype/Line/L[1 2 3 4]>> "
                     "<</Subtype/PolyLine/Vertices[1 2 3 4 5 6]>> <</Subtype/Widget/Rect[1 1 2 2]>> "
                     "<</Subtype/FileAttachment/FS<</UF(a.txt)/EF<</F 21 0 R>>>>>>]"}});
    // The same popup is a member of the page's array and the target of the first annotation's
    // Popup entry. Its Parent is object 3, which is not in the annotation list, so the line shows
    // "parent=-".
    objects[20] = "<</Subtype/Popup/Parent 3 0 R/Open true>>";
    // In a PDF name #2F stands for a slash, so the type has to come out as text/plain. The size
    // printed is the 5 bytes of "hello".
    objects[21] = "<</Subtype/text#2Fplain/Length 5>>stream\nhello\nendstream";
    const std::string book = folder.WriteFile("annots.pdf", PdfFileOfObjects(objects));
    const CapturedRun o = Run(OrviaCommand::kInfo, {book, "--pages", "1", "--annots"});
    EXPECT_EQ(o.status, 0) << o.err;
    // The contents are cut after 6 + 1 + 33 = 40 characters, the line break counting as one, and
    // three dots follow. Quotes and line breaks come out escaped, which keeps each annotation on
    // one line. The counts come from the number arrays: 8 QuadPoints numbers are one quad, ink
    // lists of 4 and 2 numbers are 2 strokes with 3 points, and 6 Vertices numbers are 3 vertices.
    const std::string expected =
        "Page    1 annot: 0 Text 10 20 30 40 flags=4 color=1,0,0 author=\"Ann \\\"B\\\"\" created=\"D:2024\" "
        "contents=\"a note\\nthat runs on for well over forty ...\" icon=3 state=2\n"
        "Page    1 annot: 1 Popup 0 0 0 0 flags=0 color=- author=- created=- contents=- parent=- open=1\n"
        "Page    1 annot: 2 Link 100 200 300 400 flags=0 color=- author=- created=- contents=- target: uri "
        "http://a.b\n"
        "Page    1 annot: 3 Highlight 0 0 100 20 flags=0 color=- author=- created=- contents=- quads=1\n"
        "Page    1 annot: 4 Ink 0 0 0 0 flags=0 color=- author=- created=- contents=- strokes=2 points=3\n"
        "Page    1 annot: 5 Line 0 0 0 0 flags=0 color=- author=- created=- contents=- line=1,2,3,4\n"
        "Page    1 annot: 6 PolyLine 0 0 0 0 flags=0 color=- author=- created=- contents=- vertices=3\n"
        "Page    1 annot: 7 Widget 1 1 2 2 flags=0 color=- author=- created=- contents=-\n"
        "Page    1 annot: 8 FileAttachment 0 0 0 0 flags=0 color=- author=- created=- contents=- file=\"a.txt\" "
        "mime=\"text/plain\" size=5\n";
    EXPECT_NE(o.out.find(expected), std::string::npos) << o.out;
    // Without --annots there are none.
    EXPECT_EQ(Run(OrviaCommand::kInfo, {book, "--pages", "1"}).out.find("annot:"), std::string::npos);
}

// Pages of 500 x 700 points, page 2 turned a quarter: each file has the
// visible box's size at the resolution, turned, in the file's format.
TEST_F(PdfCommandRun, RenderWritesEachPageInTheNamedFormat)
{
    // At 36 dpi a point is half a pixel, so 500 x 700 gives 250 x 350, and page 2, turned a
    // quarter, gives 350 x 250.
    const std::string book = folder.WriteFile("book.pdf", PdfSampleFile(3));
    const struct {
        std::string pattern;
        std::string first;  // the start of page 1's file
        std::string second; // of page 2's
    } cases[] = {
        {"p%d.ppm", "P6\n250 350\n255\n", "P6\n350 250\n255\n"},
        {"p%d.pgm", "P5\n250 350\n255\n", "P5\n350 250\n255\n"},
        {"p%d.png", "\x89PNG\r\n", "\x89PNG\r\n"},
    };
    for (const auto& c : cases) {
        const std::string pattern = folder.Join(c.pattern);
        const CapturedRun o = Run(OrviaCommand::kRender, {book, "--dpi", "36", "--pages", "1-2", "-o", pattern});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "page 1: " + PageFileName(pattern, 1) + " (250 x 350)\npage 2: " + PageFileName(pattern, 2) +
                             " (350 x 250)\n");
        const std::string first = ScratchFolder::ReadFile(PageFileName(pattern, 1));
        const std::string second = ScratchFolder::ReadFile(PageFileName(pattern, 2));
        EXPECT_EQ(first.substr(0, c.first.size()), c.first) << c.pattern;
        EXPECT_EQ(second.substr(0, c.second.size()), c.second) << c.pattern;
        // Both PNM suffixes end in "m", so PNG files, whose pixels are compressed, stop at the
        // signature check. A P6 file has three bytes per pixel, 262500 here, and a P5 file one,
        // 87500; the size must match exactly, so no row may be missing or doubled.
        if (c.pattern.back() == 'm') {
            // The pages have no content: white after the header.
            const size_t pixels = c.pattern.back() == 'm' && c.first[1] == '6' ? 250 * 350 * 3 : 250 * 350;
            EXPECT_EQ(first.size(), c.first.size() + pixels);
            EXPECT_EQ(first.find_first_not_of('\xFF', c.first.size()), std::string::npos);
        }
    }
}

// Pages drawn one after the other into the same pixels: nothing of a page
// shows on the next, whatever the files' formats, and a page comes out as it
// does alone. The pages shrink and grow so that a page reuses pixels an
// earlier, differently shaped page drew on.
TEST_F(PdfCommandRun, RenderedPagesKeepNothingOfThePageBefore)
{
    // At 72 dpi a unit is one pixel. Page 1 is filled dark, and the blank page 2 is smaller; page
    // 4 is larger than the pages before it, and page 5 returns to the first size. Pixels left over
    // from an earlier page would show on one of the blank pages.
    std::vector<PdfTestPage> pages = {"0.2 g 0 0 200 100 re f", "", "0 0 1 rg 20 20 60 30 re f", "", ""};
    pages[1].mediaBox = "0 0 100 50";
    pages[3].mediaBox = "0 0 300 120";
    const std::string book = folder.WriteFile("book.pdf", PdfPagesFile(pages));
    // WritePageImage can leave the pixels white after a grey file but leaves them alone after a
    // colour file, so both suffixes are tried.
    for (const char* pattern : {"s%d.pgm", "s%d.ppm"}) {
        SCOPED_TRACE(pattern);
        const std::string all = folder.Join(std::string("all-") + pattern);
        ASSERT_EQ(Run(OrviaCommand::kRender, {book, "--dpi", "72", "--pages", "1-5", "-o", all}).status, 0);
        for (int n = 1; n <= 5; ++n) {
            const std::string alone = folder.Join(std::string("alone-") + pattern);
            const std::string page = std::to_string(n);
            // The range n-n draws a single page in a run of its own, which gives the picture to
            // compare with: no earlier page was drawn in that run.
            ASSERT_EQ(Run(OrviaCommand::kRender, {book, "--dpi", "72", "--pages", page + "-" + page, "-o", alone})
                          .status,
                      0);
            const std::string drawn = ScratchFolder::ReadFile(PageFileName(all, n));
            EXPECT_EQ(drawn, ScratchFolder::ReadFile(PageFileName(alone, n))) << "page " << n;
            if (pages[n - 1].content.empty()) {
                // The pixels start right after the header's last line, "255" and its line break, 4
                // bytes in all. The search finds that line and not the size line because no page
                // here is 255 pixels high.
                const size_t header = drawn.find("255\n") + 4;
                EXPECT_EQ(drawn.find_first_not_of('\xFF', header), std::string::npos) << "page " << n;
            }
        }
    }
}

// A unit of a page with UserUnit 2 is two points: at 36 dpi the page comes
// out as the same page without it does at 72, pixel for pixel.
TEST_F(PdfCommandRun, RenderScalesAPageByItsUserUnit)
{
    std::vector<PdfTestPage> pages = {"0 g 0 0 50 50 re f", "0 g 0 0 50 50 re f"};
    pages[0].mediaBox = pages[1].mediaBox = "0 0 100 50";
    // The box of 100 x 50 units is now 200 x 100 points, which at 36 dpi is 100 x 50 pixels again.
    pages[1].entries = "/UserUnit 2";
    const std::string book = folder.WriteFile("units.pdf", PdfPagesFile(pages));
    const std::string plain = folder.Join("plain%d.pgm");
    const std::string large = folder.Join("large%d.pgm");
    // The resolution applies to a whole run, so the two pages need a run each.
    CapturedRun o = Run(OrviaCommand::kRender, {book, "--dpi", "72", "--pages", "1", "-o", plain});
    ASSERT_EQ(o.status, 0) << o.err;
    o = Run(OrviaCommand::kRender, {book, "--dpi", "36", "--pages", "2", "-o", large});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "page 2: " + PageFileName(large, 2) + " (100 x 50)\n");
    const std::string drawn = ScratchFolder::ReadFile(PageFileName(large, 2));
    EXPECT_EQ(drawn, ScratchFolder::ReadFile(PageFileName(plain, 1)));
    const std::string header = "P5\n100 50\n255\n";
    // The offsets below rest on this header: one byte per pixel and 100 pixels per row.
    ASSERT_EQ(drawn.substr(0, header.size()), header);
    // The left half black, the right half white, on every row.
    for (const size_t row : {size_t{0}, size_t{25}, size_t{49}}) {
        // Columns 10 and 90 lie 40 pixels either side of the edge at 50, so smoothing along the
        // edge cannot affect them.
        const size_t at = header.size() + row * 100;
        EXPECT_EQ(drawn[at + 10], '\0') << row;
        EXPECT_EQ(drawn[at + 90], '\xFF') << row;
    }
}

TEST_F(PdfCommandRun, RenderPageRangesAndLimits)
{
    const std::string book = folder.WriteFile("book.pdf", PdfSampleFile(3));
    const std::string pattern = folder.Join("q%d.pgm");
    // At 9 dpi a point is an eighth of a pixel: 62.5 x 87.5 becomes 63 x 88. The range is cut to
    // page 3 with status 0, but here a line on the output says where the book ends.
    CapturedRun o = Run(OrviaCommand::kRender, {book, "--dpi", "9", "--pages", "3-5", "-o", pattern});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "page 3: " + PageFileName(pattern, 3) + " (63 x 88)\nthe book ends with page 3\n");
    // When the range starts after the last page, nothing can be drawn, so this is an error and not
    // a shortened range.
    o = Run(OrviaCommand::kRender, {book, "--pages", "4-5", "-o", pattern});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "orvia render: " + book + " has only 3 pages\n");
    // 9600 dpi makes 66667 x 93334 pixels: refused, and the status tells.
    o = Run(OrviaCommand::kRender, {book, "--dpi", "9600", "-o", pattern});
    // 700 points at 9600 dpi are 93333.3 pixels, shown as 93334, so sizes round up and not to the
    // nearest. The product is about 6.2 billion pixels, more than 32 bits hold, so the comparison
    // with the limit needs a wider type.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "orvia render: page 1 is not drawn: it would be 66667 x 93334 pixels, more than 268435456; "
                     "lower --dpi\n");
}

// The text and search commands over a two-page book.
// Two 200 x 100 pages in a font whose characters are all 5 units wide at
// size 10.
std::string TwoPages()
{
    // One width for each code from 32 to 126, matching FirstChar and LastChar below. A width of
    // 500 thousandths at size 10 is 5 units, which makes the search rectangles easy to work out by
    // hand.
    std::string widths;
    for (int c = 32; c <= 126; ++c)
        widths += "500 ";
    // TL sets a line distance of 14, so T* moves the second line from height 80 to 66.
    PdfTestPage first("BT /F1 10 Tf 14 TL 10 80 Td (Red lamp, red) Tj T* (concatenate cat.) Tj ET");
    PdfTestPage second("BT /F1 10 Tf 10 50 Td (Blue and red) Tj ET");
    // The loop goes over pointers so that the pages themselves are changed, not copies. The object
    // number 7 must agree with the key of the font object below.
    for (PdfTestPage* page : {&first, &second})
        page->resources = "<</Font<</F1 7 0 R>>>>";
    return PdfPagesFile({first, second}, "",
                        {{7, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 126/Widths[" +
                                 widths + "]/Encoding/WinAnsiEncoding>>"}});
}

class PdfTextCommandRun : public ::testing::Test {
protected:
    // Takes the same steps as PdfCommandRun::Run, so a change in how commands are started has to
    // be made in both.
    CapturedRun Run(OrviaCommand command, const std::vector<std::string>& args)
    {
        CommandArgs parsed;
        std::string error;
        EXPECT_TRUE(ParseCommandArgs(command, args, parsed, error)) << error;
        return CaptureRun([&](std::FILE* out, std::FILE* err) {
            return RunFormatCommand(*CMKBookFormatOfType(kMKDocPDF), CommandRun{parsed, setup, out, err});
        });
    }

    ScratchFolder folder;
    FrontEndSetup setup{ORVIA_RESOURCE_DIR "/../", ""};
    // Members are initialised in the order they are declared, and this one writes into folder, so
    // it has to stay below it.
    const std::string book = folder.WriteFile("book.pdf", TwoPages());
};

TEST_F(PdfTextCommandRun, TextOfPages)
{
    // Without --pages the whole book is printed. A form feed stands between pages but not after
    // the last one. A range that runs past the end is cut, while one that starts past it gives
    // status 1 and no text.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* out;
    } kCases[] = {
        {{}, 0, "Red lamp, red\nconcatenate cat.\n\fBlue and red\n"},
        {{"--pages", "2"}, 0, "Blue and red\n"},
        {{"--pages", "2-9"}, 0, "Blue and red\n"},
        {{"--pages", "3"}, 1, ""},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> args{book};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CapturedRun o = Run(OrviaCommand::kText, args);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.out, c.out);
    }
    // With -o the text goes to the file and the output stream stays empty.
    const std::string written = folder.Join("out.txt");
    const CapturedRun o = Run(OrviaCommand::kText, {book, "--pages", "1", "-o", written});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ScratchFolder::ReadFile(written), "Red lamp, red\nconcatenate cat.\n");
    // A folder that does not exist is not created for the file; the command fails with 1.
    EXPECT_EQ(Run(OrviaCommand::kText, {book, "-o", folder.Join("missing/out.txt")}).status, 1);
}

TEST_F(PdfTextCommandRun, SearchPrintsMatches)
{
    // Rectangles are left, bottom, right, top, with heights measured from the page's top edge and
    // negative below it. "lamp" is the fifth character of a line starting at 10, so it runs from
    // 10 + 4 x 5 = 30 to 50. Its baseline at 80 on a page 100 high is -20, and the box goes from
    // 3.5 below to 9.5 above: -23.5 to -10.5. Case is ignored unless --case is given, context
    // stops at the line's end, and several words give matches in page order.
    const struct {
        std::vector<std::string> args;
        const char* out;
    } kCases[] = {
        {{"red", "--context", "4"},
         "1\t10,-23.5,25,-10.5\t[[Red]] lam\n"
         "1\t60,-23.5,75,-10.5\tmp, [[red]]\n"
         "2\t55,-53.5,70,-40.5\tand [[red]]\n"
         "3 matches\n"},
        {{"red", "--case", "--context", "0", "--pages", "2"}, "2\t55,-53.5,70,-40.5\t[[red]]\n1 match\n"},
        // A match next to the end of a run keeps the run's last character.
        {{"cat", "--whole-word", "--context", "0"}, "1\t70,-37.5,85,-24.5\t[[cat]].\n1 match\n"},
        {{"cat", "--context", "0"}, "1\t25,-37.5,40,-24.5\t[[cat]]\n1\t70,-37.5,85,-24.5\t[[cat]].\n2 matches\n"},
        {{"blue", "lamp", "--context", "0"},
         "1\t30,-23.5,50,-10.5\t[[lamp]]\n2\t10,-53.5,30,-40.5\t[[Blue]]\n2 matches\n"},
        {{"green"}, "0 matches\n"},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> args{book};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CapturedRun o = Run(OrviaCommand::kSearch, args);
        // Finding nothing is also status 0; only the "0 matches" line tells the caller.
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, c.out) << c.args[0];
        EXPECT_EQ(o.err, "");
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
