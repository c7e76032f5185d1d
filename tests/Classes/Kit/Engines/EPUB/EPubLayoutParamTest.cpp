/*
 * Checks how reader settings and page sizes turn into the parameters sent to a book, and how a
 * page keeps its short list of laid-out chapters. Fake books stand in for the engine: they record
 * or count the calls that CMKEPubPage makes, and the tests then read those records. The static
 * conversions of CMKEPubLayout are tested directly with tables of inputs and results. Settings are
 * shared through CMKSettingData, so a test sets the values it depends on before it asks the page
 * to send or lay out anything.
 */
#include "Classes/Kit/Engines/EPUB/EPubLayoutParam.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/EPUB/EPubPage.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

// A book that keeps what the strategy sends it and has no chapters.
class RecordingBook : public IEPKBook {
public:
    int Open(int*) override { return 0; }
    int OpenWithCode(const void*, int) override { return 0; }
    int GetChapterCount() override { return 0; }
    IEPKChapter* GetChapter(int) override { return nullptr; }
    const EPKMetadataRecord* GetMetadata() override { return nullptr; }
    IEPKOutline* GetOutlineRoot() override { return nullptr; }
    int GetCover(EPKCoverImage** cover, int*) override
    {
        *cover = nullptr;
        return 0;
    }
    void FreeCover(EPKCoverImage**) override {}
    int ResolveLink(const wchar_t*, int*) override { return 1; }
    float GetDocumentUnit() override { return 0.1f; }
    // Keeps a copy that outlives the call. The struct copy alone would still point at the caller's
    // font array, so names and charsets go into strings of the book's own and the pointer is then
    // cleared. The font list is emptied first, so it holds the latest call's fonts and not a sum
    // of calls.
    int SetLayoutParam(const __EKLAYOUTPARAM* param) override
    {
        ++layouts;
        layout = *param;
        fonts.clear();
        for (unsigned i = 0; i < param->fontCount; ++i)
            fonts.emplace_back(param->fonts[i].fontName, param->fonts[i].charset);
        layout.fonts = nullptr;
        return 0;
    }
    int SetFontScale(double, int) override { return 0; }
    int SetPageGeometry(int, const __EK_BOX*, const __EKMARGIN*) override { return 0; }
    int SetParagraphStyle(const __EKPARAGRAPHSTYLE* s) override
    {
        style = *s;
        return 0;
    }
    int SetFallbackFonts(const __EKFONTFORCHARSET*, unsigned) override { return 0; }
    // A null colour is a real message and is counted too: it empties the optional, which lets a
    // test tell "sent without a colour" from "never sent".
    int SetTextColor(const int* argb) override
    {
        colour.reset();
        if (argb != nullptr)
            colour = std::array<int, 4>{argb[0], argb[1], argb[2], argb[3]};
        ++colours;
        return 0;
    }
    void ReleaseChapters(int) override { ++releases; }
    int Reset() override { return 0; }
    const double* GetStatistics() override { return nullptr; }
    IXEKDoc* GetDocument() override { return nullptr; }

    int layouts = 0, colours = 0, releases = 0;
    __EKLAYOUTPARAM layout;
    std::vector<std::pair<std::wstring, int>> fonts;
    __EKPARAGRAPHSTYLE style;
    std::optional<std::array<int, 4>> colour;
};

// Chapters that lay out nothing and count their releases; a chapter taken
// out of `present` cannot be had any more.
class CountingChapter : public IEPKChapter {
public:
    explicit CountingChapter(int n) : number(n) {}
    int GetNumber() override { return number; }
    IXEKPage* GetPage(int, EPKPageInfo*) override { return nullptr; }
    IXEKPage* GetPageAtPosition(const __EKFLOWPOSITION*, EPKPageInfo*) override { return nullptr; }
    IXEKPage* GetPageAtLink(const wchar_t*, EPKPageInfo*) override { return nullptr; }
    IXEKPage* GetPageAtPercent(double, EPKPageInfo*) override { return nullptr; }
    void ReleasePage(IXEKPage*) override {}
    void ReleaseLayout(int) override { ++released; }
    int GetSizeInfo(EPKChapterSizeInfo* out) override
    {
        // A quarter for each of the four chapters of ChapterBook, so the running shares come out
        // as exact binary fractions.
        out->fraction = 0.25;
        return 0;
    }
    int GetLinkPosition(const wchar_t*, EPKLinkPosition*) override { return 1; }
    int CountPages(int* count) override
    {
        *count = 0;
        return 0;
    }
    int LayOutAll(int* count) override { return CountPages(count); }
    std::wstring PlacedText(int) override { return {}; }

