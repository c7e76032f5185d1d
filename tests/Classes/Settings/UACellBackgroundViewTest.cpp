#include "Classes/Settings/UACellBackgroundView.h"

#include "Classes/Settings/PublicSettingsCell.h"
#include "Classes/Settings/PublicSwitchSettingCell.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Snapshot.h"

#include "tests/support/fonts/ResourceFontConfig.h"
#include "tests/support/views/ViewSnapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ORVIA_UNITY_ID {

// The card of a position drawn at 1x into 100 x 40.
pf::CImage DrawCard(int32_t position, bool selected)
{
    UACellBackgroundView view(pf::MakeRect(0, 0, 100, 40));
    view.setPosition(position);
    view.setIsSelectBackgroundView(selected);
    EXPECT_TRUE(pf::BeginImageContext(pf::MakeSize(100, 40), false, 1));
    view.DrawCard(*pf::CurrentContext(), view.Bounds());
    pf::CImage image = pf::ImageFromCurrentImageContext();
    pf::EndImageContext();
    return image;
}

bool Near(int a, int b, int tolerance = 3) { return std::abs(a - b) <= tolerance; }

const bool kResourceFonts = (UseResourceFontConfig(), true);

// Positions 0 (all four corners rounded), 1 (top), 2 (bottom), 3 (square);
// -1 and anything outside 0..3 draw nothing. The radius of 10 leaves a
// corner's pixel uncovered.
TEST(UACellBackgroundView, CornersByPosition)
{
    const struct {
        int32_t position;
        bool drawn, topRound, bottomRound;
    } cases[] = {{0, true, true, true},    {1, true, true, false},    {2, true, false, true},
                 {3, true, false, false},  {-1, false, false, false}, {4, false, false, false},
                 {7, false, false, false}, {-2, false, false, false}};
    for (const auto& c : cases) {
        const pf::CImage card = DrawCard(c.position, false);
        EXPECT_EQ(card.PixelAt(50, 20).alpha > 0, c.drawn) << c.position;
        if (!c.drawn)
            continue;
        EXPECT_EQ(card.PixelAt(1, 1).alpha == 0, c.topRound) << c.position;
        EXPECT_EQ(card.PixelAt(1, 38).alpha == 0, c.bottomRound) << c.position;
    }
}

// The normal card is opaque paper inside a one-point rim; the selected one
// a deeper paper at 0.6 alpha with no rim at all.
TEST(UACellBackgroundView, NormalAndSelectedLooks)
{
    const pf::CImage normal = DrawCard(3, false), selected = DrawCard(3, true);
    const pf::CColor255 paper = normal.PixelAt(50, 20);
    EXPECT_TRUE(Near(paper.red, 249) && Near(paper.green, 245) && Near(paper.blue, 240)) << int(paper.red);
    EXPECT_EQ(paper.alpha, 255);
    const pf::CColor255 lit = selected.PixelAt(50, 20);
    EXPECT_TRUE(Near(lit.alpha, 153)) << int(lit.alpha);
    // The rim darkens the left edge of the normal card only.
    EXPECT_LT(normal.PixelAt(0, 20).red, paper.red - 20);
    EXPECT_EQ(selected.PixelAt(0, 20).red, lit.red);
    EXPECT_EQ(selected.PixelAt(0, 20).alpha, lit.alpha);
}

// A lower row's upper edge lies one point above the view: the rim of a
// middle or bottom row does not show on its first pixel row, a top row's
// does.
TEST(UACellBackgroundView, LowerRowsStartAPointAbove)
{
    const pf::CColor255 paper = DrawCard(3, false).PixelAt(50, 20);
    for (const int32_t position : {2, 3})
        EXPECT_EQ(DrawCard(position, false).PixelAt(50, 0).red, paper.red) << position;
    for (const int32_t position : {0, 1})
        EXPECT_LT(DrawCard(position, false).PixelAt(50, 0).red, paper.red - 20) << position;
}

TEST(UACellBackgroundView, TheSamePositionTwiceDoesNotRedraw)
{
    auto view = std::make_shared<UACellBackgroundView>(pf::MakeRect(0, 0, 100, 40));
    pf::SnapshotView(*view);
    EXPECT_FALSE(view->NeedsDisplay());
    view->setPosition(view->position());
    EXPECT_FALSE(view->NeedsDisplay());
    view->setIsSelectBackgroundView(true);
    EXPECT_FALSE(view->NeedsDisplay()) << "the selected flag is stored without a redraw";
    view->setPosition(2);
    EXPECT_TRUE(view->NeedsDisplay());
    EXPECT_FALSE(view->IsOpaque());
}

