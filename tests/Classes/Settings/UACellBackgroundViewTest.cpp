#include "Classes/Settings/UACellBackgroundView.h"

#include "Classes/Settings/PublicSettingsCell.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <utility>

namespace ORVIA_UNITY_ID {

// The card of a position drawn at 1x into 100 x 40: what shows at a corner
// pixel, at the middle and at the middle of the bottom edge.
struct Card {
    pf::CColor255 corner, bottomCorner, middle;
};

Card Draw(int32_t position, bool selected)
{
    UACellBackgroundView view(pf::MakeRect(0, 0, 100, 40));
    view.setPosition(position);
    view.setIsSelectBackgroundView(selected);
    EXPECT_TRUE(pf::BeginImageContext(pf::MakeSize(100, 40), false, 1));
    view.DrawCard(*pf::CurrentContext(), view.Bounds());
    const pf::CImage image = pf::ImageFromCurrentImageContext();
    pf::EndImageContext();
    return {image.PixelAt(1, 1), image.PixelAt(1, 38), image.PixelAt(50, 20)};
}

// Positions 0 (all four corners curved), 1 (top), 2 (bottom), 3 (square)
// and -1 (nothing); the radius of 10 leaves a corner's pixel uncovered.
TEST(UACellBackgroundView, CornersByPosition)
{
    const struct {
        int32_t position;
        bool drawn, topRound, bottomRound;
    } cases[] = {{0, true, true, true},    {1, true, true, false}, {2, true, false, true},
                 {3, true, false, false},  {-1, false, false, false}, {7, false, false, false}};
    for (const auto& c : cases) {
        const Card card = Draw(c.position, false);
        EXPECT_EQ(card.middle.alpha > 0, c.drawn) << c.position;
        if (!c.drawn)
            continue;
        EXPECT_EQ(card.corner.alpha == 0, c.topRound) << c.position;
        EXPECT_EQ(card.bottomCorner.alpha == 0, c.bottomRound) << c.position;
        double radii[4];
        ASSERT_TRUE(UACellBackgroundView::CornerRadii(c.position, radii));
        EXPECT_EQ(radii[0], c.topRound ? UACellBackgroundView::kCornerRadius : 0);
        EXPECT_EQ(radii[2], c.bottomRound ? UACellBackgroundView::kCornerRadius : 0);
    }
}

// The selected card is the orange gradient, the plain one paper white.
TEST(UACellBackgroundView, HighlightedGradient)
{
    const Card plain = Draw(0, false), lit = Draw(0, true);
    EXPECT_GT(plain.middle.blue, 200);
    EXPECT_GT(lit.middle.red, lit.middle.blue + 80);
    UACellBackgroundView view(pf::MakeRect(0, 0, 100, 40));
    view.setIsSelectBackgroundView(true);
    ASSERT_TRUE(pf::BeginImageContext(pf::MakeSize(100, 40), false, 1));
    view.DrawCard(*pf::CurrentContext(), view.Bounds());
    const pf::CImage image = pf::ImageFromCurrentImageContext();
    pf::EndImageContext();
    const auto top = std::make_pair(image.PixelAt(50, 3), image.PixelAt(50, 36));
    EXPECT_NE(top.first.green, top.second.green) << "a gradient, lighter at the top";
    EXPECT_GT(top.first.green, top.second.green);
}

// A settings cell positions both backgrounds; the selected one is marked.
TEST(PublicSettingsCell, BackgroundsFollowThePosition)
{
    PublicSettingsCell cell(pf::ETableViewCellStyle::kDefault, "id");
    cell.setPosition(2);
    EXPECT_EQ(cell.backgroundView().position(), 2);
    EXPECT_EQ(cell.selectedBackgroundView().position(), 2);
    EXPECT_FALSE(cell.backgroundView().isSelectBackgroundView());
    EXPECT_TRUE(cell.selectedBackgroundView().isSelectBackgroundView());
    auto mark = pf::CView::Create(pf::MakeRect(0, 0, 45, 45));
    cell.accessory = pf::ETableViewCellAccessory::kCheckmark;
    cell.setAccssoryView(mark);
    EXPECT_EQ(cell.accessory, pf::ETableViewCellAccessory::kNone);
    EXPECT_EQ(mark->Superview(), &cell);
    cell.setAccssoryView(nullptr);
    EXPECT_EQ(mark->Superview(), nullptr);
}

// The row's texts stop where an accessory view begins, in both styles.
TEST(PublicSettingsCell, TextsEndBeforeTheAccessoryView)
{
    for (const auto style : {pf::ETableViewCellStyle::kDefault, pf::ETableViewCellStyle::kSubtitle}) {
        PublicSettingsCell cell(style, "id");
        cell.SetFrame(pf::MakeRect(0, 0, 300, 44));
        cell.TextLabel().SetText(u"A title long enough to reach the row's right end");
        auto mark = pf::CView::Create(pf::MakeRect(0, 0, 45, 45));
        cell.setAccssoryView(mark);
        cell.LayoutIfNeeded();
        EXPECT_EQ(mark->Frame().origin.x, 300 - 10 - 45);
        EXPECT_LE(pf::MaxX(cell.TextLabel().Frame()), pf::MinX(mark->Frame()));
        if (pf::CLabel* detail = cell.DetailTextLabel()) {
            EXPECT_LE(pf::MaxX(detail->Frame()), pf::MinX(mark->Frame()));
        }
        cell.setAccssoryView(nullptr);
        cell.LayoutIfNeeded();
        EXPECT_GT(pf::MaxX(cell.TextLabel().Frame()), 245) << "without one the texts take the row again";
    }
}

}  // namespace ORVIA_UNITY_ID
