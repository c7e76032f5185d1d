/*
 * Builds a bookstore title bar on simulated devices and checks its geometry, its buttons and its
 * answer to rotation notices. The bar is given no window or size, so each test that looks at
 * frames first sets the shared current device and the application's key window, then creates the
 * bar. Taps and direct handler calls travel through the bar to a recording delegate, which is
 * released midway to check the calls made after it has gone. A guard object in each test puts the
 * shared state back.
 */
#include "Classes/BookStore/Screens/BookStoreHeaderView.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Records button reports in order of arrival, so one comparison covers which buttons reported, how
// often and in what order.
struct CHeaderWatcher : BookStoreHeaderViewDelegate {
    std::vector<std::string> calls;
    void leftButtonClicked() override { calls.push_back("left"); }
    void rightButtonClicked() override { calls.push_back("right"); }
};

// Starts from a complete profile and replaces the one value the cases vary, so screen size and the
// rest stay true to the device kind.
CDeviceFacts Device(EDeviceProfile profile, double coreFoundation)
{
    CDeviceFacts device = DeviceProfile(profile);
    device.coreFoundationVersion = coreFoundation;
    return device;
}

// The current device and the key window are process-wide. Restoring them in a destructor also
// covers a test that leaves early, so a tablet or a dead test's window can't leak into the next
// test.
struct CDeviceGuard {
    ~CDeviceGuard()
    {
        SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
        CApplication::Shared().SetKeyWindow(nullptr);
    }
};

} // namespace

// The bar's frame by device, platform generation and orientation; the
// title and the buttons centred on the bar, the buttons a tenth (tablets)
// or a fifth (phones) of the half-width from the ends, frames made whole.
TEST(BookStoreHeaderView, FramesByDevice)
{
    CDeviceGuard guard;
    // Worked tablet case: half of 768 is 384, a tenth of that 38.4, so a 50-wide button centred
    // there spans 13.4 to 63.4. Widened to whole points it runs from 13 to 64, hence x 13 and
    // width 51. On a phone the centre falls at 32, the span 7 to 57 is already whole and the width
    // stays 50.
    const struct {
        EDeviceProfile profile;
        double coreFoundation;
        bool landscape;
        CRect header, title, left, right;
    } cases[] = {
        {EDeviceProfile::kPhone, 847.2, false, MakeRect(0, 21, 320, 44), MakeRect(10, 2, 300, 40),
         MakeRect(7, 7, 50, 30), MakeRect(263, 7, 50, 30)},
        {EDeviceProfile::kPhone, 793, false, MakeRect(0, 0, 320, 44), MakeRect(10, 2, 300, 40), MakeRect(7, 7, 50, 30),
         MakeRect(263, 7, 50, 30)},
        {EDeviceProfile::kTablet, 847.2, false, MakeRect(0, 21, 768, 58), MakeRect(234, 9, 300, 40),
         MakeRect(13, 14, 51, 30), MakeRect(704, 14, 51, 30)},
        {EDeviceProfile::kTablet, 700, true, MakeRect(0, 0, 1024, 58), MakeRect(362, 9, 300, 40),
         MakeRect(26, 14, 51, 30), MakeRect(947, 14, 51, 30)},
    };
    for (const auto& c : cases) {
        SetCurrentDevice(Device(c.profile, c.coreFoundation));
        auto window = CWindow::Create(MakeRect(0, 0, CurrentDevice().screenWidth, CurrentDevice().screenHeight));
        CApplication::Shared().SetKeyWindow(window);
        // Turned before the bar is made and with no notice posted, so the 1024 width has to come
        // from construction itself.
        if (c.landscape)
            window->RotateTo(EInterfaceOrientation::kLandscapeLeft);
        const auto header = BookStoreHeaderView::initWithTitle(u"Back", u"Shops", u"Add");
        EXPECT_EQ(header->Frame(), c.header) << c.coreFoundation;
        // The background is placed in the bar's own coordinates: its origin stays at 0 even where
        // the bar starts at y 21.
        EXPECT_EQ(header->backgrounderView()->Frame(), MakeRect(0, 0, c.header.size.width, c.header.size.height));
        EXPECT_EQ(header->titleLabel()->Frame(), c.title) << c.coreFoundation;
        EXPECT_EQ(header->titleLabel()->Text(), u"Shops");
        EXPECT_EQ(header->leftButton()->Frame(), c.left) << c.coreFoundation;
        EXPECT_EQ(header->rightButton()->Frame(), c.right) << c.coreFoundation;
        EXPECT_EQ(header->titleLabel()->Style().font.PointSize(), c.profile == EDeviceProfile::kTablet ? 20 : 16);
        EXPECT_TRUE(header->titleLabel()->Style().font.IsBold());
    }
}

