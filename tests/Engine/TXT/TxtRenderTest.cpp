#include "Engine/TXT/TxtRender.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/VELM/Binding/EngineStart.h"
#include "support/PixelTarget.h"
#include "support/ScratchFolder.h"
#include "support/TestFonts.h"

namespace ORVIA_UNITY_ID {

using namespace testfonts;

namespace {

const std::wstring kResourceRoot = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";

// The renderer stands on the VELM engine its caller started.
class EngineOnRoot {
public:
    explicit EngineOnRoot(const std::wstring& root) : m_status(XEKInitialize(root.c_str(), nullptr, nullptr)) {}
    ~EngineOnRoot()
    {
        if (m_status == 0)
            XEKTerminate();
    }
    EngineOnRoot(const EngineOnRoot&) = delete;
    EngineOnRoot& operator=(const EngineOnRoot&) = delete;
    int Status() const { return m_status; }

private:
    int m_status;
};

// At 20 pixels the Latin test font sets letters 20 high and 10 wide with ink
// 8 by 14; the CJK one sets ideographs 20 by 20 with ink 16 by 17.
class TxtRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(engine.Status(), 0);
        ASSERT_TRUE(latin.Write(LatinTestFont().Build()));
        ASSERT_TRUE(cjk.Write(CjkTestFont().Build()));
    }
    TxtRenderOptions Options(int width, int height) const
    {
        TxtRenderOptions options;
        options.pageWidth = width;
        options.pageHeight = height;
        options.fontSize = 20;
        options.fontFiles = {{L"Test CJK", cjk.WidePath()}, {L"Test Latin", latin.WidePath()}};
        options.wideFont = L"Test CJK";
        options.narrowFont = L"Test Latin";
        return options;
    }
    // Every page of the text, laid out one after another.
    std::vector<TxtPage> Paginate(CTxtRender& render)
    {
        std::vector<TxtPage> pages;
        size_t start = 0;
        std::string error;
        while (start < render.TextLength()) {
            TxtPage page;
            if (render.LayoutPage(start, page, &error) != 0) {
                ADD_FAILURE() << error;
                break;
            }
            start += page.count;
            pages.push_back(std::move(page));
        }
        return pages;
    }

    EngineOnRoot engine{kResourceRoot};
    ScratchFile latin;
    ScratchFile cjk;
};

bool Dark(uint32_t pixel) { return ((pixel >> 16) & 0xFF) < 128; }

// The box the layout gave a visible character, in page pixels.
struct Cell {
    int ch;
    double x0, y0, x1, y1;
};

std::vector<Cell> VisibleCells(const TxtPage& page, double margin)
{
    std::vector<Cell> cells;
    for (const __MP_CHARINFO& r : page.records) {
        if (r.bVisible) {
            cells.push_back({r.nChar, margin + r.box.X0, margin + r.box.Y0, margin + r.box.X1, margin + r.box.Y1});
        }
    }
    return cells;
}

// Each visible character inks a good part of its cell ...
void ExpectCellsInked(const PixelTarget& target, const std::vector<Cell>& cells)
{
    for (const Cell& c : cells) {
        int dark = 0;
        for (int y = static_cast<int>(c.y0); y < static_cast<int>(c.y1); ++y) {
            for (int x = static_cast<int>(c.x0); x < static_cast<int>(c.x1); ++x) {
                dark += Dark(target.At(x, y)) && x + 0.5 > c.x0 && y + 0.5 > c.y0;
            }
        }
        EXPECT_GE(dark, (c.x1 - c.x0) * (c.y1 - c.y0) / 4) << "U+" << std::hex << c.ch << " at " << c.x0;
    }
}

// ... and nothing is drawn outside the cells (spaces included): the pixels
// inked more than a pixel away from every cell.
int StrayInk(const PixelTarget& target, const std::vector<Cell>& cells)
{
    int stray = 0;
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            if (!Dark(target.At(x, y))) {
                continue;
            }
            bool inside = false;
            for (const Cell& c : cells) {
                inside =
                    inside || (x + 0.5 > c.x0 - 1 && x + 0.5 < c.x1 + 1 && y + 0.5 > c.y0 - 1 && y + 0.5 < c.y1 + 1);
            }
            stray += !inside;
        }
    }
    return stray;
}

