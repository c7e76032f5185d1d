// The chapter layout over chapters parsed from XHTML: blocks, margins, page
// breaks, floats, list markers, tables, ruby, joined paragraphs, the body's
// box, counting mode, stop pages and positions. Pages are 400 by 300 px with
// 20 px lines (LayoutFixture.h); a glyph's y is its baseline, 16 px below
// its line's top.
#include "LayoutFixture.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "support/images/ImageFileBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Each test feeds a small XHTML body, at times with a head style, to the fixture's layout, then
// reads the result back from the host: glyph positions, border and background records, anchors and
// page counts. Layout runs in two steps, PrepareChapters and then LayoutChapter, and tests that
// need a second package, a stop page or a bare content object take those steps themselves. The
// host and settings are shared by the layouts within a test, so a setting has to be made before
// the layout it should affect. Lines and Words build the filler: Lines gives rows with forced
// breaks, 15 to a page, and Words gives text that wraps by itself.
std::string Lines(int count)
{
    std::string body = "<div>";
    for (int i = 0; i < count; ++i)
        body += "L" + std::to_string(i) + "<br/>";
    return body + "</div>";
}

// One expected place for a piece of text. Body and head are strings rather than literals because
// some cases are put together with Lines.
struct PlacementCase {
    const char* name;
    std::string body;
    std::string head;
    const wchar_t* text; // the glyphs looked for
    int page;
    double x; // px; negative: not checked
    double y; // px baseline
};

TEST_F(LayoutTest, PlacesBlocksAndLines)
{
    // The sums show the rule behind each number. Between paragraphs the 22.4 px margins count
    // once, so B is at 20 + 22.4 + 16 = 58.4; margins of 30 and 10 give 30, not 40. At a page's
    // top up to a quarter of the page is dropped from the margin: 22.4 goes entirely, while 100
    // leaves 100 - 75 = 25. A block 200 px wide is centred at (400 - 200) / 2 = 100, and the 20 px
    // of AB at 190.
    const PlacementCase cases[] = {
        {"first block loses its top margin", "<p>A</p><p>B</p>", "", L"A", 1, 0, 16},
        {"margins between paragraphs collapse", "<p>A</p><p>B</p>", "", L"B", 1, 0, 20 + 22.4 + 16},
        {"the larger margin wins", "<p>A</p><p style=\"margin-top:40px\">B</p>", "", L"B", 1, 0, 20 + 40 + 16},
        {"bottom and top margins of divs collapse",
         "<div style=\"margin-bottom:30px\">A</div><div style=\"margin-top:10px\">B</div>", "", L"B", 1, 0, 66},
        {"a top margin beyond a quarter page", "<p style=\"margin-top:100px\">A</p>", "", L"A", 1, 0, 25 + 16},
        {"page-break-before starts a page", "<p>A</p><p style=\"page-break-before:always\">B</p>", "", L"B", 2, 0, 16},
        {"page-break-before at the top adds none", "<p style=\"page-break-before:always\">A</p>", "", L"A", 1, 0, 16},
        {"page-break-after", "<p style=\"page-break-after:always\">A</p><p>B</p>", "", L"B", 2, 0, 16},
        {"fifteen lines fill a page", Lines(16), "", L"L14", 1, 0, 14 * 20 + 16},
        {"the sixteenth line goes on", Lines(16), "", L"L15", 2, 0, 16},
        {"padding and margin narrow the text", "<div style=\"margin-left:30px;padding-left:12px\">A</div>", "", L"A", 1,
         42, 16},
        {"a centred block of half the width",
         "<div style=\"text-align:center\"><div style=\"width:50%;text-align:left\">A</div></div>", "", L"A", 1, 100,
         16},
        {"a right-aligned block",
         "<div style=\"text-align:right\"><div style=\"width:100px;text-align:left\">A</div></div>", "", L"A", 1, 300,
         16},
        {"body margins when the book asks for the larger", "<p>A</p>", "<style>body{margin:0 0 0 25px}</style>", L"A",
         1, 0, 16},
        {"a center element centres its lines", "<center>AB</center>", "", L"AB", 1, 190, 16},
    };
    for (const PlacementCase& c : cases) {
        Lay(c.body, c.head);
        int page = 0;
        double x = 0, y = 0;
        // The fatal form is needed here: without a match, the page and coordinates checked below
        // would say nothing about the layout.
        ASSERT_TRUE(FindGlyph(c.text, &page, &x, &y)) << c.name;
        EXPECT_EQ(page, c.page) << c.name;
        // Zero is a real position, the left edge, so a negative value is what marks an unchecked
        // x.
        if (c.x >= 0) {
            EXPECT_NEAR(x, c.x, 0.01) << c.name;
        }
        EXPECT_NEAR(y, c.y, 0.01) << c.name;
    }
}

TEST_F(LayoutTest, BodyMarginModes)
{
    // The style sheet asks for 25 px and the layout parameters for 10 px. Modes 0 and 2 place the
    // text at 25, modes 1 and 3 at 10; in none of them do the two add up to 35.
    struct Case {
        int mode;
        double x;
    } cases[] = {{0, 25}, {1, 10}, {2, 25}, {3, 10}};
    param.portraitMargin = {0, 0, 1, 0}; // 10 px at the left
    // The layout parameters' own int is the kit's: it does not choose.
    param.reserved = 0;
    // The parameters go in once, before the loop, so the mode set on the host is the one thing
    // that differs between the layouts.
    ASSERT_EQ(settings.SetLayoutParam(&param), 0);
    for (const Case& c : cases) {
        host->SetMode(c.mode);
        Lay("<p>A</p>", "<style>body{margin:0 0 0 25px}</style>");
        int page = 0;
        double x = 0, y = 0;
        ASSERT_TRUE(FindGlyph(L"A", &page, &x, &y)) << c.mode;
        EXPECT_NEAR(x, c.x, 0.01) << c.mode;
    }
}

TEST_F(LayoutTest, HugeLengthsKeepPagesBounded)
{
    // Each body puts one extreme length in a different place: top margin, padding, height, font
    // size and a negative margin. B has to come out in each of them, so dropping the oversized
    // block would not pass.
    for (const char* body : {"<p>A</p><p style=\"margin-top:1e9px\">B</p>", "<p style=\"padding-top:1e7em\">B</p>",
                             "<div style=\"height:1e7em\">B</div><p>C</p>", "<p style=\"font-size:1e7em\">B</p>",
                             "<p style=\"margin-top:-1e9px\">B</p>"}) {
        const int pages = Lay(body);
        EXPECT_GE(pages, 1) << body;
        // Each of the two margins moves the flow by at most 100 pages.
        EXPECT_LE(pages, 202) << body;
        int page = 0;
        double x = 0, y = 0;
        EXPECT_TRUE(FindGlyph(L"B", &page, &x, &y)) << body;
        // The baseline has to be on the page even for the font of 1e7em, so moving the flow on by
        // pages is not enough; the position within the page is bounded as well.
        EXPECT_LE(y, kPageHeight) << body;
    }
}

