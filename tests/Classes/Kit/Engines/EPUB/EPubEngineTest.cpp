/*
 * Runs CMKEPubEngine on generated books: opening, paging both ways, turning percents, tags and
 * page-break lists into positions, drawing, and the pass that counts the pages of the whole book.
 * The fixture writes a book, keeps its engine in m_engine and closes it at the end; several tests
 * first walk the book forwards and use those pages as the reference. A page-break list holds
 * running totals, one per chapter, so each entry is the book-wide number of that chapter's last
 * page. The list, the spacing and the switch that enables the pass live in the shared
 * CMKSettingData object, which outlasts a single engine.
 */
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"

#include "Classes/Kit/Engines/EPUB/EPubCatalog.h"
#include "Engine/VELM/Document/IXEKDoc.h"
#include "support/kit/KitEpubBooks.h"
#include "support/kit/KitScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

class EPubEngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_books.Ready()); }
    // m_engine is null here when a test made its own engines or dropped the fixture's after
    // closing it.
    void TearDown() override
    {
        if (m_engine != nullptr)
            m_engine->closeBook();
    }

    // Each entry of paragraphs makes one chapter with that many paragraphs, and a larger words
    // makes them longer. The assignment drops the former engine without calling closeBook, so a
    // test that opens twice closes the first book itself.
    CMKEPubEngine& Open(const std::vector<int>& paragraphs, int words = 12)
    {
        int32_t result = 0;
        m_engine = KitEpubEngineScope::Open(m_books.Write(KitEpubEngineScope::Book(paragraphs, words)), &result);
        EXPECT_EQ(result, kMKOpened);
        return *m_engine;
    }

    CMKEPubPage& Flow() { return *m_engine->epubFlow(); }

    // Every page of the book from chapter 1's first, stepping forwards.
    std::vector<std::shared_ptr<CMKDocPageData>> WalkForwards()
    {
        std::vector<std::shared_ptr<CMKDocPageData>> pages;
        std::shared_ptr<CMKDocPageData> page = KitEpubEngineScope::Page(1, 1);
        // Stepping past the last page gives null, which ends the walk. The cap of 1000 stops a
        // walk that never gets there, so books used with this helper must stay below that many
        // pages.
        while (page != nullptr && pages.size() < 1000) {
            pages.push_back(page);
            page = m_engine->getDocPageDatafrom(page.get(), 1);
        }
        return pages;
    }

    // On these descriptors nPageNumber() is the chapter and nPageNumberOfChapter() the page inside
    // it, both counted from 1. The reference cast throws std::bad_cast for a page of another type,
    // so a wrong descriptor fails the test instead of being misread.
    static const CMKEPubDocPageData& Epub(const std::shared_ptr<CMKDocPageData>& page)
    {
        return dynamic_cast<const CMKEPubDocPageData&>(*page);
    }

    // Members are destroyed in reverse order: the engine goes first, then the scope that wrote its
    // book, and m_kit last.
    KitScope m_kit;
    KitEpubEngineScope m_books;
    std::shared_ptr<CMKEPubEngine> m_engine;
};

// What the pass tells its delegate.
class PassListener : public CMKDocEngineDelegate {
public:
    void startingProcessPages() override { ++started; }
    void processingPages(float fraction) override
    {
        progress.push_back(fraction);
        // Clearing the shared switch from inside the callback is how a running pass is told to
        // stop. Progress comes once per chapter, so cancelAt = 2 stops it after the second; 0 lets
        // it run to the end.
        if (cancelAt > 0 && static_cast<int>(progress.size()) == cancelAt)
            CMKSettingData::sharedSetting()->setBEnablePagesBreak(false);
    }
    // Answering true makes the pass end before it counts anything. The scale it asked about is
    // kept so that a test can check it.
    bool isPageBreakExists(float scale) override
    {
        askedScale = scale;
        return exists;
    }
    void savePagesBreakInfo(const std::vector<int64_t>& list) override { lists.push_back(list); }

    bool exists = false;
    int cancelAt = 0;
    int started = 0;
    float askedScale = 0;
    std::vector<float> progress;
    // One entry per savePagesBreakInfo call: the running totals after a full pass, or a single
    // negative code, -1002 when cancelled and -1003 when a list already exists.
    std::vector<std::vector<int64_t>> lists;
};

