// Annotations through `orvia read` scripts on a VELM book's English page:
// a selection highlighted, a freehand stroke drawn and a dot dropped, the
// video step; the snapshot shows them and the text under the highlight
// stays black.
#include "FrontEndFixture.h"

#include "support/PageCompare.h"
#include "support/ScratchFolder.h"
#include "support/VelmTwinPages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <sys/wait.h>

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
    const AnnotationRun run = RunRead("'" + book + "' --strategy fixed --page 1 --script '" + script +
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

}  // namespace ORVIA_UNITY_ID
