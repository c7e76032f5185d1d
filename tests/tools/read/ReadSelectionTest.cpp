// Text selection through `orvia read` scripts on the sample book's text
// pages: a long press, an end handle dragged two lines down or across to
// the right page of a spread, a copy, and what was copied printed.
#include "tests/tools/common/FrontEndFixture.h"

#include "support/common/ScratchFolder.h"
#include "support/render/PageCompare.h"
#include "tools/gen/books/VelmTwinPages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <sys/wait.h>

namespace ORVIA_UNITY_ID {

struct SelectionRun {
    int status = -1;
    std::string out;
};

SelectionRun RunRead(const std::string& arguments)
{
    SelectionRun run;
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

// The sample book of `make run`: vector art, then pages 2 (English) and 3
// (Chinese), then a composite page.
int WriteTextBook(const std::string& path)
{
    VelmBookDoc doc;
    doc.title = L"Selection";
    std::mt19937 random(7);
    CVelmTwinPages pages("", 148, 210);
    CVelmTwinText text(pages);
    int result = text.Embed({VelmEnglishText(), VelmChineseText()});
    if (result != 0)
        return result;
    AddVelmVectorPage(pages, random, 2);
    pages.BeginPage();
    text.AddParagraphs(random, {{false, VelmEnglishText()}});
    pages.EndPage();
    pages.BeginPage();
    text.AddParagraphs(random, {{true, VelmChineseText()}});
    pages.EndPage();
    AddVelmCompositePage(pages);
    return pages.Finish(path, doc);
}

// Pixels of the selection's tint: blue well above red, not the page's
// black or white.
int Tinted(const ColourPicture& p)
{
    int count = 0;
    for (const uint32_t w : p.pixels) {
        const int r = (w >> 16) & 0xFF, b = w & 0xFF;
        count += b > r + 40 && r > 120;
    }
    return count;
}

std::string Line(const std::string& out, const std::string& head)
{
    const size_t at = out.find(head);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

TEST(ReadSelectionTest, CopyTwoLinesOnAPage)
{
    ScratchFolder folder;
    const std::string book = folder.Join("text.velm");
    ASSERT_EQ(WriteTextBook(book), 0);
    const std::string script = folder.WriteFile("select.script", "long-press 60,52\n"
                                                                 "handle end 80,82\n"
                                                                 "menu STRING_READING_ANNOTATION_TOOL_COPYTEXT\n"
                                                                 "print selection\n");
    const std::string shots = folder.Join("shots");
    const SelectionRun run = RunRead("'" + book + "' --strategy fixed --page 2 --script '" + script + "' --snapshot '" + shots +
                                     "'");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string copied = Line(run.out, "Pasteboard: ");
    EXPECT_EQ(copied.rfind("Pasteboard: The ferry left the quay", 0), 0u) << run.out;
    EXPECT_NE(copied.find("nets along"), std::string::npos) << run.out;
    EXPECT_EQ(Line(run.out, "Selection: ").substr(11), copied.substr(12));
    // Three line pieces on page 2.
    size_t rects = 0;
    for (size_t at = run.out.find("Rect: page 2 "); at != std::string::npos; at = run.out.find("Rect: page 2 ", at + 1))
        ++rects;
    EXPECT_EQ(rects, 3u) << run.out;
    // The first snapshot shows the pressed words, the second the wider
    // selection with its handles.
    ColourPicture pressed, dragged;
    ASSERT_TRUE(ReadPngPicture(shots + "/001.png", pressed));
    ASSERT_TRUE(ReadPngPicture(shots + "/002.png", dragged));
    EXPECT_GT(Tinted(pressed), 1000);
    EXPECT_GT(Tinted(dragged), Tinted(pressed) * 3 / 2);
}

TEST(ReadSelectionTest, CopyAcrossASpread)
{
    ScratchFolder folder;
    const std::string book = folder.Join("text.velm");
    ASSERT_EQ(WriteTextBook(book), 0);
    const std::string script = folder.WriteFile("spread.script", "long-press 245,317\n"
                                                                 "handle end 420,52\n"
                                                                 "menu STRING_READING_ANNOTATION_TOOL_COPYTEXT\n"
                                                                 "print selection\n");
    const SelectionRun run =
        RunRead("'" + book + "' --strategy fixed --layout 3 --page 2 --size 640x480 --script '" + script + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Line(run.out, "Pasteboard: "),
              "Pasteboard: softly against the piers until the last light went out.\xE6\xB8\x85\xE6\x99\xA8"
              "\xEF\xBC\x8C\xE6\xB8\xA1\xE8\x88\xB9\xE7\xA6\xBB\xE5\xBC\x80")
        << run.out;
    EXPECT_NE(run.out.find("Rect: page 2 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Rect: page 3 "), std::string::npos) << run.out;
    // A menu item that is not on show stops the script at its line.
    const std::string bad = folder.WriteFile("bad.script", "long-press 245,317\nmenu <<\n");
    const SelectionRun refused = RunRead("'" + book + "' --strategy fixed --page 2 --script '" + bad + "'");
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("line 2: no menu item << on show"), std::string::npos) << refused.out;
}

}  // namespace ORVIA_UNITY_ID
