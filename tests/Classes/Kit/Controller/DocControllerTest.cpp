#include "Classes/Kit/Controller/DocController.h"

#include "ControllerHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ORVIA_UNITY_ID {

using kitcontroller::ControllerHarness;
using kitcontroller::PageColor;
using kitcontroller::PagesEngine;

bool Near(pf::CColor255 a, pf::CColor255 b)
{
    return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 && std::abs(a.blue - b.blue) <= 2;
}

pf::CValue Position(std::initializer_list<std::pair<const char16_t*, pf::CValue>> entries)
{
    pf::CValue p = pf::CValue::Dictionary();
    for (const auto& [key, value] : entries)
        p.Set(key, value);
    return p;
}

// A jump draws the page: the current group shows it, the engine rendered
// it, the scene heard of the drawing, and its colour is on screen.
TEST(DocControllerTest, FullDrawShowsTheCurrentPage)
{
    ControllerHarness h;
    h.Open();
    EXPECT_EQ(h.LeftPage(), 1);
    EXPECT_TRUE(Near(h.ColourAt(160, 240), PageColor(1)));
    const int drawings = h.scene->drawings;
    h.controller->gotoPosition(Position({{u"page", pf::CValue::Integer(7)}}));
    h.Settle();
    EXPECT_EQ(h.LeftPage(), 7);
    EXPECT_EQ(h.CurrentPage(), 7);
    EXPECT_EQ(h.scene->drawings, drawings + 1);
    EXPECT_TRUE(Near(h.ColourAt(160, 240), PageColor(7)));
    // The neighbours were prepared on the page-load queue.
    ASSERT_NE(h.scene->view->getNextPageView(), nullptr);
    EXPECT_EQ(h.scene->view->getNextPageView()->leftData()->nPageNumber(), 8);
}

// "The same page made anew" is the strategy's own copy: the current page
// stays alive through a cache clean and a jump past the last page.
TEST(DocControllerTest, SamePageAnswerKeepsItsOwner)
{
    auto engine = std::make_shared<PagesEngine>();
    ControllerHarness h(engine);
    h.Open();
    ASSERT_NE(h.controller->currentDocPageData(), nullptr);
    EXPECT_GT(h.controller->currentDocPageData().use_count(), 0);
    CMKSettingData::sharedSetting()->setPagesBreakInfo(std::nullopt);
    h.controller->cleanCachePageData();
    EXPECT_GT(h.controller->currentDocPageData().use_count(), 0);
    pf::CValue far = pf::CValue::Dictionary();
    far.Set(u"page", pf::CValue::Integer(99));
    h.controller->gotoPosition(far);
    h.Settle();
    EXPECT_GT(h.controller->currentDocPageData().use_count(), 0);
    EXPECT_EQ(h.CurrentPage(), 20);
}

// Quarter turns through the view reach the last page and stay there, and
// the controller follows each turn.
TEST(DocControllerTest, PageTurnsFollowTheView)
{
    ControllerHarness h(std::make_shared<PagesEngine>(kMKDocVELM, 3));
    h.Open();
    for (int turn = 0; turn < 4; ++turn) {
        h.scene->view->scrollViewByArea(1);
        h.Wait(1.0);
    }
    EXPECT_EQ(h.CurrentPage(), 3);
    EXPECT_TRUE(Near(h.ColourAt(160, 240), PageColor(3)));
    EXPECT_FALSE(h.controller->canPageNext());
    EXPECT_TRUE(h.controller->canPagePrevious());
}

// The zoom factor accumulates over fixed-layout zooms; a zoom back to the
// view's minimum makes the page fitted again.
TEST(DocControllerTest, ZoomFactorAccumulates)
{
    ControllerHarness h;
    h.Open();
    h.controller->scrollViewDidEndZooming(1.5f);
    EXPECT_DOUBLE_EQ(h.controller->dZoomToRectScale(), 1.5);
    EXPECT_TRUE(h.controller->bZoomToRect());
    ASSERT_LT(h.scene->view->MinimumZoomScale(), 0.8f);
    h.controller->scrollViewDidEndZooming(0.8f);
    EXPECT_NEAR(h.controller->dZoomToRectScale(), 1.2, 1e-6);
    EXPECT_TRUE(h.controller->bZoomToRect());
    EXPECT_EQ(h.controller->getPageAnimationType(), 2);
    h.controller->scrollViewDidEndZooming(h.scene->view->MinimumZoomScale());
    EXPECT_EQ(h.controller->dZoomToRectScale(), 1.0);
    EXPECT_FALSE(h.controller->bZoomToRect());
    EXPECT_EQ(h.scene->view->dScale, 1.0);
}