pf::CValue Dictionary(std::initializer_list<std::pair<const char16_t*, pf::CValue>> entries)
{
    pf::CValue d = pf::CValue::Dictionary();
    for (const auto& [key, value] : entries)
        d.Set(key, value);
    return d;
}

pf::CValue List(const std::vector<int64_t>& values)
{
    pf::CValue list = pf::CValue::Array();
    for (int64_t v : values)
        list.Append(pf::CValue::Integer(v));
    return list;
}

} // namespace

TEST_F(EPubEngineTest, OpensThroughTheFactoryAndFailsCleanly)
{
    const std::shared_ptr<CMKDocEngine> made = CMKDocEngine::createEngineWithType(kMKDocEPUB);
    ASSERT_NE(std::dynamic_pointer_cast<CMKEPubEngine>(made), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CMKEPubDocPageData>(
                  CMKDocPageData::sharedWithDocFormat(kMKDocEPUB, pf::MakeSize(10, 10))),
              nullptr);

    const std::u16string path = m_books.Write(KitEpubEngineScope::Book({2, 3, 4}));
    EXPECT_EQ(made->openBookfromPath(path), kMKOpened);
    // For a reflowable book this total is the number of chapters, here 3, not a count of laid-out
    // pages.
    EXPECT_EQ(made->totalPageNumber(), 3u);
    EXPECT_EQ(made->getCurrentStrategy(), kMKStrategyReflow);
    EXPECT_FALSE(made->hasFixedStrategy());
    pf::CValue info = pf::CValue::Dictionary();
    made->getDocInfo(info);
    EXPECT_EQ(info.Get(u"title").AsText(), u"A Small Book");
    EXPECT_EQ(info.Get(u"number").AsInteger(), 3);
    EXPECT_EQ(info.Get(u"publisher").AsText(), u"");
    made->closeBook();

    // Not a book: the open fails and keeps no book.
    const std::string junk = m_books.Folder().WriteFile("junk.epub", "not a zip at all");
    CMKEPubEngine failed;
    EXPECT_EQ(failed.openBookfromPath(pf::FromUTF8(junk)), kMKOpenFailed);
    EXPECT_EQ(failed.book(), nullptr);
    EXPECT_EQ(failed.currentStrategy(), nullptr);
    // The same engine takes a second path right after its failed open, with no closeBook in
    // between.
    EXPECT_EQ(failed.openBookfromPath(u"/no/such/book.epub"), kMKOpenFailed);
    EXPECT_EQ(failed.book(), nullptr);
}

TEST(EPubEnginePositionsTest, QueryIndexAndBookWidePages)
{
    // queryIndex gives the index of the first entry not below the value: 12 is found at 1, while
    // 13 moves on to 2. A value above the last entry gives the list's size, as 25 gives 3, so a
    // caller has to check the index before reading with it. On a page-break list the index is the
    // chapter counted from 0.
    const std::vector<int64_t> breaks = {5, 12, 20};
    const std::pair<int64_t, size_t> indexes[] = {{3, 0}, {5, 0}, {12, 1}, {13, 2}, {20, 2}, {25, 3}, {-4, 0}};
    for (const auto& [value, index] : indexes)
        EXPECT_EQ(CMKEPubEngine::queryIndex(breaks, value), index) << value;
    EXPECT_EQ(CMKEPubEngine::queryIndex({}, 7), 0u);
}

