/*
 * Checks a paragraph assembled from positioned runs, and the mapping between points on a page and
 * text offsets. The runs are laid end to end in the order they were added, whatever their page,
 * and that order gives every offset. Most tests start from the same four runs and compare the
 * answers with values worked out by hand. Outputs are preset to odd values to show which calls
 * write them and which leave them alone.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <set>

#include "Engine/VELM/Structure/DerivedParagraph.h"

namespace ORVIA_UNITY_ID {

namespace {

CXEKHtmlText* Run(const wchar_t* text) { return new CXEKHtmlText(text, 0, 0); }

// Runs on pages 1 and 2: "hello" at (10,10)-(50,20) and "world" at
// (10,30)-(50,40) on page 1, "abc" at (0,0)-(30,10) on page 2, "de" at
// (100,100)-(120,110) on page 1.
void Fill(CXEKDerivedParagraph& paragraph)
{
    // Lengths 5, 5, 3 and 2 put the runs at offsets 0, 5, 10 and 13, with a total of 15.
    EXPECT_EQ(paragraph.AddRun(Run(L"hello"), 1, {10, 10, 50, 20}), 0);
    EXPECT_EQ(paragraph.AddRun(Run(L"world"), 1, {10, 30, 50, 40}), 0);
    EXPECT_EQ(paragraph.AddRun(Run(L"abc"), 2, {0, 0, 30, 10}), 0);
    EXPECT_EQ(paragraph.AddRun(Run(L"de"), 1, {100, 100, 120, 110}), 0);
}

} // namespace

TEST(DerivedParagraphTest, RunsAddUpAndFinishEndsTheLine)
{
    CXEKDerivedParagraph paragraph;
    EXPECT_EQ(paragraph.GetItems(), nullptr);
    // A null run makes the list and nothing else.
    EXPECT_EQ(paragraph.AddRun(nullptr, 1, {}), 0);
    ASSERT_NE(paragraph.GetItems(), nullptr);
    EXPECT_TRUE(paragraph.GetRecords().empty());
    EXPECT_EQ(paragraph.GetTotalLength(), 0);
    Fill(paragraph);
    EXPECT_EQ(paragraph.GetTotalLength(), 15);
    paragraph.Finish();
    // Finish adds a line end to the last run, so the total grows from 15 to 16.
    EXPECT_EQ(paragraph.GetTotalLength(), 16);
    EXPECT_STREQ(static_cast<const CXEKHtmlText*>(paragraph.GetItems()->back())->text.GetString(), L"de\n");
    std::set<int32_t> ids;
    paragraph.CollectIds(ids);
    // Three runs lie on page 1, yet the set holds each page ID once.
    EXPECT_EQ(ids, (std::set<int32_t>{1, 2}));
    EXPECT_EQ(paragraph.FreeItems(), 0);
    EXPECT_EQ(paragraph.GetItems(), nullptr);
    EXPECT_TRUE(paragraph.GetRecords().empty());
    EXPECT_EQ(paragraph.GetTotalLength(), 0);

    CXEKDerivedParagraph empty;
    // With no run to carry the line end, Finish adds nothing and makes no list.
    empty.Finish();
    EXPECT_EQ(empty.GetTotalLength(), 0);
    EXPECT_EQ(empty.GetItems(), nullptr);
}

TEST(DerivedParagraphTest, OffsetAtPoint)
{
    CXEKDerivedParagraph paragraph;
    Fill(paragraph);
    // The offset is the start of the run found, not the character under the point: (20,35) lies in
    // "world" and gives 5. Near "de" the answer is 5 + 5 + 3 = 13, since "abc" on page 2 counts
    // too. The point (0,20) is equally far from the corners (10,10) and (10,30).
    const struct {
        const char* name;
        int32_t pageID;
        double x;
        double y;
        bool found;
        double distance;
        int32_t offset;
    } cases[] = {
        {"inside the second run of the page", 1, 20, 35, true, 0, 5},
        {"nearest top-left corner, counting runs of other pages", 1, 101, 99, true, std::hypot(1.0, 1.0), 13},
        {"a tie goes to the earlier run", 1, 0, 20, true, std::hypot(10.0, 10.0), 0},
        {"page without runs", 3, 5, 5, false, DBL_MAX, 0},
        {"page ID 0 leaves the outputs", 0, 5, 5, false, -7, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double distance = -7;
        int32_t offset = -7;
        EXPECT_EQ(paragraph.OffsetAtPoint(c.pageID, c.x, c.y, &distance, &offset), c.found);
        EXPECT_DOUBLE_EQ(distance, c.distance);
        EXPECT_EQ(offset, c.offset);
    }
}

TEST(DerivedParagraphTest, PointOfOffset)
{
    CXEKDerivedParagraph paragraph;
    Fill(paragraph);
    // A point stays on the run's left edge and moves down its height by the share of characters
    // passed. Offset 7 is 2 of 5 into "world": 30 + 10 * 2 / 5 = 34. Offset 14 is 1 of 2 into
    // "de": 100 + 10 / 2 = 105.
    const struct {
        uint32_t offset;
        int32_t pageID;
        CDoubleVector point;
    } cases[] = {
        {0, 1, {10, 10}},
        {5, 1, {10, 30}},
        {7, 1, {10, 34}},
        {11, 2, {0, 10.0 / 3}},
        {14, 1, {100, 105}},
        // Past the end the outputs stay cleared.
        {15, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        int32_t pageID = -1;
        CDoubleVector point(-1, -1);
        EXPECT_EQ(paragraph.PointOfOffset(c.offset, &pageID, &point), 0);
        EXPECT_EQ(pageID, c.pageID);
        EXPECT_DOUBLE_EQ(point.x, c.point.x);
        EXPECT_DOUBLE_EQ(point.y, c.point.y);
    }
    // Runs without text hold no offset.
    CXEKDerivedParagraph empty;
    EXPECT_EQ(empty.AddRun(new CXEKHtmlPageBreak(), 4, {1, 1, 2, 2}), 0);
    int32_t pageID = -1;
    CDoubleVector point(-1, -1);
    EXPECT_EQ(empty.PointOfOffset(0, &pageID, &point), 0);
    // Page 0 and not 4: the page break has no text, so not even offset 0 falls in it.
    EXPECT_EQ(pageID, 0);
    EXPECT_EQ(point, CDoubleVector(0, 0));
}

TEST(DerivedParagraphTest, PageQueriesAndFixedAnswers)
{
    CXEKDerivedParagraph paragraph;
    Fill(paragraph);
    EXPECT_TRUE(paragraph.HasFragmentOnPage(2));
    EXPECT_TRUE(paragraph.FirstFragmentOnPage(2));
    EXPECT_FALSE(paragraph.HasFragmentOnPage(3));
    EXPECT_FALSE(paragraph.HasFragmentOnPage(0));
    int32_t offset = -1;
    EXPECT_TRUE(paragraph.OffsetOfPage(2, &offset));
    // The answer is 0 although "abc" starts at offset 10 of the paragraph, so a caller must not
    // take it as a position among all runs.
    EXPECT_EQ(offset, 0);
    offset = -1;
    EXPECT_FALSE(paragraph.OffsetOfPage(3, &offset));
    EXPECT_EQ(offset, -1);
    int32_t pageID = 0;
    EXPECT_EQ(paragraph.PieceActionAt(nullptr, 0, &pageID, 0), 3);
    EXPECT_FALSE(paragraph.PieceHitAt(0, 1, 0, {}, &offset));
    EXPECT_FALSE(paragraph.EndsWithBreak());
    EXPECT_EQ(paragraph.PieceAtOffset(0), nullptr);
    XEKHtmlItemList* items = paragraph.GetItems();
    // The list already made from runs must survive this call, pointer and all.
    paragraph.BuildItems(nullptr, 0);
    EXPECT_EQ(paragraph.GetItems(), items);
}

}  // namespace ORVIA_UNITY_ID