// A zoomed page at rest gets a sharp redraw of what is in view 0.7 s after
// the zoom, rendered on the drawing queue and shown on the main thread.
TEST(DocControllerTest, SharpRedrawAfterTheZoomSettles)
{
    ControllerHarness h;
    h.Open();
    // The open's own settle finds a fitted page: nothing sharp to draw.
    h.Wait(1.0);
    EXPECT_EQ(h.controller->sharpImagesShown(), 0);
    h.controller->scrollViewDidEndZooming(2.0f);
    ASSERT_TRUE(h.scene->view->bDrawPart);
    const int before = h.engine->renders;
    h.Wait(0.6);
    EXPECT_EQ(h.controller->sharpImagesShown(), 0) << "not before 0.7 s";
    h.Wait(0.2);
    EXPECT_EQ(h.controller->sharpImagesShown(), 1);
    EXPECT_GT(h.engine->renders, before);
    // Rests on: nothing more is drawn.
    h.Wait(2.0);
    EXPECT_EQ(h.controller->sharpImagesShown(), 1);
}

// A sharp image whose page moved during its render is dropped; the settle
// rule draws again once the page rests.
TEST(DocControllerTest, SharpImageOfAMovedPageIsDropped)
{
    ControllerHarness h;
    h.Open();
    h.Wait(1.0);
    h.controller->scrollViewDidEndZooming(2.0f);
    ASSERT_TRUE(h.scene->view->bDrawPart);
    std::atomic<bool> moved{false};
    // The page moves while its part renders (the render thread posts the
    // move to the main loop and waits for it).
    h.engine->onRender = [&](const CMKDocPageData&) {
        if (!pf::IsMainThread() && !moved.exchange(true)) {
            auto view = h.scene->view;
            pf::PostToMain([view] { view->SetContentOffset(pf::MakePoint(view->ContentOffset().x + 5, view->ContentOffset().y)); });
        }
    };
    h.clock.Advance(0.8);
    h.controller->waitForDrawingQueue();
    h.loop.RunOnce();
    h.loop.RunOnce();
    EXPECT_TRUE(moved);
    EXPECT_EQ(h.controller->sharpImagesShown(), 0);
    h.engine->onRender = nullptr;
    h.controller->didScrollPageRect();
    h.Wait(0.7);
    EXPECT_EQ(h.controller->sharpImagesShown(), 1);
}

// Each drawing request empties the queue: a burst of settles renders once.
TEST(DocControllerTest, BurstOfRequestsRendersOnce)
{
    ControllerHarness h;
    h.Open();
    h.controller->scrollViewDidEndZooming(2.0f);
    h.Wait(1.0);
    const int shown = h.controller->sharpImagesShown();
    for (int i = 0; i < 10; ++i) {
        h.controller->didScrollPageRect();
        h.clock.Advance(0.1);
    }
    h.Wait(0.7);
    EXPECT_EQ(h.controller->sharpImagesShown(), shown + 1);
}

// Double tap zooms in around the point, a second one zooms back out.
TEST(DocControllerTest, DoubleTapZoomsInAndOut)
{
    ControllerHarness h;
    h.Open();
    h.controller->doubleTap(pf::MakePoint(100, 100));
    h.Wait(0.5);
    EXPECT_TRUE(h.controller->bZoomToRect());
    EXPECT_GT(h.controller->dZoomToRectScale(), 1.0);
    h.controller->doubleTap(pf::MakePoint(100, 100));
    h.Wait(0.5);
    EXPECT_FALSE(h.controller->bZoomToRect());
    EXPECT_NEAR(h.controller->dZoomToRectScale(), 1.0, 1e-6);
}

TEST(DocControllerTest, AnimationTypeAndSeparator)
{
    const struct {
        int layout, setting;
        bool zoomed;
        int answer;
    } cases[] = {{0, 1, false, 1}, {0, 0, false, 0}, {1, 1, false, 2}, {0, 1, true, 2}, {2, 1, false, 1}};
    for (const auto& c : cases) {
        ControllerHarness h;
        h.Open(c.layout);
        CMKSettingData::sharedSetting()->setAnimationType(c.setting);
        if (c.zoomed)
            h.controller->scrollViewDidEndZooming(1.5f);
        EXPECT_EQ(h.controller->getPageAnimationType(), c.answer) << "layout " << c.layout;
    }
    ControllerHarness h;
    h.Open();
    EXPECT_TRUE(h.controller->isShowWhiteSeperate());
    CMKSettingData::sharedSetting()->setBNightMode(true);
    EXPECT_FALSE(h.controller->isShowWhiteSeperate());
}