TEST_F(EPubEngineTest, BookWidePagesFromAPageBreakList)
{
    Open({6, 6, 6});
    // The list {5, 12, 20} means chapters of 5, 7 and 8 pages. Page 13 lies past 12, so it is page
    // 13 - 12 = 1 of chapter 3, at 13 / 20 = 0.65. The ends differ: page 1 has percent 0, not
    // 0.05, and page 20 keeps its book-wide number instead of becoming page 8. That still leads to
    // the right place, because gotoPosition follows percent 1 whatever the page says.
    const struct {
        std::vector<int64_t> list;
        int64_t page;
        int64_t chapter, inChapter;
        float percent;
        int64_t total;
    } cases[] = {
        {{5, 12, 20}, 13, 3, 1, 0.65f, 20},
        {{5, 12, 20}, 5, 1, 5, 0.25f, 20},
        {{5, 12, 20}, 20, 3, 20, 1.0f, 20},
        {{5, 12, 20}, 1, 1, 1, 0.0f, 20},
        {{5, 12, 20}, 6, 2, 1, 0.3f, 20},
        // Outside the book: its last or first page.
        {{5, 12, 20}, 99, 3, 20, 1.0f, 20},
        {{5, 12, 20}, -7, 1, 1, 0.0f, 20},
    };
    for (const auto& c : cases) {
        // The dictionary is both input and output: page goes in as a book-wide number and comes
        // back as the page within the chapter.
        pf::CValue position = Dictionary({{u"page", pf::CValue::Integer(c.page)}});
        m_engine->getPosfromPagesInfo(List(c.list), position);
        EXPECT_EQ(position.Get(u"chapter").AsInteger(), c.chapter) << c.page;
        EXPECT_EQ(position.Get(u"page").AsInteger(), c.inChapter) << c.page;
        EXPECT_FLOAT_EQ(static_cast<float>(position.Get(u"percent").AsReal()), c.percent) << c.page;
        EXPECT_EQ(position.Get(u"totalNumber").AsInteger(), c.total);
    }
    // No list, a marker, a list of another edition (short, long, unsorted,
    // negative, empty total): the percent alone.
    const std::vector<int64_t> unusable[] = {{}, {-1}, {5, 12}, {5, 12, 20, 30}, {12, 5, 20}, {-5, 2, 3}, {0, 0, 0}};
    for (const auto& list : unusable) {
        // Both values must come back as they went in, and the absent chapter shows that the list
        // was not used.
        pf::CValue position = Dictionary({{u"page", pf::CValue::Integer(4)}, {u"percent", pf::CValue::Real(0.5)}});
        m_engine->getPosfromPagesInfo(List(list), position);
        EXPECT_EQ(position.Get(u"page").AsInteger(), 4);
        EXPECT_TRUE(position.Get(u"chapter").IsNull());
        EXPECT_FLOAT_EQ(static_cast<float>(position.Get(u"percent").AsReal()), 0.5f);
    }
}

TEST_F(EPubEngineTest, PositionsFromPercents)
{
    Open({2, 2, 2, 2, 2, 2, 2});
    pf::CValue end = pf::CValue::Dictionary();
    EXPECT_TRUE(m_engine->getPosfromPercent(1.0f, end));
    EXPECT_EQ(end.Get(u"chapter").AsInteger(), 7);
    // Pages count from 1, so 0 is not a real page: at percent 1 only the chapter is settled here,
    // and gotoPosition finds the page itself.
    EXPECT_EQ(end.Get(u"page").AsInteger(), 0);
    pf::CValue start = pf::CValue::Dictionary();
    m_engine->getPosfromPercent(0.0f, start);
    EXPECT_EQ(start.Get(u"chapter").AsInteger(), 1);
    EXPECT_EQ(start.Get(u"page").AsInteger(), 1);
    // Between the two ends no chapter is filled in. gotoPosition does find one for the same
    // percent further down: with seven chapters, 0.5 * 7 = 3.5 lies in the fourth.
    pf::CValue middle = pf::CValue::Dictionary();
    m_engine->getPosfromPercent(0.5f, middle);
    EXPECT_TRUE(middle.Get(u"chapter").IsNull());

    // Percent 1 finds the book's last page whatever chapter and page say.
    auto page = KitEpubEngineScope::Page(1, 1);
    m_engine->gotoPosition(page.get(), Dictionary({{u"percent", pf::CValue::Real(1.0)},
                                                   {u"chapter", pf::CValue::Integer(2)},
                                                   {u"page", pf::CValue::Integer(1)}}));
    EXPECT_EQ(page->nPageNumber(), 7);
    EXPECT_FALSE(m_engine->canPageNext(page.get()));
    // Percent 0.5 lands in the book's middle chapter.
    auto half = KitEpubEngineScope::Page(1, 1);
    m_engine->gotoPosition(half.get(), Dictionary({{u"percent", pf::CValue::Real(0.5)}}));
    EXPECT_EQ(half->nPageNumber(), 4);
}

