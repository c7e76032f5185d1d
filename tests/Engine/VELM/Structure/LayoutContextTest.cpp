#include "Engine/VELM/Structure/LayoutContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"

namespace ORVIA_UNITY_ID {

namespace {

// The document unit in millimetres that makes a document unit one device
// unit at 72 dpi and scale 1, as a point is: sizes and boxes read as given.
constexpr double kPointUnit = 25.4 / 72.0;

struct StyleSpec {
    const wchar_t* font = nullptr; // null: no font entry
    double size = 10;
    int italic = 0;
    int bold = 0;
    int align = 0;
    double indent = 2.0;
    double lineGap = 1.0;
    double paraSpacing = 0;
    bool margins = false;
    XEKStyleMargin margin;
};

StyleSpec Font(const wchar_t* name, double size)
{
    StyleSpec spec;
    spec.font = name;
    spec.size = size;
    return spec;
}

// A layout context over a document context whose default GB font is
// "SimSun", at 72 dpi and scale 1 over a 600 by 800 box, and the items of a
// pass (owned here).
class LayoutContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        XEKResetDefaultFonts();
        docContext.SetUnit(kPointUnit);
        layout = std::make_unique<CXEKLayoutContext>(&docContext);
        layout->SetDpi(72);
        layout->SetScale(1);
        layout->SetLayoutSize(600, 800);
    }
    void TearDown() override
    {
        for (CXEKHtmlItem* item : items)
            delete item;
        XEKResetDefaultFonts();
    }

    CXEKPieceStyle* Style(const StyleSpec& spec)
    {
        auto style = std::make_unique<CXEKPieceStyle>();
        if (spec.font != nullptr) {
            XEKPieceStyleFont font;
            font.name = spec.font;
            font.size = spec.size;
            font.style = spec.italic;
            font.weight = spec.bold;
            EXPECT_EQ(style->AddFont(font), 0);
        }
        XEKPieceStyleText text;
        text.align = spec.align;
        text.indent = spec.indent;
        text.lineGap = spec.lineGap;
        text.paraSpacing = spec.paraSpacing;
        style->SetText(text);
        if (spec.margins)
            style->SetMargin(spec.margin);
        styles.push_back(std::move(style));
        return styles.back().get();
    }
    CXEKHtmlText* Text(const wchar_t* text, CXEKPieceStyle* style = nullptr, int pieceKind = 0, uint8_t soft = 0)
    {
        auto* item = new CXEKHtmlText(text, soft, 0);
        item->style = style;
        item->pieceKind = pieceKind;
        items.push_back(item);
        return item;
    }
    CXEKHtmlImage* Image(double width, double height, CXEKPieceStyle* style = nullptr)
    {
        auto* item = new CXEKHtmlImage(1, static_cast<const CXEKPageObject*>(nullptr));
        item->box[0] = 10;
        item->box[1] = 20;
        item->box[2] = 10 + width;
        item->box[3] = 20 + height;
        item->style = style;
        items.push_back(item);
        return item;
    }
    template <class Item, class... Args>
    Item* Add(Args&&... args)
    {
        auto* item = new Item(std::forward<Args>(args)...);
        items.push_back(item);
        return item;
    }
    void Start(int offset = 0) { layout->Reset(nullptr, &items, offset); }
    // The next record into the reused one; false when the pass ended.
    bool Next() { return CXEKLayoutContext::NextItem(layout.get(), &record) == 1; }
    std::wstring RecordText() const
    {
        return std::wstring(record.pText, static_cast<size_t>(record.nTextLength));
    }

    CXEKDocContext docContext{L"/tmp/"};
    std::unique_ptr<CXEKLayoutContext> layout;
    std::vector<std::unique_ptr<CXEKPieceStyle>> styles;
    std::vector<CXEKHtmlItem*> items;
    StreamLayoutItem record;
};

} // namespace

