// One screen of every kind the application builds, run by the touch driver
// on the virtual clock: a navigation stack whose list (a table) pushes a
// detail screen, where a scroll view is pinch-zoomed and the tap, double
// tap and long press recognizers of the reading view share one view; the
// long press asks through an alert, whose answer pops the screen. The
// callbacks come in the expected order and the window's pictures match
// their goldens, with pixels probed at points computed from the geometry.
#include "Platform/Views/Alert.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/ScrollView.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/TouchDriver.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "support/render/PageCompare.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

const std::string kSnapshots = std::string(ORVIA_TEST_DATA_DIR) + "/Platform/Views/";
// In the order of drawing: top left, top right, bottom left, bottom right. The probes in the test
// follow the same order.
const CColor kQuadrants[4] = {MakeColor(1, 0, 0), MakeColor(0, 0.6, 0), MakeColor(0, 0, 1), MakeColor(1, 0.8, 0)};

// Cairo may still hold drawing back, so the surface is flushed before its bytes are read. The
// stride goes along because a row can be longer than its pixels. The bytes belong to the image,
// which must outlive their use; a temporary passed in lasts until the whole expression is done.
ColourPicture PictureOf(const CImage& image)
{
    cairo_surface_t* s = image.Surface();
    cairo_surface_flush(s);
    return ColourOf(cairo_image_surface_get_data(s), image.PixelWidth(), image.PixelHeight(),
                    cairo_image_surface_get_stride(s));
}

// Adding a half rounds to the nearest step: 0.6 becomes 153 and 0.8 becomes 204. Alpha is fixed at
// 255, as the window's pixels are expected to be opaque.
CColor255 To255(const CColor& c)
{
    auto b = [](float v) { return static_cast<uint8_t>(v * 255 + 0.5f); };
    return {b(c.red), b(c.green), b(c.blue), 255};
}

// A picture of four coloured quarters meeting at its middle.
class CQuarters : public CView {
public:
    using CView::CView;

protected:
    // Paints the whole bounds whatever part was asked for. i % 2 picks the column and i / 2 the
    // row, so i = 2 starts at (0, h).
    void Draw(CGraphicsContext& context, const CRect&) override
    {
        const CRect b = Bounds();
        const double w = b.size.width / 2, h = b.size.height / 2;
        for (int i = 0; i < 4; ++i) {
            context.SetFillColor(kQuadrants[i]);
            context.FillRect(MakeRect((i % 2) * w, (i / 2) * h, w, h));
        }
    }
};

// One log is shared by both controllers, which puts their callbacks into a single order. They hold
// it by reference, so it has to outlive them.
struct CLog {
    std::vector<std::string> calls;
    void operator()(std::string s) { calls.push_back(std::move(s)); }
};

class CDetail : public CViewController, public IScrollViewDelegate, public IAlertViewDelegate {
public:
    explicit CDetail(CLog& log) : m_log(log) { SetTitle(u"Detail"); }
    std::shared_ptr<CScrollView> scroll;
    std::shared_ptr<CQuarters> page;

    void ViewWillAppear(bool) override { m_log("detail will appear"); }
    void ViewDidAppear(bool) override { m_log("detail did appear"); }
    void ViewWillDisappear(bool) override { m_log("detail will disappear"); }
    void ViewDidDisappear(bool) override { m_log("detail did disappear"); }

    std::shared_ptr<CView> ViewForZooming(CScrollView&) override { return page; }
    void WillBeginZooming(CScrollView&, CView*) override { m_log("will begin zooming"); }
    // Counted, not logged: the number of steps depends on how the driver splits the pinch, and the
    // log is compared entry by entry.
    void DidZoom(CScrollView&) override { ++zooms; }
    void DidEndZooming(CScrollView&, CView*, float) override { m_log("did end zooming"); }
    // Logged so that a pinch mistaken for a scroll would add an entry to the expected list.
    void WillBeginDragging(CScrollView&) override { m_log("will begin dragging"); }

    void ClickedButtonAtIndex(CAlertView&, int index) override
    {
        m_log("alert clicked " + std::to_string(index));
        // Index 0 is Cancel and 1 is Close. The pop starts inside the click, before the alert has
        // gone, so "detail will disappear" comes ahead of "alert dismissed 1".
        if (index == 1 && NavigationController()) {
            NavigationController()->Pop(true);
        }
    }
    void DidDismissWithButtonIndex(CAlertView&, int index) override { m_log("alert dismissed " + std::to_string(index)); }

