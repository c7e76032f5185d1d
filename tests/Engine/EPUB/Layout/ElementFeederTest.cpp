// The element feed, seen through what the layout places: text runs cut at
// character-set classes and case changes under small caps with their fonts
// and sizes, text transforms, line breaks, script sizes and pictures sized in
// the room they are given.
#include "LayoutFixture.h"

#include <cmath>
#include <vector>

#include "support/images/ImageFileBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

struct PlacedRun {
    std::wstring text;
    int fontId = 0;
    double size = 0;
};

class ElementFeederTest : public LayoutTest {
protected:
    // Collects the text objects of chapter 1 in page order, one run for each object with visible
    // text. Spaces and control characters are dropped, so expected texts are written without
    // spaces, and an object holding nothing else does not count as a run.
    std::vector<PlacedRun> Runs() const
    {
        std::vector<PlacedRun> runs;
        for (int p = 1; p <= host->PagesTold(1); ++p) {
            const auto* objects = host->PageObjects(1, p);
            if (objects == nullptr)
                continue;
            for (const auto& object : *objects) {
                if (object->kind != EPKPageObjectKind::kText)
                    continue;
                const auto& t = static_cast<const EPKTextObject&>(*object);
                std::wstring text;
                // Only the first placed characters of the object are read.
                for (int i = 0; i < t.placed; ++i)
                    if (t.text[i] > L' ')
                        text += t.text[i];
                if (!text.empty())
                    runs.push_back({text, t.fontId, t.fontSize});
            }
        }
        return runs;
    }
};

TEST_F(ElementFeederTest, RunsAndTheirFonts)
{
    struct Expected {
        const wchar_t* text;
        int fontId; // 1 Western, 2 CJK
        double size;
    };
    // Small letters under small caps become capitals at 20 / 1.2 px, while a real capital keeps
    // 20, hence two runs for one word. A subscript is one such step down and the bullet two, 20 /
    // 1.44. Capitalising also reaches the letter after an apostrophe, a hyphen or a digit, so
    // "3rd" becomes "3Rd".
    struct Case {
        const char* body;
        std::vector<Expected> runs;
    } cases[] = {
        {"<p>abc\u4e2d\u6587xyz</p>", {{L"abc", 1, 20}, {L"\u4e2d\u6587", 2, 20}, {L"xyz", 1, 20}}},
        {"<p style=\"font-variant:small-caps\">Hello</p>", {{L"H", 1, 20}, {L"ELLO", 1, 20 / 1.2}}},
        {"<p style=\"text-transform:capitalize\">o'neil-smith jr 3rd</p>", {{L"O'Neil-SmithJr3Rd", 1, 20}}},
        {"<p style=\"text-transform:uppercase\">mixed Case</p>", {{L"MIXEDCASE", 1, 20}}},
        {"<p style=\"text-transform:lowercase\">MIXED Case</p>", {{L"mixedcase", 1, 20}}},
        {"<p style=\"font-size:150%\">big</p>", {{L"big", 1, 30}}},
        {"<p>x<sub>2</sub></p>", {{L"x", 1, 20}, {L"2", 1, 20 / 1.2}}},
        {"<ul style=\"list-style-position:inside\"><li>a</li></ul>", {{L"\u2022", 1, 20 / 1.44}, {L"a", 1, 20}}},
    };
    for (const Case& c : cases) {
        Lay(c.body);
        const std::vector<PlacedRun> runs = Runs();
        // The loop below indexes both lists by the same i, so a differing count has to stop the
        // test here.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.body;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << c.body;
            EXPECT_EQ(runs[i].fontId, c.runs[i].fontId) << c.body;
            EXPECT_NEAR(runs[i].size, c.runs[i].size, 0.001) << c.body;
        }
    }
}

