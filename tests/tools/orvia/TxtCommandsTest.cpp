#include "tools/orvia/TxtCommands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"
#include <png.h>

#include "Platform/Foundation/Text.h"
#include "tests/tools/common/FrontEndFixture.h"

#include <filesystem>

namespace ORVIA_UNITY_ID {

namespace {

using Args = std::vector<std::string>;

class TxtCommandRun : public TwelveLineBook {
protected:
    // The command at 100 by 100 pixels and 20 pixels in the test font.
    CapturedRun RunTxt(OrviaCommand command, Args more)
    {
        Args args{book, "--size", "100x100", "--font-size", "20", "--font", font};
        args.insert(args.end(), more.begin(), more.end());
        CommandArgs parsed;
        std::string error;
        EXPECT_TRUE(ParseCommandArgs(command, args, parsed, error)) << error;
        return CaptureRun([&](std::FILE* out, std::FILE* err) {
            return RunFormatCommand(*CMKBookFormatOfType(kMKDocTXT), CommandRun{parsed, setup, out, err});
        });
    }
};

bool IsPng(const std::string& path, png_uint_32 width, png_uint_32 height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const bool ok =
        png_image_begin_read_from_file(&image, path.c_str()) != 0 && image.width == width && image.height == height;
    png_image_free(&image);
    return ok;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

TEST_F(TxtCommandRun, RenderWritesTheRequestedPages)
{
    CapturedRun o = RunTxt(OrviaCommand::kRender, {"--pages", "2-3", "-o", folder.Join("p%d.png")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(Exists(folder.Join("p1.png")));
    EXPECT_TRUE(IsPng(folder.Join("p2.png"), 100, 100));
    EXPECT_TRUE(IsPng(folder.Join("p3.png"), 100, 100));
    // Four lines of eight bytes (CR LF ends) a page.
    EXPECT_NE(o.out.find("book.txt: GB 18030, 98 bytes"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("page 2: " + folder.Join("p2.png") + " (bytes 32 to 63)"), std::string::npos) << o.out;

    // Asking past the end writes what there is and says where the book ends.
    o = RunTxt(OrviaCommand::kRender, {"--pages", "3-9", "-o", folder.Join("p%d.png")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("the book ends with page 3"), std::string::npos) << o.out;
    EXPECT_FALSE(Exists(folder.Join("p4.png")));
}

// The page writer is the one PDF pages go through: the name's ending picks
// PNG, binary RGB or binary grey, and the pixels agree between them.
TEST_F(TxtCommandRun, RenderWritesThePageInTheNamedFormat)
{
    for (const char* pattern : {"t%d.ppm", "t%d.pgm"}) {
        const CapturedRun o = RunTxt(OrviaCommand::kRender, {"-o", folder.Join(pattern)});
        ASSERT_EQ(o.status, 0) << pattern << "\n" << o.err;
    }
    const std::string rgb = ScratchFolder::ReadFile(folder.Join("t1.ppm"));
    const std::string grey = ScratchFolder::ReadFile(folder.Join("t1.pgm"));
    const std::string rgbHeader = "P6\n100 100\n255\n";
    const std::string greyHeader = "P5\n100 100\n255\n";
    ASSERT_EQ(rgb.size(), rgbHeader.size() + 100 * 100 * 3);
    ASSERT_EQ(grey.size(), greyHeader.size() + 100 * 100);
    EXPECT_EQ(rgb.substr(0, rgbHeader.size()), rgbHeader);
    EXPECT_EQ(grey.substr(0, greyHeader.size()), greyHeader);
    // Black text on white: some pixels are drawn, and each grey pixel is
    // its RGB pixel's grey.
    size_t inked = 0;
    for (size_t i = 0; i < 100 * 100; ++i) {
        const auto r = static_cast<uint8_t>(rgb[rgbHeader.size() + 3 * i]);
        const auto g = static_cast<uint8_t>(grey[greyHeader.size() + i]);
        inked += g != 0xFF ? 1 : 0;
        EXPECT_EQ(g, r) << i;
    }
    EXPECT_GT(inked, 50u);
}

TEST_F(TxtCommandRun, InfoNamesFormatEncodingPagesAndSize)
{
    const CapturedRun o = RunTxt(OrviaCommand::kInfo, {});
    ASSERT_EQ(o.status, 0) << o.err;
    // An all-ASCII book is read as GB 18030 (the same text in either coding);
    // the pages hold four lines each.
    EXPECT_EQ(o.out, "Format:          TXT\n"
                     "Encoding:        GB 18030\n"
                     "Pages:           3\n"
                     "Chapters:        0\n"
                     "Page size:       100 x 100 pixels\n"
                     "Font size:       20 pixels\n"
                     "File size:       98 bytes\n");
}

TEST_F(TxtCommandRun, TextIsThePagesWithFormFeedsBetween)
{
    CapturedRun o = RunTxt(OrviaCommand::kText, {});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Line 0\nLine 1\nLine 2\nLine 3\n\f"
                     "Line 4\nLine 5\nLine 6\nLine 7\n\f"
                     "Line 8\nLine 9\nLine 10\nLine 11\n");

    const std::string file = folder.Join("out.txt");
    o = RunTxt(OrviaCommand::kText, {"--pages", "2-5", "-o", file});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ScratchFolder::ReadFile(file), "Line 4\nLine 5\nLine 6\nLine 7\n\fLine 8\nLine 9\nLine 10\nLine 11\n");

    // Pages the book does not have: nothing is left behind.
    const std::string none = folder.Join("none.txt");
    o = RunTxt(OrviaCommand::kText, {"--pages", "4", "-o", none});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "orvia text: " + book + " has only 3 pages\n");
    EXPECT_FALSE(Exists(none));
}

TEST_F(TxtCommandRun, SearchPrintsThePageOfEachHit)
{
    const CapturedRun o = RunTxt(OrviaCommand::kSearch, {"ne 1"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "1\tLine 1\n"
                     "3\tLine 10\n"
                     "3\tLine 11\n");
    EXPECT_EQ(RunTxt(OrviaCommand::kSearch, {"absent"}).out, "");
}

TEST_F(TxtCommandRun, TocListsChapterHeadingsWithTheirPages)
{
    std::u16string text;
    for (int chapter = 1; chapter <= 3; ++chapter) {
        text += u"\u3000\u3000第" + pf::FromUTF8(std::to_string(chapter)) + u"章 Part\n";
        for (int line = 0; line < 7; ++line)
            text += u"Line " + pf::FromUTF8(std::to_string(line)) + u"\n";
    }
    // Two pages a chapter of eight lines at this size.
    const std::string expected = "第1章 Part\t1\n第2章 Part\t3\n第3章 Part\t5\n";
    book = folder.WriteFile("chapters.txt", pf::ToUTF8(text));
    CapturedRun o = RunTxt(OrviaCommand::kToc, {});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, expected);
    const std::string outlines = kit.Home().Path() + "/Library/UserData/Outlines";
    ASSERT_TRUE(std::filesystem::exists(outlines));
    EXPECT_FALSE(std::filesystem::is_empty(outlines));
    // A second run reads the cached list.
    o = RunTxt(OrviaCommand::kToc, {});
    EXPECT_EQ(o.out, expected);

    o = RunTxt(OrviaCommand::kInfo, {});
    EXPECT_NE(o.out.find("Pages:           7\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Chapters:        3\n"), std::string::npos) << o.out;

    // The UTF-16 twin gives the same chapters and pages.
    book = folder.WriteFile("chapters16.txt", "\xFF\xFE" + pf::Encode(text, pf::kEncodingUTF16LE).value());
    o = RunTxt(OrviaCommand::kToc, {});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, expected);
    o = RunTxt(OrviaCommand::kInfo, {});
    EXPECT_NE(o.out.find("Encoding:        UTF-16 little-endian\n"), std::string::npos) << o.out;

    // Files the kit does not take.
    book = folder.WriteFile("binary.txt", std::string(400, '\x01'));
    o = RunTxt(OrviaCommand::kToc, {});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("not a text file"), std::string::npos) << o.err;
    book = folder.Join("missing.txt");
    EXPECT_EQ(RunTxt(OrviaCommand::kInfo, {}).status, 1);
}

// What the front end does not take for text, whichever command reads it;
// a stray control byte or two in a thousand is still text, and a file that
// starts with a UTF-16 mark reads.
TEST_F(TxtCommandRun, FilesThatAreNotTextAreRefused)
{
    std::string binary(1000, 'a');
    for (size_t i = 0; i < binary.size(); i += 25)
        binary[i] = '\0'; // 4 per cent
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"missing", folder.Join("missing.txt"), "No such file"},
        {"folder", folder.Path(), "not a regular file"},
        {"binary", folder.WriteFile("binary.txt", binary), "not a text file (4% of its bytes are control characters)"},
        {"all NUL", folder.WriteFile("nul.txt", std::string(64, '\0')), "not a text file (100% of its bytes"},
    };
    for (const auto& c : cases) {
        book = c.path;
        for (OrviaCommand command : {OrviaCommand::kRender, OrviaCommand::kText, OrviaCommand::kSearch}) {
            Args more;
            if (command == OrviaCommand::kSearch)
                more.push_back("a");
            if (command == OrviaCommand::kRender)
                more = {"-o", folder.Join("refused-%d.png")};
            const CapturedRun o = RunTxt(command, more);
            EXPECT_EQ(o.status, 1) << c.name;
            EXPECT_NE(o.err.find("cannot read " + c.path + ": "), std::string::npos) << o.err;
            EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
        }
    }
    EXPECT_FALSE(Exists(folder.Join("refused-1.png")));