TEST_F(EPubEngineTest, PagingStepsAcrossChaptersAndBack)
{
    Open({5, 1, 9, 4});
    const std::vector<std::shared_ptr<CMKDocPageData>> forwards = WalkForwards();
    // Seven or more pages over four chapters mean that at least one chapter spans several pages,
    // so the loop below meets steps within a chapter as well as steps between chapters.
    ASSERT_GT(forwards.size(), 6u);
    // Chapter by chapter, pages from 1 up, flow positions ascending.
    for (size_t i = 1; i < forwards.size(); ++i) {
        const auto &a = Epub(forwards[i - 1]), &b = Epub(forwards[i]);
        if (a.nPageNumber() == b.nPageNumber()) {
            EXPECT_EQ(b.nPageNumberOfChapter(), a.nPageNumberOfChapter() + 1);
        } else {
            EXPECT_EQ(b.nPageNumber(), a.nPageNumber() + 1);
            EXPECT_EQ(b.nPageNumberOfChapter(), 1);
            EXPECT_EQ(b.flowPos().lMainIndex, 0);
        }
    }
    const auto& last = Epub(forwards.back());
    EXPECT_EQ(last.nPageNumber(), 4);
    EXPECT_FALSE(m_engine->canPageNext(forwards.back().get()));
    EXPECT_FALSE(m_engine->canPagePrevious(forwards.front().get()));
    // The second argument picks the step: 0 goes back, 1 goes forward and 2 finds the same page
    // again from its flow position. An unknown value such as 7 gives null, as does stepping off
    // either end of the book.
    EXPECT_EQ(m_engine->getDocPageDatafrom(forwards.front().get(), 0), nullptr);

    // Backwards from the last page: the same pages, the same starts.
    std::shared_ptr<CMKDocPageData> page = forwards.back();
    for (size_t i = forwards.size() - 1; i > 0; --i) {
        page = m_engine->getDocPageDatafrom(page.get(), 0);
        ASSERT_NE(page, nullptr) << i;
        const auto &got = Epub(page), &want = Epub(forwards[i - 1]);
        EXPECT_EQ(got.nPageNumber(), want.nPageNumber()) << i;
        EXPECT_EQ(got.nPageNumberOfChapter(), want.nPageNumberOfChapter()) << i;
        // Stepping into a chapter starts it at {0, 0}; within, the starts agree.
        if (want.nPageNumberOfChapter() > 1) {
            EXPECT_EQ(got.flowPos().lMainIndex, want.flowPos().lMainIndex) << i;
            EXPECT_EQ(got.flowPos().lSubIndex, want.flowPos().lSubIndex) << i;
        }
    }
    // The same page re-found from its flow position.
    const auto again = m_engine->getDocPageDatafrom(forwards[3].get(), 2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Epub(again).nPageNumberOfChapter(), Epub(forwards[3]).nPageNumberOfChapter());
    EXPECT_EQ(m_engine->getDocPageDatafrom(forwards[3].get(), 7), nullptr);
    // A chapter the book has not: nothing.
    const auto outside = KitEpubEngineScope::Page(9, 1);
    EXPECT_EQ(m_engine->getDocPageDatafrom(outside.get(), 1), nullptr);
    EXPECT_FALSE(m_engine->canPageNext(outside.get()));
}

// Long paragraphs broken across pages in long chapters: turning back from
// the book's last page lands on every start the forward turns made, inside
// paragraphs too, and nowhere else.
TEST_F(EPubEngineTest, BackwardTurnsLandOnTheForwardStarts)
{
    Open({24, 2, 31}, 47);
    const std::vector<std::shared_ptr<CMKDocPageData>> forwards = WalkForwards();
    ASSERT_GT(forwards.size(), 20u);
    // A sub index above 0 means that the page starts inside a paragraph. Without enough such pages
    // the comparison below would pass without testing the hard case.
    size_t insideParagraphs = 0;
    for (const auto& page : forwards)
        insideParagraphs += Epub(page).flowPos().lSubIndex > 0 ? 1 : 0;
    ASSERT_GT(insideParagraphs, 5u);
    std::vector<std::shared_ptr<CMKDocPageData>> back{forwards.back()};
    // The bound lets the backward walk grow one page longer than the forward one and then stops
    // it. A walk that finds extra pages therefore fails the size check below instead of running
    // on.
    while (m_engine->canPagePrevious(back.back().get()) && back.size() <= forwards.size()) {
        std::shared_ptr<CMKDocPageData> before = m_engine->getDocPageDatafrom(back.back().get(), 0);
        ASSERT_NE(before, nullptr) << back.size();
        back.push_back(before);
    }
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(back.size(), forwards.size());
    for (size_t i = 0; i < forwards.size(); ++i) {
        const auto &got = Epub(back[i]), &want = Epub(forwards[i]);
        EXPECT_EQ(got.nPageNumber(), want.nPageNumber()) << i;
        EXPECT_EQ(got.nPageNumberOfChapter(), want.nPageNumberOfChapter()) << i;
        // A chapter's first page starts at the chapter's start, whichever
        // item names it; the pages after it start where the forward turns did.
        if (want.nPageNumberOfChapter() > 1) {
            EXPECT_EQ(got.flowPos().lMainIndex, want.flowPos().lMainIndex) << i;
            EXPECT_EQ(got.flowPos().lSubIndex, want.flowPos().lSubIndex) << i;
        }
    }
}

