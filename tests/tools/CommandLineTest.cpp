/*
 * Tests the render command from its parts up to whole runs. Argument parsing and page file naming
 * are called directly with tables of good and bad input. The later tests write a small text book
 * and a test font into temporary files, run the command with its two streams captured in memory,
 * and then check the exit status, the messages and the PNG files left on disk. Their expected page
 * and character numbers all follow from the twelve lines the fixture writes.
 */
#include "tools/RenderCommand.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "support/ScratchFolder.h"
#include "support/TestFonts.h"

namespace {

using Args = std::vector<std::string>;

TEST(RenderCommand, ArgumentsAreParsed)
{
    RenderArgs a;
    std::string error;
    // With only a book given, every other field must hold its default, so these values pin the
    // defaults down.
    ASSERT_TRUE(ParseRenderArgs({"book.txt"}, a, error)) << error;
    EXPECT_EQ(a.book, "book.txt");
    EXPECT_EQ(a.width, 600);
    EXPECT_EQ(a.height, 800);
    EXPECT_EQ(a.fontSize, 16);
    EXPECT_EQ(a.firstPage, 1);
    EXPECT_EQ(a.lastPage, 1);
    EXPECT_EQ(a.output, "page-%d.png");
    EXPECT_EQ(a.font, "");

    ASSERT_TRUE(ParseRenderArgs({"--size", "300x400", "b.txt", "--font-size", "12.5", "--pages", "2-5", "-o", "p%d.png",
                                 "--font", "f.ttf"},
                                a, error))
        << error;
    EXPECT_EQ(a.book, "b.txt");
    EXPECT_EQ(a.width, 300);
    EXPECT_EQ(a.height, 400);
    // 12.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(a.fontSize, 12.5);
    EXPECT_EQ(a.firstPage, 2);
    EXPECT_EQ(a.lastPage, 5);
    EXPECT_EQ(a.output, "p%d.png");
    EXPECT_EQ(a.font, "f.ttf");

    ASSERT_TRUE(ParseRenderArgs({"--pages=3", "b.txt", "--size=10x20", "--output=one.png"}, a, error)) << error;
    // A single number sets both ends of the range: "--pages=3" means 3 to 3. The same object is
    // parsed into again, and only the fields these options name are checked.
    EXPECT_EQ(a.firstPage, 3);
    EXPECT_EQ(a.lastPage, 3);
    EXPECT_EQ(a.width, 10);
    EXPECT_EQ(a.height, 20);
    EXPECT_EQ(a.output, "one.png"); // one page needs no %d
}

TEST(RenderCommand, BadArgumentsAreNamed)
{
    const struct Case {
        // Some rows are less plain than they look. "0x800" is a width of zero, not a hexadecimal
        // number. "-2" after --pages is taken as its value and not as another option. 99999999999
        // does not fit a 32-bit int. In the row with "1-2" and "page.png" each option is valid
        // alone and only the pair is refused, since both pages would go to one file.
        Args args;
        const char* message;
    } cases[] = {
        {{}, "no book given"},
        {{"a.txt", "b.txt"}, "more than one book given (a.txt, b.txt)"},
        {{"b.txt", "--bogus"}, "unknown option --bogus"},
        {{"b.txt", "--size"}, "--size needs a value"},
        {{"b.txt", "-o"}, "-o needs a value"},
        {{"b.txt", "--size", "600"}, "bad --size '600'"},
        {{"b.txt", "--size", "0x800"}, "bad --size '0x800'"},
        {{"b.txt", "--size", "600x"}, "bad --size '600x'"},
        {{"b.txt", "--size", "x800"}, "bad --size 'x800'"},
        {{"b.txt", "--size", "-5x10"}, "bad --size '-5x10'"},
        {{"b.txt", "--size", "600x800x2"}, "bad --size '600x800x2'"},
        {{"b.txt", "--size", "9000x800"}, "bad --size '9000x800'"},
        {{"b.txt", "--size", " 600x800"}, "bad --size ' 600x800'"},
        {{"b.txt", "--font-size", "0"}, "bad --font-size '0'"},
        {{"b.txt", "--font-size", "16px"}, "bad --font-size '16px'"},
        {{"b.txt", "--font-size", "nan"}, "bad --font-size 'nan'"},
        {{"b.txt", "--font-size", "1000"}, "bad --font-size '1000'"},
        {{"b.txt", "--pages", "0"}, "bad --pages '0'"},
        {{"b.txt", "--pages", "3-1"}, "bad --pages '3-1'"},
        {{"b.txt", "--pages", "1-"}, "bad --pages '1-'"},
        {{"b.txt", "--pages", "-2"}, "bad --pages '-2'"},
        {{"b.txt", "--pages", "1-2-3"}, "bad --pages '1-2-3'"},
        {{"b.txt", "--pages", "99999999999"}, "bad --pages '99999999999'"},
        {{"b.txt", "-o", "p%s.png"}, "bad -o 'p%s.png'"},
        {{"b.txt", "-o", "p%"}, "bad -o 'p%'"},
        {{"b.txt", "--pages", "1-2", "-o", "page.png"}, "-o 'page.png' needs %d to name more than one page"},
        {{"b.txt", "--font", ""}, "--font needs a file"},
    };
    for (const Case& c : cases) {
        RenderArgs a;
        std::string error;
        EXPECT_FALSE(ParseRenderArgs(c.args, a, error)) << c.message;
        // rfind with position 0 can match only at the start, so this asks whether the error begins
        // with the message; more text may follow it.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST(RenderCommand, PageFileNames)
{
    // Every %d is replaced, so "%d/%d.png" gives "12/12.png", and %% stands for one percent sign.
    // An empty name is the answer to a pattern with any other use of the percent sign, including
    // one at the very end.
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

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the command with memory streams in place of the terminal. The buffers and sizes are final
// only once the streams are closed, so they are read after fclose, and open_memstream leaves it to
// the caller to free them.
Outcome RunCommand(const Args& args)
{
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0;
    size_t errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    Outcome o;
    o.status = RunRenderCommand(args, out, err);
    std::fclose(out);
    std::fclose(err);
    o.out.assign(outText, outSize);
    o.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return o;
}

bool IsPng(const std::string& path, png_uint_32 width, png_uint_32 height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Only the header is read, which is enough for the size; the pixels are not decoded. The size
    // is compared only if the header could be read.
    const bool ok = png_image_begin_read_from_file(&image, path.c_str()) != 0 && image.width == width &&
                    image.height == height;
    png_image_free(&image);
    return ok;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Gives each test its own book, font and output folder. With builds a complete argument list
// around them, and a test adds just the options it is about.
class RenderRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test renders without its
        // font.
        ASSERT_TRUE(tinyfont::LatinTestFont().WriteFile(font.Path()));
        std::string text;
        for (int i = 0; i < 12; ++i) {
            text += "Line " + std::to_string(i) + "\r\n";
        }
        book = folder.WriteFile("book.txt", text);
    }
    // 100 by 100 pixels at 20: four lines to a page, three pages.
    Args With(std::initializer_list<std::string> more) const
    {
        Args args{book, "--size", "100x100", "--font-size", "20", "--font", font.Path(), "-o",
                  folder.Join("p%d.png")};
        args.insert(args.end(), more);
        return args;
    }

    ScratchFolder folder;
    tinyfont::CTempFile font;
    std::string book;
};

TEST_F(RenderRun, WritesTheRequestedPages)
{
    Outcome o = RunCommand(With({"--pages", "2-3"}));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(Exists(folder.Join("p1.png")));
    EXPECT_TRUE(IsPng(folder.Join("p2.png"), 100, 100));
    EXPECT_TRUE(IsPng(folder.Join("p3.png"), 100, 100));
    EXPECT_NE(o.out.find("book.txt: UTF-8, 86 characters"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("page 2: " + folder.Join("p2.png") + " (characters 28 to 55)"), std::string::npos) << o.out;

    // Asking past the end writes what there is and says where the book ends.
    o = RunCommand(With({"--pages", "3-9"}));
    ASSERT_EQ(o.status, 0) << o.err;
    // A range that starts inside the book is cut at its end and still succeeds. Only a first page
    // past the end is an error, as the failure test shows with page 4.
    EXPECT_NE(o.out.find("the book ends with page 3"), std::string::npos) << o.out;
    EXPECT_FALSE(Exists(folder.Join("p4.png")));
}

TEST_F(RenderRun, FailuresExitNonzeroWithAMessage)
{
    const std::string empty = folder.WriteFile("empty.txt", "");
    const struct Case {
        Args args;
        // 2 stands for bad arguments, 1 for a run that failed. The first row names no book either,
        // yet the bad page number is what gets reported.
        int status;
        std::string message;
    } cases[] = {
        {{"--pages", "0"}, 2, "orvia render: bad --pages '0'"},
        {With({"--pages", "4"}), 1, "orvia render: " + book + " has only 3 pages\n"},
        {{folder.Join("missing.txt")}, 1, "orvia render: cannot read " + folder.Join("missing.txt") + ": No such file"},
        {{folder.Path()}, 1, "orvia render: cannot read " + folder.Path() + ": not a regular file"},
        {{empty}, 1, "orvia render: " + empty + " holds no text\n"},
        {{book, "--font", folder.Join("none.ttf")}, 1, "orvia render: cannot open font " + folder.Join("none.ttf")},
        {{book, "--font", font.Path(), "-o", folder.Join("no/dir/p%d.png")}, 1,
         "orvia render: cannot write " + folder.Join("no/dir/p1.png") + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = RunCommand(c.args);
        EXPECT_EQ(o.status, c.status) << c.message;
        EXPECT_EQ(o.err.rfind(c.message, 0), 0u) << o.err;
        // Only wrong usage must also print the usage line.
        if (c.status == 2) {
            EXPECT_NE(o.err.find("usage: orvia render"), std::string::npos);
        }
    }
}

} // namespace