    int zooms = 0;

protected:
    // The delegate is set here and not in the constructor because shared_from_this works only once
    // a shared_ptr owns the controller.
    void ViewDidLoad() override
    {
        const CSize size = View()->Bounds().size;
        scroll = CScrollView::Create(MakeRect(0, 0, size.width, size.height));
        scroll->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
        page = std::make_shared<CQuarters>(MakeRect(0, 0, size.width, size.height));
        scroll->AddSubview(page);
        scroll->SetContentSize(size);
        // The content is as large as the scroll view at scale 1, and the limit of 4 leaves room
        // for the threefold pinch of the test.
        scroll->SetZoomLimits(1, 4);
        scroll->SetDelegate(std::static_pointer_cast<CDetail>(shared_from_this()));
        View()->AddSubview(scroll);
        // The reading view's three recognizers: the double tap waits for the
        // long press to fail, the single tap for both.
        auto single = std::make_shared<CTapGestureRecognizer>();
        auto twice = std::make_shared<CTapGestureRecognizer>();
        twice->numberOfTapsRequired = 2;
        auto press = std::make_shared<CLongPressGestureRecognizer>();
        press->minimumPressDuration = 0.9;
        twice->RequireToFail(press);
        single->RequireToFail(twice);
        single->RequireToFail(press);
        // The actions capture a plain this. The controller owns the page, which holds the
        // recognizers; a shared pointer in an action would close the circle and keep them all
        // alive.
        single->SetAction([this](CGestureRecognizer&) { m_log("single tap"); });
        twice->SetAction([this](CGestureRecognizer&) { m_log("double tap"); });
        press->SetAction([this](CGestureRecognizer& g) {
            // The action can run for later states of the same press too; asking only at the
            // beginning gives one alert per press.
            if (g.State() == EGestureState::kBegan) {
                m_log("long press");
                auto alert = CAlertView::Create(u"Close the page?", u"", std::static_pointer_cast<CDetail>(shared_from_this()),
                                                u"Cancel", {u"Close"});
                alert->Show();
            }
        });
        page->AddGestureRecognizer(single);
        page->AddGestureRecognizer(twice);
        page->AddGestureRecognizer(press);
    }

private:
    CLog& m_log;
};

class CList : public CViewController, public ITableViewDataSource, public ITableViewDelegate {
public:
    explicit CList(CLog& log) : m_log(log) { SetTitle(u"Books"); }
    std::shared_ptr<CTableView> table;
    std::shared_ptr<CDetail> detail;

    void ViewWillAppear(bool) override { m_log("list will appear"); }
    void ViewDidAppear(bool) override { m_log("list did appear"); }
    void ViewWillDisappear(bool) override { m_log("list will disappear"); }
    void ViewDidDisappear(bool) override { m_log("list did disappear"); }

    int NumberOfRows(CTableView&, int) override { return 50; }
    std::shared_ptr<CTableViewCell> CellForRow(CTableView& t, const CIndexPath& path) override
    {
        auto cell = t.DequeueReusableCell("book");
        if (!cell) {
            cell = CTableViewCell::Create(ETableViewCellStyle::kSubtitle, "book");
        }
        // The texts are set on reused cells as well. Letters repeat after 26 rows and digits after
        // 10: row 27 reads "Book B" and "Chapter 7".
        cell->TextLabel().SetText(u"Book " + std::u16string(1, char16_t(u'A' + path.row % 26)));
        cell->DetailTextLabel()->SetText(u"Chapter " + std::u16string(1, char16_t(u'0' + path.row % 10)));
        cell->accessory = ETableViewCellAccessory::kDisclosureIndicator;
        return cell;
    }
    void DidSelectRow(CTableView& t, const CIndexPath& path) override
    {
        m_log("select " + std::to_string(path.row));
        // Deselected before the push, so that the list looks untouched on return and matches the
        // same golden picture.
        t.DeselectRow(path);
        // Kept in a member so that the test can reach the controller that was pushed.
        detail = std::make_shared<CDetail>(m_log);
        NavigationController()->Push(detail, true);
    }

protected:
    void ViewDidLoad() override
    {
        const CSize size = View()->Bounds().size;
        table = CTableView::Create(MakeRect(0, 0, size.width, size.height));
        table->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
        auto self = std::static_pointer_cast<CList>(shared_from_this());
        table->SetDataSource(self);
        table->SetTableDelegate(self);
        View()->AddSubview(table);
    }

private:
    CLog& m_log;
};

class TestScreenTest : public ::testing::Test {
protected:
    TestScreenTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
    }
    // A test that stops halfway can leave its alert in the shared list of visible alerts. It is
    // dismissed here while the clock and the loop are still installed.
    ~TestScreenTest() override
    {
        for (const auto& alert : CAlertView::VisibleAlerts()) {
            alert->Dismiss(0);
        }
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    CVirtualClock clock;
    CRunLoop loop;
};

