#include "Engine/VELM/Structure/ReflowTextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/SharedGlyphBitmaps.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "support/render/DeviceOnTarget.h"
#include "support/velm/VelmOpenedBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// A document unit that is one device unit at 72 dpi and zoom 1.
constexpr double kPointUnit = 25.4 / 72.0;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A reflow layout over a document whose font manager knows the Latin test
// font as "Arial" and the CJK one as "SimSun" (the default GB font), with a
// style table whose default style has no first-line indent. At 72 dpi and
// zoom 1 sizes read as device units: a Latin letter at size 10 is 5 wide,
// a space 2.5, a hyphen 3.
class ReflowTextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        while (UninitLayoutEngine() == 1) {
        }
        const std::string root = ORVIA_SOURCE_DIR;
        ASSERT_EQ(InitLayoutEngine(std::wstring(root.begin(), root.end()).c_str()), 1);
        XEKResetDefaultFonts();
        folder.WriteFile("latin.ttf", testfonts::LatinTestFont().Build());
        folder.WriteFile("cjk.ttf", testfonts::CjkTestFont().Build());
        registry.RegisterFontFile(L"Arial", folder.WideJoin("latin.ttf").c_str());
        registry.RegisterFontFile(L"SimSun", folder.WideJoin("cjk.ttf").c_str());
        docContext.SetFontHost(XEKFontCacheHost());
        ASSERT_EQ(docContext.CreateFontManager(), 0);
        docContext.GetFontCache()->SetRegistry(&registry);
        docContext.SetUnit(kPointUnit);
        table = std::make_unique<CXEKStyleTable>(nullptr, L"Styles.xml");
        XEKPieceStyleText text;
        text.indent = 0;
        table->GetDefaultStyle()->SetText(text);
        docContext.SetCurrentStyleTable(table.get());
        layout = std::make_unique<CXEKTextLayout>(&docContext);
        layout->SetResolution(72);
        layout->SetZoom(1);
    }
    void TearDown() override
    {
        layout.reset();
        for (CXEKHtmlItem* item : items)
            delete item;
        docContext.SetCurrentStyleTable(nullptr);
        XEKResetDefaultFonts();
        while (UninitLayoutEngine() == 1) {
        }
    }

    // weight 1: bold; slant 1: italic.
    CXEKPieceStyle* Style(const wchar_t* font, double size, int weight = 0, int slant = 0)
    {
        auto style = std::make_unique<CXEKPieceStyle>();
        XEKPieceStyleFont entry;
        entry.name = font;
        entry.size = size;
        entry.weight = weight;
        entry.style = slant;
        EXPECT_EQ(style->AddFont(entry), 0);
        XEKPieceStyleText text;
        text.indent = 0;
        style->SetText(text);
        styles.push_back(std::move(style));
        return styles.back().get();
    }
    CXEKHtmlText* NewText(const wchar_t* text, CXEKPieceStyle* style)
    {
        auto* item = new CXEKHtmlText(text, 0, 0);
        item->style = style;
        return item;
    }
    CXEKHtmlText* Text(const wchar_t* text, CXEKPieceStyle* style)
    {
        items.push_back(NewText(text, style));
        return static_cast<CXEKHtmlText*>(items.back());
    }
    int Build(double width, double height, int32_t start = 0, bool bounded = true, double position = 0)
    {
        layout->SetSize(width, height);
        return layout->Build(nullptr, &items, start, position, bounded);
    }
    // Each line's characters, its trailing glyph's after a '|'.
    std::vector<std::wstring> LineTexts() const
    {
        std::vector<std::wstring> out;
        const std::vector<XEKLayoutGlyph>& glyphs = layout->GetGlyphs();
        for (const XEKLayoutLine& line : layout->GetLines()) {
            std::wstring text;
            for (uint32_t i = 0; i < line.glyphCount && line.firstGlyph + i < glyphs.size(); ++i)
                text += static_cast<wchar_t>(glyphs[line.firstGlyph + i].charCode);
            if (line.trailing.charCode != 0)
                text += L'|' + std::wstring(1, static_cast<wchar_t>(line.trailing.charCode));
            out.push_back(text);
        }
        return out;
    }
    // Pixels that are not white inside the rectangle (clipped to the target).
    static int Ink(const PixelTarget& target, double x0, double y0, double x1, double y1)
    {
        int n = 0;
        for (int y = std::max(0, int(std::floor(y0))); y < std::min(target.height, int(std::ceil(y1))); ++y)
            for (int x = std::max(0, int(std::floor(x0))); x < std::min(target.width, int(std::ceil(x1))); ++x)
                n += target.At(x, y) != kWhite;
        return n;
    }

    ScratchFolder folder;
    CFontRegistry registry;
    CXEKDocContext docContext{L"/tmp/"};
    std::unique_ptr<CXEKStyleTable> table;
    std::vector<std::unique_ptr<CXEKPieceStyle>> styles;
    std::vector<CXEKHtmlItem*> items;
    std::unique_ptr<CXEKTextLayout> layout;
};

} // namespace