    int number;
    int released = 0;
};

// Four chapters whose presence a test can switch off one at a time. The chapters are members of
// the book, so the pointers it hands out last as long as it does and nobody frees them.
class ChapterBook : public RecordingBook {
public:
    int GetChapterCount() override { return 4; }
    IEPKChapter* GetChapter(int n) override
    {
        // Chapter numbers start at 1 and the arrays at 0. The range test comes first, so that 0 or
        // 5 gives null without indexing outside the arrays.
        return n >= 1 && n <= 4 && present[static_cast<size_t>(n - 1)] ? &chapters[static_cast<size_t>(n - 1)]
                                                                         : nullptr;
    }
    CountingChapter chapters[4] = {CountingChapter(1), CountingChapter(2), CountingChapter(3), CountingChapter(4)};
    bool present[4] = {true, true, true, true};
};

} // namespace

TEST(EPubLayoutParamTest, ParsedChaptersStayThreeWhenTheOldestIsGone)
{
    KitScope kit;
    CMKSettingData::sharedSetting()->setAppDPI(96);
    ChapterBook book;
    CMKEPubPage page(&book, 4);
    const pf::CSize size = pf::MakeSize(100, 100);
    // Leaves the list as 3, 2, 1: the newest chapter stands in front and the oldest, next to be
    // evicted, at the back.
    for (int c : {1, 2, 3})
        ASSERT_TRUE(page.setParsedChapter(c, size));
    // The oldest cannot be had any more: its entry goes all the same, and
    // the new chapter is laid out.
    book.present[0] = false;
    ASSERT_TRUE(page.setParsedChapter(4, size));
    EXPECT_EQ(page.chapterParsed(), (std::vector<int32_t>{4, 3, 2}));
    // Nothing was released because the book could no longer hand out chapter 1; its entry left the
    // list without a call on the chapter.
    EXPECT_EQ(book.chapters[0].released, 0);
    // A chapter the book has not evicts nothing.
    EXPECT_FALSE(page.setParsedChapter(1, size));
    EXPECT_EQ(page.chapterParsed(), (std::vector<int32_t>{4, 3, 2}));
    // With chapter 1 back, the list 4, 3, 2 takes it in front and drops 2 from the end. Chapter 2
    // can still be had, so this time the eviction does release its layout.
    book.present[0] = true;
    ASSERT_TRUE(page.setParsedChapter(1, size));
    EXPECT_EQ(page.chapterParsed(), (std::vector<int32_t>{1, 4, 3}));
    EXPECT_EQ(book.chapters[1].released, 1);
    // The shares add up chapter by chapter.
    const pf::CValue shares = page.getPercentDic();
    // The share under a chapter's number includes that chapter: 2 gives 0.25 + 0.25 = 0.5, and the
    // last one reaches 1.
    EXPECT_FLOAT_EQ(static_cast<float>(shares.Get(u"4").AsReal()), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(shares.Get(u"2").AsReal()), 0.5f);
}

