#include "Classes/Settings/BookDisplayAreaViewController.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/System/UsageStatistics.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Switch.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class CropsRecorder : public SettingDisplayAreaDeleagte {
public:
    std::vector<CDisplayAreaCrops> chosen;
    std::vector<bool> statusBar;
    std::shared_ptr<SettingViewController> root;
    void saveBookCrops(const CDisplayAreaCrops& crops) override { chosen.push_back(crops); }
    void showStatusBar(bool shown) override { statusBar.push_back(shown); }
    SettingViewController* settingViewController() const override { return root.get(); }
};

// A picture of the page's shape: the screen fits it, not its pixels.
pf::CImage PagePicture(int width, int height)
{
    uint8_t* pixels = new uint8_t[size_t(width) * size_t(height) * 4]();
    return pf::CImage::Adopt(pixels, width, height, width * 4, pf::EPixelFormat::kOpaqueXRGB, 1,
                             [](uint8_t* p) { delete[] p; });
}

// The phone's screen, 320 x 480 with its 48-point bar: from system 7 the
// page box starts under the status bar, 320 x 412 from y 20. A page of
// 300 x 600 is fitted at (67, 20, 186, 372).
constexpr double kPicX = 67, kPicY = 20, kPicW = 186, kPicH = 372;
constexpr double kPicRight = kPicX + kPicW, kPicBottom = kPicY + kPicH;
struct CropScreen {
    std::shared_ptr<BookDisplayAreaViewController> screen;
    std::shared_ptr<CropsRecorder> recorder = std::make_shared<CropsRecorder>();
    std::shared_ptr<pf::CView> host = pf::CView::Create(pf::MakeRect(0, 0, 320, 480));

    CropScreen(bool pdf, const pf::CRect& page, const pf::CRect& proposal, bool parity, int32_t pageNumber,
               pf::CImage picture = PagePicture(300, 400))
    {
        screen = BookDisplayAreaViewController::initWithNibName("BookDisplayAreaViewControllerForiPhone");
        screen->setDelegate(recorder);
        screen->setRectPageOriginal(page);
        screen->setRectPageCrops(proposal);
        screen->View()->SetFrame(host->Bounds());
        screen->switchParityEnable()->SetOn(parity);
        screen->setIsPDFFile(pdf);
        screen->setCurrentPage(pageNumber, picture);
        host->AddSubview(screen->View());
    }
    pf::CRect Area() const { return screen->viewDisplayArea()->Frame(); }
    pf::CRect Page() const { return screen->viewBackground()->Frame(); }
    // A handle dragged so its centre would land at a point.
    void DragHandle(int32_t type, double dx, double dy)
    {
        UIAnchor* a = screen->anchor(type);
        const pf::CPoint c = a->Center();
        screen->touchesBegan(c);
        screen->touchesMoved(a, pf::MakePoint(c.x + dx, c.y + dy));
    }
    // The finger in steps of a few points, as it moves on the glass.
    void MoveWhole(pf::CPoint from, double dx, double dy)
    {
        screen->touchesBegan(from);
        const int steps = int(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) / 4));
        for (int i = 1; i <= steps; ++i)
            screen->touchesMoved(screen->viewPageBox(),
                                 pf::MakePoint(from.x + dx * i / steps, from.y + dy * i / steps));
    }
};

void ExpectRect(const pf::CRect& got, const pf::CRect& want, const char* name, double slack = 0.01)
{
    EXPECT_NEAR(got.origin.x, want.origin.x, slack) << name;
    EXPECT_NEAR(got.origin.y, want.origin.y, slack) << name;
    EXPECT_NEAR(got.size.width, want.size.width, slack) << name;
    EXPECT_NEAR(got.size.height, want.size.height, slack) << name;
}

} // namespace