TEST_F(LayoutTest, TextFlowsBesideFloats)
{
    // The paragraph is short enough to fit on one line in the 290 px left beside the float, so its
    // first word shows the start of the narrowed line.
    const std::string words = "<p>text beside the float</p>";
    Lay("<div style=\"float:left;width:100px\">F</div>" + words);
    int page = 0;
    double x = 0, y = 0;
    ASSERT_TRUE(FindGlyph(L"F", &page, &x, &y));
    EXPECT_NEAR(x, 0, 0.01);
    ASSERT_TRUE(FindGlyph(L"text", &page, &x, &y));
    EXPECT_NEAR(x, 110, 0.01); // the float's width and a 10 px gap
    EXPECT_NEAR(y, 16, 0.01);

    Lay("<div style=\"float:right;width:100px\">F</div>" + words);
    ASSERT_TRUE(FindGlyph(L"F", &page, &x, &y));
    // The float is set against the far edge, 400 - 100 = 300, and the text keeps its usual start
    // at 0 because the line is now shortened on its right.
    EXPECT_NEAR(x, 300, 0.01);
    ASSERT_TRUE(FindGlyph(L"text", &page, &x, &y));
    EXPECT_NEAR(x, 0, 0.01);
    EXPECT_NEAR(y, 16, 0.01);
}

TEST_F(LayoutTest, FloatedImageLeavesRoomBeside)
{
    // The picture's pixel size decides the float's width, as the markup gives none: 200 by 40 px.
    const testimage::Picture picture = testimage::Checker(200, 40, 0xFF000000, 0xFFFFFFFF);
    const testimage::Bytes png = testimage::EncodePNG(picture);
    package = Parse(Page("<p><img style=\"float:left\" src=\"../images/pic.png\"/>beside</p>"),
                    {{"OEBPS/images/pic.png", std::string(png.begin(), png.end())}});
    // The image has to be part of the package, so the chapter is parsed and laid out by hand here.
    // The host is given the new package before the layout is built on it, and PrepareChapters
    // comes before LayoutChapter.
    host->SetPackage(package.get());
    layout = std::make_unique<CEPKLayout>(EPKLayoutBook{package.get(), host.get(), &settings});
    ASSERT_TRUE(layout->PrepareChapters(1));
    EXPECT_EQ(layout->LayoutChapter(package->ChapterContent(1), 1, 0, 0, 0), 1);
    int page = 0;
    double x = 0, y = 0;
    ASSERT_TRUE(FindGlyph(L"beside", &page, &x, &y));
    EXPECT_NEAR(x, 210, 0.01); // 200 px image, 10 px gap: 190 px of the 400 left
    // The page's object list can be null, as it is after a counting run, so it is checked before
    // the loop goes through it.
    const auto* objects = host->PageObjects(1, 1);
    ASSERT_NE(objects, nullptr);
    int images = 0;
    for (const auto& object : *objects) {
        if (object->kind != EPKPageObjectKind::kImage)
            continue;
        ++images;
        // The cast relies on the kind tested just above; objects of other kinds have been skipped
        // by then.
        const auto& image = static_cast<const EPKImageObject&>(*object);
        EXPECT_NEAR(image.x, 0, 0.001);
        // Image objects are measured in millimetres while glyphs are looked up in pixels, at 10 px
        // to the millimetre: 200 px become 20 and 40 px become 4.
        EXPECT_NEAR(image.width, 20, 0.001); // mm
        EXPECT_NEAR(image.height, 4, 0.001);
    }
    EXPECT_EQ(images, 1);
    EXPECT_EQ(host->RegisteredImages().count(L"OEBPS/images/pic.png"), 1u);
}

TEST_F(LayoutTest, ListMarkers)
{
    // The expected text is the whole chapter's, so it also fixes the order: a marker's glyphs come
    // just before those of its item. Numbers and roman numerals are followed by a full stop, the
    // bullet is not, and the type none adds no glyph at all.
    struct Case {
        const char* body;
        const wchar_t* text;
        bool markerFirst; // the marker's glyphs come before the item's
    } cases[] = {
        {"<ol style=\"list-style-position:inside\"><li>a</li><li>b</li></ol>", L"1.a2.b", true},
        {"<ol><li>a</li><li>b</li></ol>", L"1.a2.b", true},
        {"<ol style=\"list-style-type:lower-roman\"><li>a</li><li>b</li><li>c</li></ol>", L"\u2170.a\u2171.b\u2172.c",
         true},
        {"<ul><li>a</li></ul>", L"\u2022a", true},
        {"<ul style=\"list-style-type:none\"><li>a</li></ul>", L"a", true},
    };
    for (const Case& c : cases) {
        Lay(c.body);
        EXPECT_EQ(AllText(), c.text) << c.body;
    }
    // Outside, the marker stands in the list's margin, on the item's line.
    Lay("<ol><li>a</li></ol>");
    int page = 0;
    double ax = 0, ay = 0, mx = 0, my = 0;
    ASSERT_TRUE(FindGlyph(L"a", &page, &ax, &ay));
    ASSERT_TRUE(FindGlyph(L"1", &page, &mx, &my));
    // The list indents its items by 40 px, and the outside marker has to find its place within
    // that strip.
    EXPECT_NEAR(ax, 40, 0.01);
    EXPECT_LT(mx, ax);
    EXPECT_NEAR(my, ay, 0.01);
    // It goes down with the space before the item's first block.
    Lay("<p>x</p><ol><li><p style=\"margin-top:40px\">a</p></li></ol>");
    // The x before the list keeps the item away from the page's top, where its 40 px margin would
    // be dropped and a marker left behind on the old line would go unnoticed.
    ASSERT_TRUE(FindGlyph(L"a", &page, &ax, &ay));
    ASSERT_TRUE(FindGlyph(L"1", &page, &mx, &my));
    EXPECT_NEAR(my, ay, 0.01);
    // Inside, it leads the first line.
    Lay("<ol style=\"list-style-position:inside\"><li>a</li></ol>");
    ASSERT_TRUE(FindGlyph(L"a", &page, &ax, &ay));
    ASSERT_TRUE(FindGlyph(L"1", &page, &mx, &my));
    // An inside marker is part of the line, so it starts at the indent or after it and pushes the
    // item's text to the right.
    EXPECT_GE(mx, 40);
    EXPECT_GT(ax, mx);
}

