// The library screen turned on a tablet through the navigation rules: its
// controls move by the layout table, the books hear of the turn a tenth of
// a second later, and the shelf's insets follow once the turn is over.
#include "Classes/BookManager/BookMgrRotationHost.h"

#include "Classes/BookManager/BookManagerViewController.h"
#include "tests/support/views/LibraryScreenFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

class BookMgrRotationHostTest : public LibraryScreenFixture {
protected:
    void TearDown() override
    {
        BookMgrRotationHost::uninstall();
        LibraryScreenFixture::TearDown();
        SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
    }
};

} // namespace

TEST_F(BookMgrRotationHostTest, TabletLibraryTurnsAndLaysItsShelfOut)
{
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kTablet));
    ORGloble::userDefaults().Remove(u"everLaunched");
    BookManagerViewController& library = Screen();
    BookMgrRotationHost::install(screen, navigation.get());
    BookShelfViewController* shelf = library.bookShelfViewController().get();
    ASSERT_NE(shelf, nullptr);
    ASSERT_EQ(library.curBookMgrContententViewController().get(), shelf);
    navigation->NavigationBar()->SetNeedsLayout();
    navigation->NavigationBar()->LayoutIfNeeded();
    EXPECT_EQ(navigation->NavigationBar()->Frame().size.height, 61) << "the library's own bar";
    // A first launch shows the help, which keeps the screen upright.
    EXPECT_FALSE(window->RotateTo(EInterfaceOrientation::kLandscapeLeft)) << "help up at the first launch";
    library.setIsShowingHelpview(false);
    int told = 0;
    auto token = CNotificationCenter::Default().Observe(UINavigationControllerAutorotate::kPostByBookMgrNotification,
                                                        nullptr, [&](const CNotification&) { ++told; });
    ASSERT_TRUE(window->RotateTo(EInterfaceOrientation::kLandscapeLeft, 0.3));
    EXPECT_EQ(library.searchBar()->Frame(), MakeRect(100, 429, 450, 50));
    EXPECT_EQ(library.switchBettweenShelfAndList()->Frame().origin, MakePoint(750, 439));
    EXPECT_EQ(library.switchBettweenTimeAndABC()->Frame().origin, MakePoint(850, 439));
    EXPECT_EQ(shelf->curInterfaceOrientation, EInterfaceOrientation::kLandscapeLeft);
    EXPECT_EQ(shelf->shelfTableView()->ContentInset(), (CEdgeInsets{-389, 0, -544, 0}));
    EXPECT_EQ(told, 0);
    clock.Advance(0.11);
    EXPECT_EQ(told, 1);
    clock.Advance(0.2);
    EXPECT_EQ(shelf->shelfTableView()->ContentInset(), (CEdgeInsets{-389, 0, -800, 0}));
}

TEST_F(BookMgrRotationHostTest, PhoneLibraryStaysUpright)
{
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhoneTall));
    Screen();
    BookMgrRotationHost::install(screen, navigation.get());
    EXPECT_FALSE(window->RotateTo(EInterfaceOrientation::kLandscapeLeft));
    navigation->NavigationBar()->SetNeedsLayout();
    navigation->NavigationBar()->LayoutIfNeeded();
    EXPECT_EQ(navigation->NavigationBar()->Frame().size.height, 45);
}

}  // namespace ORVIA_UNITY_ID
