#include "Classes/Kit/Views/DocView.h"

#include "ReadingViewHarness.h"

#include "Platform/Foundation/Log.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using kitviews::CReadingViewHarness;

// The brightness swipe: steeper than 30 degrees moves it by twice the
// whole points over the screen height, within 0.2..1; a flat or no move
// proposes nothing; vertical page turning owns vertical swipes.
TEST(DocViewTest, BrightnessSwipe)
{
    const struct {
        pf::CPoint from, to;
        bool verticalPaging;
        float expected; // 0: nothing proposed
    } cases[] = {
        {pf::MakePoint(384, 600), pf::MakePoint(384, 400), false, 0.5f + 400.0f / 1024},
        {pf::MakePoint(384, 600), pf::MakePoint(384, 400.7f), false, 0.5f + 398.0f / 1024},
        {pf::MakePoint(384, 100), pf::MakePoint(384, 700), false, 0.2f},
        {pf::MakePoint(384, 900), pf::MakePoint(384, 100), false, 1.0f},
        {pf::MakePoint(384, 500), pf::MakePoint(484, 557.74f), false, 0.5f - 114.0f / 1024},
        {pf::MakePoint(384, 500), pf::MakePoint(484, 557), false, 0},
        {pf::MakePoint(384, 500), pf::MakePoint(584, 500), false, 0},
        {pf::MakePoint(384, 600), pf::MakePoint(384, 400), true, 0},
    };
    for (const auto& c : cases) {
        CReadingViewHarness h;
        h.Settings().setBEnableAjustLightDegreeByGesture(true);
        h.Settings().setViewDegree(0.5f);
        h.Settings().setBEnableVerticalPage(c.verticalPaging);
        h.Open(0);
        h.view->touchesBegan(c.from, 1);
        h.view->touchesMoved(c.to, 1);
        EXPECT_FLOAT_EQ(h.view->newLightDegree(), c.expected) << c.to.x << "," << c.to.y;
        EXPECT_EQ(h.view->scrollEnabled, c.expected == 0);
        h.view->touchesEnded();
        EXPECT_FLOAT_EQ(h.controller->savedLightDegree, c.expected);
        EXPECT_FLOAT_EQ(h.Settings().viewDegree(), c.expected > 0 ? c.expected : 0.5f);
        EXPECT_TRUE(h.view->scrollEnabled);
    }
}

// The same swipe by a finger: the scroll view does not move while it runs,
// and two fingers change nothing.
TEST(DocViewTest, BrightnessSwipeByFinger)
{
    CReadingViewHarness h;
    h.Settings().setBEnableAjustLightDegreeByGesture(true);
    h.Settings().setViewDegree(0.5f);
    h.Open(0, 3);
    h.Touch().Drag(pf::MakePoint(384, 700), pf::MakePoint(384, 444), 0.3);
    EXPECT_FLOAT_EQ(h.controller->savedLightDegree, 1.0f);
    EXPECT_FLOAT_EQ(h.controller->lightDegree, 1.0f);
    EXPECT_EQ(h.view->ContentOffset().y, 0);
    EXPECT_EQ(h.controller->currentPage, 3);
    h.view->touchesBegan(pf::MakePoint(10, 10), 2);
    h.view->touchesMoved(pf::MakePoint(10, 300), 2);
    EXPECT_EQ(h.view->newLightDegree(), 0);
}

// Machine identifiers to model names; others answered unchanged and noted.
TEST(DocViewTest, DeviceString)
{
    const pf::CDeviceFacts saved = pf::CurrentDevice();
    const struct {
        const char* machine;
        const char* name;
    } cases[] = {
        {"iPad1,1", "iPad"}, {"iPad2,1", "iPad 2 (WiFi)"}, {"iPhone3,2", "Verizon iPhone 4"},
        {"x86_64", "Simulator"}, {"i386", "Simulator"}, {"iPod4,1", "iPod Touch 4G"}, {"iPad9,9", "iPad9,9"},
        {"", ""},
    };
    for (const auto& c : cases) {
        pf::CDeviceFacts facts = saved;
        facts.machine = c.machine;
        pf::SetCurrentDevice(facts);
        pf::CLogCapture log;
        EXPECT_EQ(CMKDocView::deviceString(), c.name);
        const bool known = std::string(c.machine) != c.name;
        EXPECT_EQ(log.Lines().size(), known ? 0u : 1u) << c.machine;
        if (!known && !log.Lines().empty()) {
            EXPECT_NE(log.Lines()[0].find(std::string("NOTE: Unknown device type: ") + c.machine), std::string::npos);
        }
    }
    pf::SetCurrentDevice(saved);
}