    std::string fewControls(1000, 'a');
    fewControls[10] = '\0';
    fewControls[500] = '\x1A';
    book = folder.WriteFile("few.txt", fewControls);
    CapturedRun o = RunTxt(OrviaCommand::kText, {});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.size(), 1000u + std::count(o.out.begin(), o.out.end(), '\f'));

    // UTF-16 twins of the book give its text and hits.
    const std::u16string text = u"Line 0\r\nLine 1\r\n\u4E2D\u6587 Line 2\r\n";
    for (const auto& [name, bytes] :
         {std::pair{"le.txt", "\xFF\xFE" + pf::Encode(text, pf::kEncodingUTF16LE).value()},
          std::pair{"be.txt", "\xFE\xFF" + pf::Encode(text, pf::kEncodingUTF16BE).value()}}) {
        book = folder.WriteFile(name, bytes);
        o = RunTxt(OrviaCommand::kText, {});
        ASSERT_EQ(o.status, 0) << name << o.err;
        EXPECT_EQ(o.out, "Line 0\nLine 1\n\u4E2D\u6587 Line 2\n") << name;
        o = RunTxt(OrviaCommand::kSearch, {"Line 2"});
        EXPECT_EQ(o.out, "1\t\u4E2D\u6587 Line 2\n") << name;
    }
}

TEST_F(TxtCommandRun, TocOfPlainTextIsEmpty)
{
    const CapturedRun o = RunTxt(OrviaCommand::kToc, {});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
