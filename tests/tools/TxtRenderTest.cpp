/*
 * Lays out and draws plain text through CTxtRender with two generated fonts, then judges the
 * result from page records and pixels. The fixture writes the fonts to files and builds options
 * around their paths. A test opens a renderer with those options, sets the text and asks for a
 * page by the index of its first character; the page's count then gives the start of the next one,
 * which is how Paginate walks a whole text.
 */
#include "tools/TxtRender.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/PixelTarget.h"
#include "support/ScratchFolder.h"
#include "support/TestFonts.h"

using namespace testfonts;

namespace {

// At 20 pixels the Latin test font sets letters 20 high and 10 wide with ink
// 8 by 14; the CJK one sets ideographs 20 by 20 with ink 16 by 17.
class TxtRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(latin.Write(LatinTestFont().Build()));
        ASSERT_TRUE(cjk.Write(CjkTestFont().Build()));
    }
    TxtRenderOptions Options(int width, int height) const
    {
        TxtRenderOptions options;
        options.pageWidth = width;
        options.pageHeight = height;
        options.fontSize = 20;
        options.wideFont = cjk.WidePath();
        options.narrowFont = latin.WidePath();
        // sizeof counts the literal's terminating NUL, so the - 1 keeps it out of the path, which
        // is widened char by char.
        options.resourceRoot = std::wstring(ORVIA_RESOURCE_DIR, ORVIA_RESOURCE_DIR + sizeof ORVIA_RESOURCE_DIR - 1);
        return options;
    }
    // Every page of the text, laid out one after another.
    std::vector<TxtPage> Paginate(CTxtRender& render)
    {
        std::vector<TxtPage> pages;
        size_t start = 0;
        std::string error;
        // Ends only if each page laid out takes at least one character, since start moves on by
        // page.count alone.
        while (start < render.TextLength()) {
            TxtPage page;
            if (!render.LayoutPage(start, page, &error)) {
                // The ASSERT macros return without a value and cannot be used here; the failure is
                // recorded and the pages so far are returned.
                ADD_FAILURE() << error;
                break;
            }
            start += page.count;
            pages.push_back(std::move(page));
        }
        return pages;
    }

    ScratchFile latin;
    ScratchFile cjk;
};

// Looks at bits 16 to 23 alone, enough for black on white: 0xFF000000 gives 0 and is dark,
// 0xFFFFFFFF gives 255 and is not.
bool Dark(uint32_t pixel)
{
    return ((pixel >> 16) & 0xFF) < 128;
}

TEST_F(TxtRenderTest, InkLandsInTheRecordedCells)
{
    CTxtRender render;
    std::string error;
    ASSERT_TRUE(render.Open(Options(240, 200), &error)) << error;
    ASSERT_EQ(render.Margin(), 10);
    render.SetText(L"Ab 中文 xyz qrst\n国人 AB 大小 mn\nhello 山水");
    TxtPage page;
    ASSERT_TRUE(render.LayoutPage(0, page, &error)) << error;
    PixelTarget target(240, 200);
    ASSERT_TRUE(render.DrawPage(page, target.buffer, &error)) << error;

    struct Cell {
        int ch;
        double x0, y0, x1, y1;
    };
    std::vector<Cell> cells;
    for (const __MP_CHARINFO& r : page.records) {
        if (r.bVisible) {
            const double m = render.Margin();
            // Boxes are measured from the inner corner of the margin, so it is added on both axes
            // to get page pixels.
            cells.push_back({r.nChar, m + r.box.X0, m + r.box.Y0, m + r.box.X1, m + r.box.Y1});
        }
    }
    // 11 visible characters in the first line, 8 in the second and 7 in the third; spaces and line
    // breaks do not count.
    ASSERT_EQ(cells.size(), 26u);
    // Each visible character inks a good part of its cell ...
    for (const Cell& c : cells) {
        int dark = 0;
        for (int y = static_cast<int>(c.y0); y < static_cast<int>(c.y1); ++y) {
            for (int x = static_cast<int>(c.x0); x < static_cast<int>(c.x1); ++x) {
                // The casts round down, so the scan can begin just before the cell: with x0 at
                // 10.6 it starts at column 10, whose centre 10.5 is then left out.
                dark += Dark(target.At(x, y)) && x + 0.5 > c.x0 && y + 0.5 > c.y0;
            }
        }
        // A 10 by 20 letter needs 50 dark pixels of its 112 of ink, a 20 by 20 ideograph 100 of
        // its 272.
        EXPECT_GE(dark, (c.x1 - c.x0) * (c.y1 - c.y0) / 4) << "U+" << std::hex << c.ch << " at " << c.x0;
    }
    // ... and nothing is drawn outside the cells (spaces included).
    int stray = 0;
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            if (!Dark(target.At(x, y))) {
                continue;
            }
            bool inside = false;
            for (const Cell& c : cells) {
                // One pixel of slack allows for soft glyph edges: with x0 at 20, column 19 (centre
                // 19.5) still counts as inside, column 18 does not.
                inside = inside ||
                         (x + 0.5 > c.x0 - 1 && x + 0.5 < c.x1 + 1 && y + 0.5 > c.y0 - 1 && y + 0.5 < c.y1 + 1);
            }
            stray += !inside;
        }
    }
    EXPECT_EQ(stray, 0);
}

