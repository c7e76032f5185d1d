/*
 * Checks how places in a chapter are turned into pages and into fractions of the chapter, and
 * back. Weights are running totals over the content items, and the percentage lookups work on
 * those totals alone. The page lookups use two ordered maps instead, one from positions to places
 * on pages and one from pages to their first positions. The tests fill these members by hand, so
 * no layout has to run.
 */
#include "Engine/EPUB/Layout/ChapterPositions.h"

#include <gtest/gtest.h>

#include "Engine/EPUB/Style/ContentRecords.h"

namespace ORVIA_UNITY_ID {

namespace {

// Without a text the item's data stays null, which the last item of the weights test relies on.
// The content takes ownership of the item.
void AddItem(EPKChapterContent& content, int type, const wchar_t* text = nullptr)
{
    auto item = std::make_unique<EPKContentItem>();
    item->type = type;
    if (text) {
        auto data = std::make_unique<EPKTextData>();
        data->text = CWideString(text);
        item->data = std::move(data);
    }
    content.items.push_back(std::move(item));
}

} // namespace

TEST(ChapterPositions, Weights)
{
    EPKChapterContent content;
    AddItem(content, EPKItemType::kBlockStart);             // 10
    AddItem(content, EPKItemType::kTextRun, L"hello");      // 5
    AddItem(content, EPKItemType::kPicture);                // 100
    AddItem(content, EPKItemType::kSvgPicture);             // 100
    AddItem(content, EPKItemType::kTablePartStart);         // 3
    AddItem(content, EPKItemType::kTablePartEnd);           // 3
    AddItem(content, EPKItemType::kListItemStart, L" 1. "); // 4
    content.items.push_back(nullptr);                       // stays 0
    AddItem(content, EPKItemType::kBlockEnd);               // 10
    AddItem(content, EPKItemType::kTextRun);                // no text: 0
    // An entry is the total up to and including its item. The null item gets 0 instead of the
    // running 225, yet the total goes on behind it: 225 + 10 = 235.
    std::vector<int64_t> expected = {10, 15, 115, 215, 218, 221, 225, 0, 235, 235};
    EXPECT_EQ(ComputeChapterWeights(content), expected);
}

TEST(ChapterPositions, PageLookups)
{
    EPKChapterLayout chapter;
    int page = 0;
    __EKFLOWPOSITION position;
    EXPECT_FALSE(chapter.PageOfPosition({0, 0}, page));
    EXPECT_FALSE(chapter.PositionOfPage(1, position));

    // The second number of a value is the page. Item 3 is split between pages 1 and 2 at offset
    // 40.
    chapter.positions[{0, 0}] = {1, 1, 0, 0};
    chapter.positions[{3, 0}] = {1, 1, 0, 10};
    chapter.positions[{3, 40}] = {1, 2, 0, 0};
    chapter.positions[{5, 0}] = {1, 3, 0, 0};
    chapter.pageStarts[1] = {0, 0};
    chapter.pageStarts[2] = {3, 40};
    chapter.pageStarts[3] = {5, 0};

    // The last entry at or before the position decides: {3, 39} falls back to {3, 0} on page 1. A
    // position before the first entry takes the first page.
    struct Case {
        __EKFLOWPOSITION position;
        int page;
    } cases[] = {
        {{0, 0}, 1},
        {{2, 7}, 1},
        {{3, 39}, 1},
        {{3, 40}, 2},
        {{3, 1000}, 2},
        {{4, 0}, 2},
        // offset -1: after everything of the preceding item
        {{4, -1}, 2},
        {{6, -1}, 3},
        {{99, 0}, 3},
        {{-5, 0}, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(chapter.PageOfPosition(c.position, page));
        EXPECT_EQ(page, c.page) << c.position.lMainIndex << "," << c.position.lSubIndex;
    }
    // Round trip: the start of every page lies on that page.
    for (const auto& [p, start] : chapter.pageStarts) {
        ASSERT_TRUE(chapter.PositionOfPage(p, position));
        ASSERT_TRUE(chapter.PageOfPosition(position, page));
        EXPECT_EQ(page, p);
    }
    // A page past the end answers with the start of the last page.
    ASSERT_TRUE(chapter.PositionOfPage(9, position));
    EXPECT_EQ(position.lMainIndex, 5);
}

TEST(ChapterPositions, Percentages)
{
    EPKChapterLayout chapter;
    __EKFLOWPOSITION position{7, 7};
    // Starting at -1 shows whether the call wrote its result. A chapter without weights still
    // succeeds and answers with its start.
    double fraction = -1;
    ASSERT_TRUE(chapter.PositionAtPercent(0.5, position));
    EXPECT_EQ(position.lMainIndex, 0);
    ASSERT_TRUE(chapter.PercentOfPosition({2, 0}, fraction));
    EXPECT_EQ(fraction, 0);

    chapter.weights = {10, 15, 115, 215, 225};
    struct Case {
        double fraction;
        // The item is the last whose total lies below the target, and the offset is the rest, cut
        // to a whole number. For 0.5 the target is 112.5: item 1 ends at 15, leaving 97. For 1.0
        // the target is 225, so item 3 is chosen with 225 - 215 = 10.
        int item, offset;
    } cases[] = {{0, 0, 0}, {-1, 0, 0}, {0.5, 1, 97}, {1.0, 3, 10}, {0.01, 0, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(chapter.PositionAtPercent(c.fraction, position));
        EXPECT_EQ(position.lMainIndex, c.item) << c.fraction;
        EXPECT_EQ(position.lSubIndex, c.offset) << c.fraction;
    }
    ASSERT_TRUE(chapter.PercentOfPosition({2, 0}, fraction));
    EXPECT_DOUBLE_EQ(fraction, 115.0 / 225);
    ASSERT_TRUE(chapter.PercentOfPosition({5, 0}, fraction));
    EXPECT_EQ(fraction, 1.0);
    ASSERT_TRUE(chapter.PercentOfPosition({-1, 0}, fraction));
    EXPECT_EQ(fraction, 0);
    // Percent of a found position is never past the fraction asked for by
    // more than one item's weight.
    for (double f = 0.05; f < 1; f += 0.05) {
        ASSERT_TRUE(chapter.PositionAtPercent(f, position));
        ASSERT_TRUE(chapter.PercentOfPosition(position, fraction));
        // The largest step between neighbouring totals is 100, from 15 to 115 for instance; 1e-9
        // allows for rounding.
        EXPECT_LE(fraction - f, 100.0 / 225 + 1e-9) << f;
    }

    EPKChapterLayout single;
    // No total lies below the target here, even at 1.0, so the answer is offset 0 and not 10.
    single.weights = {10};
    ASSERT_TRUE(single.PositionAtPercent(1.0, position));
    EXPECT_EQ(position.lMainIndex, 0);
    EXPECT_EQ(position.lSubIndex, 0);
}

}  // namespace ORVIA_UNITY_ID