// A button exists only for a text; each reports to the delegate, and
// nothing happens once the delegate has gone.
TEST(BookStoreHeaderView, ButtonsOnlyForTexts)
{
    CDeviceGuard guard;
    const struct {
        BookStoreHeaderView::Text left, right;
    } cases[] = {{std::nullopt, std::nullopt}, {u"Back", std::nullopt}, {std::nullopt, u"Add"}, {u"Back", u"Add"}};
    for (const auto& c : cases) {
        const auto header = BookStoreHeaderView::initWithTitle(c.left, u"Title", c.right);
        EXPECT_EQ(header->leftButton() != nullptr, c.left.has_value());
        EXPECT_EQ(header->rightButton() != nullptr, c.right.has_value());
        auto watcher = std::make_shared<CHeaderWatcher>();
        // Set after the bar is built, so the buttons must look up the delegate when tapped, not
        // when they are created.
        header->setDelegate(watcher);
        std::vector<std::string> expected;
        if (header->leftButton()) {
            EXPECT_EQ(header->leftButton()->CurrentTitle(), *c.left);
            header->leftButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
            expected.push_back("left");
        }
        if (header->rightButton()) {
            header->rightButton()->SendActionsForControlEvents(kControlEventTouchUpInside);
            expected.push_back("right");
        }
        EXPECT_EQ(watcher->calls, expected);
        watcher.reset();
        // Called directly, also in the cases where that side has no button, so neither handler may
        // count on a button or a living delegate.
        header->leftButtonClicked();
        header->rightButtonClicked();
    }
}

// Either rotation notice re-frames the bar while it lives; a gone bar
// leaves no observer behind.
TEST(BookStoreHeaderView, RotationNoticesReframe)
{
    CDeviceGuard guard;
    SetCurrentDevice(Device(EDeviceProfile::kTablet, 847.2));
    auto window = CWindow::Create(MakeRect(0, 0, 768, 1024));
    CApplication::Shared().SetKeyWindow(window);
    // Compared with the count at the end; a fixed number would depend on what else in the process
    // is observing.
    const size_t before = CNotificationCenter::Default().ObserverCount();
    auto header = BookStoreHeaderView::initWithTitle(u"Back", u"Title", std::nullopt);
    EXPECT_EQ(header->Frame().size.width, 768);
    // Each pass ends back in portrait at 768, so the second name starts from the same state and
    // must cause its own change to 1024.
    for (const char16_t* name : {BookStoreHeaderView::kDirectionChangeNotification,
                                 BookStoreHeaderView::kDirectionChangeByBookMgrNotification}) {
        window->RotateTo(EInterfaceOrientation::kLandscapeRight);
        CNotificationCenter::Default().Post(name);
        EXPECT_EQ(header->Frame().size.width, 1024);
        EXPECT_EQ(header->backgrounderView()->Frame().size.width, 1024) << "the bar picture follows";
        window->RotateTo(EInterfaceOrientation::kPortrait);
        CNotificationCenter::Default().Post(name);
        EXPECT_EQ(header->Frame().size.width, 768);
    }
    header.reset();
    EXPECT_EQ(CNotificationCenter::Default().ObserverCount(), before);
    // Posted with the bar destroyed: an observer left registered would be called on a dead object
    // here.
    CNotificationCenter::Default().Post(BookStoreHeaderView::kDirectionChangeNotification);
}

} // namespace ORVIA_UNITY_ID
