#include "Classes/BookStore/Screens/RefreshBar.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Gestures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// The list screen's side: more pages or not, loading or not, and what the
// bar asked of it.
struct CPagedList : RefreshBarDelegate {
    bool more = true;
    bool loading = false;
    std::vector<std::string> calls;
    void beginDataSourceLoading(RefreshBar&) override
    {
        calls.push_back("begin");
        loading = true;
    }
    bool hasMoreData() override { return more; }
    bool isDataSourceLoading() override { return loading; }
    void endDataSourceLoading(RefreshBar&) override { calls.push_back("end"); }
};

// Forwards the table's scrolling to the bar, as the list screen does.
struct CForwarder : IScrollViewDelegate {
    std::shared_ptr<RefreshBar> bar;
    void DidScroll(CScrollView& s) override { bar->scrollViewDidScroll(s); }
    void DidEndDragging(CScrollView& s, bool) override { bar->scrollViewDidEndDragging(s); }
};

class RefreshBarTest : public ::testing::Test {
protected:
    RefreshBarTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
        SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
        root->AddSubview(scroll);
        // 400 high showing 800 of content: the end is at offset 400.
        scroll->SetContentSize(MakeSize(300, 800));
        scroll->SetDelegate(forwarder);
        forwarder->bar = bar;
        bar->setDelegate(list);
    }
    ~RefreshBarTest() override
    {
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
        SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
    }
    // A finger moving the content up by the distance, in four steps,
    // resting before it lifts.
    void PullUp(double distance)
    {
        const CPoint from = MakePoint(150, 350), to = MakePoint(150, 350 - distance);
        dispatch.Began(*root, from);
        for (int i = 1; i <= 4; ++i) {
            clock.Advance(0.016);
            dispatch.Moved(MakePoint(150, from.y + (to.y - from.y) * i / 4));
        }
        clock.Advance(0.1);
        dispatch.Ended(to);
    }

    CVirtualClock clock;
    CRunLoop loop;
    ViewPtr root = CView::Create(MakeRect(0, 0, 300, 400));
    std::shared_ptr<CScrollView> scroll = CScrollView::Create(MakeRect(0, 0, 300, 400));
    std::shared_ptr<CForwarder> forwarder = std::make_shared<CForwarder>();
    std::shared_ptr<CPagedList> list = std::make_shared<CPagedList>();
    std::shared_ptr<RefreshBar> bar = RefreshBar::initWithFrame(MakeRect(0, -20, 320, 40));
    CTouchDispatch dispatch;
};

} // namespace

// The spinner and the text sit on the height of the creation frame's
// centre, at x 30 and at the bar's centre x + 20; both start hidden and
// still.
TEST(RefreshBar, LayoutByCreationFrame)
{
    const struct {
        CRect frame;
        CPoint indicator, text;
    } cases[] = {{MakeRect(0, -20, 320, 40), MakePoint(30, 0), MakePoint(180, 0)},
                 {MakeRect(0, 0, 320, 40), MakePoint(30, 20), MakePoint(180, 20)},
                 {MakeRect(0, 100, 500, 40), MakePoint(30, 120), MakePoint(270, 120)}};
    for (const auto& c : cases) {
        const auto bar = RefreshBar::initWithFrame(c.frame);
        EXPECT_EQ(bar->indicator().Center(), c.indicator);
        EXPECT_EQ(bar->refreshText().Center(), c.text);
        EXPECT_EQ(bar->refreshText().Frame().size, MakeSize(200, 30));
        EXPECT_TRUE(bar->refreshText().IsHidden());
        EXPECT_FALSE(bar->indicator().IsAnimating());
        EXPECT_EQ(bar->status(), RefreshBar::kStatusArmed);
        EXPECT_EQ(bar->maxPullUpOffsetY(), 40);
    }
}

// Loading shows and spins; idle and no-more hide and stop; armed leaves
// what shows as it was. The value is kept every time.
TEST(RefreshBar, StatusesShowAndHide)
{
    const auto bar = RefreshBar::initWithFrame(MakeRect(0, 0, 320, 40));
    const struct {
        int status;
        bool shown;
    } steps[] = {{1, true}, {0, true}, {2, false}, {0, false}, {1, true}, {3, false}, {7, false}};
    for (const auto& s : steps) {
        bar->setStatus(s.status);
        EXPECT_EQ(bar->status(), s.status);
        EXPECT_EQ(!bar->refreshText().IsHidden(), s.shown) << s.status;
        EXPECT_EQ(bar->indicator().IsAnimating(), s.shown) << s.status;
    }
}

