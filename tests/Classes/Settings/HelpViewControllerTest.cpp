// The help pager: its frame by device, three dots, page objects for the
// page in view and its neighbours only (reused), the pictures by device and
// orientation, the close areas, the fade onto the empty last page that
// closes it, and a tablet turning on a page.
#include "Classes/Settings/HelpViewController.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Keeps one ordered log of the host calls, so a test can compare the whole sequence and not just
// whether a call came. It also owns the controller through held, as the real host would have to
// for the clear call to mean anything.
struct CHost : HelpViewControllerHost {
    std::vector<std::string> calls;
    std::shared_ptr<HelpViewController> held;
    void setIsShowingHelpview(bool on) override { calls.push_back(on ? "showing" : "gone"); }
    // The entry is logged before the reference goes. The tests hold their own shared pointer from
    // Show, so the controller outlives this reset and can still be asked isClosed afterwards.
    void clearHelpViewcontroller() override
    {
        calls.push_back("clear");
        held.reset();
    }
    void opentheOppointedBook() override { calls.push_back("reopen"); }
};

class HelpViewControllerTest : public testing::Test {
protected:
    // The loop is built on the clock, so clock has to stay declared before loop. Both are then
    // installed process-wide, and time moves only when a test moves it.
    HelpViewControllerTest() : saved(pf::CurrentDevice()), loop(clock)
    {
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
    }
    // The host, device, loop and clock are process-wide, but loop and clock are members of this
    // fixture. The process pointers are cleared here, before those members are destroyed, or the
    // next test would start with dangling ones.
    ~HelpViewControllerTest() override
    {
        HelpViewController::setHost({});
        pf::SetCurrentDevice(saved);
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
        pf::CApplication::Shared().Reset();
    }
    // The version decides the top of a tablet's frame: with the default 847.2 it starts at y 20,
    // with 700.0 at y 0.
    static void UseDevice(pf::EDeviceProfile profile, double version = 847.2)
    {
        pf::CDeviceFacts device = pf::DeviceProfile(profile);
        device.coreFoundationVersion = version;
        pf::SetCurrentDevice(device);
    }
    // The host is set before init and View, because the "showing" call has to reach it. The window
    // is 1024 on both sides, so a tablet page fits in portrait (768 x 1024) and in landscape (1024
    // x 768).
    std::shared_ptr<HelpViewController> Show()
    {
        HelpViewController::setHost(host);
        host->held = HelpViewController::init();
        window = pf::CWindow::Create(pf::MakeRect(0, 0, 1024, 1024));
        window->AddSubview(host->held->View());
        return host->held;
    }
    // Sorted, because the tests care which pages exist and not in which order the controller
    // stores them.
    static std::vector<int> Indexes(const std::vector<std::shared_ptr<HelpDetailViewController>>& pages)
    {
        std::vector<int> out;
        for (const auto& page : pages)
            out.push_back(page->_pageIndex);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Moves the offset by whole widths, so page 2 on a 320 wide phone is x 640. The width is read
    // at each call and so stays right after a turn. This reports no end of scrolling; a test that
    // needs it calls DidEndDecelerating itself.
    static void ScrollTo(HelpViewController& help, int page)
    {
        pf::CScrollView& scroll = *help.helpScrollerview();
        scroll.SetContentOffset(pf::MakePoint(page * double(scroll.Bounds().size.width), 0));
    }

    pf::CDeviceFacts saved;
    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    // Shared by all rounds of a test, so a loop that shows the help again has to clear calls
    // first.
    std::shared_ptr<CHost> host = std::make_shared<CHost>();
    std::shared_ptr<pf::CWindow> window;
};

} // namespace

