#include "Platform/Views/ScrollView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

class CRecorder : public IScrollViewDelegate {
public:
    std::vector<std::string> calls;
    std::shared_ptr<CView> zoomView;
    void DidScroll(CScrollView& s) override
    {
        calls.push_back("scroll " + std::to_string(int(s.ContentOffset().x)) + "," +
                        std::to_string(int(s.ContentOffset().y)));
    }
    void WillBeginDragging(CScrollView&) override { calls.push_back("begin drag"); }
    void DidEndDragging(CScrollView&, bool decelerate) override
    {
        calls.push_back(decelerate ? "end drag, decelerating" : "end drag");
    }
    void DidEndScrollingAnimation(CScrollView&) override { calls.push_back("end animation"); }
    void WillBeginDecelerating(CScrollView&) override { calls.push_back("begin decelerating"); }
    void DidEndDecelerating(CScrollView&) override { calls.push_back("end decelerating"); }
    std::shared_ptr<CView> ViewForZooming(CScrollView&) override { return zoomView; }
    void WillBeginZooming(CScrollView&, CView*) override { calls.push_back("begin zoom"); }
    void DidZoom(CScrollView& s) override { calls.push_back("zoom " + std::to_string(s.ZoomScale())); }
    void DidEndZooming(CScrollView&, CView*, float scale) override
    {
        calls.push_back("end zoom " + std::to_string(scale));
    }
};

class ScrollViewTest : public ::testing::Test {
protected:
    ScrollViewTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
        root->AddSubview(scroll);
        scroll->SetContentSize(MakeSize(300, 1000));
        scroll->SetDelegate(recorder);
    }
    ~ScrollViewTest() override
    {
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    // A finger from one point to another in steps of the given length; it
    // rests before lifting unless it throws the content on.
    void Drag(CPoint from, CPoint to, int steps, bool fling = false)
    {
        dispatch.Began(*root, from);
        for (int i = 1; i <= steps; ++i) {
            clock.Advance(0.016);
            dispatch.Moved(MakePoint(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
        }
        if (!fling) {
            clock.Advance(0.1);
        }
        dispatch.Ended(to);
    }
    // Two fingers along the horizontal about a point, from one distance
    // apart to another.
    void Pinch(CPoint centre, double from, double to, int steps)
    {
        auto at = [&](double d, int finger) { return MakePoint(centre.x + (finger ? d : -d) / 2, centre.y); };
        CPoint second = at(from, 1);
        dispatch.Began(*root, at(from, 0), &second);
        for (int i = 1; i <= steps; ++i) {
            clock.Advance(0.016);
            const double d = from + (to - from) * i / steps;
            second = at(d, 1);
            dispatch.Moved(at(d, 0), &second);
        }
        dispatch.Ended(at(to, 0), &second);
    }

    CVirtualClock clock;
    CRunLoop loop;
    ViewPtr root = CView::Create(MakeRect(0, 0, 300, 400));
    std::shared_ptr<CScrollView> scroll = CScrollView::Create(MakeRect(0, 0, 300, 400));
    std::shared_ptr<CRecorder> recorder = std::make_shared<CRecorder>();
    CTouchDispatch dispatch;
};

TEST_F(ScrollViewTest, DragScrollsWithCallbacksInOrder)
{
    Drag(MakePoint(100, 300), MakePoint(100, 100), 4);
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(0, 200));
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"begin drag", "scroll 0,50", "scroll 0,100", "scroll 0,150",
                                                         "scroll 0,200", "end drag"}));
    EXPECT_FALSE(scroll->IsDragging());
}

TEST_F(ScrollViewTest, EdgesBounceBackOrHold)
{
    // Past the top with bouncing: it follows the finger, then goes back.
    Drag(MakePoint(100, 100), MakePoint(100, 200), 2);
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(0, 0));
    EXPECT_EQ(recorder->calls.back(), "scroll 0,0");
    clock.Advance(1);
    EXPECT_EQ(recorder->calls.back(), "end animation");
    // Without bouncing it holds at the edge: no scroll at all.
    recorder->calls.clear();
    scroll->bounces = false;
    Drag(MakePoint(100, 100), MakePoint(100, 200), 2);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"begin drag", "end drag"}));
    // Insets extend the range.
    scroll->SetContentInset({10, 0, 20, 0});
    EXPECT_EQ(scroll->MinimumOffset(), MakePoint(0, -10));
    EXPECT_EQ(scroll->MaximumOffset(), MakePoint(0, 620));
}

// A delegate that places content above while the finger drags past the
// top keeps its offset: the drag goes on from there. One that places the
// content as the finger lifts keeps that too (no bounce back).
class CPlacingDelegate : public IScrollViewDelegate {
public:
    bool placed = false;
    bool placeOnEnd = false;
    int animationEnds = 0;
    void DidScroll(CScrollView& s) override
    {
        if (!placed && s.ContentOffset().y < 0) {
            placed = true;
            s.SetContentOffset(MakePoint(0, s.ContentOffset().y + 100));
        }
    }
    void DidEndDragging(CScrollView& s, bool) override
    {
        if (placeOnEnd)
            s.SetContentOffset(MakePoint(0, 5));
    }
    void DidEndScrollingAnimation(CScrollView&) override { ++animationEnds; }
};

