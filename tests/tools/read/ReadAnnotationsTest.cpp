// Annotations through `orvia read` scripts on a VELM book's English page:
// a selection highlighted, a freehand stroke drawn and a dot dropped, the
// video step; the snapshot shows them and the text under the highlight
// stays black.
#include "tests/tools/common/FrontEndFixture.h"

#include "support/common/ScratchFolder.h"
#include "support/render/PageCompare.h"
#include "tools/gen/books/VelmTwinPages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace ORVIA_UNITY_ID {

struct AnnotationRun {
    int status = -1;
    std::string out;
};

AnnotationRun RunRead(const std::string& arguments)
{
    AnnotationRun run;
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

// One page of English paragraphs.
int WriteEnglishBook(const std::string& path)
{
    VelmBookDoc doc;
    doc.title = L"Annotations";
    std::mt19937 random(7);
    CVelmTwinPages pages("", 148, 210);
    CVelmTwinText text(pages);
    if (const int result = text.Embed({VelmEnglishText()}); result != 0)
        return result;
    pages.BeginPage();
    text.AddParagraphs(random, {{false, VelmEnglishText()}});
    pages.EndPage();
    return pages.Finish(path, doc);
}

struct Counts {
    int yellow = 0, dark = 0, red = 0;
};

// Pixels of a region (in the snapshot's pixels): the highlight's yellow,
// text's near-black and the stroke's red.
Counts CountIn(const ColourPicture& p, int x0, int y0, int x1, int y1)
{
    Counts c;
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
            const uint32_t w = p.At(x, y);
            const int r = (w >> 16) & 0xFF, g = (w >> 8) & 0xFF, b = w & 0xFF;
            c.yellow += r > 200 && g > 200 && b < 170;
            c.dark += r < 60 && g < 60 && b < 60;
            c.red += r > 180 && g < 80 && b < 80;
        }
    }
    return c;
}

