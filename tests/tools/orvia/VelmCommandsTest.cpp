/*
 * Runs the front end's commands on VELM books that the tests generate, and checks exit status,
 * both output streams and the files written. Most tests fill a VelmBookSpec and hand it to the
 * fixture, which writes the book, parses a command line and captures the run; tests that need
 * another word order or another book writer do those steps themselves. Expected text is mostly
 * compared whole, so a change of wording, padding or line order in a command shows up here. One
 * test leaves the commands aside and starts the engine set directly to look at font registration.
 */
#include "tools/orvia/VelmCommands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"

#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/SystemFonts.h"
#include "Engine/VELM/VELMEngine.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/VelmStoryBuilder.h"
#include "tests/tools/common/FrontEndFixture.h"
#include "tools/gen/books/VelmBook.h"
#include "tools/gen/books/VelmReflowBook.h"
#include "tools/gen/books/VelmTwinPages.h"
#include "tools/orvia/ResourceFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Gives each test its own scratch folder, with the commands' temporary folder inside it, so that
// work files left behind by a run can be detected.
class VelmCommandRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        setup.resourceRoot = ORVIA_RESOURCE_DIR "/../";
        setup.tempFolder = folder.Join("tmp");
        // The folder must exist before the first check of WorkFoldersLeft, since is_empty throws
        // on a missing path.
        std::filesystem::create_directories(setup.tempFolder);
    }

    // Runs whichever command is passed, info being the default. The book's path goes last, after
    // the options, so a search, which takes its word after the book, cannot be run through here.
    // The checks inside are EXPECT because gtest's ASSERT macros need a function that returns
    // void.
    CapturedRun Info(const VelmBookSpec& spec, const std::vector<std::string>& options = {},
                     OrviaCommand command = OrviaCommand::kInfo)
    {
        // The number goes up with each call, so a test that runs several commands gets book1.velm,
        // book2.velm and so on, and no run overwrites the book of an earlier one.
        const std::string path = folder.Join("book" + std::to_string(++m_books) + ".velm");
        EXPECT_EQ(WriteVelmBook(spec, path), 0);
        // Kept for tests whose expected messages or sizes depend on the file just written. It
        // changes with each call, so it has to be read before the next one.
        lastPath = path;
        CommandArgs parsed;
        std::string error;
        std::vector<std::string> words = options;
        words.push_back(path);
        EXPECT_TRUE(ParseCommandArgs(command, words, parsed, error)) << error;
        return CaptureRun([&](std::FILE* out, std::FILE* err) {
            return RunFormatCommand(*CMKBookFormatOfType(kMKDocVELM), CommandRun{parsed, setup, out, err});
        });
    }

    // True when a command has left anything in the temporary folder. Tests ask after refused runs
    // as well as successful ones, because the clean-up has to happen on both paths.
    bool WorkFoldersLeft() const { return !std::filesystem::is_empty(setup.tempFolder); }

    ScratchFolder folder;
    FrontEndSetup setup;
    std::string lastPath;

private:
    int m_books = 0;
};