TEST_F(EPubEngineTest, AtMostThreeChaptersStayLaidOut)
{
    Open({1, 1, 1, 1, 1});
    CMKEPubPage& flow = Flow();
    const pf::CSize size = pf::MakeSize(KitEpubEngineScope::kPageWidth, KitEpubEngineScope::kPageHeight);
    for (int c : {1, 2, 3})
        ASSERT_TRUE(flow.setParsedChapter(c, size));
    // A hit does not reorder: chapter 1 is still the oldest.
    ASSERT_TRUE(flow.setParsedChapter(1, size));
    ASSERT_TRUE(flow.setParsedChapter(4, size));
    EXPECT_EQ(flow.chapterParsed(), (std::vector<int32_t>{4, 3, 2}));
    // A chapter that the book does not have must fail without pushing out one that is laid out.
    EXPECT_FALSE(flow.setParsedChapter(9, size));
    EXPECT_EQ(flow.chapterParsed(), (std::vector<int32_t>{4, 3, 2}));
    flow.releaseChapter(3);
    EXPECT_EQ(flow.chapterParsed(), (std::vector<int32_t>{4, 2}));
    flow.releaseParsedChapter();
    EXPECT_TRUE(flow.chapterParsed().empty());
}

TEST_F(EPubEngineTest, PositionsRoundTripAndAnchors)
{
    Open({8, 8, 8});
    const std::vector<std::shared_ptr<CMKDocPageData>> pages = WalkForwards();
    ASSERT_GT(pages.size(), 6u);
    // The settings object is shared, so a list left in it could change the percents compared
    // below.
    CMKSettingData::sharedSetting()->setPagesBreakInfo(std::nullopt);
    for (size_t i : {size_t(0), size_t(2), pages.size() / 2, pages.size() - 1}) {
        pf::CValue position = pf::CValue::Dictionary();
        ASSERT_TRUE(m_engine->getPositionfromData(pages[i].get(), position));
        // In this dictionary page holds the chapter number, unlike the result of
        // getPosfromPagesInfo, where it is the page within the chapter.
        EXPECT_EQ(position.Get(u"page").AsInteger(), pages[i]->nPageNumber());
        EXPECT_EQ(position.Get(u"flowScale").AsReal(), 1.0);
        if (i == 0) {
            EXPECT_EQ(position.Get(u"percent").AsReal(), 0.0);
        }
        if (i == pages.size() - 1) {
            EXPECT_EQ(position.Get(u"percent").AsReal(), 1.0);
        }
        // The search starts from chapter 1, page 1, so for the later samples a gotoPosition that
        // did nothing would be noticed.
        auto found = KitEpubEngineScope::Page(1, 1);
        m_engine->gotoPosition(found.get(), position);
        EXPECT_EQ(found->nPageNumber(), pages[i]->nPageNumber()) << i;
        EXPECT_EQ(found->nPageNumberOfChapter(), Epub(pages[i]).nPageNumberOfChapter()) << i;
    }
    // A tag alone finds its page in chapter 1.
    auto tagged = KitEpubEngineScope::Page(2, 3);
    m_engine->gotoPosition(tagged.get(), Dictionary({{u"tag", pf::CValue::Text(u"p8")}}));
    // The descriptor started in chapter 2, so this shows that a tag without a chapter is not
    // looked up in the current one.
    EXPECT_EQ(tagged->nPageNumber(), 1);
    EXPECT_GT(tagged->nPageNumberOfChapter(), 1);
    auto chapterStart = KitEpubEngineScope::Page(2, 3);
    m_engine->gotoPosition(chapterStart.get(), Dictionary({{u"chapter", pf::CValue::Integer(3)}}));
    EXPECT_EQ(chapterStart->nPageNumber(), 3);
    EXPECT_EQ(chapterStart->nPageNumberOfChapter(), 1);
    // A chapter the book has not leaves the descriptor alone.
    auto unchanged = KitEpubEngineScope::Page(2, 2);
    m_engine->gotoPosition(unchanged.get(), Dictionary({{u"chapter", pf::CValue::Integer(40)}}));
    EXPECT_EQ(unchanged->nPageNumber(), 2);
    EXPECT_EQ(unchanged->nPageNumberOfChapter(), 2);
    EXPECT_EQ(m_engine->getReflowParaIndex(nullptr), 0);
}

