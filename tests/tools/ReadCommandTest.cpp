#include "FrontEndFixture.h"

#include "support/EpubBookBuilder.h"
#include "support/PageCompare.h"
#include "support/ScratchFolder.h"
#include "support/VelmTwinPages.h"
#include "support/VelmBook.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace ORVIA_UNITY_ID {

struct ReadRun {
    int status = -1;
    std::string out;
};

// `orvia read` as a user runs it: the front end, which runs the read
// program beside it. Standard error goes with the output.
ReadRun RunOrviaRead(const std::string& arguments)
{
    ReadRun run;
    const std::string command = std::string(ORVIA_FRONT_END) + " read " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Failures before any book opens: usage 2, unreadable or unknown books 1
// naming what they are, a book of a known format that cannot be read 1
// naming the format.
TEST(ReadCommandTest, ExitCodes)
{
    ScratchFolder folder;
    const std::string text = folder.WriteFile("book.txt", "Line one\nLine two\n");
    const std::string script = folder.WriteFile("bad.script", "tap 1,2\nswipe 3,4\n");
    // The head of an EPUB package: a ZIP entry named mimetype first.
    const std::string epub =
        folder.WriteFile("book.epub", std::string("PK\3\4", 4) + std::string(26, '\0') + "mimetypeapplication/epub+zip");
    const struct {
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"", 2, "no book given"},
        {Quoted(text) + " --page 0", 2, "--page takes a page number from 1"},
        {Quoted(text) + " --layout 4", 2, "--layout takes 0 to 3"},
        {Quoted(text) + " --page 2 --position page=3", 2, "exclude each other"},
        {Quoted(folder.Join("missing.velm")), 1, "cannot be opened"},
        {Quoted(text) + " --script " + Quoted(script), 2, "line 2: unknown step 'swipe'"},
        {Quoted(epub), 1, "the EPUB book cannot be read"},
    };
    for (const auto& c : cases) {
        const ReadRun run = RunOrviaRead(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << "\n" << run.out;
    }
}

// A VELM book read at a page: the position lines and a snapshot of the
// phone's pixels.
TEST(ReadCommandTest, VelmBookAtAPage)
{
    ScratchFolder folder;
    VelmBookSpec spec;
    spec.documents[0].pages = 4;
    const std::string book = folder.Join("book.velm");
    ASSERT_EQ(WriteVelmBook(spec, book), 0);
    const std::string png = folder.Join("p.png");
    const ReadRun run = RunOrviaRead(Quoted(book) + " --strategy fixed --page 3 -o " + Quoted(png));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Format: VELM\nStrategy: fixed\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Page: 3\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Has bookmark: no\n"), std::string::npos) << run.out;
    // The PNG's header: the window at the phone's scale 2.
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 24u);
    auto word = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    };
    EXPECT_EQ(word(16), 640u);
    EXPECT_EQ(word(20), 960u);
}

// An EPUB book through the kit: a chapter's page from the position, and a
// script's paginate that counts every chapter and numbers the pages.
TEST(ReadCommandTest, EpubBookPagedAndPaginated)
{
    ScratchFolder folder;
    CEpubBookBuilder builder = CEpubBookBuilder::SmallBook();
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += "<p>Paragraph " + std::to_string(i) + " of the first chapter, long enough to fill a line or two.</p>";
    builder.Set("OEBPS/text/ch1.xhtml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
                                        "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>One</title></head><body>" +
                                            body + "</body></html>\n");
    const std::string book = folder.Join("book.epub");
    builder.WriteTo(book);
    const ReadRun at = RunOrviaRead(Quoted(book) + " --position chapter=1,page=2");
    ASSERT_EQ(at.status, 0) << at.out;
    EXPECT_NE(at.out.find("Format: EPUB\nStrategy: reflow\nPage: 1\n"), std::string::npos) << at.out;
    EXPECT_EQ(at.out.find("Percent: 0\n"), std::string::npos) << at.out;

    const std::string script = folder.WriteFile("paginate.script", "paginate\n");
    const ReadRun run = RunOrviaRead(Quoted(book) + " --script " + Quoted(script));
    ASSERT_EQ(run.status, 0) << run.out;
    int total = 0, first = 0, second = 0, third = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "Pages: %d\nChapter 1 pages: %d\nChapter 2 pages: %d\nChapter 3 pages: %d",
                          &total, &first, &second, &third),
              4)
        << run.out;
    EXPECT_GT(first, 1);
    EXPECT_EQ(total, first + second + third);
    EXPECT_NE(run.out.find("Current page number: 1\nTotal number: " + std::to_string(total) + "\n"),
              std::string::npos)
        << run.out;
}