// The page fitted with 20-point margins into the page box (taller pages by
// height, wider ones by width, the other side truncated), the rectangle at
// the proposal's place, the handles on its points and the shades round it.
TEST(BookDisplayAreaViewController, FittingHandlesAndShades)
{
    const struct {
        const char* name;
        int iw, ih;
        pf::CRect fitted;
    } cases[] = {
        // Box 320 x 412: free 280 x 372.
        {"tall page", 300, 600, pf::MakeRect(kPicX, kPicY, kPicW, kPicH)},
        {"wide page", 600, 300, pf::MakeRect(20, 136, 280, 140)},
    };
    for (const auto& c : cases) {
        CropScreen s(false, pf::MakeRect(0, 0, c.iw, c.ih), pf::MakeRect(0, 0, c.iw / 2.0, c.ih / 2.0), false, 1,
                     PagePicture(c.iw, c.ih));
        EXPECT_EQ(s.screen->viewPageBox()->Frame(), pf::MakeRect(0, 20, 320, 412)) << c.name;
        ExpectRect(s.Page(), c.fitted, c.name);
        ExpectRect(
            s.Area(),
            pf::MakeRect(c.fitted.origin.x, c.fitted.origin.y, c.fitted.size.width / 2, c.fitted.size.height / 2),
            c.name);
        const pf::CRect d = s.Area();
        const pf::CPoint want[8] = {{pf::MinX(d), pf::MinY(d)}, {pf::MidX(d), pf::MinY(d)}, {pf::MaxX(d), pf::MinY(d)},
                                    {pf::MinX(d), pf::MidY(d)}, {pf::MaxX(d), pf::MidY(d)}, {pf::MinX(d), pf::MaxY(d)},
                                    {pf::MidX(d), pf::MaxY(d)}, {pf::MaxX(d), pf::MaxY(d)}};
        for (int32_t t = 0; t < 8; ++t) {
            ASSERT_NE(s.screen->anchor(t), nullptr);
            EXPECT_EQ(s.screen->anchor(t)->type(), t);
            EXPECT_EQ(s.screen->anchor(t)->Center(), want[t]) << c.name << " handle " << t;
            EXPECT_EQ(s.screen->anchor(t)->Bounds().size, pf::MakeSize(40, 40)) << "twice the picture";
        }
        const pf::CRect b = s.Page();
        // Top over the whole width above, bottom below, left and right beside.
        ExpectRect(s.screen->mask(0)->Frame(), pf::MakeRect(b.origin.x, b.origin.y, b.size.width, 0), c.name);
        ExpectRect(s.screen->mask(2)->Frame(),
                   pf::MakeRect(pf::MaxX(d), d.origin.y, b.size.width - d.size.width, d.size.height), c.name);
        ExpectRect(s.screen->mask(3)->Frame(),
                   pf::MakeRect(b.origin.x, pf::MaxY(d), b.size.width, b.size.height - d.size.height), c.name);
        EXPECT_EQ(s.screen->rectDisplayArea(), d);
    }
}