TEST_F(TxtRenderTest, EachPageStartsWhereThePreviousOneEnded)
{
    std::wstring text = L"First paragraph with a few words.\n\n中文字国人大小天地日月山水。\n";
    for (int i = 0; i < 60; ++i) {
        text += L"word" + std::to_wstring(i) + (i % 7 == 6 ? L"中文 " : L" "); // one long paragraph
    }
    text += L"\nlast line";

    // One page tall enough for everything: every page must be a window on
    // this continuous layout, indents only where paragraphs start.
    std::vector<double> continuousX(text.size(), -1);
    {
        CTxtRender render;
        std::string error;
        ASSERT_TRUE(render.Open(Options(120, 100000), &error)) << error;
        render.SetText(text.c_str());
        TxtPage all;
        ASSERT_TRUE(render.LayoutPage(0, all, &error)) << error;
        ASSERT_EQ(all.count, text.size());
        size_t index = 0;
        for (const __MP_CHARINFO& r : all.records) {
            // Inserted records stand for no character of the text; skipping them keeps index equal
            // to the position in the text.
            if (!r.bInserted) {
                continuousX.at(index++) = r.x;
            }
        }
    }

    std::vector<TxtPage> reference;
    // Blocks that start small and grow, and the whole text at once, must all
    // give the same pages.
    for (size_t block : {size_t{0}, size_t{8}, size_t{40}, size_t{1} << 20}) {
        CTxtRender render;
        TxtRenderOptions options = Options(120, 130); // the same margin as the tall page
        options.blockChars = block;
        std::string error;
        ASSERT_TRUE(render.Open(options, &error)) << error;
        render.SetText(text.c_str());
        const std::vector<TxtPage> pages = Paginate(render);
        ASSERT_GT(pages.size(), 4u) << block;

        size_t expected = 0;
        for (const TxtPage& page : pages) {
            EXPECT_EQ(page.start, expected) << block;
            std::wstring placed;
            for (const __MP_CHARINFO& r : page.records) {
                if (!r.bInserted) {
                    // placed.size() is this character's offset in the page, so the comparison has
                    // to come before the append.
                    EXPECT_DOUBLE_EQ(r.x, continuousX[page.start + placed.size()])
                        << block << " page at " << page.start << " character " << placed.size();
                    placed += static_cast<wchar_t>(r.nChar);
                }
            }
            EXPECT_EQ(placed, text.substr(page.start, page.count)) << block << " page at " << page.start;
            ASSERT_FALSE(page.lines.empty());
            // Line indexes count from the page's own first character, not from the start of the
            // text.
            EXPECT_EQ(page.lines.front().nFirstTextIndex, 0);
            expected = page.start + page.count;
        }
        EXPECT_EQ(expected, text.size()) << block;

        if (reference.empty()) {
            reference = pages;
            continue;
        }
        // Sizes are asserted before the loops index both sides with the same p and i.
        ASSERT_EQ(pages.size(), reference.size()) << block;
        for (size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p].count, reference[p].count) << block << " page " << p;
            ASSERT_EQ(pages[p].records.size(), reference[p].records.size()) << block << " page " << p;
            for (size_t i = 0; i < pages[p].records.size(); ++i) {
                EXPECT_DOUBLE_EQ(pages[p].records[i].x, reference[p].records[i].x) << block << " page " << p;
                EXPECT_DOUBLE_EQ(pages[p].records[i].y, reference[p].records[i].y) << block << " page " << p;
            }
        }
    }
}

TEST_F(TxtRenderTest, FailuresAreReported)
{
    std::string error;
    {
        CTxtRender render;
        TxtRenderOptions options = Options(100, 100);
        options.wideFont = L"/nonexistent/font.ttf";
        EXPECT_FALSE(render.Open(options, &error));
        EXPECT_EQ(error, "cannot open font /nonexistent/font.ttf");
        TxtPage page;
        EXPECT_FALSE(render.LayoutPage(0, page, &error));
    }
    {
        CTxtRender render;
        EXPECT_FALSE(render.Open(Options(0, 100), &error));
        TxtRenderOptions options = Options(100, 100);
        options.fontSize = 0;
        EXPECT_FALSE(render.Open(options, &error));
    }
    CTxtRender render;
    ASSERT_TRUE(render.Open(Options(100, 100), &error)) << error;
    render.SetText(L"ab");
    TxtPage page;
    ASSERT_TRUE(render.LayoutPage(0, page, &error)) << error;
    EXPECT_EQ(page.count, 2u);
    // Start 2 equals the text's length, the point where Paginate stops asking.
    EXPECT_FALSE(render.LayoutPage(2, page, &error));
    EXPECT_EQ(error, "the text ends before this page");

    // The last argument is the bitmap format. DrawPage has to turn this one down and carry the
    // status number into its message.
    PixelTarget bad(10, 10, 0xFFFFFFFF, 3);
    EXPECT_FALSE(render.DrawPage(page, bad.buffer, &error));
    EXPECT_NE(error.find("status 7"), std::string::npos) << error;
}

} // namespace