TEST_F(LayoutTest, TableColumnsAndPadding)
{
    // Collapsed borders leave no spacing, so columns start at plain fractions of 400 px: 25% puts
    // b at 100 and c, which has no width of its own, at 200. The cell asking for 40 px of padding
    // in a 150 px table gets 30. A cell spanning two columns does not upset the 50% widths given
    // in the row below it. In the last table x is left unchecked, as its borders are not
    // collapsed.
    struct Case {
        const char* body;
        const wchar_t* text;
        double x;
    } cases[] = {
        {"<table style=\"border-collapse:collapse\"><tr><td style=\"width:25%\">a</td><td "
         "style=\"width:25%\">b</td><td>c</td></tr></table>",
         L"a", 0},
        {"<table style=\"border-collapse:collapse\"><tr><td style=\"width:25%\">a</td><td "
         "style=\"width:25%\">b</td><td>c</td></tr></table>",
         L"b", 100},
        {"<table style=\"border-collapse:collapse\"><tr><td style=\"width:25%\">a</td><td "
         "style=\"width:25%\">b</td><td>c</td></tr></table>",
         L"c", 200},
        {"<div style=\"width:150px\"><table style=\"border-collapse:collapse\"><tr><td style=\"padding:0 "
         "40px\">a</td></tr></table></div>",
         L"a", 30},
        {"<table style=\"border-collapse:collapse\"><tr><td colspan=\"2\">a</td></tr><tr><td "
         "style=\"width:50%\">b</td><td style=\"width:50%\">c"
         "</td></tr></table>",
         L"c", 200},
        {"<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>", L"c", -1},
    };
    for (const Case& c : cases) {
        Lay(c.body);
        int page = 0;
        double x = 0, y = 0;
        ASSERT_TRUE(FindGlyph(c.text, &page, &x, &y)) << c.body;
        if (c.x >= 0) {
            EXPECT_NEAR(x, c.x, 0.01) << c.body;
        }
    }
    // Rows follow each other; a spanning cell's neighbours go below.
    Lay("<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>");
    int page = 0;
    double ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
    ASSERT_TRUE(FindGlyph(L"a", &page, &ax, &ay));
    ASSERT_TRUE(FindGlyph(L"b", &page, &bx, &by));
    ASSERT_TRUE(FindGlyph(L"c", &page, &cx, &cy));
    // The spanning cell still holds the first column in the second row, so c has to skip it and
    // land in b's column, one row further down.
    EXPECT_NEAR(cx, bx, 0.01);
    EXPECT_GT(cy, by);
    EXPECT_LT(ax, bx);
}

TEST_F(LayoutTest, CellsAlignVertically)
{
    // Three lines make the row 60 px high and the short cell needs 20, which leaves 40 to
    // distribute: none above for top, 16; all of it for bottom, 40 + 16 = 56; half for middle, 20
    // + 16 = 36.
    struct Case {
        const char* align;
        double y; // baseline of the short cell's text in a row of three lines
    } cases[] = {{"top", 16}, {"bottom", 56}, {"middle", 36}};
    for (const Case& c : cases) {
        Lay(std::string(
                "<table style=\"border-collapse:collapse\"><tr><td>a<br/>b<br/>c</td><td style=\"vertical-align:") +
            c.align + "\">s</td></tr></table>");
        int page = 0;
        double x = 0, y = 0;
        ASSERT_TRUE(FindGlyph(L"s", &page, &x, &y)) << c.align;
        EXPECT_NEAR(y, c.y, 0.01) << c.align;
    }
}

TEST_F(LayoutTest, HorizontalRules)
{
    Lay("<p>A</p><hr style=\"border:1px solid black\"/><p>B</p>");
    // Block borders are in the store's first list, kept by element, then by page, then as
    // rectangles. The one rule on page 1 is therefore reached through the first element and key 1.
    const EPKDisplayStore& store = host->Store(1);
    ASSERT_EQ(store.borders[0].size(), 1u);
    const std::vector<EPKEdgeRect>& rects = store.borders[0].begin()->second.at(1);
    ASSERT_EQ(rects.size(), 1u);
    const EPKEdgeRect& rule = rects[0];
    EXPECT_NEAR(rule.left, 0, 0.01);
    EXPECT_NEAR(rule.right, kPageWidth, 0.01);
    EXPECT_NEAR(rule.bottom - rule.top, 1, 0.01);
    int page = 0;
    double x = 0, a = 0, b = 0;
    ASSERT_TRUE(FindGlyph(L"A", &page, &x, &a));
    ASSERT_TRUE(FindGlyph(L"B", &page, &x, &b));
    EXPECT_GT(rule.top, a);
    // Taking 16 from a baseline gives the top of its line, so the rule has to end before B's line
    // begins and not merely above its baseline.
    EXPECT_LT(rule.bottom, b - 16);
    // A centred rule of half the width.
    Lay("<div style=\"text-align:center\"><hr style=\"width:50%;border:1px solid black\"/></div>");
    // The store is read again after the second layout; the references above belong to the first
    // one. Half of 400 px, centred, runs from 100 to 300.
    const EPKEdgeRect& centred = host->Store(1).borders[0].begin()->second.at(1).at(0);
    EXPECT_NEAR(centred.left, 100, 0.01);
    EXPECT_NEAR(centred.right, 300, 0.01);
}

TEST_F(LayoutTest, HostileTablesStayWithinTheirItems)
{
    // Fifty cells of 1000 columns each ask for 50,000 columns in a row, and their row spans reach
    // far past the two rows there are. The limit on pages below checks that such spans do not turn
    // into space.
    std::string cells;
    for (int i = 0; i < 50; ++i)
        cells += "<td colspan=\"1000\" rowspan=\"65534\">x</td>";
    // Forty tables inside one another test the depth of nesting rather than the size of the grid;
    // the text in the innermost cell must still be laid out.
    std::string nested;
    for (int i = 0; i < 40; ++i)
        nested += "<table><tr><td>";
    nested += "deep";
    for (int i = 0; i < 40; ++i)
        nested += "</td></tr></table>";
    // The nested body has to stay last in this list, because the search for its text after the
    // loop looks at the layout made last.
    for (const std::string& body : {"<table><tr>" + cells + "</tr><tr>" + cells + "</tr></table>", nested}) {
        const int pages = Lay(body);
        EXPECT_GE(pages, 1);
        EXPECT_LE(pages, 200);
    }
    EXPECT_NE(AllText().find(L"deep"), std::wstring::npos);
}