// Each handle moves its own edges, the opposite ones stay; the area keeps
// at least 100 points; edges stop at the page picture.
TEST(BookDisplayAreaViewController, HandleDrags)
{
    // The area starts in the middle of the page.
    const pf::CRect page = pf::MakeRect(0, 0, 300, 600);
    const pf::CRect proposal = pf::MakeRect(50, 100, 200, 400);
    const double x = kPicX + 50 * kPicW / 300, y = kPicY + 100 * kPicH / 600, w = 200 * kPicW / 300,
                 h = 400 * kPicH / 600;
    const double right = x + w, bottom = y + h;
    const struct {
        const char* name;
        int32_t type;
        double dx, dy;
        pf::CRect want;
    } cases[] = {
        {"top left in", kAnchorTopLeft, 5, 10, pf::MakeRect(x + 5, y + 10, w - 5, h - 10)},
        {"top up", kAnchorTop, 30, -20, pf::MakeRect(x, y - 20, w, h + 20)},
        {"top right out", kAnchorTopRight, 8, -6, pf::MakeRect(x, y - 6, w + 8, h + 6)},
        {"left out", kAnchorLeft, -10, 50, pf::MakeRect(x - 10, y, w + 10, h)},
        {"right in", kAnchorRight, -7, 0, pf::MakeRect(x, y, w - 7, h)},
        {"bottom left", kAnchorBottomLeft, 4, 9, pf::MakeRect(x + 4, y, w - 4, h + 9)},
        {"bottom down", kAnchorBottom, -3, 12, pf::MakeRect(x, y, w, h + 12)},
        {"bottom right", kAnchorBottomRight, -9, -11, pf::MakeRect(x, y, w - 9, h - 11)},
        // The minimum: left and top handles keep the right and bottom edges.
        {"left to the minimum", kAnchorLeft, 500, 0, pf::MakeRect(right - 100, y, 100, h)},
        {"top to the minimum", kAnchorTop, 0, 500, pf::MakeRect(x, bottom - 100, w, 100)},
        {"right to the minimum", kAnchorRight, -500, 0, pf::MakeRect(x, y, 100, h)},
        {"bottom to the minimum", kAnchorBottom, 0, -500, pf::MakeRect(x, y, w, 100)},
        // Past the picture: each edge stops at the picture's edge.
        {"left past the page", kAnchorLeft, -500, 0, pf::MakeRect(kPicX, y, right - kPicX, h)},
        {"top past the page", kAnchorTop, 0, -500, pf::MakeRect(x, kPicY, w, bottom - kPicY)},
        {"right past the page", kAnchorRight, 500, 0, pf::MakeRect(x, y, kPicRight - x, h)},
        {"bottom past the page", kAnchorBottom, 0, 500, pf::MakeRect(x, y, w, kPicBottom - y)},
        {"corner past both", kAnchorBottomRight, 500, 500, pf::MakeRect(x, y, kPicRight - x, kPicBottom - y)},
    };
    for (const auto& c : cases) {
        CropScreen s(false, page, proposal, false, 1, PagePicture(300, 600));
        ExpectRect(s.Area(), pf::MakeRect(x, y, w, h), "start", 0.001);
        s.DragHandle(c.type, c.dx, c.dy);
        ExpectRect(s.Area(), c.want, c.name, 0.001);
        EXPECT_EQ(s.screen->anchor(kAnchorBottomRight)->Center(), pf::MakePoint(pf::MaxX(s.Area()), pf::MaxY(s.Area())))
            << c.name << ": the handles follow";
    }
}

// The whole rectangle moves with the finger inside it and keeps its size:
// against any edge of the picture it stops there; a touch outside it moves
// nothing but becomes the reference of the next move.
TEST(BookDisplayAreaViewController, WholeRectangleMoves)
{
    const pf::CRect page = pf::MakeRect(0, 0, 300, 600);
    const pf::CRect proposal = pf::MakeRect(60, 150, 180, 300);
    const double x = kPicX + 60 * kPicW / 300, y = kPicY + 150 * kPicH / 600, w = 180 * kPicW / 300,
                 h = 300 * kPicH / 600;
    const pf::CPoint inside = pf::MakePoint(150, 200);
    const struct {
        const char* name;
        pf::CPoint from;
        double dx, dy;
        pf::CRect want;
    } cases[] = {
        {"a small move", inside, 10, -5, pf::MakeRect(x + 10, y - 5, w, h)},
        {"against the left edge", inside, -200, 0, pf::MakeRect(kPicX, y, w, h)},
        {"against the top edge", inside, 0, -300, pf::MakeRect(x, kPicY, w, h)},
        {"against the right edge", inside, 200, 0, pf::MakeRect(kPicRight - w, y, w, h)},
        {"against the bottom edge", inside, 0, 300, pf::MakeRect(x, kPicBottom - h, w, h)},
        {"against a corner", inside, 500, 500, pf::MakeRect(kPicRight - w, kPicBottom - h, w, h)},
        {"outside the area", pf::MakePoint(80, 30), 10, 10, pf::MakeRect(x, y, w, h)},
    };
    for (const auto& c : cases) {
        CropScreen s(false, page, proposal, false, 1, PagePicture(300, 600));
        ExpectRect(s.Area(), pf::MakeRect(x, y, w, h), "start", 0.001);
        s.MoveWhole(c.from, c.dx, c.dy);
        ExpectRect(s.Area(), c.want, c.name, 0.001);
    }
    // The reference point: a touch outside, a move outside (nothing), then
    // a move inside measures from the last point.
    CropScreen s(false, page, proposal, false, 1, PagePicture(300, 600));
    s.screen->touchesBegan(pf::MakePoint(100, 100));
    s.screen->touchesMoved(s.screen->viewPageBox(), pf::MakePoint(105, 100));
    ExpectRect(s.Area(), pf::MakeRect(x, y, w, h), "outside: nothing moves", 0.001);
    s.screen->touchesMoved(s.screen->viewPageBox(), pf::MakePoint(110, 120));
    ExpectRect(s.Area(), pf::MakeRect(x + 5, y + 20, w, h), "from the last point", 0.001);
    // A touch on another view changes nothing.
    s.screen->touchesMoved(s.screen->btnConfirm(), pf::MakePoint(200, 200));
    ExpectRect(s.Area(), pf::MakeRect(x + 5, y + 20, w, h), "another view", 0.001);
}

