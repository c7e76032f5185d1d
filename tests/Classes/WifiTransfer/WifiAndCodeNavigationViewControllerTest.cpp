// The get-books menu: one row, which opens the books transfer screen with
// its title and close button over the menu; closing it gives the library
// its group back; the back button closes the whole menu.
#include "Classes/WifiTransfer/WifiAndCodeNavigationViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Stands in for the library and writes down each call in order, so the tests can compare whole
// sequences. opening keeps the last value it was given.
struct CLibrary : WifiAndCodeNavigationViewControllerDelegate {
    std::vector<std::string> calls;
    bool opening = false;
    void rememberGroupIDWifiOpenning() override { calls.push_back("remember"); }
    void recoverGroupIDWifiClosed() override { calls.push_back("recover"); }
    void flipsideWifiAndCodeViewControllerDidFinish(bool animated) override
    {
        calls.push_back(animated ? "finish animated" : "finish");
    }
    void setWifiOpening(bool on) override
    {
        opening = on;
        calls.push_back(on ? "opening" : "closed");
    }
};

// The views below a view, depth first.
template <class T>
std::vector<T*> Find(CView& view)
{
    // The view itself is tested before its children, so the result runs from the top down.
    // dynamic_cast also finds classes derived from T. The pointers are borrowed from the view tree
    // and are good only while those views live.
    std::vector<T*> found;
    if (auto* hit = dynamic_cast<T*>(&view))
        found.push_back(hit);
    for (const ViewPtr& child : view.Subviews()) {
        const std::vector<T*> below = Find<T>(*child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// The expected texts come from the same bundle as the screen's, so the test does not depend on the
// wording or the language.
std::u16string Key(const char16_t* key) { return CBundle::Main().LocalizedString(key); }

} // namespace

TEST(WifiAndCodeNavigationViewController, OneRowOpensTheTransferAndClosingGivesTheGroupBack)
{
    for (const auto profile : {EDeviceProfile::kPhoneTall, EDeviceProfile::kTablet}) {
        // The device is set before the menu is made, because the row height, the header height and
        // the way the transfer screen is presented are all expected to differ between phone and
        // tablet.
        SetCurrentDevice(DeviceProfile(profile));
        const bool tablet = profile == EDeviceProfile::kTablet;
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        CVirtualClock clock;
        auto window = CWindow::Create(MakeRect(0, 0, 768, 1024));
        auto menu = WifiAndCodeNavigationViewController::init();
        // The test holds its own reference to the library until the end of the round, so the calls
        // can still be read after the screens have closed.
        auto library = std::make_shared<CLibrary>();
        menu->setDelegate(library);
        window->SetRootViewController(menu);
        WifiAndCodeListViewController& list = *menu->listViewController();
        EXPECT_TRUE(menu->navController()->IsNavigationBarHidden());
        EXPECT_EQ(list.wifiAndCodeCount(), 1);
        EXPECT_EQ(list.listData(), std::vector<std::u16string>{Key(u"STRING_BOOKMANAGER_WIFITRANSFER")});
        CTableView& table = *list.wifiAndCodeTableview();
        // The rows are loaded by hand, so that their count and their places can be asked for
        // without waiting for a layout.
        table.ReloadData();
        EXPECT_EQ(table.NumberOfRows(0), 1);
        EXPECT_EQ(table.RectForRow({0, 0}).size.height, tablet ? 80 : 60);
        ASSERT_NE(list.headerView(), nullptr);
        EXPECT_EQ(list.headerView()->centerLabel()->Text(), Key(u"STRING_BOOKMANAGER_GETBOOKS"));
        EXPECT_EQ(list.headerView()->Frame().size.height, tablet ? 58 : 44);

        // A tap on the row opens the books transfer screen over the menu.
        const CRect row = table.RectForRow({0, 0});
        // The middle of the row is worked out in the table's own coordinates and then converted,
        // because the touch driver taps on the window.
        CTouchDriver(*window, clock)
            .Tap(table.ConvertPointTo(MakePoint(row.origin.x + row.size.width / 2, row.origin.y + row.size.height / 2),
                                      nullptr));
        auto transfer = list.transfer();
        ASSERT_NE(transfer, nullptr);
        EXPECT_EQ(transfer->nibName(), "WifiTransferBooksViewController");
        auto* navigation = dynamic_cast<CNavigationController*>(list.PresentedViewController());
        ASSERT_NE(navigation, nullptr);
        EXPECT_EQ(navigation->modalPresentationStyle,
                  tablet ? EModalPresentationStyle::kFormSheet : EModalPresentationStyle::kFullScreen);
        // The library hears that the transfer is opening before it is asked to remember its group.
        // Closing runs the other way round: recover, then closed.
        EXPECT_EQ(library->calls, (std::vector<std::string>{"opening", "remember"}));
        // The close button is found by its title among all the buttons below the navigation
        // controller's view, the bar's own included.
        std::vector<CButton*> buttons = Find<CButton>(*navigation->View());
        CButton* close = nullptr;
        for (CButton* button : buttons)
            if (button->Title(kControlStateNormal) == Key(u"STRING_CLOSE"))
                close = button;
        ASSERT_NE(close, nullptr);
        bool titled = false;
        // Once a label matches, titled stays true, so the other labels in the tree do not matter.
        for (CLabel* label : Find<CLabel>(*navigation->View()))
            titled |= label->Text() == Key(u"STRING_BOOKMANAGER_WIFITRANSFER");
        EXPECT_TRUE(titled);

        // Closing it: the library's group comes back, the menu shows again.
        library->calls.clear();
        // The action is sent straight to the button, so this step does not depend on where the
        // button lies.
        close->SendActionsForControlEvents(kControlEventTouchUpInside);
        EXPECT_EQ(library->calls, (std::vector<std::string>{"recover", "closed"}));
        EXPECT_EQ(list.PresentedViewController(), nullptr);
        EXPECT_FALSE(library->opening);

        // The back button closes the whole menu, animated.
        library->calls.clear();
        // Only the finish call may follow here. The transfer screen has already closed, so recover
        // and closed must not be sent again.
        list.headerView()->leftButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
        EXPECT_EQ(library->calls, (std::vector<std::string>{"finish animated"}));
    }
    // The current device is shared by the whole process. It is set back to the phone so that later
    // tests do not start as a tablet.
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
}

TEST(WifiAndCodeNavigationViewController, ItTurnsOnTabletsOnly)
{
    // The menu is made anew for each device; a phone keeps to portrait and does not turn, while a
    // tablet allows every orientation.
    for (const auto profile : {EDeviceProfile::kPhone, EDeviceProfile::kTablet}) {
        SetCurrentDevice(DeviceProfile(profile));
        auto menu = WifiAndCodeNavigationViewController::init();
        const bool tablet = profile == EDeviceProfile::kTablet;
        EXPECT_EQ(menu->ShouldAutorotate(), tablet);
        EXPECT_EQ(menu->SupportedInterfaceOrientations(), tablet ? kOrientationMaskAll : kOrientationMaskPortrait);
    }
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
}

} // namespace ORVIA_UNITY_ID