// A protected book: 3 without a password and with a wrong one, read with
// the right one.
TEST(ReadCommandTest, ProtectedVelmBook)
{
    ScratchFolder folder;
    VelmBookSpec spec;
    spec.documents[0].pages = 2;
    spec.documents[0].protect = true;
    spec.documents[0].userPassword = L"reader";
    spec.documents[0].ownerPassword = L"owner";
    const std::string book = folder.Join("locked.velm");
    ASSERT_EQ(WriteVelmBook(spec, book), 0);
    EXPECT_EQ(RunOrviaRead(Quoted(book)).status, 3);
    EXPECT_EQ(RunOrviaRead(Quoted(book) + " --password wrong").status, 3);
    const ReadRun run = RunOrviaRead(Quoted(book) + " --password reader --strategy fixed --page 2");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Page: 2\n"), std::string::npos) << run.out;
}

// A script of quarter taps, a drag, a pinch and a bookmark: each turn's
// snapshot is the page a jump to it shows, the pinch zooms the page (and
// its sharp redraw runs), and the positions follow.
TEST(ReadCommandTest, ScriptOfTurnsDragPinchAndABookmark)
{
    ScratchFolder folder;
    const std::string book = folder.Join("book.velm");
    ASSERT_EQ(WriteVelmVectorBook(book, folder.Join("twin.pdf"), 6, 98), 0);
    const std::string script = folder.WriteFile("turns.script", "tap 300,240\n"
                                                                "tap 300,240\n"
                                                                "drag 300,240 20,240\n"
                                                                "pinch 160,240 2\n"
                                                                "bookmark add\n"
                                                                "print\n"
                                                                "tap 20,240\n");
    const std::string shots = folder.Join("shots");
    const ReadRun run =
        RunOrviaRead(Quoted(book) + " --strategy fixed --script " + Quoted(script) + " --snapshot " + Quoted(shots));
    ASSERT_EQ(run.status, 0) << run.out;
    // The print step: on page 4, bookmarked.
    EXPECT_NE(run.out.find("Page: 4\nPercent: 0.6667\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Has bookmark: yes\n"), std::string::npos) << run.out;
    // Zoomed, the left quarter scrolls within the page: still page 4.
    EXPECT_NE(run.out.find("Strategy: fixed\nPage: 4\n"), std::string::npos) << run.out;

    const struct {
        const char* shot;
        int page;
    } turns[] = {{"001.png", 2}, {"002.png", 3}, {"003.png", 4}};
    ColourPicture zoomed;
    ASSERT_TRUE(ReadPngPicture(shots + "/004.png", zoomed));
    for (const auto& t : turns) {
        const std::string jump = folder.Join("page" + std::to_string(t.page) + ".png");
        ASSERT_EQ(RunOrviaRead(Quoted(book) + " --strategy fixed --page " + std::to_string(t.page) + " -o " +
                               Quoted(jump))
                      .status,
                  0);
        ColourPicture turned, shown;
        ASSERT_TRUE(ReadPngPicture(shots + "/" + t.shot, turned)) << t.shot;
        ASSERT_TRUE(ReadPngPicture(jump, shown));
        EXPECT_GE(CompareColours(turned, shown, 8).agree, 0.99) << t.shot;
        if (t.page == 4) {
            EXPECT_LT(CompareColours(zoomed, shown, 8).agree, 0.9) << "the pinch zoomed page 4";
        }
    }
}

}  // namespace ORVIA_UNITY_ID