TEST_F(LayoutTest, RubyGroups)
{
    Lay("<p><ruby>\u6f22<rp>(</rp><rt>kan</rt><rp>)</rp>\u5b57<rt>ji</rt></ruby>x</p>");
    const std::wstring text = AllText();
    for (const wchar_t* part : {L"\u6f22", L"kan", L"\u5b57", L"ji", L"x"})
        EXPECT_NE(text.find(part), std::wstring::npos) << text.size();
    EXPECT_EQ(text.find(L"("), std::wstring::npos);
    // Two base characters, three letters of kan, two of ji and the x make 8. The count also shows
    // that the closing parenthesis is gone, which the search for the opening one does not.
    EXPECT_EQ(text.size(), 8u);
    // ruby-align places the annotation over its base.
    double at[3] = {0, 0, 0};
    const char* aligns[3] = {"left", "center", "right"};
    for (int i = 0; i < 3; ++i) {
        Lay(std::string("<p><ruby style=\"ruby-align:") + aligns[i] + "\">\u6f22\u5b57\u6f22<rt>k</rt></ruby></p>");
        int page = 0;
        double y = 0;
        ASSERT_TRUE(FindGlyph(L"k", &page, &at[i], &y)) << aligns[i];
    }
    EXPECT_NEAR(at[0], 0, 0.01);
    EXPECT_NEAR(at[1], 25, 0.01);
    EXPECT_NEAR(at[2], 50, 0.01);
    // The annotation stands above its base, the base on the line of the
    // text around it.
    int page = 0;
    double x = 0, base = 0, note = 0, after = 0;
    ASSERT_TRUE(FindGlyph(L"\u6f22", &page, &x, &base));
    ASSERT_TRUE(FindGlyph(L"k", &page, &x, &note));
    Lay("<p><ruby>\u6f22<rt>k</rt></ruby>x</p>");
    ASSERT_TRUE(FindGlyph(L"\u6f22", &page, &x, &base));
    ASSERT_TRUE(FindGlyph(L"k", &page, &x, &note));
    ASSERT_TRUE(FindGlyph(L"x", &page, &x, &after));
    // The annotation's baseline is more than 10 px above that of its base. The base itself must
    // not be moved by it, so it shares its baseline with the x that follows.
    EXPECT_LT(note, base - 10);
    EXPECT_NEAR(base, after, 0.01);
}

TEST_F(LayoutTest, JoinsBrokenParagraphs)
{
    // The setting stays in force for all the layouts of this test, so the cases that must not join
    // show that the text decides, not the setting alone.
    __EKPARAGRAPHSTYLE style;
    style.joinBrokenParagraphs = true;
    ASSERT_EQ(settings.SetParagraphStyle(&style), 0);
    // A paragraph without closing punctuation is joined to the next one, and one ending in a full
    // stop is not. In the third case the first text does end in a full stop, but the second begins
    // with a comma, which cannot open a paragraph, so they are joined all the same. Single line
    // breaks follow the same rule.
    struct Case {
        const char* body;
        const wchar_t* second;
        bool joined;
    } cases[] = {
        {"<p>first part</p><p>goes on.</p>", L"goes", true},
        {"<p>A sentence.</p><p>Another.</p>", L"Another", false},
        {"<p>\u4e2d\u6587\u3002</p><p>\uff0c\u597d</p>", L"\uff0c", true},
        {"<p>first<br/>goes on</p>", L"goes", true},
        {"<p>first.<br/>goes on</p>", L"goes", false},
    };
    for (const Case& c : cases) {
        Lay(c.body);
        int page = 0;
        double x = 0, y = 0;
        ASSERT_TRUE(FindGlyph(c.second, &page, &x, &y)) << c.body;
        // Joined text continues on the first line, at baseline 16; any other baseline means that
        // the second text began a line of its own.
        EXPECT_EQ(std::fabs(y - 16) < 0.01, c.joined) << c.body;
    }
    // A run of three breaks with nothing between keeps only the last.
    Lay("<p>a.<br/><br/><br/>b</p>");
    int page = 0;
    double x = 0, y = 0;
    ASSERT_TRUE(FindGlyph(L"b", &page, &x, &y));
    // One break puts b on the second line, 20 + 16 = 36. Had all three been kept it would be at
    // 76. The full stop after a keeps the remaining break from being joined away.
    EXPECT_NEAR(y, 36, 0.01);
}

TEST_F(LayoutTest, BodyBackgroundOnEveryPage)
{
    const int pages = Lay(Lines(40), "<style>body{background-color:#ff0000}</style>");
    // Forty lines take 15 + 15 + 10, so the last page is partly empty, and its background has to
    // cover the whole page nevertheless.
    ASSERT_EQ(pages, 3);
    const EPKDisplayStore& store = host->Store(1);
    for (int page = 1; page <= pages; ++page) {
        auto it = store.backgrounds[0].find(page);
        ASSERT_NE(it, store.backgrounds[0].end()) << page;
        // A page may hold other records too, so the one covering it from corner to corner is
        // searched for instead of taking the first.
        const auto whole = std::find_if(it->second.begin(), it->second.end(), [](const EPKBackgroundRecord& r) {
            return r.left == 0 && r.top == 0 && std::fabs(r.right - kPageWidth) < 0.01 &&
                   std::fabs(r.bottom - kPageHeight) < 0.01;
        });
        ASSERT_NE(whole, it->second.end()) << page;
        EXPECT_EQ(whole->color.Red, 255);
        EXPECT_EQ(whole->color.Green, 0);
    }
    // Counting records nothing.
    Lay(Lines(40), "<style>body{background-color:#ff0000}</style>", true);
    EXPECT_TRUE(host->Store(1).backgrounds[0].empty());
}

TEST_F(LayoutTest, BordersOfABlockAcrossPages)
{
    Lay("<div style=\"border:2px solid black\">" + Lines(40) + "</div>");
    const EPKDisplayStore& store = host->Store(1);
    // The block is one element however many pages it crosses: one entry here, with its pieces
    // listed under the three pages.
    ASSERT_EQ(store.borders[0].size(), 1u);
    const EPKEdgesByPage& pages = store.borders[0].begin()->second;
    ASSERT_EQ(pages.size(), 3u);
    const EPKEdgeRect& first = pages.at(1).at(0);
    const EPKEdgeRect& middle = pages.at(2).at(0);
    const EPKEdgeRect& last = pages.at(3).at(0);
    // A block cut by page ends is drawn as an open box: the top edge on the first piece, the
    // bottom edge on the last, and the sides on all three.
    EXPECT_TRUE(first.topEdge && first.leftEdge && first.rightEdge && !first.bottomEdge);
    EXPECT_TRUE(!middle.topEdge && middle.leftEdge && middle.rightEdge && !middle.bottomEdge);
    EXPECT_TRUE(!last.topEdge && last.leftEdge && last.rightEdge && last.bottomEdge);
}

TEST_F(LayoutTest, CountingGivesTheSamePageCount)
{
    // The bodies cover what moves the flow in different ways: plain lines, a forced break, a float
    // taller than a page, a table row taller than a page, and lists with a rule.
    const std::string bodies[] = {
        Lines(100),
        "<p>a</p><p style=\"page-break-before:always\">b</p>" + Lines(30),
        "<div style=\"float:left;width:100px\">" + Lines(20) + "</div><p>beside</p>" + Lines(20),
        "<table><tr><td>" + Lines(20) + "</td><td>x</td></tr></table>" + Lines(5),
        "<ol><li>a</li><li>b</li></ol><hr/><p>c</p>",
    };
    for (const std::string& body : bodies) {
        const int full = Lay(body);
        // A failed layout answers 0, so without this check two failures would compare as equal.
        EXPECT_GT(full, 0);
        EXPECT_EQ(Lay(body, "", true), full) << body.substr(0, 60);
    }
}