TEST_F(ScrollViewTest, OffsetsTheDelegateSetsDuringADragStand)
{
    auto placing = std::make_shared<CPlacingDelegate>();
    scroll->SetDelegate(placing);
    Drag(MakePoint(100, 100), MakePoint(100, 200), 4);
    EXPECT_TRUE(placing->placed);
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(0, 0));
    placing->placeOnEnd = true;
    Drag(MakePoint(100, 100), MakePoint(100, 200), 2);
    clock.Advance(1);
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(0, 5));
    EXPECT_EQ(placing->animationEnds, 0);
}

TEST_F(ScrollViewTest, PagingSettlesOnTheNearestPage)
{
    scroll->pagingEnabled = true;
    Drag(MakePoint(100, 350), MakePoint(100, 100), 5); // 250 of a 400-point page
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(0, 400));
    recorder->calls.clear();
    scroll->scrollEnabled = false;
    Drag(MakePoint(100, 350), MakePoint(100, 100), 5);
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(0, 400));
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(ScrollViewTest, ZoomWithinLimitsAndToARectangle)
{
    auto page = CView::Create(MakeRect(0, 0, 300, 400));
    scroll->AddSubview(page);
    recorder->zoomView = page;
    scroll->SetZoomLimits(1, 3);
    scroll->SetZoomScale(5);
    EXPECT_EQ(scroll->ZoomScale(), 3);
    EXPECT_EQ(scroll->ContentSize(), MakeSize(900, 1200));
    EXPECT_EQ(page->Frame(), MakeRect(0, 0, 900, 1200));
    recorder->calls.clear();
    // A 150 x 100 rectangle at (100, 100): scale 2 (the width limits it),
    // centred on (175, 150) x 2.
    scroll->ZoomToRect(MakeRect(100, 100, 150, 100), true);
    EXPECT_EQ(scroll->ZoomScale(), 2);
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(350 - 150, 300 - 200));
    clock.Advance(0.29);
    EXPECT_EQ(recorder->calls.back(), "scroll 200,100");
    clock.Advance(0.02);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"begin zoom", "zoom 2.000000", "scroll 200,100",
                                                         "end zoom 2.000000"}));
    // Zoomed back out by code, the offset stays within the smaller content.
    scroll->SetZoomScale(1);
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(0, 0));
    scroll->SetZoomScale(2);
    // The delegate is weak: gone, nothing is told and nothing zooms.
    recorder.reset();
    scroll->SetZoomScale(1);
    EXPECT_EQ(scroll->ZoomScale(), 2);
}

// A finger lifted while moving throws the content on: the drag ends
// decelerating, the offset glides within the limits and the deceleration
// ends on the clock.
TEST_F(ScrollViewTest, FlingDeceleratesWithCallbacksInOrder)
{
    Drag(MakePoint(100, 300), MakePoint(100, 200), 2, true);
    EXPECT_TRUE(scroll->IsDecelerating());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"begin drag", "scroll 0,50", "scroll 0,100",
                                                         "end drag, decelerating", "begin decelerating",
                                                         "scroll 0,600"}));
    clock.Advance(CScrollView::kDecelerationDuration);
    EXPECT_EQ(recorder->calls.back(), "end decelerating");
    EXPECT_FALSE(scroll->IsDecelerating());
    // A slow lift does not throw.
    recorder->calls.clear();
    Drag(MakePoint(100, 200), MakePoint(100, 300), 2);
    EXPECT_EQ(recorder->calls.back(), "end drag");
}

TEST_F(ScrollViewTest, PinchZoomsWithinTheLimitsAroundTheFingers)
{
    // Without a zoom view two fingers neither zoom nor scroll.
    Pinch(MakePoint(150, 200), 100, 200, 5);
    EXPECT_TRUE(recorder->calls.empty());
    recorder->zoomView = CView::Create(MakeRect(0, 0, 300, 400));
    scroll->AddSubview(recorder->zoomView);
    scroll->SetZoomLimits(1, 2);
    Pinch(MakePoint(150, 200), 100, 300, 5);
    ASSERT_GE(recorder->calls.size(), 3u);
    EXPECT_EQ(recorder->calls.front(), "begin zoom");
    EXPECT_EQ(recorder->calls.back(), "end zoom 2.000000");
    EXPECT_EQ(scroll->ZoomScale(), 2);
    EXPECT_EQ(scroll->ContentSize(), MakeSize(600, 800));
    // The point under the fingers stayed: the middle of the content.
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(150, 200));
    EXPECT_FALSE(scroll->IsZooming());
}

} // namespace
}  // namespace ORVIA_UNITY_ID
