/*
 * Checks what a text book's engine hands out: the pixels of a drawn page, search hits, highlight
 * rectangles and selected text. Tests open books from byte strings, lay out a page or run a
 * search, and compare the outcome with values worked out from those bytes. Offsets count bytes of
 * the file, while matchbegin counts characters of the hit's context. Line geometry is in layout
 * pixels and goes through View before it meets rectangles or points, which are in view points. A
 * search keeps its progress in the dictionary given to searchingFor, so the same dictionary goes
 * in again until isEnd is set.
 */
#include "Classes/Kit/Engines/TXT/TXTFlow.h"

#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitTxtBooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

class TXTFlowTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
    // without its books.
    void SetUp() override { ASSERT_TRUE(m_books.Ready()); }

    std::unique_ptr<CMKTXTEngine> Open(const std::string& bytes)
    {
        int32_t result = 0;
        auto engine = m_books.Open(bytes, &result);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns an engine.
        EXPECT_EQ(result, kMKOpened);
        return engine;
    }

    // Asks for the next page (1) after a descriptor that only carries the start of the text, which
    // yields the book's first page. The cast gives null for any other kind of page data, so
    // callers check the result before using it.
    static std::shared_ptr<CMKTXTDocPageData> FirstPage(CMKTXTEngine& engine, double width = 320, double height = 480)
    {
        return std::dynamic_pointer_cast<CMKTXTDocPageData>(
            engine.getDocPageDatafrom(KitTxtPageAt(engine.fileStartPos(), width, height).get(), 1));
    }

    // Every hit of a search from the start to the end of the book.
    static std::vector<pf::CValue> SearchAll(CMKTXTEngine& engine, const std::u16string& text)
    {
        std::vector<pf::CValue> hits;
        pf::CValue search = pf::CValue::Dictionary();
        search.Set(u"title", pf::CValue::Text(text));
        // The engine decides when the search is over, so the count only stops a search that never
        // sets isEnd from hanging the test run.
        for (int guard = 0; guard < 10000; ++guard) {
            engine.searchingFor(search);
            // The array holds the hits of the latest call alone, so they must be copied out before
            // the next call.
            const pf::CValue found = search.Get(u"searchResultsArray");
            for (size_t i = 0; i < found.Count(); ++i)
                hits.push_back(found.At(i));
            if (search.Get(u"isEnd").AsBool())
                return hits;
        }
        ADD_FAILURE() << "the search does not end";
        return hits;
    }

    // Layout pixels of the page to view points (phone: scale 2).
    static pf::CPoint View(double x, double y)
    {
        // Halves the pixel and adds the page margin, which is kept in view points: pixel 100
        // becomes 50 plus nMarginX.
        const auto settings = CMKSettingData::sharedSetting();
        return pf::MakePoint(x / 2 + settings->nMarginX(), y / 2 + settings->nMarginY());
    }

    // Members are built in this order and destroyed in reverse, so m_books is set up and torn down
    // while m_kit still exists.
    KitScope m_kit;
    KitTxtEngineScope m_books;
};

// Counts the pixels that are not white. The mask drops the top byte of each 32-bit pixel, so
// 0xFFFFFFFF and 0x00FFFFFF both count as blank. The buffer must hold width times height such
// pixels.
size_t InkOf(const uint8_t* pixels, int width, int height)
{
    size_t ink = 0;
    const auto* words = reinterpret_cast<const uint32_t*>(pixels);
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i)
        ink += (words[i] & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
    return ink;
}

} // namespace

