// The library's side of the store: the store button opens the container
// with the store list at its root, the list's back button closes it
// through the library (which keeps it), and the application's rotation
// rule keeps every store login screen upright on phones.
#include "Classes/AppShell/Global/UINavigationControllerAutorotate.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookStore/Screens/BookStoreCloudLoginViewController.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewController.h"
#include "Classes/BookStore/Screens/BookStoreOrviaLoginViewController.h"
#include "Classes/BookStore/Screens/BookStoreShucangLoginViewController.h"
#include "Classes/BookStore/Screens/BookstoreListViewController.h"
#include "tests/support/views/LibraryScreenFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

class StoreEntryTest : public LibraryScreenFixture {};

} // namespace

TEST_F(StoreEntryTest, StoreButtonOpensTheListWhoseBackButtonReturns)
{
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhoneTall));
    BookManagerViewController& library = Screen();
    library.bookMgrNaviViewController()->toggleStore();
    const auto store = library.currentNavgationViewController();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(library.PresentedViewController(), store.get());
    BookstoreListViewController* list = store->storeList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(store->IsNavigationBarHidden());
    list->View();
    list->leftButtonClicked();
    loop.RunFor(1);
    EXPECT_EQ(library.PresentedViewController(), nullptr);
    EXPECT_EQ(library.currentNavgationViewController(), store) << "kept for the next visit";
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
}

// The rule matches class names exactly: each login screen is named, so
// each stays upright on phones inside its bar-less wrapper; tablets turn.
TEST_F(StoreEntryTest, LoginScreensStayUprightOnPhones)
{
    UINavigationControllerAutorotate::install();
    const std::shared_ptr<BookStoreLoginViewController> screens[] = {BookStoreOrviaLoginViewController::init(),
                                                                     BookStoreCloudLoginViewController::init(),
                                                                     BookStoreShucangLoginViewController::init()};
    for (const auto& screen : screens) {
        auto wrapper = CNavigationController::Create(screen);
        wrapper->SetNavigationBarHidden(true);
        SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
        EXPECT_EQ(wrapper->SupportedInterfaceOrientations(), kOrientationMaskPortrait) << screen->ClassName();
        SetCurrentDevice(DeviceProfile(EDeviceProfile::kTablet));
        EXPECT_EQ(wrapper->SupportedInterfaceOrientations(), kOrientationMaskAll) << screen->ClassName();
    }
    UINavigationControllerAutorotate::uninstall();
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
}

} // namespace ORVIA_UNITY_ID