TEST_F(LayoutContextTest, ConstructionAndConversions)
{
    CXEKDocContext other{L"/tmp/"};
    CXEKLayoutContext context(&other);
    EXPECT_EQ(context.GetTypeCode(), 44);
    EXPECT_EQ(context.GetContext(), &other);
    EXPECT_EQ(context.GetDpi(), 96);
    EXPECT_EQ(context.GetScale(), 0);
    EXPECT_EQ(context.GetWidth(), 0);
    EXPECT_EQ(context.GetLastBaseSize(), 10.0);
    const XEKLayoutFont& run = context.GetDefaultRun();
    EXPECT_STREQ(run.name, L"SimSun");
    EXPECT_EQ(run.source, kFontByName);
    EXPECT_EQ(run.size, 10.0);
    EXPECT_EQ(run.slant, 1);
    EXPECT_EQ(run.weight, 1);
    const XEKLayoutFont& current = context.GetCurrentFont();
    EXPECT_EQ(current.name, nullptr);
    EXPECT_EQ(current.size, 0);
    EXPECT_EQ(current.slant, 1);
    EXPECT_EQ(current.weight, 1);

    // 0.1 mm units at 96 dpi and scale 2.
    context.SetScale(2);
    EXPECT_DOUBLE_EQ(context.PointsToDevice(72), 192);
    EXPECT_DOUBLE_EQ(context.UnitsToDevice(254), 192);
    // Without a document context a unit is 0.1 mm.
    CXEKLayoutContext detached(nullptr);
    detached.SetScale(1);
    EXPECT_DOUBLE_EQ(detached.UnitsToDevice(254), 96);
    EXPECT_EQ(detached.GetStyleTable(), nullptr);
}

TEST_F(LayoutContextTest, NothingToGive)
{
    EXPECT_EQ(CXEKLayoutContext::NextItem(nullptr, &record), 0);
    EXPECT_EQ(CXEKLayoutContext::NextItem(layout.get(), nullptr), 0);
    EXPECT_FALSE(Next()); // no items yet
    Start();
    EXPECT_FALSE(Next()); // an empty list
    Text(L"abc");
    Start();
    EXPECT_TRUE(Next());
    EXPECT_FALSE(Next());
}

// One pass: text with a style of its own, a soft line break, text without a
// style, a page break that ends the pass, and what comes after it.
TEST_F(LayoutContextTest, ItemsOfAPass)
{
    StyleSpec spec = Font(L"Latin", 12);
    spec.italic = 1;
    spec.bold = 1;
    spec.align = 2;
    spec.indent = 1.5;
    spec.lineGap = 1.2;
    spec.paraSpacing = 0.5;
    CXEKPieceStyle* own = Style(spec);
    Text(L"Hello", own);
    Add<CXEKHtmlBreak>(uint8_t{1});
    Text(L"World");
    Add<CXEKHtmlPageBreak>();
    Text(L"After");
    Start();

    ASSERT_TRUE(Next());
    EXPECT_EQ(record.nKind, kItemText);
    EXPECT_EQ(record.nTextPosition, 0);
    EXPECT_EQ(RecordText(), L"Hello");
    EXPECT_EQ(record.nFontRefKind, kFontByName);
    EXPECT_STREQ(record.pFont, L"Latin");
    EXPECT_DOUBLE_EQ(record.dFontSize, 12);
    EXPECT_DOUBLE_EQ(record.dScriptSize, 12);
    EXPECT_EQ(record.nStyle, 2);
    EXPECT_EQ(record.nWeight, 2);
    EXPECT_EQ(record.bLowered, 0);
    EXPECT_EQ(record.bRaised, 0);
    EXPECT_EQ(record.nBlockAlignment, 2);
    EXPECT_DOUBLE_EQ(record.dBlockFirstLineIndent, 1.5);
    EXPECT_DOUBLE_EQ(record.dBlockLineSpacing, 1.2);
    EXPECT_DOUBLE_EQ(record.dBlockParaSpacing, 0.5);
    // No style table: the second style's values are the defaults.
    EXPECT_EQ(record.nAlignment, 0);
    EXPECT_DOUBLE_EQ(record.dFirstLineIndent, 2.0);
    EXPECT_DOUBLE_EQ(record.dLineSpacing, 1.0);
    EXPECT_DOUBLE_EQ(record.dParaSpacing, 0);
    EXPECT_STREQ(layout->GetCurrentFont().name, L"Latin");

    // The break writes its kind; the font fields are the text's still.
    ASSERT_TRUE(Next());
    EXPECT_EQ(record.nKind, kItemLineBreak);
    EXPECT_EQ(record.nTextPosition, 5);
    EXPECT_STREQ(record.pFont, L"Latin");
    EXPECT_DOUBLE_EQ(record.dFontSize, 12);
    EXPECT_EQ(record.nStyle, 2);
    EXPECT_EQ(record.nBlockAlignment, 2);
    EXPECT_EQ(RecordText(), L"Hello");

    // After the soft break both first-line indents are 0; without a style
    // the text takes the default run's font at 10.
    ASSERT_TRUE(Next());
    EXPECT_EQ(record.nTextPosition, 6);
    EXPECT_EQ(RecordText(), L"World");
    EXPECT_STREQ(record.pFont, L"SimSun");
    EXPECT_DOUBLE_EQ(record.dFontSize, 10);
    EXPECT_EQ(record.nStyle, 1);
    EXPECT_EQ(record.nWeight, 1);
    EXPECT_EQ(record.nBlockAlignment, 0);
    EXPECT_DOUBLE_EQ(record.dBlockFirstLineIndent, 0);
    EXPECT_DOUBLE_EQ(record.dFirstLineIndent, 0);
    EXPECT_DOUBLE_EQ(record.dBlockLineSpacing, 1.0);

    // The page break ends the pass and is used up by it.
    EXPECT_FALSE(Next());
    EXPECT_EQ(layout->GetIndex(), 4);
    ASSERT_TRUE(Next());
    EXPECT_EQ(RecordText(), L"After");
    EXPECT_EQ(record.nTextPosition, 11);
    EXPECT_DOUBLE_EQ(record.dBlockFirstLineIndent, 2.0); // the page break had no soft flag
    EXPECT_FALSE(Next());
}

