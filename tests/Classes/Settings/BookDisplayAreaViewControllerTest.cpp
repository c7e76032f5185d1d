#include "Classes/Settings/BookDisplayAreaViewController.h"

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Switch.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class CropsRecorder : public SettingDisplayAreaDeleagte {
public:
    std::vector<CDisplayAreaCrops> chosen;
    void saveBookCrops(const CDisplayAreaCrops& crops) override { chosen.push_back(crops); }
};

struct CropScreen {
    std::shared_ptr<BookDisplayAreaViewController> screen;
    std::shared_ptr<CropsRecorder> recorder = std::make_shared<CropsRecorder>();
    std::shared_ptr<pf::CView> host = pf::CView::Create(pf::MakeRect(0, 0, 320, 480));

    CropScreen(bool pdf, const pf::CRect& page, const pf::CRect& proposal, bool parity, int32_t pageNumber)
    {
        screen = BookDisplayAreaViewController::initWithNibName("BookDisplayAreaViewControllerForiPhone");
        screen->setDelegate(recorder);
        screen->setRectPageOriginal(page);
        screen->setRectPageCrops(proposal);
        screen->View()->SetFrame(host->Bounds());
        screen->switchParityEnable()->SetOn(parity);
        screen->setIsPDFFile(pdf);
        screen->setCurrentPage(pageNumber, pf::CImage{});
        host->AddSubview(screen->View());
    }
};

} // namespace

// The confirmed rectangles: the area within the page, PDF pages back in
// their bottom-up units, the same area for odd and even pages without
// parity; an unusable area confirms the page, and with no page at all
// nothing is cropped.
TEST(BookDisplayAreaViewController, ConfirmedRectangles)
{
    const pf::CRect page = pf::MakeRect(0, 0, 500, 600);
    const struct {
        const char* name;
        bool pdf;
        pf::CRect page, area;
        bool parity;
        int32_t type;
        pf::CRect odd, even;
    } cases[] = {
        {"velm area", false, page, pf::MakeRect(50, 200, 400, 300), false, 2, pf::MakeRect(50, 200, 400, 300),
         pf::MakeRect(50, 200, 400, 300)},
        {"pdf turned back", true, page, pf::MakeRect(50, 200, 400, 300), false, 2, pf::MakeRect(50, 100, 400, 300),
         pf::MakeRect(50, 100, 400, 300)},
        {"parity keeps both", false, page, pf::MakeRect(10, 10, 100, 100), true, 2, pf::MakeRect(10, 10, 100, 100),
         pf::MakeRect(10, 10, 100, 100)},
        {"area past the page cut to it", false, page, pf::MakeRect(400, 500, 300, 300), false, 2,
         pf::MakeRect(400, 500, 100, 100), pf::MakeRect(400, 500, 100, 100)},
        {"NaN area: the page", false, page, pf::MakeRect(kNaN, 0, 10, 10), false, 2, page, page},
        {"empty area: the page", true, page, pf::MakeRect(5, 5, 0, 0), false, 2, page, page},
        {"outside the page: the page", false, page, pf::MakeRect(900, 900, 10, 10), false, 2, page, page},
        {"no page, no area", false, pf::CRect{}, pf::MakeRect(0, 0, 0, 0), false, 0, pf::CRect{}, pf::CRect{}},
    };
    for (const auto& c : cases) {
        CropScreen s(c.pdf, c.page, c.area, c.parity, 3);
        s.screen->actionConfirm();
        ASSERT_EQ(s.recorder->chosen.size(), 1u) << c.name;
        const CDisplayAreaCrops& got = s.recorder->chosen[0];
        EXPECT_EQ(got.eCropsType, c.type) << c.name;
        EXPECT_EQ(got.isParityEnabled, c.parity) << c.name;
        EXPECT_EQ(got.rcCropsOdd, c.odd) << c.name;
        EXPECT_EQ(got.rcCropsEven, c.even) << c.name;
        EXPECT_EQ(s.screen->View()->Superview(), nullptr) << c.name << ": the screen leaves";
    }
}

// The automatic and whole-page actions send their types with the switch.
TEST(BookDisplayAreaViewController, AutoAndOriginal)
{
    CropScreen s(false, pf::MakeRect(0, 0, 500, 600), pf::MakeRect(1, 2, 3, 4), true, 2);
    s.screen->actionAuto();
    CropScreen t(false, pf::MakeRect(0, 0, 500, 600), pf::MakeRect(1, 2, 3, 4), false, 2);
    t.screen->actionOriginal();
    ASSERT_EQ(s.recorder->chosen.size(), 1u);
    ASSERT_EQ(t.recorder->chosen.size(), 1u);
    EXPECT_EQ(s.recorder->chosen[0].eCropsType, 1);
    EXPECT_TRUE(s.recorder->chosen[0].isParityEnabled);
    EXPECT_EQ(t.recorder->chosen[0].eCropsType, 0);
    EXPECT_FALSE(t.recorder->chosen[0].isParityEnabled);
}

// The picture is fitted above the bar keeping the page's shape, the area
// drawn over it at the same scale, and both follow a turn of the screen.
TEST(BookDisplayAreaViewController, PictureAndAreaFitTheScreen)
{
    CropScreen s(false, pf::MakeRect(0, 0, 600, 800), pf::MakeRect(150, 200, 300, 400), false, 1);
    const pf::CRect picture = s.screen->pageImageView()->Frame();
    EXPECT_NEAR(picture.size.width / picture.size.height, 0.75, 1e-3);
    EXPECT_LE(picture.origin.y + picture.size.height, 480 - 48);
    const pf::CRect area = s.screen->areaView()->Frame();
    EXPECT_NEAR(area.size.width, picture.size.width / 2, 1e-3);
    EXPECT_NEAR(area.origin.x, picture.origin.x + picture.size.width / 4, 1e-3);
    EXPECT_NEAR(area.origin.y, picture.origin.y + picture.size.height / 4, 1e-3);

    s.screen->View()->SetFrame(pf::MakeRect(0, 0, 480, 320));
    s.screen->reCalculateViewPosition();
    const pf::CRect turned = s.screen->pageImageView()->Frame();
    EXPECT_LT(turned.size.height, picture.size.height);
    EXPECT_NEAR(s.screen->areaView()->Frame().size.width, turned.size.width / 2, 1e-3);
    EXPECT_FALSE(s.screen->btnAuto()->IsHidden());
    EXPECT_EQ(s.screen->nibName(), "BookDisplayAreaViewControllerForiPhone");
}

}  // namespace ORVIA_UNITY_ID