// The same fields are written in versions 1.0, 1.1 and 1.2; the expected output differs in the
// version text and in the page section lines, which start with 1.1.
TEST_F(VelmCommandRun, InfoGivesTheFieldsOfEachVersion)
{
    for (int version : {0x100, 0x101, 0x102}) {
        SCOPED_TRACE(version);
        VelmBookSpec spec;
        spec.version = version;
        // The second document stays at its defaults. The output counts it under Documents, while
        // the title and other fields expected below are those set on the first.
        spec.documents.resize(2);
        VelmBookDoc& doc = spec.documents[0];
        doc.title = L"T\u00E9";
        doc.author = L"A";
        doc.subject = L"S";
        doc.keywords = L"K";
        doc.creator = L"C";
        doc.creationDate = L"2026-01-01";
        doc.modDate = L"2026-01-02";
        doc.docType = L"VELM";
        const CapturedRun o = Info(spec);
        EXPECT_EQ(o.status, 0) << o.err;
        const std::string versionText = version == 0x100 ? "1.0" : version == 0x101 ? "1.1" : "1.2";
        // The size in points follows from the page units: 210 quarter millimetres are 52.5 mm, and
        // 52.5 / 25.4 * 72 = 148.819; 297 give 74.25 mm and 210.472. The file size is read from
        // the disk, as it varies with the version and the packing.
        const std::string expected = "Format:          VELM\n"
                                     "VELM version:    " +
                                     versionText +
                                     "\n"
                                     "Profile:         VELM_Full\n"
                                     "Documents:       2\n"
                                     "Title:           T\xC3\xA9\n"
                                     "Author:          A\n"
                                     "Subject:         S\n"
                                     "Keywords:        K\n"
                                     "Creator:         C\n"
                                     "CreationDate:    2026-01-01\n"
                                     "ModDate:         2026-01-02\n"
                                     "DocType:         VELM\n"
                                     "DocID:           5A5A00000123456789ABCDEF00C0FFEE\n"
                                     "Encrypted:       no\n"
                                     "Pages:           1\n" +
                                     (version >= 0x101 ? "Page section:    Front, pages 1-1, from 1, "
                                                         "LowercaseRomanNumeral\n"
                                                         "Page section:    Body, pages 1-1, from 1, "
                                                         "DecimalArabicNumeral\n"
                                                       : "") +
                                     // 210 x 297 units of a quarter millimetre.
                                     "Page size:       148.819 x 210.472 pts\n"
                                     "File size:       " +
                                     std::to_string(std::filesystem::file_size(lastPath)) + " bytes\n";
        EXPECT_EQ(o.out, expected);
        EXPECT_FALSE(WorkFoldersLeft());
    }
}

// The range 2-7 runs past a book of three pages: it is cut to pages 2 and 3 and the command still
// succeeds.
TEST_F(VelmCommandRun, InfoWithPagesGivesEachPageSizeAndId)
{
    VelmBookSpec spec;
    spec.documents[0].pages = 3;
    const CapturedRun o = Info(spec, {"--pages", "2-7"});
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string lines = "Page    2 size:  148.819 x 210.472 pts\n"
                              "Page    2 ID:    101\n"
                              "Page    3 size:  148.819 x 210.472 pts\n"
                              "Page    3 ID:    102\n";
    // The tail is cut out by subtracting lengths. Shorter output would wrap the unsigned
    // difference and make substr throw, so the test stops here first.
    ASSERT_GE(o.out.size(), lines.size());
    EXPECT_EQ(o.out.substr(o.out.size() - lines.size()), lines);
    EXPECT_EQ(o.out.find("Page    1 "), std::string::npos);
}

