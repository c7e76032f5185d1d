// The layout runs the reflow items fill: fonts by name or by the page's font
// resource as the style table's flags ask, sizes in device units and
// bounded, image margins, and the blocks of ruby and groups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/LayoutContext.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "support/velm/VelmOpenedBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// Checks how reflow items turn themselves into layout runs and blocks. The fixture ties a page
// holder, a document context and a layout together, and the items borrow its page ID and style.
// Text and image items fill a run through FillLayoutRun, XEKFillLayoutRuns does it for a list, and
// PrepareLayout does it for ruby and groups. A style table set on the shared context decides
// whether font and size come from the page or from the style, so a test sets the table before it
// fills a run.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A page whose resources hold font 3; a layout at 72 dpi and scale 2, so a
// point is two device units and a document unit of 0.1 mm is 2 * 72 / 254.
class HtmlItemLayoutTest : public ::testing::Test {
protected:
    // Expectations here are the EXPECT kind because gtest's fatal ASSERT macros return from the
    // function and can't be used in a constructor.
    HtmlItemLayoutTest()
        : m_book({Page()}), m_pages(static_cast<CXEKDoc*>(m_book.Doc())), m_layout(&m_context)
    {
        EXPECT_NE(m_book.Page(), nullptr);
        EXPECT_NE(m_pages.GetPageByIndex(1, &m_pageID), nullptr);
        m_context.SetUnit(0.1);
        m_layout.SetDpi(72);
        m_layout.SetScale(2.0);
        // Unit, dpi, scale and layout size are in place before Reset is given the pages and the
        // empty list.
        m_layout.SetLayoutSize(100, 100);
        m_layout.Reset(&m_pages, &m_none, 0);
        // 12 points differ from the 14 of the text items, so 24 or 28 device units tell which size
        // was taken. The two ones come out as slant 2 and weight 2.
        m_style.AddFont(XEKPieceStyleFont{L"Serif", 12, L"", 1, 1});
    }
    // Tests point the context at a table on their own stack, which is gone by now, so the pointer
    // is cleared before the members are destroyed.
    ~HtmlItemLayoutTest() override { m_context.SetCurrentStyleTable(nullptr); }

    static VelmBookPage Page()
    {
        VelmBookPage page;
        page.res = "<Fonts><Font ID='3' FontName='DejaVu Sans'/></Fonts>";
        page.content = "<Layer><PageBlock ID='90'/></Layer>";
        return page;
    }

    // A text item on the page, in font 3 at 14 points.
    std::unique_ptr<CXEKHtmlText> Text(const wchar_t* text, CXEKPieceStyle* style)
    {
        auto item = std::make_unique<CXEKHtmlText>(text, 0, 0);
        item->style = style;
        item->pageID = m_pageID;
        item->fontID = 3;
        item->size = 14;
        return item;
    }

    // Document units to device units by way of inches: 10 units are 1 mm, 1 / 25.4 inch, and at 72
    // dpi and scale 2 about 5.67.
    static double Units(double units) { return units * 0.1 / 25.4 * 72 * 2; }

    // The order of these members matters: m_pages is built from m_book's document and m_layout
    // from m_context's address.
    VelmOpenedBook m_book;
    CXEKPageHolder m_pages;
    CXEKDocContext m_context{L"/tmp"};
    CXEKLayoutContext m_layout;
    std::vector<CXEKHtmlItem*> m_none;
    CXEKPieceStyle m_style;
    int32_t m_pageID = 0;
};