// Keeping the area: the rectangle in page units for the page's parity and
// its mirror about the page's middle for the other, PDF areas turned to
// count from the bottom, usage event 3 label 1 and the status bar as the
// reader's settings ask.
TEST(BookDisplayAreaViewController, ConfirmedRectangles)
{
    // A page of 300 x 600 from (10, 20).
    const pf::CRect page = pf::MakeRect(10, 20, 300, 600);
    const pf::CRect area = pf::MakeRect(40, 80, 150, 300);
    const pf::CRect mirror = pf::MakeRect(2 * 10 + 300 - 40 - 150, 80, 150, 300);
    const auto flip = [&](const pf::CRect& r) {
        return pf::MakeRect(r.origin.x, 2 * 20 + 600 - r.origin.y - r.size.height, r.size.width, r.size.height);
    };
    const struct {
        const char* name;
        bool pdf, parity;
        int32_t page;
        pf::CRect odd, even;
    } cases[] = {
        {"page 3, parity on", false, true, 3, area, mirror},
        {"page 4, parity on", false, true, 4, mirror, area},
        {"page 4, parity off", false, false, 4, area, mirror},
        {"page 3, parity off", false, false, 3, area, mirror},
        {"pdf page 3", true, true, 3, flip(area), flip(mirror)},
        {"pdf page 4", true, true, 4, flip(mirror), flip(area)},
    };
    for (const auto& c : cases) {
        pf::CUsageStatistics::Reset();
        CropScreen s(c.pdf, page, area, c.parity, c.page, PagePicture(300, 600));
        s.screen->actionConfirm();
        ASSERT_EQ(s.recorder->chosen.size(), 1u) << c.name;
        const CDisplayAreaCrops& got = s.recorder->chosen[0];
        EXPECT_EQ(got.eCropsType, 2) << c.name;
        EXPECT_EQ(got.isParityEnabled, c.parity) << c.name;
        ExpectRect(got.rcCropsOdd, c.odd, c.name, 0.01);
        ExpectRect(got.rcCropsEven, c.even, c.name, 0.01);
        EXPECT_EQ(s.screen->View()->Superview(), nullptr) << c.name << ": the screen leaves";
        EXPECT_EQ(s.recorder->statusBar, (std::vector<bool>{false, false})) << "hidden, then as no settings ask";
        EXPECT_EQ(pf::CUsageStatistics::Events(),
                  (std::vector<std::string>{"READING_CUTBORDER_2 label=iPhone_Manual"}));
    }
}

// The automatic and whole-page actions send their types with zero
// rectangles and parity off whatever the switch shows.
TEST(BookDisplayAreaViewController, AutoAndOriginal)
{
    pf::CUsageStatistics::Reset();
    CropScreen s(false, pf::MakeRect(0, 0, 500, 600), pf::MakeRect(1, 2, 300, 400), true, 2);
    s.screen->actionAuto();
    CropScreen t(false, pf::MakeRect(0, 0, 500, 600), pf::MakeRect(1, 2, 300, 400), true, 2);
    t.screen->actionOriginal();
    ASSERT_EQ(s.recorder->chosen.size(), 1u);
    ASSERT_EQ(t.recorder->chosen.size(), 1u);
    for (const auto& [got, type] : {std::pair{s.recorder->chosen[0], 1}, std::pair{t.recorder->chosen[0], 0}}) {
        EXPECT_EQ(got.eCropsType, type);
        EXPECT_FALSE(got.isParityEnabled);
        EXPECT_EQ(got.rcCropsOdd, pf::CRect{});
        EXPECT_EQ(got.rcCropsEven, pf::CRect{});
    }
    EXPECT_EQ(pf::CUsageStatistics::Events(), (std::vector<std::string>{"READING_CUTBORDER_2 label=iPhone_Auto"}));
    EXPECT_EQ(t.screen->View()->Superview(), nullptr);
}