TEST_F(TXTFlowTest, DrawsThePageGlyphs)
{
    auto engine = Open("Some words on a page.\n\u4E2D\u6587 text\n");
    auto page = FirstPage(*engine);
    ASSERT_NE(page, nullptr);
    int width = 0, height = 0;
    uint8_t* pixels = engine->txtFlow()->getPageImageBytes(page.get(), &width, &height);
    ASSERT_NE(pixels, nullptr);
    // The page is 320 by 480 view points, and at scale 2 that makes 640 by 960 pixels.
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 960);
    EXPECT_GT(InkOf(pixels, width, height), 500u);
    // The caller owns the returned pixels and gives them back through CMKPageBuffer, once for each
    // successful call.
    CMKPageBuffer::Free(pixels);
    EXPECT_TRUE(engine->getPageImage(page.get()).IsValid());

    // Line feeds alone draw nothing and still succeed.
    auto feeds = Open("\n\n\n\n\n");
    auto blank = FirstPage(*feeds);
    ASSERT_NE(blank, nullptr);
    pixels = feeds->txtFlow()->getPageImageBytes(blank.get(), &width, &height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(InkOf(pixels, width, height), 0u);
    CMKPageBuffer::Free(pixels);

    // A file marked UTF-8 whose every line fails to decode keeps no text on
    // its first page: the page still draws, blank, as any empty page does.
    auto dirty = Open("\xEF\xBB\xBF" "BOM \xFF\x05" "first line\nsecond \x96\x96\x91\x9A\n");
    auto skipped = FirstPage(*dirty);
    ASSERT_NE(skipped, nullptr);
    EXPECT_TRUE(skipped->pageTextData()->charInfoVec.empty());
    pixels = dirty->txtFlow()->getPageImageBytes(skipped.get(), &width, &height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(InkOf(pixels, width, height), 0u);
    CMKPageBuffer::Free(pixels);

    // Another descriptor, or a size no buffer may have, gives no image.
    CMKDocPageData plain;
    EXPECT_EQ(engine->txtFlow()->getPageImageBytes(&plain, &width, &height), nullptr);
    // At scale 2 this asks for 2,000,000 pixels each way, or 16 TB at four bytes a pixel. It
    // borrows the laid-out text of the good page, so missing text cannot be the cause of the null.
    auto huge = KitTxtPageAt(0, 1e6, 1e6);
    huge->setPageTextData(page->pageTextData());
    EXPECT_EQ(engine->txtFlow()->getPageImageBytes(huge.get(), &width, &height), nullptr);
}

TEST_F(TXTFlowTest, SearchContext)
{
    // The context keeps up to 20 characters on each side of the match, stops at line ends, and
    // shows a cut with three dots. In the second case 25 letters come before QQ, so the first 5
    // are dropped: start is 5, and begin is 3 dots plus 20 letters, 23.
    const struct {
        std::string bytes;
        std::u16string title;
        std::u16string context;
        int64_t begin, start;
    } cases[] = {
        {"xxab", u"ab", u"xxab", 2, 0},
        {"abcdefghijklmnopqrstuvwxyQQ", u"QQ", u"...fghijklmnopqrstuvwxyQQ", 23, 5},
        {"abcde\nfgQQ", u"QQ", u"fgQQ", 2, 6},
        {"abcde\rfgQQ", u"QQ", u"fgQQ", 2, 6},
        {"QQ rest\nmore", u"QQ", u"QQ rest", 0, 0},
        {"QQ rest\r\nmore", u"QQ", u"QQ rest", 0, 0},
        {"QQabcdefghijklmnopqrstuvwxy", u"QQ", u"QQabcdefghijklmnopqrst...", 0, 0},
        // Offsets count the file's bytes.
        {"\xE4\xB8\xAD\xE6\x96\x87\n\xE5\xAD\x97QQ", u"QQ", u"\u5B57QQ", 1, 7},
    };
    // Every case holds its title exactly once, so a second hit would mean a match was reported
    // twice.
    for (const auto& c : cases) {
        auto engine = Open(c.bytes);
        const std::vector<pf::CValue> hits = SearchAll(*engine, c.title);
        ASSERT_EQ(hits.size(), 1u) << c.bytes;
        EXPECT_EQ(hits[0].Get(u"contentText").AsText(), c.context) << c.bytes;
        EXPECT_EQ(hits[0].Get(u"matchbegin").AsInteger(), c.begin) << c.bytes;
        EXPECT_EQ(hits[0].Get(u"matchlength").AsInteger(), static_cast<int64_t>(c.title.size()));
        EXPECT_EQ(hits[0].Get(u"startOffset").AsInteger(), c.start) << c.bytes;
        EXPECT_EQ(hits[0].Get(u"text").AsText(), c.title);
    }
}

TEST_F(TXTFlowTest, SearchFindsEveryMatchOnceAcrossBlocks)
{
    // Words of varying length, so that the blocks (cut just after a space)
    // end inside the needle now and then.
    std::string bytes;
    // Byte offsets of the needles in book order, taken just before each needle is appended. The
    // first word is one letter and a space, so the first needle is at 2.
    std::vector<int32_t> expected;
    for (int i = 0; i < 400; ++i) {
        // Word lengths run from 1 to 13 in a mixed order: 1, 8, 2, 9 and so on.
        bytes += std::string(1 + (i * 7) % 13, 'a') + " ";
        if (i % 5 == 0) {
            expected.push_back(static_cast<int32_t>(bytes.size()));
            bytes += "needle-in-the-haystack ";
        }
    }
    // Each size is larger than the 22 characters of the needle. The small ones force many cuts,
    // and 3000 leaves few.
    for (int32_t block : {50, 64, 97, 3000}) {
        auto engine = Open(bytes);
        engine->setPageBlockSize(block);
        const std::vector<pf::CValue> hits = SearchAll(*engine, u"needle-in-the-haystack");
        std::vector<int32_t> found;
        for (const pf::CValue& hit : hits) {
            const int64_t start = hit.Get(u"startOffset").AsInteger();
            const int64_t begin = hit.Get(u"matchbegin").AsInteger();
            const std::u16string context = hit.Get(u"contentText").AsText();
            // The leading dots are counted in matchbegin but are not in the file, so they come off
            // again. A needle at 100 with 20 characters kept before it gives start 80 and begin
            // 23, and 80 + 23 - 3 is 100. The text is ASCII, so characters and bytes agree.
            const int64_t dots = context.rfind(u"...", 0) == 0 ? 3 : 0;
            found.push_back(static_cast<int32_t>(start + begin - dots));
        }
        // Comparing whole lists in order catches a needle lost at a cut as well as one found by
        // two neighbouring blocks.
        EXPECT_EQ(found, expected) << "block " << block;
    }
}

TEST_F(TXTFlowTest, SearchEnds)
{
    // The first 5000 bytes hold no space at which a block could be cut, so the search has to get
    // past blocks without a break.
    auto engine = Open(std::string(5000, 'z') + " tail");
    engine->setPageBlockSize(1000);
    pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::Text(u"tail"));
    int calls = 0;
    do {
        engine->searchingFor(search);
        // Fails the test instead of looping for good if the offset stops moving forward.
        ASSERT_LT(++calls, 100);
    } while (!search.Get(u"isEnd").AsBool());
    // The offset ends at the file's length, 5005 here, not at the last match.
    EXPECT_EQ(search.Get(u"offset").AsInteger(), engine->totalFileLength());
    EXPECT_EQ(search.Get(u"searchResultsArray").Count(), 1u);

    // From past the end, or with a text longer than the last block: the end.
    pf::CValue past = pf::CValue::Dictionary();
    past.Set(u"title", pf::CValue::Text(u"tail"));
    past.Set(u"offset", pf::CValue::Integer(1 << 30));
    engine->searchingFor(past);
    EXPECT_TRUE(past.Get(u"isEnd").AsBool());
    auto tiny = Open("ab");
    pf::CValue longer = pf::CValue::Dictionary();
    longer.Set(u"title", pf::CValue::Text(u"abc"));
    tiny->searchingFor(longer);
    EXPECT_TRUE(longer.Get(u"isEnd").AsBool());
    EXPECT_EQ(longer.Get(u"searchResultsArray").Count(), 0u);
    // No title: nothing happens.
    pf::CValue empty = pf::CValue::Dictionary();
    engine->searchingFor(empty);
    EXPECT_TRUE(empty.Get(u"isEnd").IsNull());
}