TEST(EPubLayoutParamTest, ScalesSnapToTheTable)
{
    // Requests outside the table end at its limits, so 5.0 gives 3.0 and 0.2 gives 0.5. Inside,
    // the nearer entry wins: 1.02 falls to 1.0 and 1.03 rises to 1.05, on either side of the
    // midpoint 1.025. Results are compared exactly, since they must be entries of the table.
    const struct {
        double asked;
        float expected;
    } cases[] = {{1.9, 2.0f}, {1.75, 2.0f}, {5.0, 3.0f}, {3.0, 3.0f}, {0.2, 0.5f},  {0.5, 0.5f},
                 {1.15, 1.15f}, {0.9, 0.8f}, {1.0, 1.0f}, {1.02, 1.0f}, {1.03, 1.05f}, {2.74, 2.5f}};
    const std::vector<float>& table = CMKEPubLayout::scaleTable();
    ASSERT_EQ(table.size(), 18u);
    for (const auto& c : cases)
        EXPECT_EQ(CMKEPubLayout::snappedScale(table, c.asked), c.expected) << c.asked;
    // With no table there is nothing to snap to, and the scale comes back unchanged.
    EXPECT_EQ(CMKEPubLayout::getCurrentReflowScale({}, 1.33f), 1.33f);
}

TEST(EPubLayoutParamTest, MillimetresOfPixels)
{
    // An inch is 25.4 mm, so 640 pixels at 96 dpi are 640 * 25.4 / 96 = 169.333 mm. A resolution
    // of 0 must give 0 and not a division by zero.
    EXPECT_NEAR(CMKEPubLayout::pixel2MM(640, 96), 169.333f, 1e-3);
    EXPECT_NEAR(CMKEPubLayout::pixel2MM(960, 96), 254.0f, 1e-3);
    EXPECT_NEAR(CMKEPubLayout::mm2Pixel(254.0f, 96), 960.0f, 1e-3);
    EXPECT_EQ(CMKEPubLayout::pixel2MM(100, 0), 0.0f);
}

TEST(EPubLayoutParamTest, HyphenationAndStyleCodes)
{
    // Codes 0 to 3 map to 0, 2, 3 and 1; a value outside that range, such as 7 or -1, gets the
    // same code as 3.
    const int hyphenation[][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 1}, {7, 1}, {-1, 1}};
    for (const auto& h : hyphenation)
        EXPECT_EQ(CMKEPubLayout::hyphenationCode(h[0]), h[1]) << h[0];

    const struct {
        float line, para, indent;
        int align;
        // One bit for each of the four values sent. The alignment's bit is 8, which is why the row
        // with an unknown alignment expects 7 and not 15.
        int mask;
        double lineGap, spacing, firstIndent;
        int alignment;
    } cases[] = {
        {1.5f, 0.8f, 0, 0, 15, 1.5, 0.8, 2.0, 1},
        // Above 50: the starting value, bit set by the flip from 0.
        {60, 70, 0, 1, 15, 1.0, 0.5, 2.0, 3},
        // A non-zero indent sends none.
        {1, 1, 3, 2, 15, 1.0, 1.0, 0.0, 2},
        {1, 1, 0, 3, 15, 1.0, 1.0, 2.0, 4},
        // An unknown alignment leaves 1 and its bit unset.
        {1, 1, 0, 7, 7, 1.0, 1.0, 2.0, 1},
    };
    for (const auto& c : cases) {
        const __EKPARAGRAPHSTYLE s = CMKEPubLayout::paragraphStyle(c.line, c.para, c.indent, c.align);
        EXPECT_EQ(s.mask, c.mask) << c.align;
        EXPECT_DOUBLE_EQ(s.lineGap, c.lineGap);
        // The spacing arrives as a float, and 0.8f widened to double is not exactly 0.8, hence the
        // tolerance. The line gaps used here are exact in both types.
        EXPECT_NEAR(s.paragraphSpacing, c.spacing, 1e-6);
        EXPECT_DOUBLE_EQ(s.firstLineIndent, c.firstIndent);
        EXPECT_EQ(s.alignment, c.alignment);
        EXPECT_TRUE(s.headingExemption);
        EXPECT_FALSE(s.joinBrokenParagraphs);
    }
}

