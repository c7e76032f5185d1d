/*
 * Exercises the orvia command line parser: command names, options, help, error texts, usage texts
 * and page file names. Most tests hand ParseCommandArgs a word list and look at the CommandArgs it
 * fills, or at the error string when it refuses. Tables hold the cases, and the failure output
 * quotes the text or pattern of the row at fault. The usage test ties two sources together by
 * checking that what the parser accepts and what CommandUsage prints agree for each command.
 */
#include "tools/orvia/CommandLine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using Args = std::vector<std::string>;

// Drives the loops over commands below, so a new command gets its name, usage and listing checked
// only once it is added here.
constexpr OrviaCommand kEveryCommand[] = {OrviaCommand::kRender, OrviaCommand::kInfo, OrviaCommand::kToc,
                                          OrviaCommand::kText, OrviaCommand::kSearch};

TEST(CommandLine, CommandsAreFoundByName)
{
    // A round trip: the name that CommandName gives must lead FindCommand back to the same
    // command.
    for (OrviaCommand command : kEveryCommand) {
        OrviaCommand found = OrviaCommand::kRender;
        ASSERT_TRUE(FindCommand(CommandName(command), found)) << CommandName(command);
        EXPECT_EQ(found, command);
    }
    // Left unset, because for an unknown name only the return value is checked.
    OrviaCommand found;
    EXPECT_FALSE(FindCommand("draw", found));
    EXPECT_FALSE(FindCommand("", found));
}

TEST(CommandLine, ArgumentsAreParsed)
{
    // One object serves every parse in this test, so a value left over from an earlier call would
    // show up. After "one.png", for example, the text command must report "-" again.
    CommandArgs a;
    std::string error;
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kRender, {"book.txt"}, a, error)) << error;
    EXPECT_EQ(a.book, "book.txt");
    EXPECT_EQ(a.width, 600);
    EXPECT_EQ(a.height, 800);
    EXPECT_EQ(a.fontSize, 16);
    EXPECT_EQ(a.firstPage, 1);
    EXPECT_EQ(a.lastPage, 1);
    EXPECT_FALSE(a.allPages);
    EXPECT_EQ(a.output, "page-%d.png");
    EXPECT_EQ(a.font, "");
    EXPECT_FALSE(a.help);

    // The book may stand between options, and each value is a word of its own. The output pattern
    // needs its %d here, since 2-5 is more than one page. 12.5 has an exact binary form, so
    // comparing it with == is sound.
    ASSERT_TRUE(ParseCommandArgs(
        OrviaCommand::kRender,
        {"--size", "300x400", "b.txt", "--font-size", "12.5", "--pages", "2-5", "-o", "p%d.png", "--font", "f.ttf"}, a,
        error))
        << error;
    EXPECT_EQ(a.book, "b.txt");
    EXPECT_EQ(a.width, 300);
    EXPECT_EQ(a.height, 400);
    EXPECT_EQ(a.fontSize, 12.5);
    EXPECT_EQ(a.firstPage, 2);
    EXPECT_EQ(a.lastPage, 5);
    EXPECT_EQ(a.output, "p%d.png");
    EXPECT_EQ(a.font, "f.ttf");

    ASSERT_TRUE(
        ParseCommandArgs(OrviaCommand::kRender, {"--pages=3", "b.txt", "--size=10x20", "--output=one.png"}, a, error))
        << error;
    // The "--name=value" form works like two words, and a lone page number sets both ends of the
    // range: 3 becomes 3 to 3.
    EXPECT_EQ(a.firstPage, 3);
    EXPECT_EQ(a.lastPage, 3);
    EXPECT_EQ(a.width, 10);
    EXPECT_EQ(a.height, 20);
    EXPECT_EQ(a.output, "one.png"); // one page needs no %d

    // text: every page to the standard output unless told otherwise.
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kText, {"b.txt"}, a, error)) << error;
    EXPECT_TRUE(a.allPages);
    EXPECT_EQ(a.output, "-");
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kText, {"b.txt", "--pages", "4-6", "-o", "out.txt"}, a, error)) << error;
    EXPECT_FALSE(a.allPages);
    EXPECT_EQ(a.firstPage, 4);
    EXPECT_EQ(a.lastPage, 6);
    EXPECT_EQ(a.output, "out.txt");

    // search: the text after the book; "--" lets it start with '-'.
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kSearch, {"b.txt", "lamp", "--font-size", "20"}, a, error)) << error;
    EXPECT_EQ(a.book, "b.txt");
    EXPECT_EQ(a.query, "lamp");
    EXPECT_EQ(a.fontSize, 20);
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kSearch, {"b.txt", "--", "--help"}, a, error)) << error;
    // After "--" the word is plain text, so it becomes the query and the help flag stays off.
    EXPECT_EQ(a.query, "--help");
    EXPECT_FALSE(a.help);
    EXPECT_EQ(a.queryWords, 1);
    EXPECT_FALSE(a.caseSensitive || a.wholeWord);
    EXPECT_EQ(a.context, 20);
    // Several words, joined by spaces, and the PDF search options.
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kSearch,
                                 {"b.pdf", "red", "--case", "blue", "--whole-word", "--context=5", "--pages", "2-3"}, a,
                                 error))
        << error;
    // Options between the search words do not end the query: red and blue, split by --case, are
    // still joined into "red blue" and counted as two words.
    EXPECT_EQ(a.query, "red blue");
    EXPECT_EQ(a.queryWords, 2);
    EXPECT_TRUE(a.caseSensitive && a.wholeWord);
    EXPECT_EQ(a.context, 5);
    EXPECT_FALSE(a.allPages);
    EXPECT_EQ(a.firstPage, 2);
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kInfo, {"--", "-book.txt"}, a, error)) << error;
    EXPECT_EQ(a.book, "-book.txt");
    EXPECT_FALSE(a.links);

    // A switch takes no value: the word after it is the book.
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kInfo, {"--links", "b.pdf", "--pages", "2"}, a, error)) << error;
    // If --links took b.pdf as its value, no book would be left, since --pages uses up the 2, and
    // the parse would fail.
    EXPECT_TRUE(a.links);
    EXPECT_FALSE(a.annots);
    ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kInfo, {"b.pdf", "--annots", "--pages", "2"}, a, error)) << error;
    EXPECT_TRUE(a.annots);
    EXPECT_EQ(a.book, "b.pdf");
}

