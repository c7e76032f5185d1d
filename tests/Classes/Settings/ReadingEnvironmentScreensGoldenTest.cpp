// The reading environment panel, the custom colour screen and the page
// display area screen drawn from the application's own pictures, against
// the pictures kept in tests/data (ORVIA_UPDATE_SNAPSHOTS=1 writes them).
#include "Classes/Settings/BookDisplayAreaViewController.h"
#include "Classes/Settings/BookEnvironmentViewController.h"
#include "Classes/Settings/ColorWheelViewController.h"
#include "Platform/Views/Controls/Switch.h"
#include "Platform/Views/Snapshot.h"
#include "tests/support/views/SettingsFixture.h"
#include "tests/support/views/ViewSnapshot.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

std::string GoldenPath(const char* name) { return std::string(ORVIA_TEST_DATA_DIR) + "/Classes/Settings/" + name; }

// A page of two grey text blocks on white, 300 x 400 pixels.
pf::CImage GoldenPage()
{
    auto* pixels = new uint32_t[300 * 400];
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x)
            pixels[y * 300 + x] =
                (x > 30 && x < 270 && ((y > 40 && y < 180) || (y > 220 && y < 360))) ? 0x00808080 : 0x00ffffff;
    return pf::CImage::Adopt(reinterpret_cast<uint8_t*>(pixels), 300, 400, 300 * 4, pf::EPixelFormat::kOpaqueXRGB, 1,
                             [](uint8_t* p) { delete[] reinterpret_cast<uint32_t*>(p); });
}

} // namespace

using ReadingEnvironmentScreensGolden = SettingsFixture;

TEST_F(ReadingEnvironmentScreensGolden, PanelWheelAndCropScreen)
{
    // The panel on parchment, with the brightness at two thirds.
    auto panel = BookEnvironmentViewController::init();
    panel->setSliderValue(0.66f);
    panel->setBackGroundColor(7);
    EXPECT_TRUE(MatchesViewSnapshot(pf::SnapshotView(*panel->View(), 2), GoldenPath("environment-panel.png")));

    // The colour screen on the defaults of a new settings file.
    auto root = std::make_shared<SettingViewController>();
    auto wheel = ColorWheelViewController::init();
    wheel->setSettingViewController(root);
    EXPECT_TRUE(MatchesViewSnapshot(pf::SnapshotView(*wheel->View(), 1), GoldenPath("color-wheel.png")));

    // The crop screen over a page, a handle dragged and parity on.
    auto crop = BookDisplayAreaViewController::initWithNibName(BookDisplayAreaViewController::kNibForiPhone);
    crop->setRectPageOriginal(pf::MakeRect(0, 0, 300, 400));
    crop->setRectPageCrops(pf::MakeRect(30, 40, 240, 320));
    crop->View()->SetFrame(pf::MakeRect(0, 0, 320, 480));
    crop->switchParityEnable()->SetOn(true);
    crop->btnAuto()->SetHidden(true);
    crop->setCurrentPage(3, GoldenPage());
    UIAnchor* corner = crop->anchor(kAnchorTopLeft);
    crop->touchesBegan(corner->Center());
    crop->touchesMoved(corner, pf::MakePoint(corner->Center().x + 20, corner->Center().y + 30));
    EXPECT_TRUE(MatchesViewSnapshot(pf::SnapshotView(*crop->View(), 1), GoldenPath("display-area.png")));
}

} // namespace ORVIA_UNITY_ID
