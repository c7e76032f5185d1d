#include "Classes/Annotation/Views/CellBackgroundView.h"

#include "Platform/Views/Snapshot.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

// A card row drawn on white, 200 x 44, with room around it for the point
// lower rows reach above their bounds.
pf::CImage DrawCard(int32_t position, bool selected)
{
    auto holder = pf::CView::Create(pf::MakeRect(0, 0, 220, 64));
    holder->SetBackgroundColor(pf::WhiteColor());
    auto card = std::make_shared<CMKCellBackgroundView>(pf::MakeRect(10, 10, 200, 44));
    card->setPosition(position);
    card->isSelectedBackgroundView = selected;
    holder->AddSubview(card);
    return pf::SnapshotView(*holder);
}

bool IsBorder(const pf::CColor255& c)
{
    return std::abs(c.red - 176) < 30 && std::abs(c.green - 148) < 30 && std::abs(c.blue - 125) < 30;
}

TEST(CMKCellBackgroundView, RoundsTheCornersOfItsPlaceInTheCard)
{
    struct Case {
        int32_t position;
        bool roundTop, roundBottom, reachesAbove;
    } cases[] = {{0, true, true, false}, {1, true, false, false}, {2, false, true, true}, {3, false, false, true}};
    for (const Case& c : cases) {
        const pf::CImage shot = DrawCard(c.position, false);
        // The corner pixel is card (border) only where the corner is square.
        EXPECT_EQ(IsBorder(shot.PixelAt(10, 10)) || IsBorder(shot.PixelAt(10, 9)), !c.roundTop) << c.position;
        EXPECT_EQ(IsBorder(shot.PixelAt(10, 53)), !c.roundBottom) << c.position;
        // The left border in the middle of the row, and the fill inside.
        EXPECT_TRUE(IsBorder(shot.PixelAt(10, 30))) << c.position;
        EXPECT_EQ(shot.PixelAt(100, 30), (pf::CColor255{249, 245, 240, 255})) << c.position;
        // Lower rows start one point higher, sharing the upper row's line.
        EXPECT_EQ(IsBorder(shot.PixelAt(100, 9)), c.reachesAbove) << c.position;
        EXPECT_EQ(IsBorder(shot.PixelAt(100, 10)), !c.reachesAbove) << c.position;
    }
}

TEST(CMKCellBackgroundView, SelectedRowsTakeTheSelectedFillAndOtherPositionsDrawNothing)
{
    const pf::CImage selected = DrawCard(0, true);
    const pf::CColor255 fill = selected.PixelAt(100, 30);
    // (0.9255, 0.8902, 0.8431) at 0.6 over white.
    EXPECT_NEAR(fill.red, 0.6 * 236 + 0.4 * 255, 2);
    EXPECT_NEAR(fill.green, 0.6 * 227 + 0.4 * 255, 2);
    EXPECT_NEAR(fill.blue, 0.6 * 215 + 0.4 * 255, 2);
    for (int32_t position : {-1, 4, 100}) {
        const pf::CImage none = DrawCard(position, false);
        EXPECT_EQ(none.PixelAt(100, 30), (pf::CColor255{255, 255, 255, 255})) << position;
        EXPECT_EQ(none.PixelAt(10, 30), (pf::CColor255{255, 255, 255, 255})) << position;
    }
    CMKCellBackgroundView card;
    card.setPosition(2);
    EXPECT_TRUE(card.NeedsDisplay());
    EXPECT_EQ(card.position(), 2);
}

}  // namespace ORVIA_UNITY_ID