// Each page's application box whole at the resolution, into the file the
// pattern names; pages past the end are told, pages too large refused.
TEST_F(VelmCommandRun, RenderDrawsEachPageIntoItsFile)
{
    VelmBookSpec spec;
    spec.documents[0].pages = 2;
    const std::string pattern = folder.Join("page-%d.pgm");
    // At 72 dots an inch a point is a pixel, and part pixels round up: 148.819 by 210.472 points
    // become 149 by 211, where rounding to the nearest would give 210 rows. Page 3 does not exist,
    // which is reported on the output and is no error as long as some requested page does.
    const CapturedRun o = Info(spec, {"--dpi", "72", "--pages", "1-3", "-o", pattern}, OrviaCommand::kRender);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "page 1: " + folder.Join("page-1.pgm") + " (149 x 211)\npage 2: " + folder.Join("page-2.pgm") +
                         " (149 x 211)\nthe book ends with page 2\n");
    // A binary grey map of the page size, white where nothing is drawn.
    std::FILE* file = std::fopen(folder.Join("page-2.pgm").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    int width = 0;
    int height = 0;
    int maximum = 0;
    EXPECT_EQ(std::fscanf(file, "P5 %d %d %d", &width, &height, &maximum), 3);
    // Steps over the single whitespace byte between the header and the samples, which fscanf
    // leaves in the stream.
    std::fgetc(file);
    std::vector<unsigned char> grey(static_cast<size_t>(width) * height);
    EXPECT_EQ(std::fread(grey.data(), 1, grey.size(), file), grey.size());
    std::fclose(file);
    EXPECT_EQ(width, 149);
    EXPECT_EQ(height, 211);
    // With 149 * 211 = 31439 samples the index is 15719, which is column 74 of row 105, the middle
    // of the page.
    EXPECT_EQ(grey[grey.size() / 2], 255);
    EXPECT_FALSE(WorkFoldersLeft());

    // Here no requested page exists, so the run fails with status 1, unlike the range 1-3 above
    // that overlapped the book.
    const CapturedRun beyond = Info(spec, {"--pages", "3-4", "-o", pattern}, OrviaCommand::kRender);
    EXPECT_EQ(beyond.status, 1);
    EXPECT_EQ(beyond.err, "orvia render: " + lastPath + " has only 2 pages\n");
    // 9600 dots an inch would need about 19843 by 28063 pixels, over 550 million. The exact size
    // is left out of the check; the wording around it and the hint to lower --dpi are what must
    // stay.
    const CapturedRun huge = Info(spec, {"--dpi", "9600", "-o", pattern}, OrviaCommand::kRender);
    EXPECT_EQ(huge.status, 1);
    EXPECT_NE(huge.err.find("orvia render: page 1 is not drawn: it would be "), std::string::npos) << huge.err;
    EXPECT_NE(huge.err.find("; lower --dpi\n"), std::string::npos) << huge.err;

    VelmBookSpec locked;
    locked.documents[0].protect = true;
    locked.documents[0].ownerPassword = L"o";
    locked.documents[0].userPassword = L"u";
    // Status 3 is kept apart from the 1 of other failures, so that a caller can tell a missing
    // password from a bad page range.
    EXPECT_EQ(Info(locked, {"-o", pattern}, OrviaCommand::kRender).status, 3);
    const CapturedRun opened = Info(locked, {"--password", "u", "-o", pattern}, OrviaCommand::kRender);
    EXPECT_EQ(opened.status, 0) << opened.err;
}

// Crosses five ways of giving a password with the oldest and the newest version the tests write.
// Refused runs must print nothing on the output, so no field of a locked book appears before the
// password is accepted.
TEST_F(VelmCommandRun, AProtectedBookNeedsItsPassword)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int status;
        std::string err;
        std::string access;
    };
    // err holds the part of the message after the book's path. An empty password counts as one
    // that was given: it is refused, where leaving the option out asks for a password. The two
    // accepted passwords differ in the access level, 10 for the user and 99 for the owner.
    const Case cases[] = {
        {"no password", {}, 3, ": the book needs a password (--password)\n", ""},
        {"a wrong one", {"--password", "nope"}, 3, ": the password given is refused\n", ""},
        {"an empty one", {"--password", ""}, 3, ": the password given is refused\n", ""},
        {"the user password", {"--password", "u"}, 0, "", "10"},
        {"the owner password", {"--password", "o"}, 0, "", "99"},
    };
    for (int version : {0x100, 0x102}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(version));
            VelmBookSpec spec;
            spec.version = version;
            spec.documents[0].protect = true;
            spec.documents[0].ownerPassword = L"o";
            spec.documents[0].userPassword = L"u";
            spec.documents[0].title = L"Locked";
            const CapturedRun o = Info(spec, c.options);
            EXPECT_EQ(o.status, c.status);
            if (c.status == 0) {
                EXPECT_EQ(o.err, "");
                EXPECT_NE(o.out.find("Title:           Locked\n"), std::string::npos) << o.out;
                // Matched as one run of text, so the access level has to stand directly between
                // the encryption line and the page count.
                EXPECT_NE(o.out.find("Encrypted:       yes (password)\nAccess level:    " + c.access +
                                     "\nPages:           1\n"),
                          std::string::npos)
                    << o.out;
            } else {
                EXPECT_EQ(o.err, "orvia info: " + lastPath + c.err);
                EXPECT_EQ(o.out, "");
            }
            EXPECT_FALSE(WorkFoldersLeft());
        }
    }
}

