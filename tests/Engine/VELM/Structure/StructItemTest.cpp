/*
 * Checks how a paragraph turns the children of its page fragments into a flat list of items, and
 * how character offsets then map to children, points, pages and actions. A test fills a paragraph
 * with text doubles and markers through AddFragment, then calls BuildItems with the page holder,
 * because the lookups by offset and point fail until the items exist. Offsets run on across
 * fragments, so a child's first offset is the sum of the lengths before it. The expected numbers
 * come from the text lengths and boxes given in each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Structure/FragmentElement.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/Story.h"
#include "support/velm/VelmOpenedBook.h"
#include "support/velm/VelmStoryDoubles.h"

namespace ORVIA_UNITY_ID {

namespace {

// An ID that none of the book's two pages is expected to have, used for fragments whose page
// cannot be fetched.
constexpr int32_t kMissingPage = 999;

// Opens a book of two identical pages, which tests tell apart by the IDs and page pointers fetched
// in the constructor.
class StructItemTest : public ::testing::Test {
protected:
    StructItemTest() : m_book({Page(), Page()}), m_pages(static_cast<CXEKDoc*>(m_book.Doc()))
    {
        // Pages are asked for by an index that starts at 1, and the call writes the page's ID
        // through its second argument. Fragments must be given these IDs, not the indexes.
        m_page1 = m_pages.GetPageByIndex(1, &m_id1);
        m_page2 = m_pages.GetPageByIndex(2, &m_id2);
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_NE(m_page1, nullptr);
        EXPECT_NE(m_page2, nullptr);
    }

    static VelmBookPage Page()
    {
        VelmBookPage page;
        page.res = "<Paths><Path ID='11' Fill='true'><Rect>0 0 20 20</Rect></Path></Paths>";
        page.content = "<Layer><PageBlock ID='90'><PageObject ID='101' BaseRef='11'/></PageBlock></Layer>";
        return page;
    }

    // A fragment of the page, holding the children, added to the paragraph.
    static void AddFragment(CXEKStructItem& paragraph, int32_t pageID, std::vector<CXEKNode*> children)
    {
        // A new paragraph has no fragment list, so the first call creates it and later calls
        // append to it. The order of the calls is therefore the order of the fragments in the
        // paragraph.
        if (paragraph.fragment == nullptr)
            paragraph.fragment = new std::vector<CXEKFragment*>();
        auto* fragment = new CXEKFragment();
        fragment->pageID = pageID;
        paragraph.fragment->push_back(fragment);
        for (CXEKNode* child : children) {
            // Inserting at the current child count appends, so the children keep the order of the
            // vector, on which all expected offsets depend. The parent is set in a step of its own
            // after the insertion.
            EXPECT_EQ(fragment->EnsureElement()->InsertChild(fragment->GetChildCount(), child), 0);
            child->SetParent(fragment);
        }
    }

    static CXEKMarker* Marker(int type, int value)
    {
        auto* marker = new CXEKMarker();
        marker->type = type;
        marker->value = value;
        return marker;
    }

    // Puts brackets around each item so that item borders show: a child with the pieces "de" and
    // "f" gives "[de][f]", not "[def]". An item that is neither text nor a page break shows as
    // "[?]".
    static std::wstring Texts(const XEKHtmlItemList* items)
    {
        std::wstring out;
        for (const CXEKHtmlItem* item : *items) {
            out += L'[';
            if (item->GetKind() == kXEKItemText)
                out += static_cast<const CXEKHtmlText*>(item)->text.GetString();
            else
                out += item->GetKind() == kXEKItemPageBreak ? L"page" : L"?";
            out += L']';
        }
        return out;
    }

    // Must stay declared before m_pages: members are built in this order, and the page holder is
    // made from this book's document. Destruction runs the other way, so the holder goes first.
    VelmOpenedBook m_book;
    CXEKPageHolder m_pages;
    int32_t m_id1 = 0;
    int32_t m_id2 = 0;
    CXEKPage* m_page1 = nullptr;
    CXEKPage* m_page2 = nullptr;
};

// Breaks inside a paragraph go, a line feed ends it, pages that cannot be
// had give nothing; each character still leads back to the child that made
// it, page breaks dropped before it or not.
TEST_F(StructItemTest, BuildItemsKeepsEveryCharacterWithItsChild)
{
    CXEKStructItem paragraph;
    auto* a = new StoryTextDouble({L"abc"}, {10, 10, 20, 40});
    auto* b = new StoryTextDouble({L"de", L"f"}, {10, 50, 20, 80});
    auto* c = new StoryTextDouble({L"zz"}, {0, 0, 5, 5});
    auto* d = new StoryTextDouble({L"gh"}, {5, 5, 15, 25});
    // A count an earlier build left must not survive a page that is gone.
    c->AdjustCollectedCount(2);
    AddFragment(paragraph, m_id1, {a, Marker(CXEKMarker::kNewPage, 1), b});
    AddFragment(paragraph, kMissingPage, {c});
    AddFragment(paragraph, m_id2, {d});
    paragraph.BuildItems(&m_pages, 0);
    ASSERT_NE(paragraph.GetItems(), nullptr);
    EXPECT_EQ(Texts(paragraph.GetItems()), L"[abc][de][f][gh][\n]");
    // 3 for "abc", 3 for "de" and "f", 2 for "gh" and 1 for the added line feed; the dropped page
    // break and the missing page add nothing.
    EXPECT_EQ(paragraph.GetTotalLength(), 9);
    EXPECT_FALSE(paragraph.EndsWithBreak());
    EXPECT_EQ(c->GetCollectedCount(), 0);
    // The closing line feed is not part of the child's own count, although offset 8, where it
    // sits, still leads to this child.
    EXPECT_EQ(d->GetCollectedCount(), 2);
    const CXEKNode* owners[] = {a, a, a, b, b, b, d, d, d};
    for (uint32_t offset = 0; offset < std::size(owners); ++offset)
        EXPECT_EQ(paragraph.PieceAtOffset(offset), owners[offset]) << offset;
    // The total length is already out of range, as offsets start at 0.
    EXPECT_EQ(paragraph.PieceAtOffset(9), nullptr);
    // Built once: a second build keeps the items.
    XEKHtmlItemList* items = paragraph.GetItems();
    paragraph.BuildItems(&m_pages, 0);
    EXPECT_EQ(paragraph.GetItems(), items);
    EXPECT_EQ(paragraph.FreeItems(), 0);
    EXPECT_EQ(paragraph.GetItems(), nullptr);
    EXPECT_EQ(paragraph.GetTotalLength(), 0);
}

TEST_F(StructItemTest, ALastPageBreakStaysAndEndsTheParagraph)
{
    CXEKStructItem paragraph;
    AddFragment(paragraph, m_id1, {new StoryTextDouble({L"abc"}, {0, 0, 1, 1}), Marker(CXEKMarker::kNewPage, 1)});
    // Without a page holder nothing is built, and the paragraph does not count as built, so the
    // next call with a holder still does the work.
    paragraph.BuildItems(nullptr, 0);
    EXPECT_EQ(paragraph.GetItems(), nullptr);
    paragraph.BuildItems(&m_pages, 0);
    EXPECT_EQ(Texts(paragraph.GetItems()), L"[abc][page]");
    EXPECT_TRUE(paragraph.EndsWithBreak());
    // The page break is an item of length 0, and since it ends the paragraph no line feed is
    // added: only "abc" counts.
    EXPECT_EQ(paragraph.GetTotalLength(), 3);
}

TEST_F(StructItemTest, ItemsTakeTheStyleBeforeThemAndTheParagraphStyle)
{
    CXEKPieceStyle first;
    CXEKPieceStyle second;
    auto* x = new StoryTextDouble({L"x"}, {});
    auto* y = new StoryTextDouble({L"y"}, {});
    auto* z = new StoryTextDouble({L"z"}, {});
    auto* w = new StoryTextDouble({L"w"}, {});
    // Only the second and fourth child carry a style, so the others show what is inherited.
    y->style = &first;
    w->style = &second;
    CXEKStructItem paragraph;
    AddFragment(paragraph, m_id1, {x, y, z, w});
    paragraph.BuildItems(&m_pages, 0);
    const XEKHtmlItemList& items = *paragraph.GetItems();
    ASSERT_EQ(items.size(), 5u);
    // The item of "x" has no style before it and gets the first one found, "z" carries on with the
    // style of "y", and the fifth item, the closing line feed, takes that of "w". The paragraph
    // style is the first style for all five.
    const CXEKPieceStyle* expected[] = {&first, &first, &first, &second, &second};
    for (size_t n = 0; n < items.size(); ++n) {
        EXPECT_EQ(items[n]->style, expected[n]) << n;
        EXPECT_EQ(items[n]->paragraphStyle, &first) << n;
    }
}

// Every offset inside a child with a box comes back from its point; the
// characters of a child without a box sit at the end of the one before.
TEST_F(StructItemTest, OffsetsAndPointsBothWays)
{
    CXEKStructItem paragraph;
    // The offsets are 0 to 5 for "abcd" and "ef", 6 and 7 for the two spaces, 8 to 10 for "ghi",
    // 11 and 12 for "jk", and 13 for the closing line feed.
    AddFragment(paragraph, m_id1,
                {new StoryTextDouble({L"abcd", L"ef"}, {10, 10, 20, 70}), Marker(CXEKMarker::kSpace, 2),
                 new StoryTextDouble({L"ghi"}, {30, 10, 40, 40})});
    AddFragment(paragraph, m_id2, {new StoryTextDouble({L"jk"}, {0, 0, 10, 10})});
    paragraph.BuildItems(&m_pages, 0);
    ASSERT_EQ(paragraph.GetTotalLength(), 14);
    for (uint32_t offset = 0; offset < 14; ++offset) {
        SCOPED_TRACE(offset);
        int32_t pageID = 0;
        CDoubleVector point;
        ASSERT_EQ(paragraph.PointOfOffset(offset, &pageID, &point), 0);
        EXPECT_EQ(pageID, offset >= 11 ? m_id2 : m_id1);
        double distance = -1;
        int32_t back = -1;
        ASSERT_TRUE(paragraph.OffsetAtPoint(pageID, point.x, point.y, &distance, &back));
        EXPECT_EQ(distance, 0);
        // Offsets 6 and 7 both lie at the bottom of the first box, so the point cannot tell them
        // apart and the lower one comes back.
        EXPECT_EQ(back, offset == 7 ? 6 : static_cast<int32_t>(offset));
    }
    // The first box's top, a third of the way down the second, its bottom.
    int32_t pageID = 0;
    CDoubleVector point;
    paragraph.PointOfOffset(0, &pageID, &point);
    EXPECT_EQ(point, CDoubleVector(10, 10));
    paragraph.PointOfOffset(9, &pageID, &point);
    // Offset 9 is one character into "ghi", whose box is 30 high for 3 characters: 10 + 30 * 1 / 3
    // gives 20.
    EXPECT_EQ(point, CDoubleVector(30, 20));
    paragraph.PointOfOffset(6, &pageID, &point);
    EXPECT_EQ(point, CDoubleVector(10, 70));
}

TEST_F(StructItemTest, OffsetAtPointOutsideTheBoxes)
{
    CXEKStructItem paragraph;
    AddFragment(paragraph, m_id1,
                {new StoryTextDouble({L"abc"}, {10, 10, 20, 70}), new StoryTextDouble({L"de"}, {30, 10, 40, 40})});
    double distance = -1;
    int32_t offset = -1;
    // With no items built yet, even a point inside the first box finds nothing.
    EXPECT_FALSE(paragraph.OffsetAtPoint(m_id1, 15, 15, &distance, &offset));
    paragraph.BuildItems(&m_pages, 0);
    const struct {
        int32_t pageID;
        double x;
        double y;
        bool found;
        double distance;
        int32_t offset;
    } cases[] = {
        {m_id1, 27, 20, true, 3, 3},
        // A tie goes to the first child.
        {m_id1, 25, 20, true, 5, 0},
        {m_id2, 15, 15, false, -1, -1},
        {0, 15, 15, false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // Both results are set anew for each case, so the -1 expected in the failing cases shows
        // that a miss leaves them untouched.
        distance = -1;
        offset = -1;
        EXPECT_EQ(paragraph.OffsetAtPoint(c.pageID, c.x, c.y, &distance, &offset), c.found);
        EXPECT_EQ(distance, c.distance);
        EXPECT_EQ(offset, c.offset);
    }
}

TEST_F(StructItemTest, PointsWithoutBoxesAndWithoutItems)
{
    CXEKStructItem paragraph;
    AddFragment(paragraph, m_id2, {Marker(CXEKMarker::kSpace, 3)});
    int32_t pageID = 0;
    // Starts away from the origin so that the (0, 0) expected below must have been written by the
    // call.
    CDoubleVector point(5, 5);
    EXPECT_EQ(paragraph.PointOfOffset(0, &pageID, &point), 21030340);
    paragraph.BuildItems(&m_pages, 0);
    // No child has a box to place the offset by, so the call succeeds with the fragment's page and
    // the origin.
    EXPECT_EQ(paragraph.PointOfOffset(1, &pageID, &point), 0);
    EXPECT_EQ(pageID, m_id2);
    EXPECT_EQ(point, CDoubleVector(0, 0));
    EXPECT_EQ(CXEKStructItem().PointOfOffset(0, &pageID, &point), 21030340);
}

TEST_F(StructItemTest, OffsetOfPageAndFragmentsOnPages)
{
    CXEKStructItem paragraph;
    AddFragment(paragraph, m_id1, {new StoryTextDouble({L"abc"}, {})});
    AddFragment(paragraph, m_id2, {new StoryTextDouble({L"de"}, {})});
    paragraph.BuildItems(&m_pages, 0);
    int32_t offset = -1;
    EXPECT_TRUE(paragraph.OffsetOfPage(m_id2, &offset));
    // The page's first offset follows the three characters of "abc" on the page before.
    EXPECT_EQ(offset, 3);
    EXPECT_TRUE(paragraph.OffsetOfPage(m_id1, &offset));
    EXPECT_EQ(offset, 0);
    offset = -1;
    EXPECT_FALSE(paragraph.OffsetOfPage(kMissingPage, &offset));
    EXPECT_EQ(offset, -1);
    EXPECT_TRUE(paragraph.FirstFragmentOnPage(m_id1));
    // Only the paragraph's first fragment counts here, and it lies on the first page, while
    // HasFragmentOnPage also looks at the later ones.
    EXPECT_FALSE(paragraph.FirstFragmentOnPage(m_id2));
    EXPECT_TRUE(paragraph.HasFragmentOnPage(m_id2));
    EXPECT_FALSE(paragraph.HasFragmentOnPage(kMissingPage));
    EXPECT_FALSE(CXEKStructItem().FirstFragmentOnPage(m_id1));
    EXPECT_EQ(paragraph.GetFragmentCount(), 2);
    EXPECT_EQ(paragraph.GetFragment(2), nullptr);
    EXPECT_EQ(paragraph.GetFragment(-1), nullptr);
    int32_t begin = -1;
    int32_t end = -1;
    // Items 1 and 2 are "de" and the closing line feed, so the range starts after "abc" at 3 and
    // ends at 3 + 2 + 1 = 6.
    EXPECT_EQ(paragraph.RangeOfItems(1, 3, &begin, &end), 0);
    EXPECT_EQ(begin, 3);
    EXPECT_EQ(end, 6);
    EXPECT_EQ(CXEKStructItem().RangeOfItems(0, 1, &begin, &end), 1);
}

TEST_F(StructItemTest, HitsAndActionsGoToTheChildOnItsPage)
{
    CXEKStructItem paragraph;
    auto* a = new StoryTextDouble({L"abc"}, {10, 10, 20, 40});
    auto* b = new StoryTextDouble({L"de"}, {30, 10, 40, 40});
    b->shows = 66;
    b->hits = true;
    b->hitOffset = 1;
    AddFragment(paragraph, m_id1, {a, b});
    int32_t pageID = 0;
    EXPECT_EQ(paragraph.PieceActionAt(nullptr, 0, &pageID, 0), 5);
    // The page holder is checked first, and then the items, which have not been built at this
    // point.
    EXPECT_EQ(paragraph.PieceActionAt(&m_pages, 0, &pageID, 0), 21030413);
    paragraph.BuildItems(&m_pages, 0);

    EXPECT_EQ(paragraph.PieceActionAt(&m_pages, 4, &pageID, 0), 0);
    EXPECT_EQ(pageID, m_id1);
    EXPECT_EQ(b->actedOn, m_page1);
    // The child is handed an offset of its own: 4 less the 3 characters of the child before it.
    EXPECT_EQ(b->actedAt, 1);
    // With this set to 0 the child found at offset 1 does not act, which has a different code from
    // an offset past the end, as with 50 below.
    a->acts = 0;
    EXPECT_EQ(paragraph.PieceActionAt(&m_pages, 1, &pageID, 0), 21030448);
    EXPECT_EQ(paragraph.PieceActionAt(&m_pages, 50, &pageID, 0), 21030459);

    int32_t offset = -1;
    EXPECT_TRUE(paragraph.PieceHitAt(0, m_id1, 66, {35, 20}, &offset));
    // The child reports a hit at its own offset 1, and the paragraph adds the 3 characters before
    // it.
    EXPECT_EQ(offset, 4);
    EXPECT_FALSE(paragraph.PieceHitAt(0, m_id1, 67, {35, 20}, &offset));
    EXPECT_FALSE(paragraph.PieceHitAt(0, m_id2, 66, {35, 20}, &offset));
}

TEST_F(StructItemTest, InterfaceIds)
{
    CXEKStructItem paragraph;
    EXPECT_EQ(paragraph.QueryInterface(kXEKInterfaceObject), &paragraph);
    EXPECT_EQ(paragraph.QueryInterface(CXEKStructItem::kParagraphInterfaceId), &paragraph);
    // The result is an untyped pointer, so it has to be compared with the address of this base,
    // which may differ from that of the whole object.
    EXPECT_EQ(paragraph.QueryInterface(CXEKStructItem::kMemberInterfaceId),
              static_cast<IXEKReflowParagraph*>(&paragraph));
    // 132 is the editing interface of the item's companion, made on the
    // first request and the same one after.
    void* edit = paragraph.QueryInterface(132);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit, static_cast<IXEKStructItemEdit*>(paragraph.EnsureElement()));
    EXPECT_EQ(paragraph.QueryInterface(132), edit);
    EXPECT_EQ(paragraph.QueryInterface(133), nullptr);
    EXPECT_TRUE(paragraph.IsParagraph());
    EXPECT_EQ(paragraph.RegisterParagraph(), 21030599);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