TEST(EPubLayoutParamTest, StrategySendsPageMarginsFontsAndStyle)
{
    KitScope kit(pf::EDeviceProfile::kPhone);
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setAppDPI(96);
    settings->setNMarginX(20);
    settings->setNMarginY(30);
    settings->setTextColor(std::nullopt);
    settings->setTextAlign(7);
    settings->setNHyphenationLanguage(3);
    RecordingBook book;
    CMKEPubPage page(&book, 0);
    // A page of 320 x 480 points with margins 20 and 30 at screen scale 2.
    const __EK_BOX paint{40, 60, 680, 1020};
    page.setLayoutParam(paint, 1.9);
    ASSERT_EQ(book.layouts, 1);
    // A reference into the fake and not a copy, so the next send changes what p shows; the checks
    // through it must come before that.
    const __EKLAYOUTPARAM& p = book.layout;
    // The box is moved to the origin and holds the extent only: 680 - 40 = 640 pixels, or 169.333
    // mm. The margins follow by the same rule, 40 pixels giving 10.583 mm and 60 giving 15.875.
    EXPECT_NEAR(p.portraitBox.right, 169.333, 1e-3);
    EXPECT_NEAR(p.portraitBox.bottom, 254.0, 1e-3);
    EXPECT_EQ(p.portraitBox.left, 0);
    EXPECT_NEAR(p.portraitMargin.left, 10.583, 1e-3);
    EXPECT_NEAR(p.portraitMargin.right, 10.583, 1e-3);
    EXPECT_NEAR(p.portraitMargin.top, 15.875, 1e-3);
    EXPECT_NEAR(p.portraitMargin.bottom, 15.875, 1e-3);
    EXPECT_EQ(p.landscapeBox.right, p.portraitBox.right);
    EXPECT_EQ(p.landscapeMargin.top, p.portraitMargin.top);
    EXPECT_EQ(p.reserved, 1);
    EXPECT_EQ(p.orientation, 0);
    EXPECT_EQ(p.dpi, 96u);
    // The requested 1.9 is snapped to the table before it is sent, and the page reports the
    // snapped value as its own scale.
    EXPECT_EQ(p.fontScale, 2.0);
    EXPECT_EQ(page.dScale(), 2.0f);
    EXPECT_EQ(p.hyphenation, 1);
    EXPECT_EQ(p.defaultFontSize, 10.0);
    EXPECT_EQ(p.passThrough, 2u);
    EXPECT_EQ(p.pageCacheSize, 3u);
    const std::vector<std::pair<std::wstring, int>> fonts = {{L"DefaultAnsiFontName", 0}, {L"DefaultGBKFontName", 134}};
    EXPECT_EQ(book.fonts, fonts);
    EXPECT_FALSE(book.colour.has_value());
    EXPECT_EQ(book.colours, 1);
    // Alignment 7 is unknown, so the book gets the value 1 with bit 8 of the mask clear.
    EXPECT_EQ(book.style.alignment, 1);
    EXPECT_EQ(book.style.mask & 8, 0);

    // The same again sends nothing; a change sends anew and drops the
    // layouts made under the old settings.
    page.setLayoutParam(paint, 1.9);
    EXPECT_EQ(book.layouts, 1);
    EXPECT_EQ(book.releases, 0);
    // Changing the colour alone is enough to send the whole layout again, although box and scale
    // are the same as before.
    settings->setTextColor(pf::CColor{1.0, 0.5, 0.0, 1.0});
    page.setLayoutParam(paint, 1.9);
    EXPECT_EQ(book.layouts, 2);
    EXPECT_EQ(book.releases, 1);
    ASSERT_TRUE(book.colour.has_value());
    // Alpha comes first in the array. The half channel is 0.5 * 255 = 127.5, cut to 127; rounding
    // to nearest would give 128.
    EXPECT_EQ(*book.colour, (std::array<int, 4>{255, 255, 127, 0}));
}

TEST(EPubLayoutParamTest, NothingIsSentWithoutABook)
{
    KitScope kit;
    // A page may exist without a book. Both calls below must then return without touching it, and
    // the scale must read 1.
    CMKEPubPage page(nullptr, 0);
    page.setLayoutParam({0, 0, 100, 100}, 1.0);
    page.updateCustomStyle();
    EXPECT_EQ(page.dScale(), 1.0f);
}

}  // namespace ORVIA_UNITY_ID