TEST_F(RefreshBarTest, PullPastTheEndLoadsOnce)
{
    scroll->SetContentOffset(MakePoint(0, 340));
    PullUp(20); // 40 short of the end
    EXPECT_EQ(bar->status(), RefreshBar::kStatusIdle);
    EXPECT_TRUE(list->calls.empty());
    scroll->SetContentOffset(MakePoint(0, 400));
    PullUp(60);
    EXPECT_EQ(list->calls, std::vector<std::string>{"begin"});
    EXPECT_EQ(bar->status(), RefreshBar::kStatusLoading);
    EXPECT_EQ(scroll->ContentInset().bottom, 40) << "a phone keeps the bar in view";
    // Pulled again while the page loads: the inset goes, no second load.
    PullUp(60);
    EXPECT_EQ(list->calls, std::vector<std::string>{"begin"});
    EXPECT_EQ(scroll->ContentInset().bottom, 0);
    EXPECT_EQ(bar->status(), RefreshBar::kStatusLoading);
}

// Letting go exactly 40 points past the end does not load; a point more does.
// Tablets keep 80 points of inset.
TEST_F(RefreshBarTest, TheFortyPointsAreStrict)
{
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kTablet));
    scroll->SetContentOffset(MakePoint(0, 440));
    EXPECT_EQ(RefreshBar::barOffsetY(*scroll), 40);
    EXPECT_FALSE(RefreshBar::isPullUpEnd(*scroll));
    bar->scrollViewDidEndDragging(*scroll);
    EXPECT_TRUE(list->calls.empty());
    scroll->SetContentOffset(MakePoint(0, 441));
    bar->scrollViewDidEndDragging(*scroll);
    EXPECT_EQ(list->calls, std::vector<std::string>{"begin"});
    EXPECT_EQ(scroll->ContentInset().bottom, 80);
}

TEST_F(RefreshBarTest, NoMoreBooksNeverLoads)
{
    list->more = false;
    scroll->SetContentOffset(MakePoint(0, 400));
    PullUp(100);
    EXPECT_EQ(bar->status(), RefreshBar::kStatusNoMore);
    EXPECT_TRUE(list->calls.empty());
    EXPECT_TRUE(bar->refreshText().IsHidden());
    // Without a delegate nothing loads either.
    bar->setDelegate({});
    list->more = true;
    scroll->SetContentOffset(MakePoint(0, 500));
    bar->scrollViewDidEndDragging(*scroll);
    EXPECT_TRUE(list->calls.empty());
}

// A scroll that is no drag (set in code) changes nothing.
TEST_F(RefreshBarTest, OnlyDragsCount)
{
    bar->setStatus(RefreshBar::kStatusIdle);
    scroll->SetContentInset(CEdgeInsets{0, 0, 40, 0});
    scroll->SetContentOffset(MakePoint(0, 500));
    EXPECT_EQ(bar->status(), RefreshBar::kStatusIdle);
    EXPECT_EQ(scroll->ContentInset().bottom, 40);
}

// The page's arrival closes the inset and idles the bar; the list hears of
// it 0.7 s later on the clock, and not at all once the bar has gone.
TEST_F(RefreshBarTest, ThePageArrivesThenTheListIsTold)
{
    scroll->SetContentOffset(MakePoint(0, 400));
    PullUp(60);
    list->loading = false;
    bar->dataSourceDidLoad(*scroll);
    EXPECT_EQ(bar->status(), RefreshBar::kStatusIdle);
    EXPECT_EQ(scroll->ContentInset().bottom, 0);
    clock.Advance(0.69);
    EXPECT_EQ(list->calls, std::vector<std::string>{"begin"});
    clock.Advance(0.02);
    EXPECT_EQ(list->calls, (std::vector<std::string>{"begin", "end"}));

    bar->dataSourceDidLoad(*scroll);
    forwarder->bar.reset();
    bar.reset();
    clock.Advance(1);
    EXPECT_EQ(list->calls.size(), 2u);
}

} // namespace ORVIA_UNITY_ID