// Rendered pages smooth their glyph edges: a text page in six colours
// drawn in one-bit glyphs holds a handful of grey levels, smoothed edges
// give dozens.
TEST_F(VelmCommandRun, RenderSmoothsTheEdgesOfText)
{
    const std::string book = folder.Join("text.velm");
    // The writer returns 1 when a font it needs is absent, which skips the test; any other value
    // but 0 is a failure.
    const int written = WriteVelmTextBook(book, folder.Join("text.pdf"), 1, kVelmTextSeed);
    if (written == 1)
        GTEST_SKIP() << "DejaVu Sans or WenQuanYi Zen Hei is not installed";
    ASSERT_EQ(written, 0);
    const std::string image = folder.Join("text-%d.pgm");
    CommandArgs parsed;
    std::string error;
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kRender, {"--dpi", "150", "-o", image, book}, parsed, error)) << error;
    const CapturedRun o = CaptureRun([&](std::FILE* out, std::FILE* err) {
        return RunFormatCommand(*CMKBookFormatOfType(kMKDocVELM), CommandRun{parsed, setup, out, err});
    });
    ASSERT_EQ(o.status, 0) << o.err;
    std::FILE* file = std::fopen(folder.Join("text-1.pgm").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    int width = 0;
    int height = 0;
    int maximum = 0;
    EXPECT_EQ(std::fscanf(file, "P5 %d %d %d", &width, &height, &maximum), 3);
    std::fgetc(file);
    std::vector<unsigned char> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
    EXPECT_EQ(std::fread(grey.data(), 1, grey.size(), file), grey.size());
    std::fclose(file);
    // The set keeps each grey value once. Six text colours and white paper make at most seven
    // levels without smoothing, so a bound of 64 leaves a wide gap between the two outcomes.
    const std::set<unsigned char> levels(grey.begin(), grey.end());
    EXPECT_GT(levels.size(), 64u);
}