TEST_F(TXTFlowTest, HighlightsMatchesOnThePage)
{
    auto engine = Open("mark the words and mark them again\nmark\n");
    auto page = FirstPage(*engine);
    ASSERT_NE(page, nullptr);
    pf::CValue position = pf::CValue::Dictionary();
    // The pointer becomes a CMKDocPageData pointer before it becomes void, because a void pointer
    // may only be cast back to the type it was made from.
    position.Set(u"Current", pf::CValue::Object(std::static_pointer_cast<void>(std::shared_ptr<CMKDocPageData>(page))));
    position.Set(u"text", pf::CValue::Text(u"mark"));
    const pf::CValue rects = engine->txtFlow()->getRectsfromPosition(position);
    ASSERT_EQ(rects.Count(), 3u);
    // Held in a local so that the pointer RectValue returns refers to a value that is still alive.
    const pf::CValue firstValue = rects.At(0);
    const pf::CRectValue* first = firstValue.RectValue();
    ASSERT_NE(first, nullptr);
    // The match at the page's first character starts at the line's left.
    const __MP_LINEINFO& line = page->pageTextData()->lineInfoVec.front();
    EXPECT_DOUBLE_EQ(first->x, View(line.dStart, 0).x);
    EXPECT_GT(first->width, 0);
    EXPECT_GT(first->height, 0);
    // Four letters of the Latin face are narrower than the line.
    EXPECT_LT(first->width, View(line.dEnd, 0).x - first->x);
    // Another descriptor: nothing.
    CMKDocPageData plain;
    EXPECT_EQ(engine->txtFlow()->getSearchResultRectsFromData(position, &plain), nullptr);
}