// A page picture or page rectangle without a usable size shows no
// rectangle, takes no drag and keeps nothing but the whole pages; a stored
// area that is no number starts as the whole picture.
TEST(BookDisplayAreaViewController, UnusablePagesAndAreas)
{
    const struct {
        const char* name;
        pf::CRect page;
        pf::CImage picture;
    } cases[] = {
        {"zero page", pf::MakeRect(0, 0, 0, 0), PagePicture(300, 400)},
        {"NaN page", pf::MakeRect(0, 0, kNaN, 400), PagePicture(300, 400)},
        {"infinite page", pf::MakeRect(0, 0, 300, kInf), PagePicture(300, 400)},
        {"no picture", pf::MakeRect(0, 0, 300, 400), pf::CImage{}},
    };
    for (const auto& c : cases) {
        CropScreen s(false, c.page, pf::MakeRect(10, 10, 100, 100), true, 3, c.picture);
        EXPECT_TRUE(s.screen->viewDisplayArea()->IsHidden()) << c.name;
        s.DragHandle(kAnchorRight, 30, 0);
        s.MoveWhole(pf::MakePoint(100, 100), 5, 5);
        s.screen->actionConfirm();
        ASSERT_EQ(s.recorder->chosen.size(), 1u) << c.name;
        EXPECT_EQ(s.recorder->chosen[0].eCropsType, 0) << c.name;
    }
    for (const pf::CRect stored : {pf::MakeRect(kNaN, 0, 10, 10), pf::MakeRect(0, 0, kInf, 10),
                                   pf::MakeRect(900, 900, 10, 10), pf::MakeRect(5, 5, 0, 0)}) {
        CropScreen s(false, pf::MakeRect(0, 0, 300, 600), stored, false, 1, PagePicture(300, 600));
        EXPECT_EQ(s.Area(), s.Page());
    }
}

// After a turn of the screen the page is fitted again and the reader's
// unsaved rectangle covers the same part of the page.
TEST(BookDisplayAreaViewController, RotationKeepsThePartOfThePage)
{
    CropScreen s(false, pf::MakeRect(0, 0, 300, 600), pf::MakeRect(30, 60, 240, 480), false, 1, PagePicture(300, 600));
    s.DragHandle(kAnchorTopLeft, 10, 12);
    const pf::CRect b0 = s.Page(), d0 = s.Area();
    const double fx = (d0.origin.x - b0.origin.x) / b0.size.width, fw = d0.size.width / b0.size.width;
    const double fy = (d0.origin.y - b0.origin.y) / b0.size.height, fh = d0.size.height / b0.size.height;
    s.screen->View()->SetFrame(pf::MakeRect(0, 0, 480, 320));
    s.screen->reCalculateViewPosition();
    const pf::CRect b1 = s.Page(), d1 = s.Area();
    EXPECT_LT(b1.size.height, b0.size.height);
    EXPECT_NEAR((d1.origin.x - b1.origin.x) / b1.size.width, fx, 1e-3);
    EXPECT_NEAR((d1.origin.y - b1.origin.y) / b1.size.height, fy, 1e-3);
    EXPECT_NEAR(d1.size.width / b1.size.width, fw, 1e-3);
    EXPECT_NEAR(d1.size.height / b1.size.height, fh, 1e-3);
}

using BookDisplayAreaStatusBarTest = SettingsFixture;

// The status bar given back as the reader's setting asks.
TEST_F(BookDisplayAreaStatusBarTest, StatusBarFollowsTheSetting)
{
    for (const bool shown : {false, true}) {
        CropScreen s(false, pf::MakeRect(0, 0, 300, 400), pf::MakeRect(0, 0, 300, 400), false, 1);
        s.recorder->root = std::make_shared<SettingViewController>();
        s.recorder->root->settingData()->showStatusBar = shown;
        s.screen->actionOriginal();
        EXPECT_EQ(s.recorder->statusBar, (std::vector<bool>{false, shown}));
    }
}

} // namespace ORVIA_UNITY_ID