TEST_F(LayoutTest, StopPagesResumeToTheSameLayout)
{
    // Sixty one-line blocks fill four pages of 15 exactly. Each is an element of its own, which
    // gives the walk many items at which it can stop.
    std::string body;
    for (int i = 0; i < 60; ++i)
        body += "<div>P" + std::to_string(i) + "</div>";
    const int full = Lay(body);
    ASSERT_EQ(full, 4);
    // A new layout is needed because the one used by Lay has finished the chapter and would answer
    // with its page count at once.
    layout = std::make_unique<CEPKLayout>(EPKLayoutBook{package.get(), host.get(), &settings});
    ASSERT_TRUE(layout->PrepareChapters(1));
    const EPKChapterContent* content = package->ChapterContent(1);
    // The fourth argument is the page to stop after and the fifth an item limit; 0 means no limit.
    // The walk may go a little past page 2, hence the range, but it must not reach the end.
    int done = layout->LayoutChapter(content, 1, 0, 2, 0);
    EXPECT_GE(done, 2);
    EXPECT_LT(done, full);
    EXPECT_FALSE(layout->IsChapterLaidOut(1));
    // The kept page context is what the next call goes on from. That call has no limit and returns
    // the chapter's total of pages, not just those it added.
    EXPECT_TRUE(layout->HasPageContext(1));
    EXPECT_EQ(layout->LayoutChapter(content, 1, 0, 0, 0), full);
    EXPECT_TRUE(layout->IsChapterLaidOut(1));
    // With an item limit the walk goes on to fill the page after the one the
    // limit is reached on (item 20 is on page 1).
    layout = std::make_unique<CEPKLayout>(EPKLayoutBook{package.get(), host.get(), &settings});
    ASSERT_TRUE(layout->PrepareChapters(1));
    done = layout->LayoutChapter(content, 1, 0, 0, 20);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(layout->IsChapterLaidOut(1));
    EXPECT_EQ(layout->LayoutChapter(content, 1, 0, 0, 0), full);
    // A laid-out chapter answers without its content.
    EXPECT_EQ(layout->LayoutChapter(nullptr, 1, 0, 0, 0), full);
    // Out of range.
    EXPECT_EQ(layout->LayoutChapter(content, 2, 0, 0, 0), 0);
    EXPECT_EQ(layout->LayoutChapter(content, 0, 0, 0, 0), 0);
}

TEST_F(LayoutTest, EmptyChapterHasOnePage)
{
    package = Parse(Page(""));
    layout = std::make_unique<CEPKLayout>(EPKLayoutBook{package.get(), host.get(), &settings});
    ASSERT_TRUE(layout->PrepareChapters(1));
    // This content has no items at all, not even those of an empty body, and the chapter still
    // counts as one page.
    EPKChapterContent empty;
    EXPECT_EQ(layout->LayoutChapter(&empty, 1, 0, 0, 0), 1);
}

TEST_F(LayoutTest, PositionsRoundTrip)
{
    const int pages = Lay(Lines(100));
    // A hundred lines at 15 to a page make six full pages and a seventh with ten lines.
    ASSERT_EQ(pages, 7);
    for (int page = 1; page <= pages; ++page) {
        __EKFLOWPOSITION position;
        // A position is an item and an offset within it. Going from page to position and back must
        // end on the same page, which requires that a page's first position belongs to that page
        // and not to the end of the one before.
        ASSERT_TRUE(layout->PositionOfPage(1, page, position)) << page;
        int back = 0;
        ASSERT_TRUE(layout->PageOfPosition(1, position, back));
        EXPECT_EQ(back, page);
        // Offset -1 stands for the end of the item before: the page before.
        if (page > 1) {
            ASSERT_TRUE(layout->PageOfPosition(1, {position.lMainIndex, -1}, back));
            EXPECT_EQ(back, page - 1);
        }
    }
    // Starting below zero lets the fraction 0.0 pass the first comparison; from then on a larger
    // percentage must never lead to an earlier position.
    double last = -1;
    for (double f : {0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 1.0}) {
        __EKFLOWPOSITION position;
        ASSERT_TRUE(layout->PositionAtPercent(1, f, position));
        double fraction = 0;
        ASSERT_TRUE(layout->PercentOfPosition(1, position, fraction));
        EXPECT_GE(fraction, last);
        // A position falls on an actual place in the text, so the fraction read back may differ a
        // little from the one asked for.
        EXPECT_NEAR(fraction, f, 0.05) << f;
        last = fraction;
        int page = 0;
        ASSERT_TRUE(layout->PageOfPosition(1, position, page));
        // Fractions are spread evenly over the pages: 0 is page 1, 0.5 is 1 + 0.5 x 6 = page 4,
        // and 1 is page 7. One page of difference is allowed, with a little extra for rounding.
        EXPECT_NEAR(page, 1 + f * (pages - 1), 1.01) << f;
    }
    __EKFLOWPOSITION position;
    EXPECT_FALSE(layout->PositionOfPage(2, 1, position));
}

TEST_F(LayoutTest, PageStartsInsideAParagraph)
{
    // The same text is kept as wide characters so that an offset into the paragraph can index it
    // directly. Widening byte by byte is enough, as the words are plain ASCII.
    std::wstring words;
    std::string body = "<p>";
    for (int i = 0; i < 400; ++i) {
        const std::string word = "w" + std::to_string(i) + " ";
        body += word;
        words += std::wstring(word.begin(), word.end());
    }
    const int pages = Lay(body + "</p>");
    ASSERT_GE(pages, 2);
    for (int page = 2; page <= pages; ++page) {
        __EKFLOWPOSITION position;
        ASSERT_TRUE(layout->PositionOfPage(1, page, position));
        // With a single paragraph, each page after the first has to begin inside it, so the offset
        // is above zero. The upper limit below also guards the lookup into words.
        ASSERT_GT(position.lSubIndex, 0);
        ASSERT_LT(position.lSubIndex, static_cast<int>(words.size()));
        // The page's first glyph is the character at that offset.
        const std::wstring text = host->PageText(1, page);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text[0], words[static_cast<size_t>(position.lSubIndex)]) << page;
        int back = 0;
        ASSERT_TRUE(layout->PageOfPosition(1, position, back));
        EXPECT_EQ(back, page);
        // The character just before a page's start belongs to the previous page, so pages meet
        // without a gap in the offsets, even where a blank ends a line.
        ASSERT_TRUE(layout->PageOfPosition(1, {position.lMainIndex, position.lSubIndex - 1}, back));
        EXPECT_EQ(back, page - 1);
    }
}