TEST_F(ElementFeederTest, BookParagraphStyle)
{
    // Mask bits choose which book settings apply: 1 the line gap, 2 the paragraph spacing, 4 the
    // first-line indent, 8 the alignment. On a 400 px line a 10 px letter stands at 390 when
    // right-aligned and at 195 when centred. The indent is the default 2 em, 40 px. The baseline
    // lies 16 px down a line, and a gap of 1.5 moves the next one by 30. With mask 3 the
    // paragraphs are 20 * (1.5^1.5 - 1), about 16.74 px, apart, which puts B at about 52.74.
    struct Case {
        const char* name;
        int mask;
        int alignment;
        const char* body;
        const wchar_t* text;
        double x;
        double y;
    } cases[] = {
        {"centre (book 3)", 8, 3, "<p>A</p>", L"A", 195, 16},
        {"right (book 2)", 8, 2, "<p>A</p>", L"A", 390, 16},
        {"left (book 1) over the style", 8, 1, "<p style=\"text-align:right\">A</p>", L"A", 0, 16},
        {"headings keep their own", 8, 2, "<h1 style=\"font-size:1em;margin:0\">A</h1>", L"A", 0, 16},
        {"first-line indent in ems", 4, 1, "<p>A</p>", L"A", 40, 16},
        {"no indent inside tables", 4, 1, "<table style=\"border-collapse:collapse\"><tr><td>A</td></tr></table>", L"A",
         0, 16},
        {"line gap", 1, 1, "<p>A<br/>B</p>", L"B", 0, 16 + 30},
        {"paragraph spacing replaces the margins", 3, 1, "<p>A</p><p>B</p>", L"B", 0,
         20 + 20 * (std::pow(1.5, 1.5) - 1) + 16},
    };
    for (const Case& c : cases) {
        __EKPARAGRAPHSTYLE style;
        style.mask = c.mask;
        style.alignment = c.alignment;
        style.lineGap = 1.5;
        // The style has to be set before Lay, which lays the chapter out from these settings. The
        // settings outlive a case, so the new record also replaces the previous case's style.
        ASSERT_EQ(settings.SetParagraphStyle(&style), 0);
        Lay(c.body);
        int page = 0;
        double x = 0, y = 0;
        ASSERT_TRUE(FindGlyph(c.text, &page, &x, &y)) << c.name;
        EXPECT_NEAR(x, c.x, 0.01) << c.name;
        EXPECT_NEAR(y, c.y, 0.01) << c.name;
    }
}

TEST_F(ElementFeederTest, LineBreakEndsTheLine)
{
    Lay("<p>one<br/>two</p>");
    int page = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(FindGlyph(L"one", &page, &x1, &y1));
    ASSERT_TRUE(FindGlyph(L"two", &page, &x2, &y2));
    // The second line starts at the left edge again, one line height of 20 px lower.
    EXPECT_NEAR(x2, 0, 0.01);
    EXPECT_NEAR(y2 - y1, 20, 0.01);
}

TEST_F(ElementFeederTest, PicturesSizedInTheirRoom)
{
    const testimage::Bytes png = testimage::EncodePNG(testimage::Checker(800, 100, 0xFF000000, 0xFFFFFFFF));
    // Ten pixels make a millimetre, so the 400 px page is 40 mm wide. A width of 100 px gives a
    // height of 100 * 100 / 800 = 12.5 px, cut to 12, or 1.2 mm. Margins of 300 px on both sides
    // exceed the page, and the picture shrinks to one pixel each way.
    struct Case {
        const char* style;
        double width; // mm of the placed image (10 px each)
        double height;
    } cases[] = {
        {"", 40, 5},                                        // 800 x 100 into 400 px: 400 x 50
        {"width:100px", 10, 1.2},                           // the ratio kept, 12.5 px cut to 12
        {"margin-left:300px;margin-right:300px", 0.1, 0.1}, // no room: 1 by 1
    };
    // Lay cannot be used here because it parses a page without further files, while this package
    // must also hold the picture. The steps otherwise follow it: the host is cleared and given the
    // new package before the layout is built on both.
    for (const Case& c : cases) {
        package = Parse(Page(std::string("<p><img style=\"") + c.style + "\" src=\"../images/pic.png\"/></p>",
                             "<style>body{margin:0}</style>"),
                        {{"OEBPS/images/pic.png", std::string(png.begin(), png.end())}});
        host->Clear();
        host->SetPackage(package.get());
        layout = std::make_unique<CEPKLayout>(EPKLayoutBook{package.get(), host.get(), &settings});
        ASSERT_TRUE(layout->PrepareChapters(1));
        layout->LayoutChapter(package->ChapterContent(1), 1, 0, 0, 0);
        const auto* objects = host->PageObjects(1, 1);
        ASSERT_NE(objects, nullptr) << c.style;
        ASSERT_EQ(objects->size(), 1u) << c.style;
        // The kind must be confirmed before the cast below, which is unchecked.
        ASSERT_EQ((*objects)[0]->kind, EPKPageObjectKind::kImage);
        const auto& image = static_cast<const EPKImageObject&>(*(*objects)[0]);
        EXPECT_NEAR(image.width, c.width, 0.001) << c.style;
        EXPECT_NEAR(image.height, c.height, 0.001) << c.style;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