TEST_F(TestScreenTest, DriverRunsTheScreenThroughItsCallbacksAndPictures)
{
    CLog log;
    auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
    auto list = std::make_shared<CList>(log);
    auto nav = CNavigationController::Create(list);
    window->SetRootViewController(nav);
    // The appearance calls are made by hand and without animation; what they log is cleared before
    // the first tap.
    nav->ViewWillAppear(false);
    nav->ViewDidAppear(false);
    CTouchDriver driver(*window, clock);
    const double bar = CNavigationController::kBarHeight;

    // The list: rows of 44 under the bar; the third row pushes the detail.
    EXPECT_TRUE(MatchesSnapshot(PictureOf(SnapshotView(*window)), kSnapshots + "screen-list.png"));
    log.calls.clear();
    // 108 points below the bar falls in the row at 88-132, which is row 2.
    driver.Tap(MakePoint(160, bar + 2 * 44 + 20));
    // The "did" callbacks arrive only when the transition is over, so its full length has to pass
    // on the clock.
    driver.Wait(CNavigationController::kTransitionDuration);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"select 2", "list will disappear", "detail will appear",
                                                   "list did disappear", "detail did appear"}));
    ASSERT_TRUE(list->detail);
    CDetail& detail = *list->detail;
    EXPECT_EQ(nav->NavigationBar()->TopItem()->title, u"Detail");

    // Two fingers spread from 50 to 150 points about the middle: three
    // times the size, the point under the fingers kept under them.
    const CPoint middle = MakePoint(160, bar + (480 - bar) / 2);
    log.calls.clear();
    driver.Pinch(middle, 50, 150, 0.3);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"will begin zooming", "did end zooming"}));
    EXPECT_GT(detail.zooms, 3);
    EXPECT_NEAR(detail.scroll->ZoomScale(), 3, 1e-4);
    const double h = 480 - bar;
    // The fixed point is the middle of the area, (160, h / 2). At scale 3 it lies at (480, 1.5 h)
    // in the content, and taking away its place on screen leaves an offset of (320, h).
    EXPECT_NEAR(detail.scroll->ContentOffset().x, 320, 0.5);
    EXPECT_NEAR(detail.scroll->ContentOffset().y, h, 0.5);
    const CImage zoomed = SnapshotView(*window);
    EXPECT_TRUE(MatchesSnapshot(PictureOf(zoomed), kSnapshots + "screen-zoomed.png"));
    // The quarters meet where the page's middle now lies in the window:
    // three times as far from the fixed point under the fingers as before.
    const CRect pageBounds = detail.page->Bounds();
    const CPoint meet = detail.page->ConvertPointTo(MakePoint(MidX(pageBounds), MidY(pageBounds)), window.get());
    const CPoint before = MakePoint(MidX(pageBounds), bar + MidY(pageBounds));
    EXPECT_NEAR(meet.x, middle.x + 3 * (double(before.x) - middle.x), 0.5);
    EXPECT_NEAR(meet.y, middle.y + 3 * (double(before.y) - middle.y), 0.5);
    // Each probe lies 40 points from the crossing, well inside one quarter and clear of the
    // blended edge. Window points are used as pixel positions, so the snapshot has to be at scale
    // 1.
    const int probes[4][2] = {{-40, -40}, {40, -40}, {-40, 40}, {40, 40}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(zoomed.PixelAt(int(meet.x) + probes[i][0], int(meet.y) + probes[i][1]), To255(kQuadrants[i])) << i;
    }

    // The recognizers in arbitration on the clock.
    struct Step {
        const char* what;
        std::vector<std::string> expected;
    };
    const CPoint spot = MakePoint(100, 200);
    // The press comes last because its alert stays up for the part that follows. Each list has one
    // entry, which also proves that the other two recognizers kept quiet.
    const Step steps[] = {{"tap", {"single tap"}}, {"double", {"double tap"}}, {"press", {"long press"}}};
    for (const Step& step : steps) {
        log.calls.clear();
        if (std::string(step.what) == "tap") {
            driver.Tap(spot);
        } else if (std::string(step.what) == "double") {
            driver.DoubleTap(spot);
        } else {
            // Held for 1.0 second, just over the 0.9 that the recognizer asks for.
            driver.LongPress(spot, 1.0);
        }
        // A single tap is reported only once a second tap can no longer follow, so time has to
        // pass before the log is read.
        driver.Wait(0.5);
        EXPECT_EQ(log.calls, step.expected) << step.what;
    }

    // The long press asked; "Close" pops the detail.
    ASSERT_EQ(CAlertView::VisibleAlerts().size(), 1u);
    log.calls.clear();
    EXPECT_TRUE(driver.ChooseAlertButton(1));
    driver.Wait(CNavigationController::kTransitionDuration);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"alert clicked 1", "detail will disappear", "list will appear",
                                                   "alert dismissed 1", "detail did disappear", "list did appear"}));
    EXPECT_TRUE(CAlertView::VisibleAlerts().empty());
    EXPECT_EQ(nav->TopViewController(), list.get());
    // The same golden as at the start: going to the detail and back must leave no trace on the
    // list.
    EXPECT_TRUE(MatchesSnapshot(PictureOf(SnapshotView(*window)), kSnapshots + "screen-list.png"));

    std::vector<uint8_t> png;
    // 0 is the success result. The size test is rough: more than 100 bytes is more than an empty
    // PNG frame needs, so image data was written.
    EXPECT_EQ(SnapshotPNG(*window, 1, &png), 0);
    EXPECT_GT(png.size(), 100u);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
