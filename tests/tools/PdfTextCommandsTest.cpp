/*
 * Checks the text and search commands on a small PDF built in memory with known glyph widths, so
 * that match rectangles can be worked out by hand. The fixture writes that book to a scratch
 * folder, parses arguments as the front end would, runs the PDF format's command and captures its
 * status, output and errors. Tables of arguments and expected output then drive each test.
 */
#include "tools/PdfTextCommands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Kit/Core/DocEngine.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"

#include "FrontEndFixture.h" // beside the tests
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfPagesFile.h"
#include "tools/PdfCommands.h"

namespace ORVIA_UNITY_ID {

namespace {

// Two 200 x 100 pages in a font whose characters are all 5 units wide at
// size 10.
std::string TwoPages()
{
    // One width for each code from 32 to 126, matching FirstChar and LastChar below; 500
    // thousandths of size 10 gives 5 units.
    std::string widths;
    for (int c = 32; c <= 126; ++c)
        widths += "500 ";
    // T* moves down by the leading of 14, so the baselines are 80 and 66.
    PdfTestPage first("BT /F1 10 Tf 14 TL 10 80 Td (Red lamp, red) Tj T* (concatenate cat.) Tj ET");
    PdfTestPage second("BT /F1 10 Tf 10 50 Td (Blue and red) Tj ET");
    for (PdfTestPage* page : {&first, &second})
        page->resources = "<</Font<</F1 7 0 R>>>>";
    return PdfPagesFile({first, second}, "",
                        {{7, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 126/Widths[" +
                                 widths + "]/Encoding/WinAnsiEncoding>>"}});
}

class PdfTextCommandRun : public ::testing::Test {
protected:
    CapturedRun Run(OrviaCommand command, const std::vector<std::string>& args)
    {
        CommandArgs parsed;
        std::string error;
        // A parse error is reported here, but the command still runs with whatever was parsed.
        EXPECT_TRUE(ParseCommandArgs(command, args, parsed, error)) << error;
        return CaptureRun([&](std::FILE* out, std::FILE* err) {
            return RunFormatCommand(*CMKBookFormatOfType(kMKDocPDF), CommandRun{parsed, setup, out, err});
        });
    }

    ScratchFolder folder;
    FrontEndSetup setup{ORVIA_RESOURCE_DIR "/../", ""};
    // Members are initialised in order of declaration, so folder must stay above book.
    const std::string book = folder.WriteFile("book.pdf", TwoPages());
};

TEST_F(PdfTextCommandRun, TextOfPages)
{
    // A form feed separates pages. A range running past the end is cut to the pages there are,
    // while one starting past it fails with no output.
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
    const std::string written = folder.Join("out.txt");
    const CapturedRun o = Run(OrviaCommand::kText, {book, "--pages", "1", "-o", written});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ScratchFolder::ReadFile(written), "Red lamp, red\nconcatenate cat.\n");
    EXPECT_EQ(Run(OrviaCommand::kText, {book, "-o", folder.Join("missing/out.txt")}).status, 1);
}

TEST_F(PdfTextCommandRun, SearchPrintsMatches)
{
    // Rectangles are left, bottom, right, top, with y negative downwards from the page top. The
    // second "red" starts at character 10 of its line, so x runs from 10 + 10 * 5 = 60 to 75; its
    // baseline of 80 lies at -20, inside -23.5 to -10.5. Matches come in page order, not in the
    // order of the words given.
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
        // Finding nothing is still a success: "green" prints its zero count and exits with 0.
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, c.out) << c.args[0];
        EXPECT_EQ(o.err, "");
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