TEST_F(EPubEngineTest, BookWideNumbersOnlyFromAListThatFits)
{
    Open({6, 6, 6});
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    // A book-wide number is the total before the chapter plus the page: chapter 2, page 3 gives 5
    // + 3 = 8, and 8 / 20 = 0.4. The first page has percent 0 rather than 1 / 20. The book has
    // three chapters, so only a list of three entries fits; the others give 0 for both numbers. A
    // percent of -1 marks cases where it is not compared.
    const struct {
        std::vector<int64_t> list;
        int32_t chapter, page;
        int64_t current, total;
        float percent;
    } cases[] = {
        {{5, 12, 20}, 2, 3, 8, 20, 0.4f},
        {{5, 12, 20}, 3, 8, 20, 20, 1.0f},
        {{5, 12, 20}, 1, 1, 1, 20, 0.0f},
        {{5, 12, 20}, 1, 4, 4, 20, 0.2f},
        // Another edition's list reads nothing past its end.
        {{5}, 3, 2, 0, 0, -1},
        {{5, 12, 20, 30, 44}, 3, 2, 0, 0, -1},
        {{-1}, 3, 2, 0, 0, -1},
    };
    for (const auto& c : cases) {
        settings->setPagesBreakInfo(c.list);
        auto page = KitEpubEngineScope::Page(c.chapter, c.page);
        pf::CValue position = pf::CValue::Dictionary();
        ASSERT_TRUE(m_engine->getPositionfromData(page.get(), position));
        EXPECT_EQ(position.Get(u"currentPageNumber").AsInteger(), c.current) << c.list.size();
        EXPECT_EQ(position.Get(u"totalNumber").AsInteger(), c.total);
        if (c.percent >= 0) {
            EXPECT_FLOAT_EQ(static_cast<float>(position.Get(u"percent").AsReal()), c.percent);
        }
    }
    EXPECT_TRUE(Flow().pageBreakListIgnored());
    settings->setPagesBreakInfo(std::nullopt);
}

TEST_F(EPubEngineTest, PageImagesAndTiles)
{
    Open({3, 3});
    auto page = KitEpubEngineScope::Page(2, 1);
    const pf::CImage image = m_engine->getPageImage(page.get());
    ASSERT_TRUE(image.IsValid());
    // At least the page width, not exactly it, which leaves room for more than one pixel per
    // point.
    EXPECT_GE(image.PixelWidth(), static_cast<int>(KitEpubEngineScope::kPageWidth));
    // Nothing laid out chapter 2 beforehand: drawing its page did that on the way.
    EXPECT_TRUE(Flow().isChapterParsed(2));
    EXPECT_EQ(page->dDocZoomScale(), 1.0f);
    // Ink: the page is not blank.
    int width = 0, height = 0;
    // The caller owns the returned buffer and hands it back through CMKPageBuffer::Free.
    uint8_t* pixels = Flow().getPageImageBytes(page.get(), &width, &height);
    ASSERT_NE(pixels, nullptr);
    size_t dark = 0;
    // Pixels are four bytes each with no padding between rows. Reading the first channel alone is
    // enough to tell dark text from a light page.
    for (int i = 0; i < width * height; ++i)
        dark += pixels[i * 4] < 128 ? 1 : 0;
    CMKPageBuffer::Free(pixels);
    EXPECT_GT(dark, 50u);

    // With clip type 1 the picture goes to PNG files named after the prefix and the tile's two
    // indexes, so the returned image is invalid even though the drawing worked.
    page->setNClipType(1);
    page->setPathOfImage(pf::FromUTF8(m_books.Folder().Path()));
    page->setPrefixOfImage(u"tile");
    EXPECT_FALSE(m_engine->getPageImage(page.get()).IsValid());
    EXPECT_TRUE(std::filesystem::exists(m_books.Folder().Join("tile_0_0.png")));

    const auto missing = KitEpubEngineScope::Page(2, 99);
    EXPECT_FALSE(m_engine->getPageImage(missing.get()).IsValid());
    const auto outside = KitEpubEngineScope::Page(0, 1);
    EXPECT_FALSE(m_engine->getPageImage(outside.get()).IsValid());
}