TEST_F(LayoutTest, ProcessorsComeFromTheHostAndGoBack)
{
    Lay("<p>a</p>");
    EXPECT_EQ(host->ProcessorsMade(), 1);
    // The processor stays with the layout after the chapter is done and is given back when the
    // layout is destroyed, which the reset below shows.
    EXPECT_EQ(host->ProcessorsLive(), 1);
    layout.reset();
    EXPECT_EQ(host->ProcessorsLive(), 0);
    // PrepareChapters refuses a book without a package as well as a count of zero chapters. Both
    // layouts here are built without trouble; it is the preparation that reports the failure.
    CEPKLayout without(EPKLayoutBook{nullptr, host.get(), &settings});
    EXPECT_FALSE(without.PrepareChapters(1));
    CEPKLayout none(EPKLayoutBook{package.get(), host.get(), &settings});
    EXPECT_FALSE(none.PrepareChapters(0));
}

TEST_F(LayoutTest, LinksAndDecorationsOnlyOutsideCounting)
{
    const std::string body =
        "<p><a href=\"ch1.xhtml#x\">here</a> <span style=\"text-decoration:underline\">unde</span>r</p>";
    Lay(body);
    EXPECT_EQ(host->LinkCount(), 1u);
    // Both the link and the span are underlined, each on its own.
    const auto& lines = host->Store(1).borders[1];
    size_t underlines = 0;
    for (const auto& [key, pages] : lines) {
        for (const auto& [page, rects] : pages) {
            EXPECT_EQ(page, 1);
            for (const EPKEdgeRect& rect : rects) {
                EXPECT_TRUE(rect.bottomEdge && !rect.topEdge && !rect.middleLine);
                // Both here and unde have four letters. A width of 40 shows that each line ends
                // with its own text and covers neither the blank between them nor the r after the
                // span.
                EXPECT_NEAR(rect.right - rect.left, 40, 0.01); // four letters of 10 px
                ++underlines;
            }
        }
    }
    EXPECT_EQ(underlines, 2u);
    // A block's background is not drawn again under its text.
    Lay("<p style=\"background-color:#00ff00\">plain</p>");
    // Backgrounds are split in the same way: the block's is in the first list, under its one page,
    // and the second list, for text, stays empty.
    EXPECT_TRUE(host->Store(1).backgrounds[1].empty());
    EXPECT_EQ(host->Store(1).backgrounds[0].size(), 1u);
    Lay(body, "", true);
    // The same body gave one link above. Counting leaves no links and no object list for the page,
    // so callers have to expect a null pointer there.
    EXPECT_EQ(host->LinkCount(), 0u);
    EXPECT_EQ(host->PageObjects(1, 1), nullptr);
}

} // namespace

TEST_F(LayoutTest, FloatedBoxSpansItsFloat)
{
    // The far margin is part of the room the float takes, so it does not
    // narrow the floated box again: 18 letters, a space and B (190 px) fit
    // on one line of the 200 px float, and its background covers all of it.
    const std::string text = "AAAAAAAAAAAAAAAAAA B";
    // The left floats have their margin on the right, so the text beside begins at 200 + 20 = 220,
    // without the 10 px gap given to a float that has no margin. The right floats begin at 400 -
    // 200 = 200 and leave the text at 0. Blocks and inline elements are both tried and must agree.
    struct Case {
        const char* name;
        std::string body;
        double boxLeft; // px; the float's box, its first glyph at the left
        double besideX; // where the text beside begins
    } cases[] = {
        {"left block",
         "<div style=\"float:left;width:200px;margin-right:20px;background-color:red\">" + text + "</div><p>beside</p>",
         0, 220},
        {"right block",
         "<div style=\"float:right;width:200px;margin-left:20px;background-color:red\">" + text + "</div><p>beside</p>",
         200, 0},
        {"left inline element",
         "<p><span style=\"float:left;width:200px;margin-right:20px;background-color:red\">" + text +
             "</span>beside</p>",
         0, 220},
        {"right inline element",
         "<p><span style=\"float:right;width:200px;margin-left:20px;background-color:red\">" + text +
             "</span>beside</p>",
         200, 0},
    };
    for (const Case& c : cases) {
        Lay(c.body);
        int page = 0;
        double x = 0, y = 0;
        ASSERT_TRUE(FindGlyph(L"A", &page, &x, &y)) << c.name;
        EXPECT_NEAR(x, c.boxLeft, 0.01) << c.name;
        ASSERT_TRUE(FindGlyph(L"B", &page, &x, &y)) << c.name;
        // If the margin were taken from the box a second time, 180 px would be left, which the 18
        // letters fill, and B would drop to the second line at 36.
        EXPECT_NEAR(y, 16, 0.01) << c.name;
        ASSERT_TRUE(FindGlyph(L"beside", &page, &x, &y)) << c.name;
        EXPECT_NEAR(x, c.besideX, 0.01) << c.name;
        EXPECT_NEAR(y, 16, 0.01) << c.name;
        const auto backgrounds = host->Store(1).backgrounds[0].find(1);
        ASSERT_NE(backgrounds, host->Store(1).backgrounds[0].end()) << c.name;
        const auto box =
            std::find_if(backgrounds->second.begin(), backgrounds->second.end(), [&](const EPKBackgroundRecord& r) {
                // Only the sides are compared, since the width is in question here; the height of
                // the record is left open.
                return std::fabs(r.left - c.boxLeft) < 0.01 && std::fabs(r.right - (c.boxLeft + 200)) < 0.01;
            });
        EXPECT_NE(box, backgrounds->second.end()) << c.name;
    }
}

TEST_F(LayoutTest, ExtendExtentsTakesInBothSides)
{
    // The box starts at 40 to 160 with 5 px of padding, so its content runs from 45 to 155. Taking
    // in 20 on the left moves the outer edge to 20 and the content to 20 + 5 = 25. A side that
    // already reaches far enough stays as it is, so extents never shrink.
    struct Case {
        double left, right; // taken in
        double outerLeft, outerRight, x0, x1;
    } cases[] = {
        {50, 150, 40, 160, 45, 155}, // inside: nothing changes
        {20, 150, 20, 160, 25, 155}, // wider on the left
        {50, 190, 40, 190, 45, 185}, // wider on the right
        {0, 300, 0, 300, 5, 295},    // both
    };
    for (const Case& c : cases) {
        EPKBlockBox box;
        box.outerLeft = 40;
        box.outerRight = 160;
        box.paddingLeft = 5;
        box.paddingRight = 5;
        EPKPageContext ctx;
        ctx.x0 = 45;
        ctx.x1 = 155;
        CEPKLayout::ExtendExtents(&box, ctx, c.left, c.right);
        EXPECT_EQ(box.outerLeft, c.outerLeft) << c.left << " " << c.right;
        EXPECT_EQ(box.outerRight, c.outerRight) << c.left << " " << c.right;
        EXPECT_EQ(ctx.x0, c.x0) << c.left << " " << c.right;
        EXPECT_EQ(ctx.x1, c.x1) << c.left << " " << c.right;
    }
    // Without a block only the context widens.
    EPKPageContext ctx;
    ctx.x0 = 45;
    ctx.x1 = 155;
    CEPKLayout::ExtendExtents(nullptr, ctx, 10, 100);
    // With no block there is no padding to add, so the left edge becomes 10 itself, while 100 lies
    // within 155 and leaves the right edge alone.
    EXPECT_EQ(ctx.x0, 10);
    EXPECT_EQ(ctx.x1, 155);
}