TEST_F(ReflowTextLayoutTest, ParagraphAtThreeWidths)
{
    CXEKPieceStyle* arial = Style(L"Arial", 10);
    Text(L"AAAA BBBB CCCC", arial);
    struct Case {
        double width;
        std::vector<std::wstring> lines;
    } cases[] = {
        {100, {L"AAAA BBBB CCCC"}},
        {45, {L"AAAA BBBB ", L"CCCC"}},
        {21, {L"AAAA ", L"BBBB ", L"CCCC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_EQ(Build(c.width, 400), 0);
        EXPECT_EQ(LineTexts(), c.lines);
        EXPECT_EQ(layout->GetGlyphs().size(), 14u);
        double top = -1;
        for (const XEKLayoutLine& line : layout->GetLines()) {
            EXPECT_LE(line.x1, c.width + 1e-6);
            EXPECT_GT(line.y0, top);
            top = line.y0;
        }
        // One row per line: nothing is set beside anything.
        EXPECT_EQ(layout->GetRows().size(), c.lines.size());
    }
    // The glyphs of the narrowest layout sit one under the other, 5 apart
    // along the line.
    const std::vector<XEKLayoutGlyph>& glyphs = layout->GetGlyphs();
    EXPECT_DOUBLE_EQ(glyphs[1].originX - glyphs[0].originX, 5.0);
    EXPECT_DOUBLE_EQ(glyphs[5].originX, glyphs[0].originX);
    EXPECT_GT(glyphs[5].originY, glyphs[0].originY);
}

TEST_F(ReflowTextLayoutTest, BuildRefusesBadBoxesAndEndsQuietly)
{
    Text(L"AAAA", Style(L"Arial", 10));
    EXPECT_EQ(Build(0, 100), 5);
    EXPECT_EQ(Build(100, 100, -1), 5);
    layout->SetZoom(0);
    EXPECT_EQ(Build(100, 100), 5);
    layout->SetZoom(1);
    // A start at the end lays out nothing.
    EXPECT_EQ(Build(100, 100, 4), 0);
    EXPECT_TRUE(layout->GetLines().empty());
    EXPECT_EQ(layout->LineOfChar(0, nullptr), -1);
    int32_t index = 0;
    EXPECT_EQ(layout->HitTest(1, 1, 0, 1, 0, 0, &index), 1);
    DeviceOnTarget page(20, 20);
    EXPECT_EQ(layout->Draw(nullptr, nullptr, 0, 0, 0, 0, 0), 5);
    EXPECT_EQ(layout->Draw(nullptr, &page.device, 0, 0, 0, 0, 0), 0);

    ASSERT_EQ(Build(100, 100), 0);
    ASSERT_EQ(layout->GetLines().size(), 1u);
    layout->Reset();
    EXPECT_TRUE(layout->GetGlyphs().empty());
    EXPECT_TRUE(layout->GetLines().empty());
}

TEST_F(ReflowTextLayoutTest, LineOfCharAndHitTest)
{
    Text(L"AAAA BBBB CCCC", Style(L"Arial", 10));
    ASSERT_EQ(Build(21, 400), 0);
    ASSERT_EQ(layout->GetLines().size(), 3u);
    struct CharCase {
        int32_t index;
        int32_t line;
        int32_t row;
    } chars[] = {{0, 0, 0}, {4, 0, 0}, {5, 1, 1}, {13, 2, 2}, {14, 2, 3}, {500, 2, 3}};
    for (const CharCase& c : chars) {
        int32_t row = -1;
        EXPECT_EQ(layout->LineOfChar(c.index, &row), c.line) << c.index;
        EXPECT_EQ(row, c.row) << c.index;
    }

    const std::vector<XEKLayoutLine>& lines = layout->GetLines();
    const double middle0 = (lines[0].y0 + lines[0].y1) / 2;
    const double middle1 = (lines[1].y0 + lines[1].y1) / 2;
    const double gap = lines[1].y0 - lines[0].y1;
    struct HitCase {
        double x;
        double y;
        int32_t index;
    } hits[] = {
        {-50, middle0, 0},              // left of the first glyph: the line's first
        {0.5, middle0, 0},              // on the first glyph
        {11, middle0, 2},               // over the third glyph
        {12, middle1, 7},               // the second line
        {300, middle1, 9},              // right of the line: its last glyph
        {11, lines[0].y1 + gap / 4, 2}, // between lines, nearer the first
        {11, 1000, 12},                 // below everything: the last line
    };
    for (const HitCase& c : hits) {
        int32_t index = -1;
        EXPECT_EQ(layout->HitTest(c.x, c.y, 0, 3, 0, 0, &index), 0);
        EXPECT_EQ(index, c.index) << c.x << "," << c.y;
    }
    // The caller's offsets move the point back into layout space.
    int32_t index = -1;
    EXPECT_EQ(layout->HitTest(111, middle1 + 40, 0, 3, 100, 40, &index), 0);
    EXPECT_EQ(index, 7);
    // Only the lines asked about are searched.
    EXPECT_EQ(layout->HitTest(11, middle0, 2, 1, 0, 0, &index), 0);
    EXPECT_EQ(index, 12);
}

TEST_F(ReflowTextLayoutTest, HyphenatedLineCarriesItsHyphenAsTrailingGlyph)
{
    table->SetHyphenation(2);
    Text(L"a b international", Style(L"Arial", 10));
    ASSERT_EQ(Build(44, 400), 0);
    ASSERT_EQ(LineTexts(), (std::vector<std::wstring>{L"a b inter|-", L"national"}));
    // The hyphen is no character of the text: glyph indexes stay offsets.
    EXPECT_EQ(layout->GetGlyphs().size(), 17u);
    EXPECT_EQ(layout->GetLines()[1].firstGlyph, 9u);
    int32_t row = 0;
    EXPECT_EQ(layout->LineOfChar(9, &row), 1);

    std::vector<XEKLineGlyphInfo> entries(11);
    int32_t count = 10;
    ASSERT_EQ(layout->GetGlyphRange(0, 1, 2, true, entries.data(), &count), 0);
    EXPECT_EQ(count, 9);
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += static_cast<wchar_t>(entries[size_t(i)].charCode);
    EXPECT_EQ(text, L"a b inter");
    EXPECT_EQ(entries[9].charCode, 0); // left alone
    const XEKLayoutGlyph& first = layout->GetGlyphs()[0];
    EXPECT_DOUBLE_EQ(entries[0].originX, first.originX + 1);
    EXPECT_DOUBLE_EQ(entries[0].y1, first.y1 + 2);

    count = 10;
    ASSERT_EQ(layout->GetGlyphRange(0, 0, 0, false, entries.data(), &count), 0);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(entries[9].charCode, L'-');
    EXPECT_EQ(entries[9].kind, kXEKLineGlyphChar);
    EXPECT_DOUBLE_EQ(entries[9].originX, 40);
    // An array sized for the glyphs alone never receives the hyphen.
    entries.assign(11, XEKLineGlyphInfo());
    count = 9;
    ASSERT_EQ(layout->GetGlyphRange(0, 0, 0, false, entries.data(), &count), 0);
    EXPECT_EQ(entries[9].charCode, 0);
    // Fewer than the line holds.
    count = 3;
    ASSERT_EQ(layout->GetGlyphRange(0, 0, 0, false, entries.data(), &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(layout->GetGlyphRange(2, 0, 0, false, entries.data(), &count), 1);

    // The hyphen is drawn at the end of its line.
    DeviceOnTarget page(60, 60);
    ASSERT_EQ(layout->Draw(nullptr, &page.device, 0, 1, 0, 0, 0), 0);
    const XEKLayoutGlyph& hyphen = layout->GetLines()[0].trailing;
    EXPECT_GT(Ink(page.target, hyphen.x0, hyphen.y0, hyphen.x1, hyphen.y1), 0);
}

TEST_F(ReflowTextLayoutTest, GlyphRangeKinds)
{
    CXEKPieceStyle* arial = Style(L"Arial", 10);
    Text(L"AB", arial);
    items.push_back(new CXEKHtmlBreak(0));
    auto* image = new CXEKHtmlImage(1, static_cast<const CXEKPageObject*>(nullptr));
    image->objectID = 7;
    image->unitID = 9;
    image->box[2] = 10;
    image->box[3] = 10;
    image->placement = kXEKPlaceParagraph;
    items.push_back(image);
    Text(L"C", arial);
    ASSERT_EQ(Build(200, 400), 0);
    ASSERT_EQ(layout->GetGlyphs().size(), 5u);
    std::vector<XEKLineGlyphInfo> all;
    for (int32_t line = 0; line < int32_t(layout->GetLines().size()); ++line) {
        std::vector<XEKLineGlyphInfo> entries(8);
        int32_t count = 7;
        ASSERT_EQ(layout->GetGlyphRange(line, 0, 0, true, entries.data(), &count), 0);
        all.insert(all.end(), entries.begin(), entries.begin() + count);
    }
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].charCode, L'A');
    EXPECT_EQ(all[2].kind, kXEKLineGlyphChar);
    EXPECT_EQ(all[2].charCode, 10);
    EXPECT_EQ(all[3].kind, kXEKLineGlyphObject);
    EXPECT_EQ(all[3].objectValue[0], 7);
    EXPECT_EQ(all[3].objectValue[1], 9);
    EXPECT_EQ(all[4].charCode, L'C');
}

TEST_F(ReflowTextLayoutTest, PagesEndMidParagraph)
{
    CXEKPieceStyle* arial = Style(L"Arial", 10);
    std::wstring story;
    for (int i = 0; i < 30; ++i)
        story += L"AAAA BBB CC ";
    Text(story.c_str(), arial);
    const int32_t total = static_cast<int32_t>(story.size());
    layout->SetSize(60, 40);
    int32_t start = 0;
    int32_t ended = 0;
    std::vector<int32_t> ends;
    while (!ended && ends.size() < 100) {
        int32_t end = -1;
        ASSERT_EQ(layout->MeasurePage(nullptr, &items, start, &end, &ended), 0);
        ASSERT_GT(end, start);
        ends.push_back(end);
        // The page built from the same start holds the same characters.
        ASSERT_EQ(layout->Build(nullptr, &items, start, 0, true), 0);
        EXPECT_EQ(int32_t(layout->GetGlyphs().size()), end - start);
        const XEKLayoutGlyph& firstGlyph = layout->GetGlyphs().front();
        EXPECT_EQ(firstGlyph.charCode, story[size_t(start)]);
        EXPECT_LE(layout->GetLines().back().y1, 40 + 1e-6);
        start = end;
    }
    EXPECT_GT(ends.size(), 3u);
    EXPECT_EQ(ends.back(), total);
    EXPECT_EQ(ended, 1);
    // Measuring past the end answers the start.
    int32_t end = -1;
    EXPECT_EQ(layout->MeasurePage(nullptr, &items, total + 5, &end, &ended), 0);
    EXPECT_EQ(end, total + 5);
    EXPECT_EQ(ended, 0);

    // A page from the middle draws its own characters: the glyph range of its
    // first line starts with the story's character there.
    const int32_t middle = ends[1];
    ASSERT_EQ(layout->Build(nullptr, &items, middle, 0, true), 0);
    std::vector<XEKLineGlyphInfo> entries(64);
    int32_t count = 63;
    ASSERT_EQ(layout->GetGlyphRange(0, 0, 0, true, entries.data(), &count), 0);
    EXPECT_EQ(entries[0].charCode, story[size_t(middle)]);
    DeviceOnTarget page(60, 40);
    ASSERT_EQ(layout->Draw(nullptr, &page.device, 0, 100, middle, 0, 0), 0);
    EXPECT_GT(Ink(page.target, 0, 0, 60, 40), 0);
}

TEST_F(ReflowTextLayoutTest, UnboundedColumnPutsTheStartLineAtThePosition)
{
    Text(L"AAAA BBBB CCCC DDDD", Style(L"Arial", 10));
    ASSERT_EQ(Build(21, 10, 11, false, 100.0), 0);
    EXPECT_EQ(layout->GetLayoutBottom(), CXEKTextLayout::kUnbounded);
    // The whole column is laid out, from the first item.
    ASSERT_EQ(layout->GetLines().size(), 4u);
    EXPECT_EQ(layout->GetFirstLine(), 2);
    EXPECT_DOUBLE_EQ(layout->GetLines()[2].y0, 100.0);
    EXPECT_LT(layout->GetLines()[0].y0, 100.0);
    const XEKLayoutGlyph& glyph = layout->GetGlyphs()[11];
    EXPECT_GE(glyph.originY, 100.0);
    EXPECT_LE(glyph.originY, layout->GetLines()[2].y1);
}

TEST_F(ReflowTextLayoutTest, VerticalWriting)
{
    table->SetSettingA(1);
    CXEKPieceStyle* simsun = Style(L"SimSun", 20);
    Text(L"中文字国人大小天地日月山", simsun);
    Text(L"AB", Style(L"Arial", 20));
    ASSERT_EQ(Build(100, 120), 0);
    EXPECT_EQ(layout->GetWritingMode(), 1);
    const CFloatMatrix& m = layout->GetMatrix();
    EXPECT_FLOAT_EQ(m.a, 0);
    EXPECT_FLOAT_EQ(m.b, 1);
    EXPECT_FLOAT_EQ(m.c, -1);
    EXPECT_FLOAT_EQ(m.d, 0);
    EXPECT_FLOAT_EQ(m.e, 100);
    // Ideographs stand upright in the turned line; Latin letters lie along it.
    const std::vector<XEKLayoutGlyph>& glyphs = layout->GetGlyphs();
    ASSERT_EQ(glyphs.size(), 14u);
    EXPECT_EQ(glyphs[0].glyphRotation, 0);
    EXPECT_EQ(glyphs[12].glyphRotation, 90);
    // Six ideographs to a 120 column: the first column is the rightmost.
    ASSERT_GE(layout->GetLines().size(), 2u);
    DeviceOnTarget page(100, 120);
    ASSERT_EQ(layout->Draw(nullptr, &page.device, 0, 100, 0, 0, 0), 0);
    page.target.SavePNG("reflow-vertical");
    EXPECT_GT(Ink(page.target, 80, 0, 100, 20), 0);
    // The letters' column comes last, leftmost; their boxes go to the page
    // through the layout matrix, across becoming right to left.
    const XEKLayoutGlyph& b = glyphs[13];
    EXPECT_GT(Ink(page.target, 100 - b.y1, b.x0, 100 - b.y0, b.x1), 0);
    EXPECT_EQ(Ink(page.target, 0, 0, 100 - b.y1, 120), 0);
    EXPECT_EQ(Ink(page.target, 0, b.x1 + 1, 100 - glyphs[6].y1, 120), 0);

    // Unbounded, the columns run on to the left without end.
    ASSERT_EQ(Build(100, 120, 0, false), 0);
    EXPECT_EQ(layout->GetLayoutRight(), CXEKTextLayout::kUnbounded);
}

TEST_F(ReflowTextLayoutTest, GlyphsAfterARubyGroupAreDrawnForTheirOwnRun)
{
    CXEKPieceStyle* arial = Style(L"Arial", 20);
    Text(L"AA", arial);
    XEKHtmlItemList base{NewText(L"中文", Style(L"SimSun", 20))};
    XEKHtmlItemList ruby{NewText(L"大小天", Style(L"SimSun", 8))};
    items.push_back(new CXEKHtmlRuby(base, ruby, 0, 0));
    Text(L"BBBBBB", arial);
    ASSERT_EQ(Build(400, 100), 0);
    const std::vector<XEKLayoutGlyph>& glyphs = layout->GetGlyphs();
    ASSERT_EQ(glyphs.size(), 13u);
    DeviceOnTarget page(400, 100);
    ASSERT_EQ(layout->Draw(nullptr, &page.device, 0, 100, 0, 0, 0), 0);
    // The group's base and annotation are drawn where they were laid out,
    // and every B of the last run too, the last one included (a walk that
    // does not pass the ruby's characters draws the run from the ruby's
    // first glyph and stops short).
    EXPECT_EQ(glyphs[2].charCode, L'中');
    EXPECT_EQ(glyphs[4].charCode, L'大');
    for (size_t i = 2; i < 7; ++i) {
        const XEKLayoutGlyph& g = glyphs[i];
        EXPECT_GT(Ink(page.target, g.x0, g.y0, g.x1, g.y1), 0) << i;
    }
    for (size_t i = 7; i < 13; ++i) {
        const XEKLayoutGlyph& b = glyphs[i];
        EXPECT_EQ(b.charCode, L'B');
        EXPECT_GT(Ink(page.target, b.x0, b.y0, b.x1, b.y1), 0) << i;
    }
}

// An image item draws its page object into the box the layout gave it:
// upright in a horizontal page, upright as a block or a standing inline
// picture in vertical writing, and turned a quarter (its top running down
// the right side) when it turns with the line. The picture is an L (a top
// band and a right column in a 10 x 5 box), so every turn shows.
TEST_F(ReflowTextLayoutTest, ImagesAreDrawnInTheirBoxes)
{
    VelmBookPage picture;
    picture.res = "<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8'/></ColorSpaces>"
                  "<DrawParams><DrawParam ID='9'><FillColor Value='R 255 0 0'/></DrawParam></DrawParams>"
                  "<Paths><Path ID='11' Stroke='false' Fill='true'><AbbreviatedData>R 0 0 10 2 R 8 0 2 5"
                  "</AbbreviatedData></Path></Paths>";
    picture.content = "<Layer><PageBlock ID='300'><PageObject ID='201' BaseRef='11' DrawParam='9'/></PageBlock></Layer>";
    VelmOpenedBook book({picture});
    CXEKPage* page = book.Page(1);
    ASSERT_NE(page, nullptr);
    // Prepared, as the story's pages are when their items are made: the
    // object knows its boundary.
    ASSERT_NE(page->GetContent(), nullptr);
    CXEKPageHolder pages(static_cast<CXEKDoc*>(book.Doc()->QueryInterface(0)));
    const int32_t pageID = book.Doc()->GetPageId(1);

    const struct {
        const char* name;
        bool vertical;
        int placement;
        int pieceKind;
        bool turned;
    } cases[] = {
        {"horizontal block", false, 1, 0, false},
        {"vertical block", true, 1, 0, false},
        {"vertical standing inline", true, 2, 0, false},
        {"vertical inline turning with the line", true, 2, 11, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (CXEKHtmlItem* item : items)
            delete item;
        items.clear();
        table->SetSettingA(c.vertical ? 1 : 0);
        auto* image = new CXEKHtmlImage(pageID, page->GetObjectById(201));
        image->placement = c.placement;
        image->pieceKind = c.pieceKind;
        items.push_back(image);
        ASSERT_EQ(Build(60, 60), 0);

        ASSERT_EQ(layout->GetGlyphs().size(), 1u);
        const XEKLayoutGlyph& glyph = layout->GetGlyphs()[0];
        CDoubleRect box;
        CFloatMatrix::TransformRect(box, layout->GetMatrix(), CDoubleRect(glyph.x0, glyph.y0, glyph.x1, glyph.y1));
        EXPECT_NEAR(box.right - box.left, c.turned ? 5 : 10, 0.01);
        EXPECT_NEAR(box.bottom - box.top, c.turned ? 10 : 5, 0.01);

        DeviceOnTarget target(60, 60);
        ASSERT_EQ(layout->Draw(&pages, &target.device, 0, 100, 0, 0, 0), 0);
        // Nothing outside the box; inside, the L's corners where its turn
        // puts them.
        const int inked = Ink(target.target, 0, 0, 60, 60);
        EXPECT_EQ(inked, Ink(target.target, box.left - 1, box.top - 1, box.right + 1, box.bottom + 1));
        auto at = [&](double x, double y) { return Ink(target.target, x - 0.5, y - 0.5, x + 0.5, y + 0.5) > 0; };
        const double l = box.left + 1.5;
        const double t = box.top + 1.5;
        const double r = box.right - 1.5;
        const double b = box.bottom - 1.5;
        if (c.turned) {
            EXPECT_TRUE(at(r, t));
            EXPECT_FALSE(at(l, t + 4));
            EXPECT_TRUE(at(l, b));
        } else {
            EXPECT_TRUE(at(l, t));
            EXPECT_FALSE(at(l, b));
            EXPECT_TRUE(at(r, b));
        }
        EXPECT_GT(inked, 20);
    }
}

TEST_F(ReflowTextLayoutTest, RendersAReflowedPage)
{
    CXEKPieceStyle* body = Style(L"Arial", 12);
    CXEKPieceStyle* big = Style(L"Arial", 20);
    CXEKPieceStyle* cjk = Style(L"SimSun", 14);
    Text(L"ABAB BABA", big);
    items.push_back(new CXEKHtmlBreak(0));
    for (int i = 0; i < 12; ++i) {
        Text(L"A BB AAA BBBB AB BA ", body);
        Text(L"中文字国人大小天地日月", cjk);
        if (i % 4 == 3)
            items.push_back(new CXEKHtmlBreak(0));
    }
    ASSERT_EQ(Build(300, 400), 0);
    DeviceOnTarget page(320, 420);
    ASSERT_EQ(layout->Draw(nullptr, &page.device, 0, int32_t(layout->GetLines().size()) - 1, 0, 10, 10), 0);
    page.target.SavePNG("reflow-page");
    // The offsets move everything off the margin.
    EXPECT_EQ(Ink(page.target, 0, 0, 320, 10), 0);
    EXPECT_EQ(Ink(page.target, 0, 0, 10, 420), 0);
    const XEKLayoutLine& last = layout->GetLines().back();
    EXPECT_GT(Ink(page.target, last.x0 + 10, last.y0 + 10, last.x1 + 10, last.y1 + 10), 0);
}

// A second document over the same font files draws its page from the
// bitmaps the first one left in the process store, pixel for pixel as the
// first drew it, in every size and synthetic style.
TEST_F(ReflowTextLayoutTest, ASecondDocumentDrawsTheSamePage)
{
    CXEKPieceStyle* body = Style(L"Arial", 12);
    // Synthetic bold and slant at the body size: the test font has neither
    // face.
    CXEKPieceStyle* bold = Style(L"Arial", 12, 1);
    CXEKPieceStyle* italic = Style(L"Arial", 12, 0, 1);
    CXEKPieceStyle* cjk = Style(L"SimSun", 14);
    for (int i = 0; i < 6; ++i) {
        Text(L"A BB AAA BBBB ", body);
        Text(L"AB BA ", bold);
        Text(L"BAAB ", italic);
        Text(L"中文字国人大小天地日月", cjk);
    }
    auto drawPage = [&](CXEKTextLayout& pageLayout) {
        pageLayout.SetResolution(72);
        pageLayout.SetZoom(1);
        pageLayout.SetSize(300, 400);
        EXPECT_EQ(pageLayout.Build(nullptr, &items, 0, 0, true), 0);
        DeviceOnTarget page(300, 400);
        EXPECT_EQ(pageLayout.Draw(nullptr, &page.device, 0, int32_t(pageLayout.GetLines().size()) - 1, 0, 0, 0), 0);
        return page.target.pixels;
    };
    CSharedGlyphBitmaps& store = CSharedGlyphBitmaps::Process();
    store.Clear();
    const std::vector<uint32_t> first = drawPage(*layout);
    ASSERT_GT(store.Entries(), 0u);
    const size_t hits = store.Hits();

    CXEKDocContext second{L"/tmp/"};
    second.SetFontHost(XEKFontCacheHost());
    ASSERT_EQ(second.CreateFontManager(), 0);
    second.GetFontCache()->SetRegistry(&registry);
    second.SetUnit(kPointUnit);
    second.SetCurrentStyleTable(table.get());
    {
        CXEKTextLayout secondLayout(&second);
        const std::vector<uint32_t> again = drawPage(secondLayout);
        EXPECT_GE(store.Hits() - hits, store.Entries());
        EXPECT_TRUE(again == first);
    }
    second.SetCurrentStyleTable(nullptr);
    store.Clear();
}

}  // namespace ORVIA_UNITY_ID