// Drawing a page of a chapter not laid out yet makes that page alone: the
// chapter's first page is not made on the way.
TEST_F(EPubEngineTest, DrawingAPageMakesThatPageAlone)
{
    Open({1, 12});
    // Stepping forward from page 2 proves that chapter 2 has a third page, or the count below
    // would mean nothing. The step also lays the chapter out, so the book is then closed and
    // opened afresh.
    const auto third = m_engine->getDocPageDatafrom(KitEpubEngineScope::Page(2, 2).get(), 1);
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(Epub(third).nPageNumber(), 2) << "chapter 2 has a page 3";
    m_engine->closeBook();
    Open({1, 12});
    IXEKDoc* doc = m_engine->book()->GetDocument();
    ASSERT_NE(doc, nullptr);
    // Only the growth of this counter matters. A difference of exactly 1 means that pages 1 and 2
    // of the chapter were not made on the way to page 3.
    const uint32_t before = doc->GetPageCountValue();
    auto page = KitEpubEngineScope::Page(2, 3);
    int width = 0, height = 0;
    uint8_t* pixels = Flow().getPageImageBytes(page.get(), &width, &height);
    EXPECT_NE(pixels, nullptr);
    CMKPageBuffer::Free(pixels);
    EXPECT_TRUE(Flow().isChapterParsed(2));
    EXPECT_EQ(doc->GetPageCountValue() - before, 1u);
}

TEST_F(EPubEngineTest, BookmarkTitleIsThePagesOwnChapter)
{
    Open({2, 2, 2});
    m_engine->createDocCatalog();
    ASSERT_NE(m_engine->getDocCatalog(), nullptr);
    m_engine->getDocCatalog()->getOutline();
    for (int32_t c = 1; c <= 3; ++c) {
        const auto page = KitEpubEngineScope::Page(c, 1);
        const auto title = m_engine->getBookMarkContentfromPage(page.get());
        const auto expected =
            std::dynamic_pointer_cast<CMKEPubCatalog>(m_engine->getDocCatalog())->getCatalogTextByChapterIndex(c);
        ASSERT_TRUE(expected.has_value()) << c;
        EXPECT_EQ(title, expected) << c;
    }
    // A fixed title is checked too, since the loop above would still pass if the catalog and the
    // bookmark were wrong in the same way.
    const auto two = KitEpubEngineScope::Page(2, 1);
    EXPECT_EQ(m_engine->getBookMarkContentfromPage(two.get()), std::optional<std::u16string>(u"Chapter Two"));
}