// Kind 1 is the arrow picture, 3 the check mark; every other kind an empty
// picture view. Each call puts a new view in place of the old one.
TEST(PublicSettingsCell, AccessoryKinds)
{
    PublicSettingsCell cell(pf::ETableViewCellStyle::kDefault, "id");
    const struct {
        int32_t kind;
        double width, height;
        bool picture;
    } cases[] = {{1, 9, 13, true}, {3, 13, 13, true}, {0, 0, 0, false}, {2, 0, 0, false}, {-1, 0, 0, false}};
    pf::ViewPtr previous;
    for (const auto& c : cases) {
        cell.setAccssoryView(c.kind);
        const auto* picture = dynamic_cast<pf::CImageView*>(cell.accessoryView().get());
        ASSERT_NE(picture, nullptr) << c.kind;
        EXPECT_EQ(picture->Frame().size.width, c.width) << c.kind;
        EXPECT_EQ(picture->Frame().size.height, c.height) << c.kind;
        EXPECT_EQ(bool(picture->Image()), c.picture) << c.kind;
        EXPECT_EQ(picture->Superview(), &cell);
        if (previous) {
            EXPECT_EQ(previous->Superview(), nullptr) << "the old accessory is gone";
        }
        previous = cell.accessoryView();
    }
    cell.setAccssoryView(1);
    EXPECT_EQ(static_cast<pf::CImageView&>(*cell.accessoryView()).Image().PixelWidth(),
              pf::CImage::Named(PublicSettingsCell::kArrowPicture).PixelWidth());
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
    cell.setAccessoryView(mark);
    EXPECT_EQ(cell.accessory, pf::ETableViewCellAccessory::kNone);
    EXPECT_EQ(mark->Superview(), &cell);
    cell.setAccessoryView(nullptr);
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
        cell.setAccessoryView(mark);
        cell.LayoutIfNeeded();
        EXPECT_EQ(mark->Frame().origin.x, 300 - 10 - 45);
        EXPECT_LE(pf::MaxX(cell.TextLabel().Frame()), pf::MinX(mark->Frame()));
        if (pf::CLabel* detail = cell.DetailTextLabel()) {
            EXPECT_LE(pf::MaxX(detail->Frame()), pf::MinX(mark->Frame()));
        }
        cell.setAccessoryView(nullptr);
        cell.LayoutIfNeeded();
        EXPECT_GT(pf::MaxX(cell.TextLabel().Frame()), 245) << "without one the texts take the row again";
    }
}

// Where the title and the switch sit by device and platform generation,
// and whether the switch takes the settings' orange.
TEST(PublicSwitchSettingCell, PlacesByDeviceAndPlatform)
{
    const struct {
        pf::EDeviceProfile device;
        double coreFoundation;
        double titleX, switchX;
        bool orange;
    } cases[] = {
        {pf::EDeviceProfile::kTablet, 550.52, 9, 170, false}, {pf::EDeviceProfile::kTablet, 690.1, 9, 180, true},
        {pf::EDeviceProfile::kTablet, 793.0, 9, 180, true},   {pf::EDeviceProfile::kTablet, 847.2, 15, 220, true},
        {pf::EDeviceProfile::kPhone, 674.9, 9, 210, false},   {pf::EDeviceProfile::kPhone, 675.0, 9, 230, true},
        {pf::EDeviceProfile::kPhone, 793.1, 15, 250, true}};
    const pf::CDeviceFacts saved = pf::CurrentDevice();
    for (const auto& c : cases) {
        pf::CDeviceFacts device = pf::DeviceProfile(c.device);
        device.coreFoundationVersion = c.coreFoundation;
        pf::SetCurrentDevice(device);
        PublicSwitchSettingCell cell(pf::ETableViewCellStyle::kDefault, "switch");
        EXPECT_EQ(cell.titleLabel().Frame().origin.x, c.titleX) << c.coreFoundation;
        EXPECT_EQ(cell.titleLabel().Frame().size.width, 180);
        EXPECT_EQ(cell.switchControl().Frame().origin.x, c.switchX) << c.coreFoundation;
        const pf::CColor255 tint = pf::ToBytes(cell.switchControl().OnTintColor());
        EXPECT_EQ(tint.red == 216 && tint.green == 111 && tint.blue == 28, c.orange) << c.coreFoundation;
    }
    pf::SetCurrentDevice(saved);
}

// The settings rows as a phone draws them: the four positions normal and
// selected, brown labels, the arrow and the check mark, against the picture
// kept in tests/data.
TEST(PublicSettingsCell, RowsGolden)
{
    ASSERT_TRUE(kResourceFonts);
    auto sheet = pf::CView::Create(pf::MakeRect(0, 0, 320, 8 * 44 + 20));
    sheet->SetBackgroundColor(pf::MakeColor(0.93, 0.9, 0.85));
    const struct {
        int32_t position;
        bool selected;
        int32_t accessory;
        const char16_t* text;
    } rows[] = {{0, false, 1, u"Single"},    {1, false, 3, u"Top"},      {3, false, 0, u"Middle"},
                {2, false, 1, u"Bottom"},    {1, true, 3, u"Top lit"},   {3, true, 1, u"Middle lit"},
                {2, true, 0, u"Bottom lit"}, {0, true, 3, u"Single lit"}};
    double y = 10;
    for (const auto& r : rows) {
        auto cell = PublicSettingsCell::initWithStyle(pf::ETableViewCellStyle::kDefault, "golden");
        cell->SetFrame(pf::MakeRect(10, y, 300, 44));
        cell->setPosition(r.position);
        cell->SetBackgroundColor(pf::ClearColor());
        cell->TextLabel().SetText(r.text);
        cell->setAccssoryView(r.accessory);
        cell->SetSelected(r.selected);
        sheet->AddSubview(cell);
        y += 44;
    }
    sheet->LayoutIfNeeded();
    EXPECT_TRUE(MatchesViewSnapshot(pf::SnapshotView(*sheet, 1),
                                    std::string(ORVIA_TEST_DATA_DIR) + "/Classes/Settings/rows.png"));
}

} // namespace ORVIA_UNITY_ID