TEST(ReadAnnotationsTest, HighlightAndStrokeOnThePage)
{
    ScratchFolder folder;
    const std::string book = folder.Join("english.velm");
    ASSERT_EQ(WriteEnglishBook(book), 0);
    const std::string script = folder.WriteFile("annotate.script", "long-press 60,52\n"
                                                                   "menu STRING_READING_ANNOTATION_TOOL_ANNOTATION\n"
                                                                   "menu STRING_READING_ANNOTATION_TOOL_HIGHLIGHT\n"
                                                                   "long-press 200,300\n"
                                                                   "menu STRING_READING_ANNOTATION_TOOL_DRAW\n"
                                                                   "draw 100,400 150,420 200,380 250,430\n"
                                                                   "long-press 200,300\n"
                                                                   "menu STRING_READING_ANNOTATION_TOOL_DRAW\n"
                                                                   "draw 150,450\n"
                                                                   "wait 1\n"
                                                                   "video\n");
    const std::string shots = folder.Join("shots");
    const AnnotationRun run = RunRead("'" + book + "' --home '" + folder.Join("home") + "' --strategy fixed --page 1 --script '" + script +
                                      "' --snapshot '" + shots + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Video: none"), std::string::npos) << run.out;
    ColourPicture page;
    ASSERT_TRUE(ReadPngPicture(shots + "/011.png", page));
    // The snapshot is at scale 2 of the 320 x 480 points.
    const Counts line = CountIn(page, 0, 2 * 40, page.width, 2 * 62);
    EXPECT_GT(line.yellow, 2000);
    // The words under the highlight are still drawn in black over it.
    EXPECT_GT(line.dark, 300);
    const Counts stroke = CountIn(page, 2 * 90, 2 * 370, 2 * 260, 2 * 440);
    EXPECT_GT(stroke.red, 300);
    // The dot was dropped: no red around it.
    EXPECT_EQ(CountIn(page, 2 * 140, 2 * 445, 2 * 160, 2 * 460).red, 0);
}

// What one reading makes is kept in the book through the container's
// library database: a second reading, a process of its own, lists the
// highlight and the note (its characters beyond the basic plane whole) and
// draws the highlight; a reading on another container, whose database
// knows nothing of the book, still lists them, since they live in the book.
TEST(ReadAnnotationsTest, AnnotationsSurviveAReopen)
{
    ScratchFolder folder;
    const std::string book = folder.Join("english.velm");
    ASSERT_EQ(WriteEnglishBook(book), 0);
    const std::string home = folder.Join("home");
    const std::string note = "Smile \xF0\x9F\x98\x80 and \xF0\xA0\x80\x80 kept";
    const std::string make = folder.WriteFile("make.script", "long-press 60,52\n"
                                                             "menu STRING_READING_ANNOTATION_TOOL_ANNOTATION\n"
                                                             "menu STRING_READING_ANNOTATION_TOOL_HIGHLIGHT\n"
                                                             "long-press 60,120\n"
                                                             "menu STRING_READING_ANNOTATION_TOOL_NOTE\n"
                                                             "note " + note + "\n"
                                                             "annotations\n");
    const std::string list = folder.WriteFile("list.script", "annotations\n");
    const std::string options = " --strategy fixed --page 1 --script '";

    const AnnotationRun first = RunRead("'" + book + "' --home '" + home + "'" + options + make + "'");
    ASSERT_EQ(first.status, 0) << first.out;
    ASSERT_NE(first.out.find("  highlight "), std::string::npos) << first.out;
    ASSERT_NE(first.out.find(note), std::string::npos) << first.out;

    const std::string shot = folder.Join("again.png");
    const std::vector<std::string> homes = {home, folder.Join("other-home")};
    for (const std::string& again : homes) {
        SCOPED_TRACE(again);
        const AnnotationRun second =
            RunRead("'" + book + "' --home '" + again + "'" + options + list + "' -o '" + shot + "'");
        ASSERT_EQ(second.status, 0) << second.out;
        EXPECT_NE(second.out.find("Page 1:\n"), std::string::npos) << second.out;
        EXPECT_NE(second.out.find("  highlight "), std::string::npos) << second.out;
        EXPECT_NE(second.out.find("  note "), std::string::npos) << second.out;
        EXPECT_NE(second.out.find(note), std::string::npos) << second.out;
        // The highlight is drawn again over the first line, its words black.
        ColourPicture page;
        ASSERT_TRUE(ReadPngPicture(shot, page));
        const Counts line = CountIn(page, 0, 2 * 40, page.width, 2 * 62);
        EXPECT_GT(line.yellow, 2000);
        EXPECT_GT(line.dark, 300);
    }
}

// Two readings at once on one container, each highlighting a line of its
// own book: the second waits for the first, so neither empties the other's
// working table, and each book keeps exactly its own highlight.
TEST(ReadAnnotationsTest, ReadingsAtOnceKeepTheirOwnAnnotations)
{
    ScratchFolder folder;
    const std::string home = folder.Join("home");
    const std::string make = folder.WriteFile("make.script", "long-press 60,52\n"
                                                             "menu STRING_READING_ANNOTATION_TOOL_ANNOTATION\n"
                                                             "menu STRING_READING_ANNOTATION_TOOL_HIGHLIGHT\n"
                                                             "wait 1\n");
    const std::string list = folder.WriteFile("list.script", "annotations\n");
    const std::string books[] = {folder.Join("one.velm"), folder.Join("two.velm")};
    std::vector<std::FILE*> pipes;
    for (const std::string& book : books) {
        ASSERT_EQ(WriteEnglishBook(book), 0);
        const std::string command = std::string(ORVIA_FRONT_END) + " read '" + book + "' --home '" + home +
                                    "' --strategy fixed --page 1 --script '" + make + "' >/dev/null 2>&1";
        pipes.push_back(popen(command.c_str(), "r"));
        ASSERT_NE(pipes.back(), nullptr);
    }
    for (std::FILE* pipe : pipes)
        EXPECT_EQ(pclose(pipe), 0);
    for (const std::string& book : books) {
        const AnnotationRun run =
            RunRead("'" + book + "' --home '" + home + "' --strategy fixed --page 1 --script '" + list + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        size_t highlights = 0;
        for (size_t at = run.out.find("  highlight "); at != std::string::npos;
             at = run.out.find("  highlight ", at + 1))
            ++highlights;
        EXPECT_EQ(highlights, 1u) << book << "\n" << run.out;
    }
}

}  // namespace ORVIA_UNITY_ID