namespace {

// Unlike Lines this sets no breaks: the blanks let the text wrap, so one paragraph, a single
// element, can cross a page end.
std::string Words(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "word ";
    return text;
}

} // namespace

TEST_F(LayoutTest, AnchorsOfIdsOnTheirPages)
{
    // The sixteen lines carry the second paragraph over to page 2, and the forced break puts D on
    // page 3. Two and three share a paragraph, one on the block and one on a span within it.
    const std::string body = "<p id=\"one\">A</p>" + Lines(16) + "<p id=\"two\">B <span id=\"three\">C</span></p>" +
                             "<div id=\"four\" style=\"page-break-before:always\"><p>D</p></div>";
    ASSERT_EQ(Lay(body), 3);
    EXPECT_TRUE(host->AnchorsOf(1).empty()); // off unless the book asks
    settings.SetAnchorCapture(true);
    // Anchors are recorded while pages are laid out, so the setting takes effect with a new layout
    // and not for the pages already made.
    ASSERT_EQ(Lay(body), 3);
    const auto& anchors = host->AnchorsOf(1);
    ASSERT_FALSE(anchors.empty());
    const EPKChapterContent* content = package->ChapterContent(1);
    struct Expect {
        const wchar_t* id;
        const wchar_t* text;
    } expects[] = {{L"one", L"A"}, {L"two", L"B"}, {L"three", L"C"}, {L"four", L"D"}};
    for (const Expect& e : expects) {
        // The chapter's map leads from an id to an item, and the host's record is found by that
        // item, so each link of the chain is checked on its own.
        const auto it = content->idMap.find(CWideString(e.id));
        ASSERT_NE(it, content->idMap.end()) << e.id;
        int page = 0;
        double x = 0, y = 0;
        ASSERT_TRUE(FindGlyph(e.text, &page, &x, &y)) << e.id;
        const EPKAnchorRecord* anchor = host->AnchorFrom(1, it->second);
        ASSERT_NE(anchor, nullptr) << e.id;
        EXPECT_EQ(anchor->page, page) << e.id;
    }
    const EPKAnchorRecord* four = host->AnchorFrom(1, content->idMap.at(CWideString(L"four")));
    ASSERT_NE(four, nullptr);
    // The div carrying the id also carries the page break. Its anchor has to be on the page its
    // content goes to, not on the page where the flow stood when the div was reached.
    EXPECT_EQ(four->page, 3);
    // Records are made once per element and page, each with an id of its
    // own, and only when the book asks and pages are kept.
    std::set<int> ids;
    std::set<std::pair<int, int>> places;
    for (const auto& a : anchors) {
        // Insert reports false for a value already in the set, so this fails on the first repeated
        // id; the next line does the same for an item and page taken together.
        EXPECT_TRUE(ids.insert(a->objectId).second);
        EXPECT_TRUE(places.insert({a->item, a->page}).second);
    }
    // Counting makes no records even with the capture on. The setting is then switched off to show
    // that an ordinary layout leaves none behind either.
    Lay(body, "", true);
    EXPECT_TRUE(host->AnchorsOf(1).empty());
    settings.SetAnchorCapture(false);
    Lay(body);
    EXPECT_TRUE(host->AnchorsOf(1).empty());
}

TEST_F(LayoutTest, AnchorRecordsOfElementsAcrossPages)
{
    // One paragraph of 19 lines in a div with a background: a record on
    // each page, and each starts a background segment.
    settings.SetAnchorCapture(true);
    ASSERT_EQ(Lay("<div style=\"background-color:red\"><p>" + Words(150) + "</p></div>"), 2);
    const auto& anchors = host->AnchorsOf(1);
    ASSERT_EQ(anchors.size(), 2u);
    // The same item appears in both records: the paragraph's text is one item, and it gets a
    // record for each page it is on.
    EXPECT_EQ(anchors[0]->item, anchors[1]->item);
    EXPECT_EQ(anchors[0]->page, 1);
    EXPECT_EQ(anchors[1]->page, 2);
    EXPECT_TRUE(anchors[0]->newBackground);
    EXPECT_TRUE(anchors[1]->newBackground);
    // The last record takes the blocks that end after it, innermost first.
    ASSERT_EQ(anchors[1]->endedBlocks.size(), 2u);
    EXPECT_TRUE(anchors[0]->endedBlocks.empty());

    Lay("<div style=\"background-color:red\"><p>A</p><p>B</p></div><p>C</p>");
    const EPKChapterContent* content = package->ChapterContent(1);
    ASSERT_EQ(host->AnchorsOf(1).size(), 3u);
    const EPKAnchorRecord& a = *host->AnchorsOf(1)[0];
    const EPKAnchorRecord& b = *host->AnchorsOf(1)[1];
    const EPKAnchorRecord& c = *host->AnchorsOf(1)[2];
    EXPECT_TRUE(a.newBackground);  // the div's background starts
    EXPECT_FALSE(b.newBackground); // and goes on
    EXPECT_FALSE(c.newBackground); // no background
    // A's paragraph ended after A; B's paragraph and the div after B.
    auto styleOfItem = [&](int type, int nth) -> const CEPKStyle* {
        for (const auto& item : content->items)
            if (item != nullptr && item->type == type && nth-- == 0)
                return item->style;
        return nullptr;
    };
    ASSERT_EQ(a.endedBlocks.size(), 1u);
    EXPECT_EQ(a.endedBlocks[0], styleOfItem(EPKItemType::kBlockStart, 1));
    ASSERT_EQ(b.endedBlocks.size(), 2u);
    // The styles are compared by address, in closing order: B's paragraph first, then the div
    // around it.
    EXPECT_EQ(b.endedBlocks[0], styleOfItem(EPKItemType::kBlockStart, 2));
    EXPECT_EQ(b.endedBlocks[1], styleOfItem(EPKItemType::kBlockStart, 0));
    ASSERT_EQ(c.endedBlocks.size(), 1u);
    EXPECT_EQ(c.endedBlocks[0], styleOfItem(EPKItemType::kBlockStart, 3));
}

namespace {

// Two texts' baselines apart on one page, under the reader's paragraph
// style (mask 0: the book's own style).
struct PitchCase {
    const char* name;
    std::string body;
    std::string head;
    // Tells which of the reader's two values below apply; with 0 they are ignored and the book's
    // own style decides.
    int mask;
    double lineGap;
    double spacing;
    const wchar_t* first;
    const wchar_t* second;
    double apart; // px, baseline to baseline
};

} // namespace