// The content is four widths but there are three dots, since the fourth page has no picture: 4 *
// 320 = 1280 on a phone. On a tablet the scroll view is 1024 high inside a 1004 high frame.
TEST_F(HelpViewControllerTest, FrameDotsAndPicturesByDevice)
{
    const struct {
        const char* name;
        pf::EDeviceProfile device;
        double version;
        pf::CRect frame;
        pf::CSize scroll;
        const char* picture;
    } cases[] = {
        {"phone", pf::EDeviceProfile::kPhone, 847.2, pf::MakeRect(0, 20, 320, 460), pf::MakeSize(320, 460),
         "iPhoneHelpPic1.png"},
        {"tall phone", pf::EDeviceProfile::kPhoneTall, 847.2, pf::MakeRect(0, 20, 320, 548), pf::MakeSize(320, 548),
         "iPhone5HelpPic1.png"},
        {"tablet 7", pf::EDeviceProfile::kTablet, 847.2, pf::MakeRect(0, 20, 768, 1004), pf::MakeSize(768, 1024),
         "iPadHelpPic_V1.png"},
        {"tablet 6", pf::EDeviceProfile::kTablet, 700.0, pf::MakeRect(0, 0, 768, 1004), pf::MakeSize(768, 1024),
         "iPadHelpPic_V1.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.device, c.version);
        // Closing at the end of the previous round logged more entries into the same host.
        host->calls.clear();
        const auto help = Show();
        EXPECT_EQ(host->calls, std::vector<std::string>{"showing"});
        EXPECT_EQ(help->View()->Frame(), c.frame);
        EXPECT_EQ(help->helpScrollerview()->Frame().size, c.scroll);
        EXPECT_EQ(help->helpScrollerview()->ContentSize(), pf::MakeSize(4 * c.scroll.width, c.scroll.height));
        EXPECT_TRUE(help->helpScrollerview()->pagingEnabled);
        EXPECT_EQ(help->pageControl()->NumberOfPages(), 3);
        EXPECT_EQ(help->pageControl()->CurrentPage(), 0);
        // Page 0 is in view here, so page 1 exists only because it is a neighbour.
        ASSERT_NE(help->visiblePageForIndex(1), nullptr);
        EXPECT_EQ(help->visiblePageForIndex(1)->pictureName(), c.picture);
        EXPECT_FLOAT_EQ(help->visiblePageForIndex(1)->helpView()->Alpha(), HelpDetailViewController::kPictureAlpha);
        help->closeHelp();
    }
}

// Page objects only for the page in view and its neighbours among the three
// pictures; one leaving that range is reused for the next index needed.
TEST_F(HelpViewControllerTest, PageObjectsAreReused)
{
    UseDevice(pf::EDeviceProfile::kPhone);
    const auto help = Show();
    EXPECT_EQ(Indexes(help->visiblePages()), (std::vector<int>{0, 1}));
    ScrollTo(*help, 1);
    EXPECT_EQ(help->curPage(), 1);
    EXPECT_EQ(help->pageControl()->CurrentPage(), 1);
    EXPECT_EQ(Indexes(help->visiblePages()), (std::vector<int>{0, 1, 2}));
    // Raw pointers are enough to compare identity: once the page leaves the range, recycledPages
    // holds the object.
    HelpDetailViewController* first = help->visiblePageForIndex(0);
    ScrollTo(*help, 2);
    EXPECT_EQ(Indexes(help->visiblePages()), (std::vector<int>{1, 2}));
    ASSERT_EQ(help->recycledPages().size(), 1u);
    EXPECT_EQ(help->recycledPages().front().get(), first);
    EXPECT_EQ(first->View()->Superview(), nullptr);
    HelpDetailViewController* third = help->visiblePageForIndex(2);
    // Jumping from page 2 to page 0 turns the range {1, 2} into {0, 1}. Page 2's object joins page
    // 0's old one in the pool, and the one recycled last is taken, so first stays behind.
    ScrollTo(*help, 0);
    EXPECT_EQ(Indexes(help->visiblePages()), (std::vector<int>{0, 1}));
    // No new object: page 2's, recycled on the way, now shows page 0.
    EXPECT_EQ(help->visiblePageForIndex(0), third);
    EXPECT_EQ(help->visiblePageForIndex(0)->View()->Frame().origin.x, 0);
    EXPECT_EQ(help->visiblePageForIndex(0)->pictureName(), "iPhoneHelpPic0.png");
    ASSERT_EQ(help->recycledPages().size(), 1u);
    EXPECT_EQ(help->recycledPages().front().get(), first);
    // The pool may have been the last owner, so first must not be used after this.
    help->didReceiveMemoryWarning();
    EXPECT_TRUE(help->recycledPages().empty());
}

// Moving onto the empty fourth page fades the help out; when the scrolling
// stops it closes and the last book is asked for. Stopping on a picture
// closes nothing.
TEST_F(HelpViewControllerTest, SwipingPastTheLastPictureClosesIt)
{
    UseDevice(pf::EDeviceProfile::kPhoneTall);
    const auto help = Show();
    std::weak_ptr<HelpViewController> weak = help;
    ScrollTo(*help, 2);
    help->DidEndDecelerating(*help->helpScrollerview());
    EXPECT_FALSE(help->isClosed());
    EXPECT_EQ(help->helpScrollerview()->Alpha(), 1);
    ScrollTo(*help, 3);
    // The alpha already reads 0 although the clock has not moved: a fade sets the end value at
    // once.
    EXPECT_EQ(help->helpScrollerview()->Alpha(), 0);
    EXPECT_EQ(help->pageControl()->Alpha(), 0);
    EXPECT_EQ(help->visiblePageForIndex(3), nullptr) << "the last page has no page object";
    help->DidEndDecelerating(*help->helpScrollerview());
    // Reopening the book comes after the host has dropped the help, and "gone" comes last. The
    // local help keeps the object alive through the sequence.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"showing", "clear", "reopen", "gone"}));
    EXPECT_EQ(help->View()->Superview(), nullptr);
    help->closeHelp();
    EXPECT_EQ(host->calls.size(), 4u) << "closed once";
}

// The close areas by device, orientation and picture; a tap on one closes
// the help at once.
TEST_F(HelpViewControllerTest, CloseAreas)
{
    using O = pf::EInterfaceOrientation;
    // The field first is for pictures 0 and 1, last for picture 2. On a tablet the first area
    // starts 80 above the picture's bottom edge in both orientations: 1024 - 80 = 944 and 768 - 80
    // = 688. On phones it is 50 high and ends at the edge: 460 - 50 = 410.
    const struct {
        pf::EDeviceProfile device;
        std::optional<O> orientation;
        pf::CRect first, last;
    } cases[] = {
        {pf::EDeviceProfile::kTablet, O::kLandscapeLeft, pf::MakeRect(814, 688, 60, 60),
         pf::MakeRect(280, 460, 450, 120)},
        {pf::EDeviceProfile::kTablet, O::kPortrait, pf::MakeRect(678, 944, 60, 60), pf::MakeRect(160, 590, 450, 120)},
        {pf::EDeviceProfile::kPhoneTall, std::nullopt, pf::MakeRect(240, 498, 50, 50), pf::MakeRect(20, 320, 280, 80)},
        {pf::EDeviceProfile::kPhone, std::nullopt, pf::MakeRect(240, 410, 50, 50), pf::MakeRect(20, 280, 280, 80)},
    };
    for (const auto& c : cases) {
        UseDevice(c.device);
        for (int n = 0; n < 4; ++n) {
            const auto frame = HelpDetailViewController::CloseAreaFrame(n, c.orientation);
            if (n == 3) {
                EXPECT_FALSE(frame.has_value());
                continue;
            }
            ASSERT_TRUE(frame.has_value());
            EXPECT_EQ(*frame, n == 2 ? c.last : c.first) << n;
        }
    }
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        UseDevice(pf::EDeviceProfile::kPhone);
        host->calls.clear();
        const auto help = Show();
        ScrollTo(*help, n);
        HelpDetailViewController* page = help->visiblePageForIndex(n);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->closeButton(), nullptr);
        // Index 3 is the plain phone's row, so the order of the table matters here.
        EXPECT_EQ(page->closeButton()->Frame(), n == 2 ? cases[3].last : cases[3].first);
        page->closeButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
        EXPECT_TRUE(help->isClosed());
        EXPECT_EQ(host->calls, (std::vector<std::string>{"showing", "clear", "reopen", "gone"}));
    }
}

