/*
 * Checks the shelf's layout arithmetic by plain calls, without building a view: rows for a number
 * of books, cover sizes, cover frames, and the table's insets and first offset. Most checks run
 * through a table of inputs and expected values, and the tests share no state, so their order does
 * not matter. The results build on one another: a size such as coverSize gives is what bodyFrame
 * then places in a column.
 */
#include "Classes/BookManager/BookShelfLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace BSL = BookShelfLayout;

// The row count has a floor and then grows by whole rows. On an upright phone 9 books fill 3 rows
// of 3 and give 5; the tenth starts a fourth row and gives 6. A negative count gives the same 7 as
// an empty tablet shelf.
TEST(BookShelfLayoutTest, ShelvesForAGroupByDeviceAndOrientation)
{
    const struct {
        bool tablet, landscape;
        int books, rows;
    } cases[] = {
        {false, false, 0, 5},  {false, false, 8, 5},  {false, false, 9, 5},   {false, false, 10, 6},
        {false, false, 100, 36}, {true, false, 0, 7}, {true, false, 15, 7},   {true, false, 16, 7},
        {true, false, 17, 8},  {true, true, 0, 7},    {true, true, 14, 7},    {true, true, 15, 7},
        {true, true, 16, 8},   {true, true, 1000, 204}, {false, true, 10, 6}, {true, false, -3, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BSL::numberOfRows(c.books, c.tablet, c.landscape), c.rows)
            << c.books << " books, tablet " << c.tablet << ", landscape " << c.landscape;
    }
    EXPECT_EQ(BSL::booksPerRow(false, false), 3);
    EXPECT_EQ(BSL::booksPerRow(true, false), 4);
    EXPECT_EQ(BSL::booksPerRow(true, true), 5);
    EXPECT_EQ(BSL::booksPerRow(false, true), 5);
}

// The picture keeps its shape inside a slot of 120 x 160 on a tablet or 66 x 88 on a phone. 100 x
// 200 is narrower than the slot's 3:4, so the height becomes 160 and the width 80; 300 x 150 is
// wider, so the width becomes 120 and the height 60.
TEST(BookShelfLayoutTest, CoverSizeFillsTheTallerSideOfItsSlot)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        CSize picture;
        bool tablet;
        CSize size;
    } cases[] = {
        {MakeSize(100, 100), true, MakeSize(120, 120)},
        {MakeSize(100, 200), true, MakeSize(80, 160)},
        {MakeSize(300, 150), true, MakeSize(120, 60)},
        {MakeSize(100, 100), false, MakeSize(66, 66)},
        {MakeSize(100, 200), false, MakeSize(44, 88)},
        {MakeSize(1, 5000), true, MakeSize(160.0 / 5000, 160)},
        {MakeSize(5000, 1), false, MakeSize(66, 66.0 / 5000)},
        // Unreadable or empty pictures: the slot, never a division by zero.
        {MakeSize(0, 0), true, MakeSize(120, 160)},
        {MakeSize(0, 200), true, MakeSize(120, 160)},
        {MakeSize(200, 0), false, MakeSize(66, 88)},
        {MakeSize(nan, 10), false, MakeSize(66, 88)},
        {MakeSize(inf, 10), true, MakeSize(120, 160)},
    };
    for (const auto& c : cases) {
        const CSize size = BSL::coverSize(c.picture, c.tablet);
        EXPECT_TRUE(std::isfinite(size.width) && std::isfinite(size.height));
        EXPECT_NEAR(size.width, c.size.width, 1e-9) << c.picture.width << "x" << c.picture.height;
        EXPECT_NEAR(size.height, c.size.height, 1e-9) << c.picture.width << "x" << c.picture.height;
    }
}

// Upright tablet columns are 166 wide from x 52, and covers end at y 198. In column 1 a 101 x
// 159.5 cover gets x 52 + 166 + 32.5 = 250.5 and y 198 - 159.5 = 38.5, cut to 250 and 38. The size
// keeps its fraction.
TEST(BookShelfLayoutTest, BodiesStandOnTheBoardCentredInTheirColumnsAtWholePoints)
{
    const struct {
        int column;
        CSize size;
        bool tablet, landscape;
        CRect frame;
    } cases[] = {
        {0, MakeSize(80, 160), true, false, MakeRect(95, 38, 80, 160)},
        {3, MakeSize(120, 90), true, false, MakeRect(573, 108, 120, 90)},
        {1, MakeSize(101, 159.5), true, false, MakeRect(250, 38, 101, 159.5)},
        {4, MakeSize(120, 160), true, true, MakeRect(824, 38, 120, 160)},
        {2, MakeSize(44, 88), false, false, MakeRect(225, 18, 44, 88)},
        {0, MakeSize(66, 40.5), false, false, MakeRect(30, 65, 66, 40.5)},
        {4, MakeSize(66, 88), false, true, MakeRect(851, 110, 66, 88)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BSL::bodyFrame(c.column, c.size, c.tablet, c.landscape), c.frame)
            << "column " << c.column << ", tablet " << c.tablet << ", landscape " << c.landscape;
    }
}

// On the phone the bottom inset follows the screen height: 480 is 88 less than 568, so -32 becomes
// -120. A height off by a rounding error, 568.0000001, has to give the same inset as 568.
TEST(BookShelfLayoutTest, InsetsHideMostOfTheHeaderAboveTheFirstShelf)
{
    EXPECT_EQ(BSL::contentInsets(true, false, 1024), (CEdgeInsets{-389, 0, -544, 0}));
    EXPECT_EQ(BSL::contentInsets(true, true, 1024), (CEdgeInsets{-389, 0, -800, 0}));
    EXPECT_EQ(BSL::contentInsets(false, false, 568), (CEdgeInsets{-401, 0, -32, 0}));
    EXPECT_EQ(BSL::contentInsets(false, false, 568.0000001), (CEdgeInsets{-401, 0, -32, 0}));
    EXPECT_EQ(BSL::contentInsets(false, false, 480), (CEdgeInsets{-401, 0, -120, 0}));
    EXPECT_EQ(BSL::firstContentOffset(true), MakePoint(0, 532));
    EXPECT_EQ(BSL::firstContentOffset(false), MakePoint(0, 500));
}

}  // namespace ORVIA_UNITY_ID