TEST_F(TxtRenderTest, InkLandsInTheRecordedCells)
{
    CTxtRender render;
    std::string error;
    ASSERT_EQ(render.Open(Options(240, 200), &error), 0) << error;
    ASSERT_EQ(render.Margin(), 10);
    render.SetText(L"Ab 中文 xyz qrst\n国人 AB 大小 mn\nhello 山水");
    TxtPage page;
    ASSERT_EQ(render.LayoutPage(0, page, &error), 0) << error;
    PixelTarget target(240, 200);
    ASSERT_EQ(render.DrawPage(page, target.buffer, &error), 0) << error;

    const std::vector<Cell> cells = VisibleCells(page, render.Margin());
    ASSERT_EQ(cells.size(), 26u);
    ExpectCellsInked(target, cells);
    EXPECT_EQ(StrayInk(target, cells), 0);
}

// A font name answered by the second face of a collection file: the page is
// laid out on the face it is drawn with, so its wide letters are measured
// wide and stay inside their cells.
TEST_F(TxtRenderTest, CollectionFaceIsMeasuredAsItIsDrawn)
{
    ScratchFile pair(".ttc");
    ASSERT_TRUE(pair.Write(PairCollection()));
    TxtRenderOptions options = Options(240, 100);
    options.fontFiles.push_back({L"Pair Wide", pair.WidePath()});
    options.narrowFont = L"Pair Wide";
    CTxtRender render;
    std::string error;
    ASSERT_EQ(render.Open(options, &error), 0) << error;
    render.SetText(L"AB BA AB");
    TxtPage page;
    ASSERT_EQ(render.LayoutPage(0, page, &error), 0) << error;
    ASSERT_EQ(page.records.size(), 8u);
    EXPECT_DOUBLE_EQ(page.records[1].x - page.records[0].x, 14); // 700 units at 20 pixels
    PixelTarget target(240, 100);
    ASSERT_EQ(render.DrawPage(page, target.buffer, &error), 0) << error;

    const std::vector<Cell> cells = VisibleCells(page, render.Margin());
    ASSERT_EQ(cells.size(), 6u);
    ExpectCellsInked(target, cells);
    EXPECT_EQ(StrayInk(target, cells), 0);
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
        ASSERT_EQ(render.Open(Options(120, 100000), &error), 0) << error;
        render.SetText(text.c_str());
        TxtPage all;
        ASSERT_EQ(render.LayoutPage(0, all, &error), 0) << error;
        ASSERT_EQ(all.count, text.size());
        size_t index = 0;
        for (const __MP_CHARINFO& r : all.records) {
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
        ASSERT_EQ(render.Open(options, &error), 0) << error;
        render.SetText(text.c_str());
        const std::vector<TxtPage> pages = Paginate(render);
        ASSERT_GT(pages.size(), 4u) << block;

        size_t expected = 0;
        for (const TxtPage& page : pages) {
            EXPECT_EQ(page.start, expected) << block;
            std::wstring placed;
            for (const __MP_CHARINFO& r : page.records) {
                if (!r.bInserted) {
                    EXPECT_DOUBLE_EQ(r.x, continuousX[page.start + placed.size()])
                        << block << " page at " << page.start << " character " << placed.size();
                    placed += static_cast<wchar_t>(r.nChar);
                }
            }
            EXPECT_EQ(placed, text.substr(page.start, page.count)) << block << " page at " << page.start;
            ASSERT_FALSE(page.lines.empty());
            EXPECT_EQ(page.lines.front().nFirstTextIndex, 0);
            expected = page.start + page.count;
        }
        EXPECT_EQ(expected, text.size()) << block;

        if (reference.empty()) {
            reference = pages;
            continue;
        }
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
    const struct Case {
        const char* name;
        void (*change)(TxtRenderOptions&);
        int code;
        const char* message;
    } cases[] = {
        {"unknown name", [](TxtRenderOptions& o) { o.wideFont = L"No Such Font"; }, 20100030,
         "no font file for the font name No Such Font"},
        {"missing file",
         [](TxtRenderOptions& o) {
             o.fontFiles.push_back({L"Gone", L"/nonexistent/font.ttf"});
             o.narrowFont = L"Gone";
         },
         20100031, "cannot open font Gone (/nonexistent/font.ttf)"},
        {"no page", [](TxtRenderOptions& o) { o.pageWidth = 0; }, 20100010, "the page size must be positive"},
        {"no size", [](TxtRenderOptions& o) { o.fontSize = 0; }, 20100011, "the font size must be positive"},
    };
    for (const Case& c : cases) {
        CTxtRender render;
        TxtRenderOptions options = Options(100, 100);
        c.change(options);
        std::string error;
        EXPECT_EQ(render.Open(options, &error), c.code) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
        // A renderer that did not open lays out and draws nothing.
        render.SetText(L"ab");
        TxtPage page;
        EXPECT_EQ(render.LayoutPage(0, page, &error), 20100040) << c.name;
        PixelTarget target(10, 10);
        EXPECT_EQ(render.DrawPage(page, target.buffer, &error), 20100040) << c.name;
    }

    CTxtRender render;
    std::string error;
    ASSERT_EQ(render.Open(Options(100, 100), &error), 0) << error;
    render.SetText(L"ab");
    TxtPage page;
    ASSERT_EQ(render.LayoutPage(0, page, &error), 0) << error;
    EXPECT_EQ(page.count, 2u);
    EXPECT_EQ(render.LayoutPage(2, page, &error), 20100041);
    EXPECT_EQ(error, "the text ends before this page");

    PixelTarget bad(10, 10, 0xFFFFFFFF, 3);
    EXPECT_EQ(render.DrawPage(page, bad.buffer, &error), 7);
    EXPECT_NE(error.find("status 7"), std::string::npos) << error;
}

// The renderer starts no engine: it refuses to open before a start, and
// after a start on a root without "Resource/".
TEST(TxtRenderEngine, OpensOnlyOnAStartedEngineWithResources)
{
    TxtRenderOptions options;
    std::string error;
    {
        CTxtRender render;
        EXPECT_EQ(render.Open(options, &error), 20100021);
        EXPECT_EQ(error, "the engine is not started");
        EXPECT_FALSE(XEKIsInitialized());
    }
    EngineOnRoot engine(L"/nonexistent/");
    ASSERT_EQ(engine.Status(), 0);
    CTxtRender render;
    EXPECT_EQ(render.Open(options, &error), 20100020);
    EXPECT_EQ(error, "no resource folder /nonexistent/Resource");
}

// Without font files of its own the renderer takes the resource fonts: the
// sans faces of the resource folder, for Latin and for CJK text.
TEST(TxtRenderResourceFonts, DefaultFontsComeFromTheResourceFolder)
{
    TxtRenderOptions options;
    options.pageWidth = 200;
    options.pageHeight = 100;
    options.fontSize = 20;
    EngineOnRoot engine(kResourceRoot);
    ASSERT_EQ(engine.Status(), 0);
    CTxtRender render;
    std::string error;
    ASSERT_EQ(render.Open(options, &error), 0) << error;
    render.SetText(L"Ab 中文");
    TxtPage page;
    ASSERT_EQ(render.LayoutPage(0, page, &error), 0) << error;
    PixelTarget target(200, 100);
    ASSERT_EQ(render.DrawPage(page, target.buffer, &error), 0) << error;
    int inked = 0;
    for (const __MP_CHARINFO& r : page.records) {
        if (!r.bVisible) {
            continue;
        }
        int dark = 0;
        for (int y = render.Margin() + static_cast<int>(r.box.Y0); y < render.Margin() + static_cast<int>(r.box.Y1);
             ++y) {
            for (int x = render.Margin() + static_cast<int>(r.box.X0); x < render.Margin() + static_cast<int>(r.box.X1);
                 ++x) {
                dark += Dark(target.At(x, y));
            }
        }
        EXPECT_GT(dark, 10) << "U+" << std::hex << r.nChar;
        inked += dark > 10;
    }
    EXPECT_EQ(inked, 4);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