// Turning a tablet on picture 1 keeps picture 1 in view and swaps the
// portrait pictures for the landscape ones, with a fade.
TEST_F(HelpViewControllerTest, ATabletTurnsOnAPage)
{
    UseDevice(pf::EDeviceProfile::kTablet);
    const auto help = Show();
    ScrollTo(*help, 1);
    // Picture 1 stands at x 768 in portrait. Keeping that offset at the landscape width would show
    // a place between two pages, 768 / 1024 = 0.75, so the offset has to become 1 * 1024.
    help->resizeViewFrame(pf::EInterfaceOrientation::kLandscapeLeft);
    pf::CScrollView& scroll = *help->helpScrollerview();
    EXPECT_EQ(scroll.Frame().size, pf::MakeSize(1024, 768));
    EXPECT_EQ(scroll.ContentSize(), pf::MakeSize(4096, 768));
    EXPECT_EQ(scroll.ContentOffset().x, 1024);
    EXPECT_EQ(help->curPage(), 1);
    HelpDetailViewController* page = help->visiblePageForIndex(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pictureName(), "iPadHelpPic_H1.png");
    EXPECT_EQ(page->helpView()->Frame().size, pf::MakeSize(1024, 768));
    EXPECT_FLOAT_EQ(page->helpView()->Alpha(), HelpDetailViewController::kPictureAlpha);
    ASSERT_NE(page->closeButton(), nullptr);
    EXPECT_EQ(page->closeButton()->Frame(), pf::MakeRect(814, 688, 60, 60));
    help->resizeViewFrame(pf::EInterfaceOrientation::kPortrait);
    EXPECT_EQ(scroll.ContentOffset().x, 768);
    EXPECT_EQ(help->visiblePageForIndex(1)->pictureName(), "iPadHelpPic_V1.png");
}

} // namespace ORVIA_UNITY_ID