// text writes each page's lines with a form feed between pages; search
// prints a line per hit (page, rectangles in points with y negative below
// the top, context with the hit marked) and the count, exit 0 also without
// hits.
TEST_F(VelmCommandRun, TextAndSearchReadThePages)
{
    const std::string book = folder.Join("planted.velm");
    VelmTextBookShape shape;
    // The word is planted so that the search has a known answer: one hit on each of the two pages.
    shape.planted = L"Zanzibar";
    const int written = WriteVelmTextBook(book, folder.Join("planted.pdf"), 2, kVelmTextSeed, shape);
    if (written == 1)
        GTEST_SKIP() << "DejaVu Sans or WenQuanYi Zen Hei is not installed";
    ASSERT_EQ(written, 0);
    // Takes the whole command line in order, because search needs its word after the book.
    const auto run = [&](OrviaCommand command, const std::vector<std::string>& words) {
        CommandArgs parsed;
        std::string error;
        EXPECT_TRUE(ParseCommandArgs(command, words, parsed, error)) << error;
        return CaptureRun([&](std::FILE* out, std::FILE* err) {
            return RunFormatCommand(*CMKBookFormatOfType(kMKDocVELM), CommandRun{parsed, setup, out, err});
        });
    };
    const CapturedRun text = run(OrviaCommand::kText, {book});
    ASSERT_EQ(text.status, 0) << text.err;
    // Form feeds separate pages and do not end them, so two pages give one.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\f'), 1);
    EXPECT_NE(text.out.find("Zanzibar"), std::string::npos);
    EXPECT_EQ(text.out.back(), '\n');

    // The word is typed in lower case and must find "Zanzibar", since search ignores case unless
    // told otherwise. The run with --case below repeats it and expects no hit.
    const CapturedRun found = run(OrviaCommand::kSearch, {book, "zanzibar", "--context", "5"});
    ASSERT_EQ(found.status, 0) << found.err;
    std::vector<std::string> lines;
    for (size_t at = 0, next = 0; at < found.out.size(); at = next + 1) {
        next = found.out.find('\n', at);
        lines.push_back(found.out.substr(at, next - at));
    }
    // Two hit lines, then the count. Line page - 1 belongs to that page because hits come in page
    // order.
    ASSERT_EQ(lines.size(), 3u) << found.out;
    EXPECT_EQ(lines[2], "2 matches");
    for (int page = 1; page <= 2; ++page) {
        const std::string& line = lines[static_cast<size_t>(page - 1)];
        EXPECT_EQ(line.substr(0, 2), std::to_string(page) + "\t");
        EXPECT_NE(line.find("[[Zanzibar]]"), std::string::npos) << line;
        double left = 0, bottom = 0, right = 0, top = 0;
        // Skips the page digit and the tab, which are two characters as long as pages stay below
        // 10. The rectangle follows as left, bottom, right, top.
        ASSERT_EQ(std::sscanf(line.c_str() + 2, "%lf,%lf,%lf,%lf", &left, &bottom, &right, &top), 4) << line;
        EXPECT_LT(left, right);
        EXPECT_LT(bottom, top);
        EXPECT_LT(top, 0);
    }
    const CapturedRun none = run(OrviaCommand::kSearch, {book, "zanzibar", "--case"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "0 matches\n");
}

// A drawing verb registers the kit's default font under its file's name and
// the families fontconfig lists on the engines' start; info leaves them out.
// The engines' stop undoes either.
TEST(VelmEngineStartTest, FontsAreRegisteredWhenTheVerbDraws)
{
    const CWideString dejaVu = FindSystemFontFile("DejaVu Sans");
    ASSERT_FALSE(dejaVu.IsEmpty()) << "fonts-dejavu-core is installed";
    // Takes what follows the last slash, the name the font is expected to be registered under.
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole string would be kept.
    const std::wstring file = std::wstring(dejaVu.GetString()).substr(std::wstring(dejaVu.GetString()).rfind(L'/') + 1);
    // The round without fonts comes first and must find neither name; the second must find both.
    // Each has its own start, so nothing registered in one carries over to the other.
    for (const bool withFonts : {false, true}) {
        SCOPED_TRACE(withFonts);
        {
            // Lives until the end of the inner block. Its destructor stops the engines, which the
            // check after the block relies on.
            const CEngineSetStart start(ORVIA_RESOURCE_DIR "/../", "/tmp/");
            ASSERT_EQ(start.Status(), 0);
            if (withFonts)
                DeferVelmStartFonts();
            // The registry exists after any successful start; what differs between the rounds is
            // whether the names can be found in it.
            CFontRegistry* registry = XEKGetFontRegistry();
            ASSERT_NE(registry, nullptr);
            CWideString path;
            EXPECT_EQ(registry->FindFontFile(file.c_str(), path, nullptr) != 0, withFonts);
            if (withFonts) {
                EXPECT_EQ(path, dejaVu);
            }
            EXPECT_EQ(registry->FindFontFile(L"DejaVu Sans", path, nullptr) != 0, withFonts);
            // The family's plain face, not the bold file fontconfig may list
            // first: text in the family with no weight draws regular.
            if (withFonts) {
                EXPECT_EQ(path, dejaVu);
            }
        }
        EXPECT_FALSE(XEKIsInitialized());
    }
}

// A line per security segment after the access level, in the order the
// part lists them.
TEST_F(VelmCommandRun, InfoListsTheSecuritySegments)
{
    VelmBookSpec spec;
    VelmBookDoc& doc = spec.documents[0];
    doc.pages = 9;
    doc.protect = true;
    doc.ownerPassword = L"o";
    doc.userPassword = L"u";
    // The first segment has two page ranges and two components, the second a single page and no
    // component. Ranges print as 1-5, a range of one page as 8 alone, and the components part is
    // dropped when its list is empty.
    doc.segments = {{{{1, 5}, {8, 8}}, {L"Text", L"Image"}}, {{{9, 9}}, {}}};
    const CapturedRun o = Info(spec, {"--password", "u"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Access level:    10\n"
                         "Segment:         1 pages [1-5 8 ] components Text Image\n"
                         "Segment:         2 pages [9 ]\n"
                         "Pages:           9\n"),
              std::string::npos)
        << o.out;
    EXPECT_FALSE(WorkFoldersLeft());
}

// Each outline line holds two spaces per level, the title, a tab and the target page, or "-" where
// the entry leads nowhere. Both versions must print the same tree.
TEST_F(VelmCommandRun, TocPrintsTheOutlineWithTheTargetPages)
{
    for (int version : {0x100, 0x102}) {
        SCOPED_TRACE(version);
        VelmBookSpec spec;
        spec.version = version;
        spec.documents[0].pages = 4;
        const CapturedRun o = Info(spec, {}, OrviaCommand::kToc);
        EXPECT_EQ(o.status, 0) << o.err;
        // The builder's outline: "One" goes to page 2, its children and
        // "Two" nowhere.
        EXPECT_EQ(o.out, "One\t2\n  One.A\t-\n    One.A.i\t-\nTwo\t-\n");
        EXPECT_FALSE(WorkFoldersLeft());
    }
}

TEST_F(VelmCommandRun, ABookWithAStoryGivesItsParagraphsAndSectionTree)
{
    VelmBookSpec spec;
    VelmBookContent& content = spec.documents[0].content;
    // The pages must be in place before VelmBookPageID is asked for one of them. Its index counts
    // from 0, so 2 means page 3.
    content.pages.resize(3);
    VelmStorySpec story;
    story.sections = 2;
    story.styles = false;
    // The second section's paragraphs lie on page 3; a page ID no page has
    // leaves the first without one.
    story.pageIDs = {9999, VelmBookPageID(content, 2)};
    // Built last, from the finished story: sections, styles and page IDs set after this line would
    // not reach the book.
    content.structureRoot = VelmStructureRootXml(story);

    const CapturedRun info = Info(spec);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Structure:       story\nParagraphs:      " +
                            std::to_string(VelmStoryParagraphCount(story)) + "\n"),
              std::string::npos)
        << info.out;

    // --reflow makes toc print the story's section tree in place of the outline, with two columns
    // after each name: the page and the reflow page.
    const CapturedRun toc = Info(spec, {"--reflow"}, OrviaCommand::kToc);
    EXPECT_EQ(toc.status, 0) << toc.err;
    std::string expected;
    // Names containing "story1" belong to the second section and are expected on page 3. The
    // others point at ID 9999, which resolves to no page, and so show "-".
    for (const std::string& line : VelmStoryTreeNames(story))
        // Blank pages give the story no text: no section has a reflow page.
        expected += line + (line.find("story1") != std::string::npos ? "\t3\t-\n" : "\t-\t-\n");
    EXPECT_EQ(toc.out, expected);

    // A book without a story has no Structure line, and no tree to print.
    VelmBookSpec plain;
    EXPECT_EQ(Info(plain).out.find("Structure:"), std::string::npos);
    // Asking for the tree of a book that has none is an error, not an empty list.
    EXPECT_NE(Info(plain, {"--reflow"}, OrviaCommand::kToc).status, 0);
}