TEST_F(TXTFlowTest, SelectAllWordsAndRanges)
{
    std::string bytes;
    for (int i = 0; i < 10; ++i)
        bytes += "line" + std::to_string(i) + "\n";
    auto engine = Open(bytes);
    auto page = FirstPage(*engine);
    ASSERT_NE(page, nullptr);
    const auto& lines = page->pageTextData()->lineInfoVec;
    ASSERT_EQ(lines.size(), 10u);

    pf::CPoint start, end;
    // With the last argument true the point does not matter: the whole page is selected, with one
    // rectangle per line. start and end come back as points inside the first and the last of them.
    auto all = engine->txtFlow()->getWordByPoint(page.get(), {}, &start, &end, true);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->textRectArray()->size(), 10u);
    EXPECT_TRUE(pf::Contains(all->textRectArray()->front(), start));
    EXPECT_TRUE(pf::Contains(all->textRectArray()->back(), end));
    EXPECT_EQ(*all->strContent(), pf::FromUTF8(bytes));

    // From the page start to the middle of the third line.
    const pf::CPoint third = View((lines[2].dStart + lines[2].dEnd) / 2, lines[2].dBaseline - 1);
    auto head = engine->txtFlow()->selectTextFromPageStart(page.get(), third);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->textRectArray()->size(), 3u);
    // Only the two full lines, 6 characters each, are compared. How much of the third is taken
    // depends on glyph widths.
    EXPECT_EQ(head->strContent()->substr(0, 12), u"line0\nline1\n");
    auto tail = engine->txtFlow()->selectTextToPageEnd(page.get(), View(lines[8].dStart, lines[8].dBaseline - 1));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->textRectArray()->size(), 2u);
    EXPECT_EQ(*tail->strContent(), u"line8\nline9\n");

    // A word pick on a run of Chinese takes the whole run on its line.
    auto mixed = Open("ab \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE5\x9B\xBD cd\n");
    auto mixedPage = FirstPage(*mixed);
    ASSERT_NE(mixedPage, nullptr);
    const auto& chars = mixedPage->pageTextData()->charInfoVec;
    ASSERT_GT(chars.size(), 5u);
    const __MP_LINEINFO& row = mixedPage->pageTextData()->lineInfoVec.front();
    // In the decoded text "ab " fills indexes 0 to 2, so index 4 is the second ideograph. Picking
    // there shows that the word grows both to the left and to the right.
    auto word = mixed->txtFlow()->getWordByPoint(mixedPage.get(), View(chars[4].x + 2, row.dBaseline - 2), &start,
                                                 &end, false);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(*word->strContent(), u"\u4E2D\u6587\u5B57\u56FD");
    ASSERT_EQ(word->textRectArray()->size(), 1u);
    // A point below every line: nothing.
    EXPECT_EQ(mixed->txtFlow()->getWordByPoint(mixedPage.get(), pf::MakePoint(10, 10000), &start, &end, false),
              nullptr);
}

TEST_F(TXTFlowTest, SearchStartsStayInsideTheTextAfterBadBytes)
{
    // GB 18030 read from UTF-8 with stray bytes: the context of a hit reaches
    // back over bytes that did not decode, which its start must skip rather
    // than count back past the file's start.
    std::ifstream in(std::string(ORVIA_SOURCE_DIR) + "/fuzz/corpus/kit_txt_file/seed-search-before-bad-bytes",
                     std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty, and the loops below would then pass without
    // checking a single hit.
    ASSERT_FALSE(bytes.empty());
    // Different block sizes move the cuts, so the contexts meet the undecodable bytes at different
    // distances.
    for (int32_t block : {64, 247, 3000}) {
        auto engine = Open(bytes);
        engine->setPageBlockSize(block);
        for (const std::u16string word : {u"ed ", u"Eng", u"ish", u"\u3002"}) {
            for (const pf::CValue& hit : SearchAll(*engine, word)) {
                const int64_t start = hit.Get(u"startOffset").AsInteger();
                EXPECT_GE(start, 0) << block;
                EXPECT_LE(start, engine->totalFileLength()) << block;
            }
        }
    }
}

}  // namespace ORVIA_UNITY_ID