TEST_F(EPubEngineTest, PaginationPassCountsEveryChapter)
{
    Open({5, 1, 9, 4});
    const std::vector<std::shared_ptr<CMKDocPageData>> pages = WalkForwards();
    // Builds the running totals from the walk: a new chapter starts from the total before it, and
    // each page adds one. Chapters of 2, 1 and 3 pages would give {2, 3, 6}.
    std::vector<int64_t> expected;
    for (const auto& page : pages) {
        const size_t c = static_cast<size_t>(page->nPageNumber());
        if (expected.size() < c)
            expected.push_back(expected.empty() ? 0 : expected.back());
        ++expected.back();
    }
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setBEnablePagesBreak(true);
    PassListener listener;
    // The engine gets a plain pointer to a local object, so the delegate is cleared before the
    // listeners go out of scope.
    m_engine->setDelegate(&listener);
    m_engine->getPagesBreak(pf::CValue());
    EXPECT_EQ(listener.started, 1);
    ASSERT_EQ(listener.lists.size(), 1u);
    EXPECT_EQ(listener.lists[0], expected);
    EXPECT_EQ(listener.progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // The value is also 2 after a pass that could not open its book, so it tells that the pass is
    // over, not that it succeeded.
    EXPECT_EQ(m_engine->eGeneratePageBreak(), 2);

    // With the list, book-wide numbers; the last page is the last number.
    settings->setPagesBreakInfo(listener.lists[0]);
    pf::CValue position = pf::CValue::Dictionary();
    m_engine->getPositionfromData(pages.back().get(), position);
    EXPECT_EQ(position.Get(u"currentPageNumber").AsInteger(), static_cast<int64_t>(pages.size()));
    EXPECT_EQ(position.Get(u"percent").AsReal(), 1.0);

    // A list for the scale already exists: nothing counted.
    PassListener existing;
    existing.exists = true;
    m_engine->setDelegate(&existing);
    m_engine->getPagesBreak(pf::CValue());
    EXPECT_EQ(existing.lists, (std::vector<std::vector<int64_t>>{{-1003}}));
    // The delegate is asked for an existing list before the start is announced, so a pass that is
    // not needed never reports one.
    EXPECT_EQ(existing.started, 0);
    EXPECT_EQ(existing.askedScale, 1.0f);

    // Cancelled after the second chapter.
    PassListener cancelled;
    cancelled.cancelAt = 2;
    m_engine->setDelegate(&cancelled);
    m_engine->getPagesBreak(pf::CValue());
    // A cancelled pass hands over the code alone, never the totals of the chapters counted so far.
    EXPECT_EQ(cancelled.lists, (std::vector<std::vector<int64_t>>{{-1002}}));
    EXPECT_EQ(cancelled.progress.size(), 2u);
    m_engine->setDelegate(nullptr);
}

TEST_F(EPubEngineTest, PassThatCannotOpenItsBookEndsQuietly)
{
    int32_t result = 0;
    const std::u16string path = m_books.Write(KitEpubEngineScope::Book({2, 2}), "gone.epub");
    m_engine = KitEpubEngineScope::Open(path, &result);
    ASSERT_EQ(result, kMKOpened);
    // The engine's own book is already open. The pass opens the file again by its path, so
    // removing it makes the pass fail and leaves the engine as it was.
    std::filesystem::remove(pf::ToUTF8(path));
    // A cancelled pass leaves this shared switch off. It is set here so that the empty result
    // below comes from the missing file, not from a disabled pass.
    CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
    PassListener listener;
    m_engine->setDelegate(&listener);
    m_engine->getPagesBreak(pf::CValue());
    EXPECT_TRUE(listener.lists.empty());
    EXPECT_EQ(m_engine->eGeneratePageBreak(), 2);
    m_engine->setDelegate(nullptr);
}

// The reader's spacing reaches the pass: at a line spacing of 1.0 lines
// stand a natural line apart and paragraphs have nothing between them;
// settings above 50 (the book's own values) send the starting 1.0 and 0.5
// and count the same; 1.5 and 1.0 add half a line of pitch and 1.25 ems
// above and below each paragraph. The counts are those of this book (60
// short paragraphs) at 240 x 320 points; a change to line pitch or
// paragraph room moves them.
TEST_F(EPubEngineTest, ReaderSpacingDecidesThePassCount)
{
    struct Case {
        float lineSpace;
        float paraSpace;
        int64_t pages;
    } cases[] = {
        {1.0f, 0.5f, 11},
        {100.0f, 100.0f, 11},
        {1.5f, 1.0f, 18},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
        settings->setLineSpace(c.lineSpace);
        settings->setParaSpace(c.paraSpace);
        // The spacing is set before the book is opened, and each case opens a new one, so no
        // layout made with the former spacing is reused.
        Open({60}, 0);
        settings->setBEnablePagesBreak(true);
        PassListener listener;
        m_engine->setDelegate(&listener);
        m_engine->getPagesBreak(pf::CValue());
        m_engine->setDelegate(nullptr);
        ASSERT_EQ(listener.lists.size(), 1u) << c.lineSpace;
        // The book has a single chapter, so its one running total is also the page count of the
        // whole book.
        EXPECT_EQ(listener.lists[0], (std::vector<int64_t>{c.pages})) << c.lineSpace << " " << c.paraSpace;
        // Paging the book one page at a time agrees with the pass.
        EXPECT_EQ(static_cast<int64_t>(WalkForwards().size()), c.pages) << c.lineSpace;
        m_engine->closeBook();
        m_engine = nullptr;
    }
}

} // namespace ORVIA_UNITY_ID