// The line pitch and the room between paragraphs and list items, which
// decide how many pages a book makes. With the 20 px test font a line
// Text whose character set finds no font is noted, so that a chapter
// showing nothing of it is not taken for laid out; blanks need none.
TEST_F(LayoutTest, TextWithoutAFontIsNoted)
{
    // The lost value names the character set for which the host finds no font, and -1 loses none.
    // The cases show that 0 affects the Latin text and 134 the Chinese. In the last case the set
    // lost is that of the blank paragraph, which needs no font, so nothing is noted.
    const struct {
        const char* body;
        int lost;
        bool noted;
    } cases[] = {
        {"<p>Latin text</p>", -1, false},   {"<p>Latin text</p>", 0, true},      {"<p>Latin text</p>", 134, false},
        {"<p>\u6e05\u6668</p>", 134, true}, {"<p> </p><p>\u6e05</p>", 0, false},
    };
    for (const auto& c : cases) {
        host->LoseFonts(c.lost);
        Lay(c.body);
        // A case expecting false follows one expecting true, so the note must start clear with
        // each layout.
        EXPECT_EQ(layout->TextWithoutFont(), c.noted) << c.body << " " << c.lost;
    }
    host->LoseFonts(-1);
}

// spacing L above 1 puts (L - 1) x 20 px between lines; the reader's line
// gap g and paragraph spacing s set a paragraph's margins to
// 20 x (g^(s + 1) - 1) px, never below none (a gap of 0 laid paragraphs
// over each other); a block with a line-height of h px ends h - 14 px below
// its last line, each closing block again (a list item's paragraph, the
// item, a nested list).
TEST_F(LayoutTest, LinePitchAndListGapsStayPut)
{
    // Paragraph margins are removed here so that the distance comes from line pitch alone. The
    // sheet named paragraphs keeps them, and bookLike adds a line height to paragraphs and list
    // items.
    const std::string noMargins = "<style>body{margin:0}p{margin:0}</style>";
    const std::string bookLike = "<style>body{margin:0}p{margin:0}p,li{line-height:1.5em}</style>";
    const std::string paragraphs = "<style>body{margin:0}</style>";
    const std::string list = "<ul><li><p>A</p></li><li><p>B</p></li></ul>";
    const std::string nested = "<ul><li><p>A</p><ul><li><p>B</p></li><li><p>C</p></li></ul></li><li><p>D</p></li></ul>";
    const int reader = EKParagraphMask::kLineGap | EKParagraphMask::kSpacing;
    // With g 1.5 and s 1 the reader's margin is 20 x (1.5^2 - 1) = 25; g 1 gives 0, and 0.8 would
    // give -7.2, so none. A line height of 1.5em is 30 px, so each closing block adds 30 - 14 =
    // 16: two between plain items, and four between C and D, for C's paragraph, its item, the
    // nested list and the outer item.
    const PitchCase cases[] = {
        {"natural pitch", "<p>A<br/>B</p>", noMargins, 0, 1, 0, L"A", L"B", 20},
        {"line-height 1.5", "<p style=\"line-height:1.5\">A<br/>B</p>", noMargins, 0, 1, 0, L"A", L"B", 30},
        {"line-height 1.5em", "<p style=\"line-height:1.5em\">A<br/>B</p>", noMargins, 0, 1, 0, L"A", L"B", 30},
        {"line-height 150%", "<p style=\"line-height:150%\">A<br/>B</p>", noMargins, 0, 1, 0, L"A", L"B", 30},
        {"line-height 30px", "<p style=\"line-height:30px\">A<br/>B</p>", noMargins, 0, 1, 0, L"A", L"B", 30},
        {"line-height below 1", "<p style=\"line-height:0.5\">A<br/>B</p>", noMargins, 0, 1, 0, L"A", L"B", 20},
        {"the reader's 1.0 over the book's 1.5em", "<p>A<br/>B</p>", bookLike, reader, 1, 0.5, L"A", L"B", 20},
        {"the reader's 1.5", "<p>A<br/>B</p>", noMargins, reader, 1.5, 1, L"A", L"B", 30},
        {"paragraphs, the book's margins", "<p>A</p><p>B</p>", paragraphs, 0, 1, 0, L"A", L"B", 20 + 22.4},
        {"paragraphs, the reader's 1.0 and 0.5", "<p>A</p><p>B</p>", paragraphs, reader, 1, 0.5, L"A", L"B", 20},
        {"paragraphs, the reader's 1.5 and 1.0", "<p>A</p><p>B</p>", paragraphs, reader, 1.5, 1, L"A", L"B", 20 + 25},
        {"paragraphs, the reader's 0 and 0.5", "<p>A</p><p>B</p>", paragraphs, reader, 0, 0.5, L"A", L"B", 20},
        {"paragraphs, the reader's 0.8 and 1.0", "<p>A</p><p>B</p>", paragraphs, reader, 0.8, 1, L"A", L"B", 20},
        {"list items", list, noMargins, 0, 1, 0, L"A", L"B", 20},
        {"list items of line-height 1.5em", list, bookLike, 0, 1, 0, L"A", L"B", 20 + 16 + 16},
        {"list items, the reader's 1.0 and 0.5", list, bookLike, reader, 1, 0.5, L"A", L"B", 20 + 16},
        {"list items, the reader's 1.5 and 1.0", list, bookLike, reader, 1.5, 1, L"A", L"B", 20 + 25 + 16 + 9},
        {"nested items", nested, bookLike, 0, 1, 0, L"B", L"C", 20 + 16 + 16},
        {"after a nested list", nested, bookLike, 0, 1, 0, L"C", L"D", 20 + 4 * 16},
    };
    for (const PitchCase& c : cases) {
        // A new style for each case keeps values from the case before from carrying over, and it
        // is handed to the settings before the layout reads them.
        __EKPARAGRAPHSTYLE style;
        style.mask = c.mask;
        style.lineGap = c.lineGap;
        style.paragraphSpacing = c.spacing;
        ASSERT_EQ(settings.SetParagraphStyle(&style), 0);
        Lay(c.body, c.head);
        int page1 = 0, page2 = 0;
        double x = 0, y1 = 0, y2 = 0;
        ASSERT_TRUE(FindGlyph(c.first, &page1, &x, &y1)) << c.name;
        ASSERT_TRUE(FindGlyph(c.second, &page2, &x, &y2)) << c.name;
        // Baselines are measured from the top of their own page, so their difference means
        // something only when both texts are on the same one.
        EXPECT_EQ(page1, page2) << c.name;
        EXPECT_NEAR(y2 - y1, c.apart, 0.01) << c.name;
    }
}

} // namespace ORVIA_UNITY_ID