// A pass that starts inside the story skips whole items, then the front of a
// text item; offsets count from the first character given out.
TEST_F(LayoutContextTest, StartOffsets)
{
    Text(L"Hello");
    Add<CXEKHtmlBreak>(uint8_t{1});
    Text(L"World");
    // What a pass gives: text (or "|" for the break), position and first
    // indent; a break skipped leaves its soft flag to the next item.
    struct Given {
        const wchar_t* text;
        int position;
        double indent;
    };
    struct Case {
        int offset;
        std::vector<Given> given;
    } cases[] = {
        {0, {{L"Hello", 0, 2}, {L"|", 5, 2}, {L"World", 6, 0}}},
        {3, {{L"lo", 0, 2}, {L"|", 2, 2}, {L"World", 3, 0}}},
        {5, {{L"|", 0, 2}, {L"World", 1, 0}}},
        {6, {{L"World", 0, 0}}},
        {8, {{L"rld", 0, 0}}},
        {11, {}},
        {1000, {}},
    };
    for (const Case& c : cases) {
        Start(c.offset);
        for (const Given& g : c.given) {
            ASSERT_TRUE(Next()) << c.offset;
            const std::wstring text = record.nKind == kItemLineBreak ? L"|" : RecordText();
            EXPECT_EQ(text, g.text) << c.offset;
            EXPECT_EQ(record.nTextPosition, g.position) << c.offset << " " << g.text;
            EXPECT_DOUBLE_EQ(record.dBlockFirstLineIndent, g.indent) << c.offset << " " << g.text;
        }
        EXPECT_FALSE(Next()) << c.offset;
    }
}

// Superscript and subscript pieces carry the size of the normal text before
// them and keep their own as the script size; the two bytes never both hold.
TEST_F(LayoutContextTest, ScriptSizes)
{
    CXEKPieceStyle* base = Style(Font(L"Latin", 12));
    CXEKPieceStyle* small = Style(Font(L"Latin", 7));
    Text(L"x", base);
    Text(L"2", small, 14);
    Text(L"i", small, 15);
    Text(L"y", small);
    Text(L"3", base, 14);
    struct Want {
        double size, scriptSize;
        int raised, lowered;
    } wants[] = {{12, 12, 0, 0}, {12, 7, 1, 0}, {12, 7, 0, 1}, {7, 7, 0, 0}, {7, 12, 1, 0}};
    Start();
    for (const Want& w : wants) {
        ASSERT_TRUE(Next());
        EXPECT_DOUBLE_EQ(record.dFontSize, w.size) << RecordText();
        EXPECT_DOUBLE_EQ(record.dScriptSize, w.scriptSize) << RecordText();
        EXPECT_EQ(record.bRaised, w.raised) << RecordText();
        EXPECT_EQ(record.bLowered, w.lowered) << RecordText();
    }
    EXPECT_DOUBLE_EQ(layout->GetLastBaseSize(), 7);
}

