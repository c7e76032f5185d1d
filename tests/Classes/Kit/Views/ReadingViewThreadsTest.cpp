#include "Classes/Kit/Views/ReadingFixedDocView.h"

#include "ReadingViewHarness.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using kitviews::CReadingViewHarness;
using kitviews::PageColor;
using kitviews::SameColor;

// The main loop turns pages as fast as taps come while the page-load queue
// renders the neighbours: the worker sees only its own copies, every view
// change is placed on the main loop, and the results for groups released
// meanwhile are dropped. (Run under the thread sanitizer by make tsan.)
TEST(ReadingViewThreadsTest, TurnsWhileTheQueuePreloads)
{
    for (bool reflow : {false, true}) {
        CReadingViewHarness h;
        h.controller->pageCount = 400;
        h.controller->animationType = 0;
        h.Open(2, 101, reflow);
        auto tap = [&](int area) {
            h.view->scrollViewByArea(area);
            h.loop.RunOnce();
        };
        for (int i = 0; i < 60; ++i)
            tap(1);
        const int forward = h.controller->currentPage;
        EXPECT_GT(forward, 101) << "reflow " << reflow;
        for (int i = 0; i < 25; ++i)
            tap(0);
        h.Settle();
        // A fixed book turns on every tap; a reflowed one drops the taps
        // that come before its neighbour has been computed.
        const int page = h.controller->currentPage;
        if (!reflow) {
            EXPECT_EQ(page, 101 + 2 * 35);
        }
        EXPECT_LT(page, forward) << "reflow " << reflow;
        EXPECT_EQ(page % 2, 1) << "reflow " << reflow;
        EXPECT_EQ(h.LeftPage(), page);
        const auto next = h.view->getNextPageView();
        const auto previous = h.view->getPreviousPageView();
        ASSERT_TRUE(next && previous);
        ASSERT_TRUE(next->leftData() && previous->rightData());
        EXPECT_EQ(next->leftData()->nPageNumber(), page + 2);
        EXPECT_EQ(previous->rightData()->nPageNumber(), page - 1);
        ASSERT_TRUE(next->imageViewLeft()->Image().IsValid()) << "reflow " << reflow;
        EXPECT_TRUE(SameColor(next->imageViewLeft()->Image().PixelAt(3, 3), PageColor(page + 2)));
        EXPECT_TRUE(SameColor(previous->imageViewRight()->Image().PixelAt(3, 3), PageColor(page - 1)));
        for (const auto& group : h.view->Subviews()) {
            auto* shown = dynamic_cast<CMKDocPageGroupView*>(group.get());
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shown->imageViewLeft()->Image().IsValid()) << "reflow " << reflow;
        }
        EXPECT_GT(h.controller->renders.load(), 2);
    }
}

// Releasing the view while the queue works waits for the running
// operation; what it posts afterwards finds nothing to change.
TEST(ReadingViewThreadsTest, ReleaseWaitsForTheRunningPreload)
{
    CReadingViewHarness h;
    h.controller->pageCount = 50;
    h.Open(0, 10);
    for (int i = 0; i < 5; ++i) {
        h.view->scrollViewByArea(1);
        h.clock.Advance(0.05);
    }
    std::weak_ptr<CMKReadingFixedDocView> weak = h.view;
    h.window.reset();
    h.view.reset();
    EXPECT_TRUE(weak.expired());
    h.loop.RunOnce();
    SUCCEED();
}

}  // namespace ORVIA_UNITY_ID
