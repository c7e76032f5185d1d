/*
 * Checks a navigation bar alone and inside a navigation controller. The bar keeps a stack of items
 * and shows the top one, with a back button when another lies beneath it and the item does not
 * hide it. Pops ask the delegate first, and a tap on the back button also pops the controller's
 * stack.
 */
#include "Platform/Views/Controls/NavigationBar.h"

#include "Platform/Views/Navigation.h"
#include "Platform/Views/TouchDriver.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

struct CBarLog : INavigationBarDelegate {
    std::vector<std::string> calls;
    // Read at each request, so a test can change the answer between pops.
    bool allowPop = true;
    bool ShouldPopItem(CNavigationBar&, CNavigationItem& item) override
    {
        // Narrows each character by itself, which keeps the title intact only for plain ASCII such
        // as these.
        calls.push_back("should pop " + std::string(item.title.begin(), item.title.end()));
        return allowPop;
    }
    void DidPopItem(CNavigationBar&, CNavigationItem& item) override
    {
        calls.push_back("did pop " + std::string(item.title.begin(), item.title.end()));
    }
};

TEST(NavigationBarTest, TopItemShowsTitleSideItemsAndABackButton)
{
    // A height of 0 is replaced by the bar's own, 44.
    auto bar = CNavigationBar::Create(MakeRect(0, 0, 320, 0));
    EXPECT_EQ(bar->Frame().size.height, CNavigationBar::kHeight);
    auto shelf = std::make_shared<CNavigationItem>(u"Shelf");
    auto book = std::make_shared<CNavigationItem>(u"Book");
    bar->PushItem(shelf);
    EXPECT_EQ(bar->BackButton(), nullptr);
    EXPECT_EQ(bar->TitleLabel().Text(), u"Shelf");
    bar->PushItem(book);
    bar->PushItem(book); // already there
    EXPECT_EQ(bar->Items().size(), 2u);
    ASSERT_NE(bar->BackButton(), nullptr);
    EXPECT_EQ(bar->TitleLabel().Text(), u"Book");
    EXPECT_EQ(bar->BackButton()->Frame().origin.x, CNavigationBar::kMargin);

    auto done = CBarButtonItem::WithTitle(u"Done");
    done->width = 60;
    book->rightBarButtonItem = done;
    book->hidesBackButton = true;
    // The item's fields are set directly, so the bar is told to read them again.
    bar->Refresh();
    EXPECT_EQ(bar->BackButton(), nullptr);
    ASSERT_NE(bar->RightView(), nullptr);
    // Placed from the right edge: 320 less the margin of 5 and the width of 60 gives x = 255.
    EXPECT_EQ(bar->RightView()->Frame(), MakeRect(320 - 5 - 60, 0, 60, 44));
    // The title is centred, clear of the widest side.
    EXPECT_EQ(bar->TitleLabel().Frame(), MakeRect(65, 0, 190, 44));
}

TEST(NavigationBarTest, BackButtonPopsTheNavigationStack)
{
    CVirtualClock clock;
    CRunLoop loop(clock);
    SetProcessClock(&clock);
    SetMainRunLoop(&loop);
    {
        // The inner scope destroys the window and controllers while the clock and loop are still
        // installed.
        auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
        auto shelf = std::make_shared<CViewController>();
        shelf->SetTitle(u"Shelf");
        auto book = std::make_shared<CViewController>();
        book->SetTitle(u"Book");
        auto nav = CNavigationController::Create(shelf);
        window->SetRootViewController(nav);
        nav->Push(book, false);
        ASSERT_EQ(nav->NavigationBar()->Items().size(), 2u);
        CTouchDriver driver(*window, clock);
        // Falls on the back button, halfway down the bar's 44 points.
        driver.Tap(MakePoint(20, 22));
        driver.Wait(1);
        EXPECT_EQ(nav->TopViewController(), shelf.get());
        EXPECT_EQ(nav->NavigationBar()->Items().size(), 1u);
        EXPECT_EQ(nav->NavigationBar()->TitleLabel().Text(), u"Shelf");
    }
    // Both are locals of this test, so the process must let go of them before it returns.
    SetMainRunLoop(nullptr);
    SetProcessClock(nullptr);
}

TEST(NavigationBarTest, DelegateMayRefuseAPop)
{
    auto bar = CNavigationBar::Create(MakeRect(0, 0, 320, 44));
    auto log = std::make_shared<CBarLog>();
    bar->SetDelegate(log);
    bar->SetItems({std::make_shared<CNavigationItem>(u"A"), std::make_shared<CNavigationItem>(u"B")});
    log->allowPop = false;
    EXPECT_EQ(bar->PopItem(), nullptr);
    log->allowPop = true;
    EXPECT_NE(bar->PopItem(), nullptr);
    // "should pop B" appears twice, once for the refusal and once for the pop that went through;
    // only the second has a "did pop".
    EXPECT_EQ(log->calls, (std::vector<std::string>{"should pop B", "should pop B", "did pop B"}));
    bar->SetItems({});
    EXPECT_EQ(bar->PopItem(), nullptr);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
