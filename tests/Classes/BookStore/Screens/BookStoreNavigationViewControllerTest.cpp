#include "Classes/BookStore/Screens/BookStoreNavigationViewController.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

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
    library.reset();
    store->reportDidFinish();
}

TEST(BookStoreNavigationViewController, TabletsHearOfItsRotation)
{
    int heard = 0;
    auto watch = CNotificationCenter::Default().Observe(BookStoreNavigationViewController::kDirectionChangeNotification,
                                                        nullptr, [&](const CNotification&) { ++heard; });
    auto store = BookStoreNavigationViewController::init();
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
    store->DidRotateFromInterfaceOrientation(EInterfaceOrientation::kPortrait);
    EXPECT_EQ(heard, 0);
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kTablet));
    store->DidRotateFromInterfaceOrientation(EInterfaceOrientation::kPortrait);
    EXPECT_EQ(heard, 1);
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
}

} // namespace ORVIA_UNITY_ID