// Items that take their style's font (images, groups) carry its size in
// device units like text does, so a script piece after them is measured
// against a size of the same unit.
TEST_F(LayoutContextTest, StyleFontSizesAreDeviceSizes)
{
    layout->SetDpi(144);
    CXEKHtmlImage* image = Image(10, 10, Style(Font(L"Latin", 12)));
    (void)image;
    Text(L"2", Style(Font(L"Latin", 7)), 14);
    Start();
    ASSERT_TRUE(Next());
    EXPECT_DOUBLE_EQ(record.dFontSize, 24);
    EXPECT_DOUBLE_EQ(layout->GetLastBaseSize(), 24);
    ASSERT_TRUE(Next());
    EXPECT_DOUBLE_EQ(record.dFontSize, 24);
    EXPECT_DOUBLE_EQ(record.dScriptSize, 14);
    EXPECT_EQ(record.bRaised, 1);
}

// Images are shrunk into the room the margins leave, keeping their
// proportions, and never enlarged.
TEST_F(LayoutContextTest, ImageScaling)
{
    struct Case {
        double width, height;
        bool margins;
        int alignment;
        double roomWidth, roomHeight; // the layout box
        double wantWidth, wantHeight;
        double left, right, top, bottom;
    } cases[] = {
        {300, 200, false, 0, 600, 800, 300, 200, 0, 0, 0, 0},        // fits
        {1200, 400, false, 0, 600, 800, 600, 200, 0, 0, 0, 0},       // too wide
        {200, 1600, false, 0, 600, 800, 100, 800, 0, 0, 0, 0},       // too tall
        {1200, 400, true, 2, 600, 800, 500, 500.0 / 3, 50, 50, 10, 20}, // centred: both margins
        {1200, 400, true, 0, 600, 800, 550, 550.0 / 3, 0, 50, 10, 20},  // left: no left margin
        {1200, 400, true, 1, 600, 800, 550, 550.0 / 3, 50, 0, 10, 20},  // right: no right margin
        {1200, 400, true, 2, 90, 25, 75, 25, 0, 0, 0, 0},              // margins wider than the box
        {0, 0, false, 0, 600, 800, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        StyleSpec spec;
        spec.margins = c.margins;
        spec.margin = XEKStyleMargin{50, 50, 10, 20};
        CXEKHtmlImage* image = Image(c.width, c.height, Style(spec));
        image->alignment = c.alignment;
        layout->SetLayoutSize(c.roomWidth, c.roomHeight);
        layout->Reset(nullptr, &items, 0);
        // Straight to the image just added.
        for (size_t i = 1; i < items.size(); ++i)
            ASSERT_TRUE(Next());
        ASSERT_TRUE(Next());
        EXPECT_EQ(record.nKind, kItemObject);
        EXPECT_DOUBLE_EQ(record.box.X0, 0);
        EXPECT_DOUBLE_EQ(record.box.Y0, 0);
        EXPECT_NEAR(record.box.X1, c.wantWidth, 1e-9) << c.width << "x" << c.height << " " << c.alignment;
        EXPECT_NEAR(record.box.Y1, c.wantHeight, 1e-9) << c.width << "x" << c.height << " " << c.alignment;
        EXPECT_DOUBLE_EQ(record.margins[kMarginLeft], c.left);
        EXPECT_DOUBLE_EQ(record.margins[kMarginRight], c.right);
        EXPECT_DOUBLE_EQ(record.margins[kMarginTop], c.top);
        EXPECT_DOUBLE_EQ(record.margins[kMarginBottom], c.bottom);
        EXPECT_EQ(record.nBlockAlignment, c.alignment);
    }
}

// The format version decides whether an image carries its piece value; the
// piece kind and placement whether it stands in a paragraph.
TEST_F(LayoutContextTest, ImageFlags)
{
    struct Case {
        int version, pieceKind, placement;
        int baselineMode, baselinePosition, paragraphImage;
    } cases[] = {
        {0x102, 0, 1, 0, 640, 0}, {0x101, 0, 1, 1, 1000, 0}, {0x100, 11, 1, 1, 1000, 1},
        {0x102, 1, 2, 0, 640, 1}, {0x102, 2, 1, 0, 640, 0},  {0x102, 11, 0, 0, 640, 1},
    };
    for (const Case& c : cases) {
        docContext.SetFormat(c.version, 16);
        items.clear();
        CXEKHtmlImage* image = Image(10, 10);
        image->pieceKind = c.pieceKind;
        image->placement = c.placement;
        image->pieceValue = 640;
        record.nBaselinePosition = 1000;
        Start();
        ASSERT_TRUE(Next());
        EXPECT_EQ(record.nBaselineMode, c.baselineMode) << c.version << "/" << c.pieceKind;
        EXPECT_EQ(record.nBaselinePosition, c.baselinePosition) << c.version << "/" << c.pieceKind;
        EXPECT_EQ(record.bTurnsWithLine, c.paragraphImage) << c.version << "/" << c.pieceKind;
        EXPECT_EQ(record.nPlacement, c.placement);
        delete image;
    }
    items.clear();
}

// Groups hand the layout their blocks; an integer group entered part way
// carries the characters already shown as its progress.
TEST_F(LayoutContextTest, Groups)
{
    auto* embedded = Add<CXEKHtmlIntGroup>(XEKHtmlItemList{new CXEKHtmlText(L"abcde", 0, 0)}, 3);
    auto* upright = Add<CXEKHtmlCharGroup>(XEKHtmlItemList{new CXEKHtmlText(L"12", 0, 0)}, uint8_t{1});
    auto* ruby = Add<CXEKHtmlRuby>(XEKHtmlItemList{}, XEKHtmlItemList{}, 0, 0);
    StyleSpec spec;
    spec.margins = true;
    spec.margin = XEKStyleMargin{-4, 5, 6, std::nan("")};
    ruby->style = Style(spec);
    Text(L"z");

    Start(2);
    ASSERT_TRUE(Next());
    EXPECT_EQ(record.nKind, kItemEmbedded);
    EXPECT_EQ(record.nTextPosition, 0);
    ASSERT_NE(record.pNested, nullptr);
    EXPECT_EQ(static_cast<const ComplexEmbeddedBlock*>(record.pNested)->nProgress, 2);
    EXPECT_EQ(static_cast<const ComplexEmbeddedBlock*>(record.pNested)->nLineCount, 3);
    (void)embedded;

    ASSERT_TRUE(Next());
    EXPECT_EQ(record.nKind, kItemUpright);
    EXPECT_EQ(record.nTextPosition, 3);
    EXPECT_NE(record.pNested, nullptr);
    (void)upright;

    // A ruby without base runs takes the current font; its margins come
    // from its style, never negative.
    ASSERT_TRUE(Next());
    EXPECT_EQ(record.nKind, kItemRuby);
    EXPECT_EQ(record.nTextPosition, 5);
    EXPECT_STREQ(record.pFont, layout->GetCurrentFont().name);
    EXPECT_DOUBLE_EQ(record.margins[kMarginLeft], 0);
    EXPECT_DOUBLE_EQ(record.margins[kMarginRight], 5);
    EXPECT_DOUBLE_EQ(record.margins[kMarginTop], 6);
    EXPECT_DOUBLE_EQ(record.margins[kMarginBottom], 0);

    // The text after it starts with zero margins again.
    ASSERT_TRUE(Next());
    EXPECT_EQ(record.nTextPosition, 5);
    EXPECT_DOUBLE_EQ(record.margins[kMarginRight], 0);
}

// With a style table: its default style stands in for a missing own style
// and is the second style; its size limit lowers text sizes; override flags
// without a font resource change nothing.
TEST_F(LayoutContextTest, StyleTable)
{
    CXEKStyleTable table(layout.get(), L"/StyleTable.xml");
    docContext.SetCurrentStyleTable(&table);
    CXEKPieceStyle* fallback = table.GetDefaultStyle();
    ASSERT_NE(fallback, nullptr);
    XEKPieceStyleText text;
    text.align = 3;
    text.indent = 4;
    text.lineGap = 1.5;
    text.paraSpacing = 0.25;
    fallback->SetText(text);
    table.SetSizeLimit(20, 1);

    Text(L"plain");
    Text(L"big", Style(Font(L"Latin", 36)));
    Start();
    ASSERT_TRUE(Next());
    EXPECT_STREQ(record.pFont, L"SimSun"); // the default style's entry has no name
    EXPECT_DOUBLE_EQ(record.dFontSize, 10);
    EXPECT_EQ(record.nBlockAlignment, 3);
    EXPECT_DOUBLE_EQ(record.dBlockFirstLineIndent, 4);
    EXPECT_EQ(record.nAlignment, 3);
    EXPECT_DOUBLE_EQ(record.dFirstLineIndent, 4);
    EXPECT_DOUBLE_EQ(record.dLineSpacing, 1.5);
    EXPECT_DOUBLE_EQ(record.dParaSpacing, 0.25);
    ASSERT_TRUE(Next());
    EXPECT_STREQ(record.pFont, L"Latin");
    EXPECT_DOUBLE_EQ(record.dFontSize, 20);
    EXPECT_DOUBLE_EQ(record.dBlockFirstLineIndent, 2);
    EXPECT_DOUBLE_EQ(record.dFirstLineIndent, 4);
    docContext.SetCurrentStyleTable(nullptr);
}

// Sizes and lengths a book gives reach the layout finite and bounded.
TEST_F(LayoutContextTest, HostileSizesAndMargins)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    for (double size : {nan, inf, -inf, -5.0, 0.0, 1e300}) {
        items.clear();
        styles.clear();
        CXEKHtmlText* text = Text(L"t", Style(Font(L"Latin", size)));
        StyleSpec spec = Font(L"Latin", size);
        spec.margins = true;
        spec.margin = XEKStyleMargin{nan, inf, 1e300, -inf};
        CXEKHtmlImage* image = Image(inf, nan, Style(spec));
        Start();
        ASSERT_TRUE(Next());
        EXPECT_TRUE(std::isfinite(record.dFontSize) && record.dFontSize >= 0 && record.dFontSize <= 1000) << size;
        ASSERT_TRUE(Next());
        EXPECT_TRUE(std::isfinite(record.dFontSize) && record.dFontSize >= 0 && record.dFontSize <= 1000) << size;
        for (double margin : record.margins)
            EXPECT_TRUE(std::isfinite(margin) && margin >= 0 && margin <= 800) << size;
        EXPECT_TRUE(std::isfinite(record.box.X1) && record.box.X1 >= 0 && record.box.X1 <= 600);
        EXPECT_TRUE(std::isfinite(record.box.Y1) && record.box.Y1 >= 0 && record.box.Y1 <= 800);
        delete text;
        delete image;
    }
    items.clear();
}

// Every context keeps its own default run: one made after the default font
// changed does not change the run of one made before.
TEST_F(LayoutContextTest, DefaultRunBelongsToItsContext)
{
    ScratchFolder folder;
    CFontRegistry registry;
    folder.WriteFile("zq-cjk.ttf", testfonts::CjkFont(false));
    registry.RegisterFontFile(L"Other Song", folder.WideJoin("zq-cjk.ttf").c_str());
    CXEKDocContext second{L"/tmp/"};
    second.SetFontHost(XEKFontCacheHost());
    ASSERT_EQ(second.CreateFontManager(), 0);
    second.GetFontCache()->SetRegistry(&registry);
    ASSERT_EQ(XEKSetDefaultFont(second.GetFontCache(), L"Other Song", 134), 1);
    CXEKLayoutContext later(&second);
    EXPECT_STREQ(later.GetDefaultRun().name, L"Other Song");
    EXPECT_STREQ(layout->GetDefaultRun().name, L"SimSun");

    Text(L"plain");
    Start();
    ASSERT_TRUE(Next());
    EXPECT_STREQ(record.pFont, L"SimSun");
}

}  // namespace ORVIA_UNITY_ID