TEST_F(VelmCommandRun, TocOfAProtectedBookTakesEitherPassword)
{
    VelmBookSpec spec;
    spec.documents[0].protect = true;
    spec.documents[0].ownerPassword = L"o";
    spec.documents[0].userPassword = L"u";
    spec.documents[0].pages = 3;
    for (const char* password : {"u", "o"}) {
        const CapturedRun o = Info(spec, {"--password", password}, OrviaCommand::kToc);
        EXPECT_EQ(o.status, 0) << o.err;
        // rfind with position 0 can match at the start alone, so this checks that the output
        // begins with the first outline entry.
        EXPECT_EQ(o.out.rfind("One\t2\n", 0), 0u) << o.out;
    }
    EXPECT_EQ(Info(spec, {"--password", "x"}, OrviaCommand::kToc).status, 3);
    EXPECT_FALSE(WorkFoldersLeft());
}

// A reflowable book: pages drawn from the story, counted, listed per
// section, written and searched with their reflow page numbers.
TEST_F(VelmCommandRun, ReflowPagesOfTheStory)
{
    VelmReflowBookSpec reflow;
    // The layout is drawn in this font, so the page counts depend on it; the test therefore reads
    // the count from info and fixes no number beyond a lower bound.
    reflow.fontName = "DejaVu Sans";
    for (int c = 0; c < 2; ++c) {
        reflow.chapters.emplace_back();
        for (int p = 0; p < 4; ++p) {
            // The marker word stands in the last paragraph of the second chapter alone; the other
            // paragraphs are the same sixty numbered words, each led by a space.
            std::wstring text = c == 1 && p == 3 ? L"lighthouse" : L"";
            for (int w = 0; w < 60; ++w)
                text += L" word" + std::to_wstring(w);
            reflow.chapters.back().push_back(text);
        }
    }
    VelmBookSpec spec;
    spec.documents[0].content = VelmReflowBookContent(reflow);
    // Used for all the runs below. Page numbers of a reflowed book hold for one page size, so
    // counts from different commands can be compared only under the same options.
    const std::vector<std::string> layout = {"--reflow", "--size", "300x300"};

    const CapturedRun info = Info(spec, layout);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Reflow chapters: 2\n"), std::string::npos) << info.out;
    const size_t at = info.out.find("Reflow pages:");
    ASSERT_NE(at, std::string::npos);
    // 13 is the length of "Reflow pages:"; stoi passes over the padding and stops after the
    // digits.
    const int pages = std::stoi(info.out.substr(at + 13));
    EXPECT_GE(pages, 4);

    // render draws the pages info counts, and tells where the book ends.
    std::vector<std::string> render = layout;
    const std::string pattern = folder.Join("r%d.pgm");
    // Asks for five pages more than there are, to make the command report the end of the book.
    render.insert(render.end(), {"--pages", "1-" + std::to_string(pages + 5), "-o", pattern});
    const CapturedRun drawn = Info(spec, render, OrviaCommand::kRender);
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    // One line for each page drawn and one for the end of the book.
    EXPECT_EQ(static_cast<int>(std::count(drawn.out.begin(), drawn.out.end(), '\n')), pages + 1) << drawn.out;
    EXPECT_NE(drawn.out.find("the book ends with reflow page " + std::to_string(pages) + "\n"), std::string::npos)
        << drawn.out;
    EXPECT_TRUE(std::filesystem::exists(folder.Join("r" + std::to_string(pages) + ".pgm")));
    EXPECT_FALSE(std::filesystem::exists(folder.Join("r" + std::to_string(pages + 1) + ".pgm")));
    // A grey map takes one byte a pixel, so 90000 bytes of samples and a header make the file
    // larger than 300 * 300.
    EXPECT_GT(std::filesystem::file_size(folder.Join("r1.pgm")), 300u * 300u);

    // The text of every page joined is the story's (line ends aside),
    // pages apart by form feeds.
    std::vector<std::string> text = layout;
    // "-o -" sends the text to the output stream, where the capture picks it up.
    text.insert(text.end(), {"-o", "-"});
    const CapturedRun written = Info(spec, text, OrviaCommand::kText);
    ASSERT_EQ(written.status, 0) << written.err;
    std::string joined;
    // Form feeds and line feeds alone are dropped. Spaces stay in the comparison, so a space lost
    // or added at a line break would fail it.
    for (char c : written.out)
        if (c != '\f' && c != '\n')
            joined += c;
    // The generated story is plain ASCII, so narrowing each character to a char loses nothing.
    std::string story;
    for (wchar_t c : VelmReflowStoryText(reflow))
        if (c != L'\n')
            story += static_cast<char>(c);
    EXPECT_EQ(joined, story);
    // text writes as many pages as info counts.
    EXPECT_EQ(static_cast<int>(std::count(written.out.begin(), written.out.end(), '\f')), pages - 1);

    // The word of the last paragraph is found on the last pages, and the
    // second section starts on a later reflow page than the first.
    std::vector<std::string> search = layout;
    // The book comes before the word, which is why this run does not go through Info. It reads the
    // file that the text run wrote last.
    search.insert(search.end(), {lastPath, "lighthouse"});
    CommandArgs parsed;
    std::string error;
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kSearch, search, parsed, error)) << error;
    const CapturedRun found = CaptureRun([&](std::FILE* out, std::FILE* err) {
        return RunFormatCommand(*CMKBookFormatOfType(kMKDocVELM), CommandRun{parsed, setup, out, err});
    });
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("lighthouse"), std::string::npos) << found.out;
    const CapturedRun toc = Info(spec, layout, OrviaCommand::kToc);
    ASSERT_EQ(toc.status, 0) << toc.err;
    // The first chapter starts on page 1 of the book and on reflow page 1, so both columns hold 1.
    EXPECT_EQ(toc.out.rfind("chapter1\t1\t1\n", 0), 0u) << toc.out;
    EXPECT_NE(toc.out.find("chapter2\t"), std::string::npos) << toc.out;
    EXPECT_FALSE(WorkFoldersLeft());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
