/*
 * Builds shelf rows for several devices and checks their geometry and their pictures. A row takes
 * its look from the current device when it is created and its width from the orientation passed to
 * resizeToCurrentUIInterfaceOrientation, so tests set the device first, create, then resize. The
 * header row differs: it has a fixed cut of wood, cleared rim corners and no shadow, while other
 * rows cut their wood at a depth drawn from a generator that seedWoodOffsets restarts.
 */
#include "Classes/BookManager/BookShelfCell.h"

#include "Classes/BookManager/BookShelfTableView.h"
#include "Platform/Views/TouchDriver.h"
#include "tests/support/views/ShelfFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

class BookShelfCellTest : public ShelfFixture {};

// Whether two pictures hold the same pixels.
bool SamePixels(const CImage& a, const CImage& b)
{
    // Compares every seventh row and fifth column, a sample that keeps large wood pictures quick
    // to check. Sizes have to match first, or the reads could leave the smaller picture.
    if (a.PixelWidth() != b.PixelWidth() || a.PixelHeight() != b.PixelHeight()) {
        return false;
    }
    for (int y = 0; y < a.PixelHeight(); y += 7) {
        for (int x = 0; x < a.PixelWidth(); x += 5) {
            if (!(a.PixelAt(x, y) == b.PixelAt(x, y))) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

TEST_F(BookShelfCellTest, PiecesStandWhereTheShelfWantsThemOnEachDevice)
{
    // The wood fills what the rims leave: on the tablet 14 + 38 = 52 and 716 - 52 = 664, or 972 -
    // 52 = 920 in landscape; on the phone 300 - 20 = 280. The tablet's glass ends at 222, half a
    // point below its row.
    const struct {
        EDeviceProfile device;
        EInterfaceOrientation orientation;
        CRect cell, left, right, glass, shadow, wood;
    } cases[] = {
        {EDeviceProfile::kTablet, EInterfaceOrientation::kPortrait, MakeRect(0, 0, 768, 221.5),
         MakeRect(14, 0, 38, 221.5), MakeRect(716, 0, 38, 221.5), MakeRect(52, 190.5, 664, 31.5),
         MakeRect(52, 0, 664, 39), MakeRect(52, 0, 664, 221.5)},
        {EDeviceProfile::kTablet, EInterfaceOrientation::kLandscapeLeft, MakeRect(0, 0, 1024, 221.5),
         MakeRect(14, 0, 38, 221.5), MakeRect(972, 0, 38, 221.5), MakeRect(52, 190.5, 920, 31.5),
         MakeRect(52, 0, 920, 39), MakeRect(52, 0, 920, 221.5)},
        {EDeviceProfile::kPhoneTall, EInterfaceOrientation::kPortrait, MakeRect(0, 0, 320, 120),
         MakeRect(0, 0, 20, 120), MakeRect(300, 0, 20, 120), MakeRect(20, 101, 280, 19), MakeRect(20, 0, 280, 19),
         MakeRect(20, 0, 280, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell.size.width);
        UseDevice(c.device);
        auto cell = BookShelfCell::Create(BookShelfCell::kCellIdentifier);
        cell->resizeToCurrentUIInterfaceOrientation(c.orientation);
        cell->LayoutIfNeeded();
        EXPECT_EQ(cell->Frame(), c.cell);
        EXPECT_EQ(cell->leftRim()->Frame(), c.left);
        EXPECT_EQ(cell->rightRim()->Frame(), c.right);
        EXPECT_EQ(cell->glass()->Frame(), c.glass);
        ASSERT_NE(cell->bottomShadow(), nullptr);
        EXPECT_EQ(cell->bottomShadow()->Frame(), c.shadow);
        EXPECT_EQ(cell->background()->Frame(), c.wood);
        // The glass and shadow are drawn at the size they stand in (in whole
        // pixels), once a size: the next shelf of the same screen shows the
        // same pictures.
        for (const auto& [piece, frame] :
             {std::pair{cell->glass(), c.glass}, std::pair{cell->bottomShadow(), c.shadow}}) {
            // Rounding up to whole pixels may make the picture slightly taller than its frame, by
            // less than a point: 31.5 points may be drawn as 32.
            const CSize drawn = piece->Image().Size();
            EXPECT_EQ(drawn.width, frame.size.width);
            EXPECT_GE(drawn.height, frame.size.height);
            EXPECT_LT(drawn.height, frame.size.height + 1);
        }
        auto next = BookShelfCell::Create(BookShelfCell::kCellIdentifier);
        next->resizeToCurrentUIInterfaceOrientation(c.orientation);
        // The same surface, not just equal pixels: the second row reuses the drawing and makes
        // none of its own.
        EXPECT_EQ(next->glass()->Image().Surface(), cell->glass()->Image().Surface());
        EXPECT_EQ(next->bottomShadow()->Image().Surface(), cell->bottomShadow()->Image().Surface());
        EXPECT_EQ(cell->Subviews().back().get(), &cell->contentView()) << "the books stand in front";
        EXPECT_EQ(cell->contentView().Frame(), MakeRect(0, 0, c.cell.size.width, c.cell.size.height));
        EXPECT_FALSE(cell->BackgroundColor().has_value());
    }
}

TEST_F(BookShelfCellTest, HeaderRowContinuesTheHeadersWoodAndTrimsItsRimCorners)
{
    const CImage wood = CImage::Named(BookShelfCell::kWoodPicture);
    ASSERT_TRUE(wood);
    // The tablet's cut ends at 1058 + 442 = 1500 and is 2046 wide, so a smaller picture could not
    // supply it.
    ASSERT_GE(wood.PixelWidth(), 2046);
    ASSERT_GE(wood.PixelHeight(), 1500);
    const struct {
        EDeviceProfile device;
        CRect cut;
        int cornerW, cornerH;
    } cases[] = {
        {EDeviceProfile::kTablet, MakeRect(0, 1058, 2046, 442), 17, 5},
        {EDeviceProfile::kPhone, MakeRect(0, 510, 640, 240), 10, 3},
    };
    for (const auto& c : cases) {
        UseDevice(c.device);
        auto header = BookShelfCell::Create(BookShelfCell::kHeaderIdentifier);
        EXPECT_TRUE(header->isHeader());
        EXPECT_EQ(header->bottomShadow(), nullptr);
        EXPECT_TRUE(SamePixels(header->background()->Image(), wood.Part(c.cut)));
        const CImage& left = header->leftRim()->Image();
        const CImage& right = header->rightRim()->Image();
        const int scale = int(left.Scale());
        // The outer top corners are clear, the rest as drawn.
        EXPECT_EQ(left.PixelAt(0, 0).alpha, 0);
        // With the tablet's corner at scale 1, 17 x 5 pixels are cleared: (16, 4) is the last
        // clear one and row 5 is drawn again. The right rim mirrors this from its last column.
        EXPECT_EQ(left.PixelAt(c.cornerW * scale - 1, c.cornerH * scale - 1).alpha, 0);
        EXPECT_EQ(left.PixelAt(0, c.cornerH * scale).alpha, 255);
        EXPECT_EQ(right.PixelAt(right.PixelWidth() - 1, 0).alpha, 0);
        EXPECT_EQ(right.PixelAt(right.PixelWidth() - 1, c.cornerH * scale).alpha, 255);
        EXPECT_EQ(right.PixelAt(right.PixelWidth() - c.cornerW * scale - 1, 0).alpha, 255);
    }
}

TEST_F(BookShelfCellTest, OtherRowsCutTheirWoodFromARandomDepthRepeatableBySeed)
{
    const CImage wood = CImage::Named(BookShelfCell::kWoodPicture);
    BookShelfCell::seedWoodOffsets(7);
    std::vector<int> first;
    std::set<int> seen;
    for (int i = 0; i < 40; ++i) {
        auto cell = BookShelfCell::Create(BookShelfCell::kCellIdentifier);
        first.push_back(cell->woodOffset());
        seen.insert(cell->woodOffset());
        ASSERT_GE(cell->woodOffset(), 0);
        ASSERT_LE(cell->woodOffset(), 999);
        if (i == 0) {
            // Checked for the first row alone. Even the deepest cut stays in the wood: 999 + 442 =
            // 1441, within 1500.
            EXPECT_TRUE(SamePixels(cell->background()->Image(), wood.Part(MakeRect(0, first[0], 2046, 442))));
        }
    }
    // Repeats among 40 draws are allowed; more than 20 different depths show that they vary.
    EXPECT_GT(seen.size(), 20u);
    BookShelfCell::seedWoodOffsets(7);
    for (int offset : first) {
        EXPECT_EQ(BookShelfCell::Create(BookShelfCell::kCellIdentifier)->woodOffset(), offset);
    }
}

TEST_F(BookShelfCellTest, ClearRectMakesPointsTransparentAtTheScreensScale)
{
    UseDevice(EDeviceProfile::kTabletRetina);
    const CImage rim = CImage::Named("BookShelfLeftRim.png");
    const CImage cleared = BookShelfCell::clearRect(MakeRect(0, 0, 17, 5), rim);
    EXPECT_EQ(cleared.Scale(), 2.0f);
    EXPECT_EQ(cleared.Size(), rim.Size());
    // 17 x 5 points are 34 x 10 pixels at scale 2, so (33, 9) is the last clear pixel and (34, 10)
    // lies just outside.
    EXPECT_EQ(cleared.PixelAt(33, 9).alpha, 0);
    EXPECT_EQ(cleared.PixelAt(34, 10).alpha, 255);
    EXPECT_FALSE(BookShelfCell::clearRect(MakeRect(0, 0, 1, 1), CImage()));
    // An x of 5000 lies beyond the rim's picture, so there is nothing to cut and the result is
    // empty, as it is for an empty picture above.
    EXPECT_FALSE(BookShelfCell::imageFromImage(rim, MakeRect(5000, 0, 10, 10)));
}

}  // namespace ORVIA_UNITY_ID