TEST_F(HtmlItemLayoutTest, TextRunsFollowTheOverrideFlags)
{
    CXEKStyleTable table(nullptr, L"/S.xml");
    // Bit 1 takes the page's font and bit 2 the run's own size; neither alone drops the style's
    // slant and weight, while -1 does. -17 has each bit set but 16 and gives the same run as -1.
    // The last row falls back to the layout's default of 10 points, 20 device units.
    const struct {
        const char* name;
        bool withTable;
        int flags;
        bool styled;
        int source;
        int slant, weight;
        double size;
    } cases[] = {
        // Without a table every override applies, the page's font at the
        // run's own size, slant and weight as the font has them.
        {"no table", false, 0, true, kFontByHandle, 0, 0, 28},
        {"all flags", true, -1, true, kFontByHandle, 0, 0, 28},
        {"page font only", true, 1, true, kFontByHandle, 2, 2, 24},
        {"run size only", true, 2, true, kFontByName, 2, 2, 28},
        {"reader's colour", true, -17, false, kFontByHandle, 0, 0, 28},
        {"no overrides", true, 0, true, kFontByName, 2, 2, 24},
        {"no overrides, no style", true, 0, false, kFontByName, 1, 1, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.SetFlags(c.flags);
        m_context.SetCurrentStyleTable(c.withTable ? &table : nullptr);
        auto item = Text(L"run", c.styled ? &m_style : nullptr);
        XEKLayoutRun run;
        ASSERT_EQ(item->FillLayoutRun(&m_layout, &run), 1);
        EXPECT_EQ(run.nKind, kItemText);
        // Compares addresses: the run points at the item's own text, so the item has to outlive
        // the run.
        EXPECT_EQ(run.pText, item->text.GetString());
        EXPECT_EQ(run.nFontRefKind, c.source);
        if (c.source == kFontByHandle) {
            EXPECT_NE(run.nFontHandle, 0);
            EXPECT_NE(m_layout.GetFontTable().FontOf(run.nFontHandle), nullptr);
        } else if (c.styled) {
            EXPECT_STREQ(run.pFont, L"Serif");
        } else {
            // Again the same pointer, not just an equal name.
            EXPECT_EQ(run.pFont, m_layout.GetDefaultRun().name);
        }
        EXPECT_EQ(run.nStyle, c.slant);
        EXPECT_EQ(run.nWeight, c.weight);
        EXPECT_DOUBLE_EQ(run.dFontSize, c.size);
    }
}

TEST_F(HtmlItemLayoutTest, AMissingFontFallsBackToTheStyle)
{
    auto item = Text(L"run", &m_style);
    // The page's resources have no font 77. The size falls back together with the font: 12 * 2 =
    // 24, not the item's 14 * 2 = 28.
    item->fontID = 77;
    XEKLayoutRun run;
    ASSERT_EQ(item->FillLayoutRun(&m_layout, &run), 1);
    EXPECT_EQ(run.nFontRefKind, kFontByName);
    EXPECT_STREQ(run.pFont, L"Serif");
    EXPECT_DOUBLE_EQ(run.dFontSize, 24);
    // An item with empty text answers 0, which is how a list knows to leave it out.
    EXPECT_EQ(Text(L"", &m_style)->FillLayoutRun(&m_layout, &run), 0);
}

TEST_F(HtmlItemLayoutTest, SizesReachTheLayoutFiniteAndBounded)
{
    CXEKStyleTable table(nullptr, L"/S.xml");
    // With no override flags the style's size is used instead of the 14 points the item carries.
    table.SetFlags(0);
    m_context.SetCurrentStyleTable(&table);
    // Sizes are doubled by the scale and then bounded. 1e308 doubled is beyond a double's range,
    // yet it ends at 2000 like infinity does, and a negative size ends at 0.
    const struct {
        double styleSize;
        double limit;
        double device;
    } cases[] = {
        {14, 12, 24},   // lowered to the limit
        {10, 12, 20},   // under the limit
        {kNaN, 0, 20},  // not a number: the default size
        {kInf, 0, 2000},
        {1e308, 0, 2000},
        {-3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.styleSize);
        // The second argument switches the limit on. When it is off the limit is still 1, so a
        // limit applied by mistake would show as 2 device units.
        table.SetSizeLimit(c.limit > 0 ? c.limit : 1, c.limit > 0 ? 1 : 0);
        CXEKPieceStyle style;
        style.AddFont(XEKPieceStyleFont{L"Serif", c.styleSize, L"", 0, 0});
        auto item = Text(L"run", &style);
        XEKLayoutRun run;
        ASSERT_EQ(item->FillLayoutRun(&m_layout, &run), 1);
        EXPECT_DOUBLE_EQ(run.dFontSize, c.device);
    }
    // A bare length has no default to fall back on, so not a number becomes 0 here, where a font
    // size becomes the default.
    EXPECT_EQ(XEKBoundDeviceLength(kNaN), 0);
    EXPECT_EQ(XEKBoundDeviceLength(-kInf), 0);
    EXPECT_EQ(XEKBoundDeviceLength(kInf), kXEKMaxDeviceLength);
    EXPECT_EQ(XEKBoundDeviceLength(7.5), 7.5);
}

TEST_F(HtmlItemLayoutTest, ImageRunsTakeTheStyleFontOrTheDefaultAndTheirMargins)
{
    // The cast picks the page object constructor; there is another that takes a page block, so a
    // plain nullptr would be ambiguous.
    CXEKHtmlImage image(m_pageID, static_cast<const CXEKPageObject*>(nullptr));
    XEKLayoutRun run;
    ASSERT_EQ(image.FillLayoutRun(&m_layout, &run), 1);
    EXPECT_EQ(run.nKind, kItemObject);
    EXPECT_EQ(run.pFont, m_layout.GetDefaultRun().name);
    EXPECT_DOUBLE_EQ(run.dFontSize, m_layout.GetDefaultRun().size);
    for (double margin : run.margins)
        EXPECT_EQ(margin, 0);

    CXEKPieceStyle style;
    style.AddFont(XEKPieceStyleFont{L"", 9, L"", 1, 0});
    // One value for each outcome: 10 is converted, -5 and not a number become 0, and 1e308 is cut
    // to the largest device length.
    style.SetMargin(XEKStyleMargin{10, -5, kNaN, 1e308});
    image.style = &style;
    XEKLayoutRun styled;
    ASSERT_EQ(image.FillLayoutRun(&m_layout, &styled), 1);
    EXPECT_EQ(styled.nFontRefKind, kFontByName);
    // The style's font name is empty, so the default name stands in while size, slant and weight
    // still come from the style.
    EXPECT_EQ(styled.pFont, m_layout.GetDefaultRun().name);
    // The style's size as it stands, in points.
    EXPECT_DOUBLE_EQ(styled.dFontSize, 9);
    EXPECT_EQ(styled.nStyle, 2);
    EXPECT_EQ(styled.nWeight, 1);
    EXPECT_DOUBLE_EQ(styled.margins[kMarginLeft], Units(10));
    EXPECT_EQ(styled.margins[kMarginRight], 0);
    EXPECT_EQ(styled.margins[kMarginTop], 0);
    EXPECT_EQ(styled.margins[kMarginBottom], kXEKMaxDeviceLength);
}

TEST_F(HtmlItemLayoutTest, RunListsSkipItemsWithoutARun)
{
    // The break and the empty text give no run, so five items make three runs and run 2 belongs to
    // item 4.
    XEKHtmlItemList items = {new CXEKHtmlText(L"a", 0, 0), new CXEKHtmlBreak(0), new CXEKHtmlText(L"", 0, 0),
                             new CXEKHtmlImage(m_pageID, static_cast<const CXEKPageObject*>(nullptr)),
                             new CXEKHtmlText(L"b", 0, 0)};
    std::vector<XEKLayoutRun> runs;
    const XEKLayoutRun* out = nullptr;
    int count = -1;
    XEKFillLayoutRuns(&m_layout, items, runs, &out, &count);
    ASSERT_EQ(count, 3);
    // The result points into the caller's vector and holds only as long as that vector is left
    // unchanged.
    EXPECT_EQ(out, runs.data());
    EXPECT_EQ(out[0].pText, static_cast<CXEKHtmlText*>(items[0])->text.GetString());
    EXPECT_EQ(out[1].nKind, kItemObject);
    EXPECT_EQ(out[2].pText, static_cast<CXEKHtmlText*>(items[4])->text.GetString());
    // An empty list gives a null pointer and a zero count, even though the vector was filled
    // before.
    XEKFillLayoutRuns(&m_layout, {}, runs, &out, &count);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(count, 0);
    for (CXEKHtmlItem* item : items)
        delete item;
}

TEST_F(HtmlItemLayoutTest, RubyAndGroupBlocks)
{
    // Values the block doesn't know fall back to 0: alignment 7, and positions 2 and -1.
    const struct {
        int align, position;
        int blockAlign, blockPosition;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {3, 2, 3, 0}, {4, 1, 4, 1}, {7, -1, 0, 0}};
    for (const auto& c : cases) {
        CXEKHtmlRuby ruby({new CXEKHtmlText(L"base", 0, 0)},
                          {new CXEKHtmlText(L"to", 0, 0), new CXEKHtmlBreak(0), new CXEKHtmlText(L"p", 0, 0)}, c.align,
                          c.position);
        const XEKRubyLayoutBlock* block = ruby.PrepareLayout(&m_layout);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->nBaseCount, 1);
        EXPECT_EQ(block->nTextCount, 2);
        // The break between the two ruby texts is skipped, so text run 1 comes from ruby item 2.
        EXPECT_EQ(block->pText[1].pText, static_cast<CXEKHtmlText*>(ruby.rubyItems[2])->text.GetString());
        EXPECT_EQ(block->nAlignment, c.blockAlign) << c.align;
        EXPECT_EQ(block->nPosition, c.blockPosition) << c.position;
    }
    CXEKHtmlIntGroup ints({new CXEKHtmlText(L"1", 0, 0), new CXEKHtmlText(L"2", 0, 0)}, 5);
    const XEKIntGroupLayoutBlock* embedded = ints.PrepareLayout(&m_layout);
    EXPECT_EQ(embedded->nCount, 2);
    EXPECT_EQ(embedded->nLineCount, 5);
    EXPECT_EQ(embedded->nProgress, 0);
    // Prepared again, the runs are filled anew, not added.
    EXPECT_EQ(ints.PrepareLayout(&m_layout)->nCount, 2);
    CXEKHtmlCharGroup chars({new CXEKHtmlText(L"x", 0, 0)}, 'c');
    const XEKCharGroupLayoutBlock* upright = chars.PrepareLayout(&m_layout);
    EXPECT_EQ(upright->nCount, 1);
    // The group's value is passed on as it is, not reduced to 0 or 1.
    EXPECT_EQ(upright->bHeightNeutral, 'c');
}

}  // namespace

}  // namespace ORVIA_UNITY_ID
