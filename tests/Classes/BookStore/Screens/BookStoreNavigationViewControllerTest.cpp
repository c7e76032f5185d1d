/*
 * Checks the store's navigation controller as the link between its list of stores and the library
 * that opened it. Reports from the list pass through the controller to the library's delegate, and
 * are dropped when there is none. Rotation is announced to the store screens through a delayed
 * notification, tested on a virtual clock with a run loop that must be installed before the
 * rotation begins.
 */
#include "Classes/BookStore/Screens/BookStoreNavigationViewController.h"

#include "Classes/BookStore/Screens/BookstoreListViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Logs the reports in order. The path is narrowed unit by unit from UTF-16, which is exact for the
// ASCII paths used here.
struct CLibrary : BookStoreNavigationViewControllerDelegate {
    std::vector<std::string> calls;
    void flipsideViewControllerDidFinish(BookStoreNavigationViewController&) override { calls.push_back("finish"); }
    void flipsideViewControllerStartLoading(BookStoreNavigationViewController&) override { calls.push_back("load"); }
    void openBookfromPath(const std::u16string& path, BookStoreNavigationViewController&) override
    {
        calls.push_back("open " + std::string(path.begin(), path.end()));
    }
};

} // namespace

TEST(BookStoreNavigationViewController, ReportsReachTheLibraryWhileItLives)
{
    auto store = BookStoreNavigationViewController::init();
    ASSERT_EQ(store->ViewControllers().size(), 1u);
    store->reportDidFinish(); // no delegate yet: nothing
    auto library = std::make_shared<CLibrary>();
    store->setDelegate(library);
    store->reportStartLoading();
    store->reportOpenBook(u"/b.epub");
    store->reportDidFinish();
    EXPECT_EQ(library->calls, (std::vector<std::string>{"load", "open /b.epub", "finish"}));
    // Drops the test's reference to the library; the report after it has to cope with a delegate
    // that is gone.
    library.reset();
    store->reportDidFinish();
}

// A tenth of a second after a rotation starts, the store screens hear of
// it; a store that has gone by then posts nothing.
TEST(BookStoreNavigationViewController, RotationIsHeardATenthLater)
{
    // Time moves just when the test advances it. The loop is a local object installed as the
    // global main loop, so it is taken out again before the test ends.
    CVirtualClock clock;
    CRunLoop loop(clock);
    SetMainRunLoop(&loop);
    int heard = 0;
    // The handle is kept for the whole test so that the observation stays in force while notices
    // are counted.
    auto watch = CNotificationCenter::Default().Observe(BookStoreNavigationViewController::kDirectionChangeNotification,
                                                        nullptr, [&](const CNotification&) { ++heard; });
    auto store = BookStoreNavigationViewController::init();
    store->WillRotateToInterfaceOrientation(EInterfaceOrientation::kLandscapeLeft, 0.3);
    // The two steps straddle the tenth of a second: nothing at 0.09, one notice by 0.11. The
    // rotation's own duration of 0.3 plays no part in the delay.
    clock.Advance(0.09);
    EXPECT_EQ(heard, 0);
    clock.Advance(0.02);
    EXPECT_EQ(heard, 1);
    store->WillRotateToInterfaceOrientation(EInterfaceOrientation::kPortrait, 0.3);
    // Destroyed while its notice is still pending. The clock then runs well past the delay, and
    // the count must stay at 1.
    store.reset();
    clock.Advance(1);
    EXPECT_EQ(heard, 1);
    SetMainRunLoop(nullptr);
}

// The store list is the root, the bar hidden; the list reports through the
// store. Phones keep the store upright by not turning.
TEST(BookStoreNavigationViewController, ListAtTheRootAndRotationRules)
{
    auto store = BookStoreNavigationViewController::init();
    ASSERT_NE(store->storeList(), nullptr);
    EXPECT_TRUE(store->IsNavigationBarHidden());
    EXPECT_EQ(store->storeList()->navController(), store.get());
    EXPECT_EQ(store->storeList()->delegate(), static_cast<BookStoreNavigationViewControllerBackDelegate*>(store.get()));
    auto library = std::make_shared<CLibrary>();
    store->setDelegate(library);
    // Called as the list would call it: the store receives the path and forwards it to the
    // library.
    store->storeList()->delegate()->openBookfromPath(u"/x.velm");
    EXPECT_EQ(library->calls, std::vector<std::string>{"open /x.velm"});
    const struct {
        EDeviceProfile profile;
        bool turns;
    } cases[] = {{EDeviceProfile::kPhone, false}, {EDeviceProfile::kTablet, true}};
    // One store serves both devices, so the answer must be worked out from the current device at
    // each call, not fixed at creation.
    for (const auto& c : cases) {
        SetCurrentDevice(DeviceProfile(c.profile));
        EXPECT_EQ(store->ShouldAutorotate(), c.turns);
        // The mask allows all orientations on both devices; what holds a phone still is
        // ShouldAutorotate returning false.
        EXPECT_EQ(store->SupportedInterfaceOrientations(), kOrientationMaskAll);
    }
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
}

} // namespace ORVIA_UNITY_ID