// A page smaller than the view is centred on that axis, a larger one pinned
// to 0; the spread rectangles halve the view.
TEST(DocViewTest, ZoomedGeometry)
{
    CReadingViewHarness h;
    h.Open(0);
    h.view->dScale = 2;
    const pf::CRect z = h.view->getZoomedFrameFromOriginal(pf::MakeRect(99, 99, 300, 600));
    EXPECT_EQ(z, pf::MakeRect(84, 0, 600, 1200));
    EXPECT_EQ(h.view->getKeepZoomedDocPageRect(), pf::MakeRect(0, 0, 1536, 2048));
    h.view->nViewLayout = 2;
    EXPECT_EQ(h.view->getIntialDocPageRect(), pf::MakeRect(0, 0, 384, 1024));
    EXPECT_EQ(h.view->getKeepZoomedDocPageRect(), pf::MakeRect(0, 0, 768, 2048));
}

// The visible part of a zoomed spread: a view inside the left page draws
// only there, one across the middle splits, one inside the right page
// draws only there; a group as wide as the view is not a part drawing.
TEST(DocViewTest, VisiblePartOfAZoomedSpread)
{
    CReadingViewHarness h;
    h.controller->rawSizes = true;
    h.controller->defaultSize = pf::MakeSize(1000, 2000);
    h.Open(2);
    CMKDocPageGroupView* g = h.view->getCurrentReadingPageView();
    ASSERT_EQ(g->Frame().size.width, 2000);
    const struct {
        pf::CPoint offset;
        pf::CRect left, right;
    } cases[] = {
        {pf::MakePoint(100, 50), pf::MakeRect(100, 50, 768, 1024), pf::CRect{}},
        {pf::MakePoint(600, 50), pf::MakeRect(600, 50, 400, 1024), pf::MakeRect(0, 50, 368, 1024)},
        {pf::MakePoint(1100, 70), pf::CRect{}, pf::MakeRect(100, 70, 768, 1024)},
    };
    for (const auto& c : cases) {
        h.view->SetContentOffset(c.offset);
        h.view->setDrawPartStatus();
        EXPECT_TRUE(h.view->bDrawPart);
        EXPECT_TRUE(g->leftData()->bDrawPart());
        EXPECT_EQ(g->leftData()->rcPart(), c.left) << c.offset.x;
        EXPECT_EQ(g->rightData()->rcPart(), c.right) << c.offset.x;
    }
    g->SetFrame(pf::MakeRect(0, 0, 768, 5000));
    h.view->setDrawPartStatus();
    EXPECT_FALSE(h.view->bDrawPart);
    EXPECT_EQ(g->leftData()->rcPart(), g->Frame());
    EXPECT_EQ(g->rightData()->rcPart(), g->Frame());
}

// A point exactly on the left page's right edge is the left page's.
TEST(DocViewTest, HitPagesOfASpread)
{
    CReadingViewHarness h;
    h.Open(2, 5);
    const double edge = h.view->getImageViewFirst()->Frame().size.width;
    EXPECT_EQ(h.view->getPageNumberfromAnimationViewPoint(pf::MakePoint(edge, 10)), 5);
    EXPECT_EQ(h.view->getPageNumberfromAnimationViewPoint(pf::MakePoint(edge + 0.5, 10)), 6);
    EXPECT_EQ(h.view->getRectFromPageNumber(6), h.view->getImageViewSecondRect());
}

// The offset animation is counted until its end 0.2 s later; an end while
// a pinch runs only counts down.
TEST(DocViewTest, OffsetAnimationCount)
{
    CReadingViewHarness h;
    h.Open(0);
    int ended = 0;
    h.view->setOffsetAnimation(pf::MakePoint(0, 0));
    EXPECT_EQ(h.view->getOffsestCount(), 1);
    h.clock.Advance(0.19);
    EXPECT_EQ(h.view->getOffsestCount(), 1);
    h.clock.Advance(0.02);
    EXPECT_EQ(h.view->getOffsestCount(), 0);
    h.view->SetContentOffset(pf::MakePoint(0, 7));
    h.view->bBeganZooming = true;
    h.view->setOffsetAnimation(pf::MakePoint(0, 9));
    h.clock.Advance(0.3);
    EXPECT_EQ(h.view->getOffsestCount(), 0);
    EXPECT_EQ(h.view->ptWhenDragging.y, 0) << "no locked position while zooming";
    (void)ended;
}

}  // namespace ORVIA_UNITY_ID