// In a spread whose first group shows only a right page, that page is
// current.
TEST(DocControllerTest, EmptyLeftSlotMakesTheRightPageCurrent)
{
    ControllerHarness h;
    h.Open(3);
    EXPECT_EQ(h.CurrentPage(), 1);
    EXPECT_EQ(h.LeftPage(), -1);
    h.controller->gotoPosition(Position({{u"page", pf::CValue::Integer(4)}}));
    h.Settle();
    EXPECT_EQ(h.CurrentPage(), 4);
}

// Settings changed: a TXT book with a page-break list re-reads its page
// from the start (4); without one (first entry -1) it is made anew (2).
TEST(DocControllerTest, CleanCacheActionByPageBreaks)
{
    const struct {
        std::optional<std::vector<int64_t>> breaks;
        int type, action;
    } cases[] = {
        {std::vector<int64_t>{-1}, kMKDocTXT, 2},
        {std::vector<int64_t>{0, 300, 900}, kMKDocTXT, 4},
        {std::nullopt, kMKDocTXT, 2},
        {std::vector<int64_t>{0, 300}, kMKDocPDF, 2},
    };
    for (const auto& c : cases) {
        ControllerHarness h(std::make_shared<PagesEngine>(c.type));
        h.Open();
        CMKSettingData::sharedSetting()->setPagesBreakInfo(c.breaks);
        h.engine->actions.clear();
        h.controller->cleanCachePageData();
        ASSERT_FALSE(h.engine->Actions().empty());
        EXPECT_EQ(h.engine->Actions().back(), c.action) << "type " << c.type;
        EXPECT_EQ(h.CurrentPage(), 1);
    }
}

// The neighbour questions ask past the recorded groups: whether a page
// follows the "Next" group (its right page before its left) and whether
// one precedes the "Previous" group, each falling back to "Current".
TEST(DocControllerTest, CanPageFromTheRecordedGroups)
{
    auto bare = std::make_shared<CMKDocController>();
    EXPECT_FALSE(bare->canPageNext());
    EXPECT_FALSE(bare->canPagePrevious());
    ControllerHarness h(std::make_shared<PagesEngine>(kMKDocVELM, 4));
    h.Open();
    EXPECT_TRUE(h.controller->canPageNext());
    EXPECT_FALSE(h.controller->canPagePrevious());
    const struct {
        int current, previous, next;
        bool canPrevious, canNext;
    } turns[] = {{2, 1, 3, false, true}, {3, 2, 4, true, false}};
    for (const auto& t : turns) {
        h.scene->view->scrollViewByArea(1);
        h.Wait(1.0);
        ASSERT_EQ(h.CurrentPage(), t.current);
        ASSERT_NE(h.controller->pageDataForTag("Previous"), nullptr);
        ASSERT_NE(h.controller->pageDataForTag("Next"), nullptr);
        EXPECT_EQ(h.controller->pageDataForTag("Previous")->left->nPageNumber(), t.previous);
        EXPECT_EQ(h.controller->pageDataForTag("Next")->left->nPageNumber(), t.next);
        EXPECT_EQ(h.controller->canPagePrevious(), t.canPrevious) << t.current;
        EXPECT_EQ(h.controller->canPageNext(), t.canNext) << t.current;
    }
}

// Under reflow a zoom end sets the strategy's scale, voids an EPUB book's
// page breaks, restarts pagination 0.2 s later and never queues a sharp
// redraw.
TEST(DocControllerTest, ReflowZoomVoidsPageBreaks)
{
    auto engine = std::make_shared<PagesEngine>(kMKDocEPUB, 20, false, true);
    ControllerHarness h(engine);
    h.Open(0, true);
    auto* settings = CMKSettingData::sharedSetting().get();
    settings->setPagesBreakInfo(std::vector<int64_t>{10, 20});
    h.controller->scrollViewDidEndZooming(1.5f);
    EXPECT_FLOAT_EQ(engine->flowStrategy()->dScale(), 1.5f);
    EXPECT_FALSE(settings->pagesBreakInfo().has_value());
    EXPECT_TRUE(settings->bEnablePagesBreak());
    h.Wait(2.0);
    EXPECT_EQ(h.controller->sharpImagesShown(), 0);
    EXPECT_FALSE(h.controller->bZoomToRect());
    // While a pagination step runs, pagination is switched off instead.
    engine->setEGeneratePageBreak(1);
    h.controller->scrollViewDidEndZooming(1.2f);
    EXPECT_FALSE(settings->bEnablePagesBreak());
}

}  // namespace ORVIA_UNITY_ID