TEST(CommandLine, HelpIsTakenAnywhereOnTheLine)
{
    const Args lines[] = {
        {"--help"},
        {"book.txt", "--help"},
        {"book.txt", "--size", "10", "-h"},      // the bad size is not looked at
        {"--bogus", "a.txt", "b.txt", "--help"}, // nor the unknown option and the second book
    };
    for (const Args& args : lines) {
        // A fresh object for each line, so a help flag set by the previous line cannot make this
        // one pass.
        CommandArgs a;
        std::string error;
        ASSERT_TRUE(ParseCommandArgs(OrviaCommand::kRender, args, a, error)) << args.back() << ": " << error;
        EXPECT_TRUE(a.help);
    }
}

TEST(CommandLine, BadArgumentsAreNamed)
{
    // Rows also settle which complaint wins. For toc with --pages 2, the unknown option is
    // reported rather than the 2 being taken as a second book. A word starting with '-' after an
    // option that needs a value is still its value, so "--pages -2" is a bad range and not an
    // unknown option. Numbers outside their limits, such as a width of 9000 or a context of 1001,
    // are refused and not clamped.
    const struct Case {
        OrviaCommand command;
        Args args;
        // Only the beginning of the expected error; the parser may add more after it.
        const char* message;
    } cases[] = {
        {OrviaCommand::kRender, {}, "no book given"},
        {OrviaCommand::kRender, {"a.txt", "b.txt"}, "more than one book given (a.txt, b.txt)"},
        {OrviaCommand::kRender, {"b.txt", "--bogus"}, "unknown option --bogus"},
        {OrviaCommand::kRender, {"b.txt", "--size"}, "--size needs a value"},
        {OrviaCommand::kRender, {"b.txt", "-o"}, "-o needs a value"},
        {OrviaCommand::kRender, {"b.txt", "--size", "600"}, "bad --size '600'"},
        {OrviaCommand::kRender, {"b.txt", "--size", "0x800"}, "bad --size '0x800'"},
        {OrviaCommand::kRender, {"b.txt", "--size", "600x"}, "bad --size '600x'"},
        {OrviaCommand::kRender, {"b.txt", "--size", "x800"}, "bad --size 'x800'"},
        {OrviaCommand::kRender, {"b.txt", "--size", "-5x10"}, "bad --size '-5x10'"},
        {OrviaCommand::kRender, {"b.txt", "--size", "600x800x2"}, "bad --size '600x800x2'"},
        {OrviaCommand::kRender, {"b.txt", "--size", "9000x800"}, "bad --size '9000x800'"},
        {OrviaCommand::kRender, {"b.txt", "--size", " 600x800"}, "bad --size ' 600x800'"},
        {OrviaCommand::kRender, {"b.txt", "--font-size", "0"}, "bad --font-size '0'"},
        {OrviaCommand::kRender, {"b.txt", "--font-size", "16px"}, "bad --font-size '16px'"},
        {OrviaCommand::kRender, {"b.txt", "--font-size", "nan"}, "bad --font-size 'nan'"},
        {OrviaCommand::kRender, {"b.txt", "--font-size", "1000"}, "bad --font-size '1000'"},
        {OrviaCommand::kRender, {"b.txt", "--pages", "0"}, "bad --pages '0'"},
        {OrviaCommand::kRender, {"b.txt", "--pages", "3-1"}, "bad --pages '3-1'"},
        {OrviaCommand::kRender, {"b.txt", "--pages", "1-"}, "bad --pages '1-'"},
        {OrviaCommand::kRender, {"b.txt", "--pages", "-2"}, "bad --pages '-2'"},
        {OrviaCommand::kRender, {"b.txt", "--pages", "1-2-3"}, "bad --pages '1-2-3'"},
        {OrviaCommand::kRender, {"b.txt", "--pages", "99999999999"}, "bad --pages '99999999999'"},
        {OrviaCommand::kRender, {"b.txt", "-o", "p%s.png"}, "bad -o 'p%s.png'"},
        {OrviaCommand::kRender, {"b.txt", "-o", "p%"}, "bad -o 'p%'"},
        {OrviaCommand::kRender, {"b.txt", "-o", ""}, "-o needs a file name"},
        {OrviaCommand::kRender,
         {"b.txt", "--pages", "1-2", "-o", "page.png"},
         "-o 'page.png' needs %d to name more than one page"},
        {OrviaCommand::kRender, {"b.txt", "--font", ""}, "--font needs a file"},
        {OrviaCommand::kRender, {"b.txt", "--font="}, "--font needs a file"},
        // Options of one command are not taken by another.
        {OrviaCommand::kToc, {"b.txt", "--pages", "2"}, "unknown option --pages"},
        {OrviaCommand::kSearch, {"b.txt", "x", "-o", "out"}, "unknown option -o"},
        {OrviaCommand::kToc, {"b.txt", "--output=x"}, "unknown option --output"},
        {OrviaCommand::kSearch, {"b.txt"}, "no search text given"},
        {OrviaCommand::kSearch, {"b.txt", ""}, "the search text is empty"},
        {OrviaCommand::kSearch, {"b.txt", "a", ""}, "the search text is empty"},
        {OrviaCommand::kSearch, {"b.txt", "a", "--context", "-1"}, "bad --context '-1'"},
        {OrviaCommand::kSearch, {"b.txt", "a", "--context", "1001"}, "bad --context '1001'"},
        {OrviaCommand::kSearch, {"b.txt", "a", "--case=yes"}, "--case takes no value"},
        {OrviaCommand::kSearch, {"b.txt", "\xFF\xFE"}, "the search text is not UTF-8"},
        {OrviaCommand::kText, {"b.txt", "--output", ""}, "--output needs a file name"},
        {OrviaCommand::kInfo, {"b.pdf", "--links=yes"}, "--links takes no value"},
        {OrviaCommand::kText, {"b.pdf", "--annots"}, "unknown option --annots"},
        {OrviaCommand::kToc, {"b.pdf", "--links"}, "unknown option --links"},
    };
    for (const Case& c : cases) {
        CommandArgs a;
        std::string error;
        EXPECT_FALSE(ParseCommandArgs(c.command, c.args, a, error)) << c.message;
        // rfind with position 0 can match only at the start, so this is a prefix test: 0 on a
        // match, npos otherwise.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

// Whatever the parser takes is in the usage, and the usage offers nothing
// the parser refuses.
TEST(CommandLine, TheUsageNamesExactlyTheOptionsTaken)
{
    // Each value must be valid for every command that takes the option. Otherwise a refused value
    // would look like a refused option and the comparison with the usage would mislead.
    const struct {
        const char* word;
        const char* value;
    } candidates[] = {
        {"--size", "10x10"}, {"--font-size", "12"}, {"--font", "f.ttf"}, {"--pages", "1"}, {"-o", "x%d"},
        {"--output", "x%d"}, {"--password", "x"},   {"--format", "x"},   {"-p", "1"},
    };
    for (OrviaCommand command : kEveryCommand) {
        const std::string usage = CommandUsage(command);
        EXPECT_EQ(usage.rfind(std::string("usage: orvia ") + CommandName(command) + " BOOK", 0), 0u) << usage;
        for (const auto& c : candidates) {
            Args args{"b.txt", c.word, c.value};
            // Search fails without a text, whatever the option, so one goes in after the book:
            // b.txt text --size 10x10.
            if (command == OrviaCommand::kSearch) {
                args.insert(args.begin() + 1, "text");
            }
            CommandArgs a;
            std::string error;
            const bool taken = ParseCommandArgs(command, args, a, error);
            // The space before and the space or comma after make this a whole-word match; without
            // them --font would be found inside --font-size.
            const bool named = usage.find(std::string(" ") + c.word + " ") != std::string::npos ||
                               usage.find(std::string(" ") + c.word + ",") != std::string::npos;
            EXPECT_EQ(taken, named) << CommandName(command) << " " << c.word << ": " << error << "\n" << usage;
        }
        // The reverse check also reaches options that the candidates table leaves out, as it takes
        // its words from the command itself.
        for (const std::string& word : CommandOptionWords(command)) {
            EXPECT_NE(usage.find(word), std::string::npos) << CommandName(command) << " " << word;
        }
        EXPECT_NE(usage.find("-h, --help"), std::string::npos);
    }
    const std::string list = CommandList();
    for (OrviaCommand command : kEveryCommand) {
        EXPECT_NE(list.find(std::string("  ") + CommandName(command) + " BOOK"), std::string::npos) << list;
    }
}

TEST(CommandLine, PageFileNames)
{
    // Each %d becomes the page number and %% a single percent sign, so "100%%-%d.png" with page 7
    // gives "100%-7.png". A pattern without any % comes back unchanged. Any other use of %, even
    // beside a valid %d as in "%s%d", yields an empty name.
    const struct {
        const char* pattern;
        int page;
        const char* name;
    } cases[] = {
        {"page-%d.png", 3, "page-3.png"},
        {"%d/%d.png", 12, "12/12.png"},
        {"100%%-%d.png", 7, "100%-7.png"},
        {"plain.png", 4, "plain.png"},
        {"a%", 1, ""},
        {"%x.png", 1, ""},
        {"%s%d", 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageFileName(c.pattern, c.page), c.name) << c.pattern;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
