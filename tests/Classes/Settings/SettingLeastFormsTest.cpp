#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/Settings/IdlingWindow.h"
#include "Classes/Settings/SwitchElement.h"
#include "Classes/Settings/SystemSettingsController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"
#include "support/common/ScratchFolder.h"
#include "tests/support/views/ViewSnapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

class MainLoopTest : public testing::Test {
protected:
    MainLoopTest() : loop(clock)
    {
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
        pf::CApplication::Shared().Reset();
    }
    ~MainLoopTest() override
    {
        pf::CApplication::Shared().Reset();
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
    }

    pf::CVirtualClock clock;
    pf::CRunLoop loop;
};

pf::CImage Picture(int width, int height, uint8_t grey)
{
    auto* pixels = new uint8_t[size_t(width) * height * 4];
    for (int i = 0; i < width * height; ++i) {
        pixels[i * 4] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = grey;
        pixels[i * 4 + 3] = 255;
    }
    return pf::CImage::Adopt(pixels, width, height, width * 4, pf::EPixelFormat::kPremultipliedARGB, 1,
                             [](uint8_t* p) { delete[] p; });
}

std::vector<pf::CImage> SwitchPictures()
{
    return {Picture(80, 30, 200), Picture(40, 30, 100), Picture(40, 30, 50), Picture(40, 30, 255)};
}

class SwitchSpy : public SwitchElementDelegate {
public:
    void statusHasBeenChanged(SwitchElement& element) override { reported.push_back(element._curStatus()); }
    std::vector<int> reported;
};

// A window of the switch's size with the switch at its origin.
struct SwitchOnWindow {
    explicit SwitchOnWindow(int status)
        : window(pf::CWindow::Create(pf::MakeRect(0, 0, 200, 100))),
          element(SwitchElement::initWithImageArray(SwitchPictures(), status))
    {
        element->set_delegate(&spy);
        window->AddSubview(element);
    }
    std::shared_ptr<pf::CWindow> window;
    std::shared_ptr<SwitchElement> element;
    SwitchSpy spy;
};

} // namespace

TEST(SwitchElementTest, NeedsExactlyFourPictures)
{
    auto pictures = SwitchPictures();
    pictures.pop_back();
    EXPECT_EQ(SwitchElement::initWithImageArray(pictures, 0), nullptr);
    pictures = SwitchPictures();
    pictures.push_back(Picture(10, 10, 0));
    EXPECT_EQ(SwitchElement::initWithImageArray(pictures, 0), nullptr);
    EXPECT_EQ(SwitchElement::initWithImageArray({}, 0), nullptr);
}

// The tablet's track keeps the picture's size, the phone's is stretched to
// 108 x 27; each half holds one label centred, and the knob sits on the
// label of the given state showing that label's copy.
TEST(SwitchElementTest, LayoutByDeviceAndStatus)
{
    const pf::CDeviceFacts saved = pf::CurrentDevice();
    const struct {
        pf::EDeviceProfile device;
        int status;
        double width, height;
    } cases[] = {{pf::EDeviceProfile::kTablet, 0, 80, 30},
                 {pf::EDeviceProfile::kTablet, 1, 80, 30},
                 {pf::EDeviceProfile::kPhone, 1, 108, 27}};
    for (const auto& c : cases) {
        pf::SetCurrentDevice(pf::DeviceProfile(c.device));
        auto element = SwitchElement::initWithImageArray(SwitchPictures(), c.status);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->Frame().size.width, c.width);
        EXPECT_EQ(element->Frame().size.height, c.height);
        const pf::CRect left = element->_elementLeft().Frame(), right = element->_elementRight().Frame();
        EXPECT_EQ(left.origin.x, (c.width / 2 - 40) / 2);
        EXPECT_EQ(right.origin.x, (c.width / 2 - 40) / 2 + c.width / 2);
        EXPECT_EQ(left.origin.y, (c.height - 30) / 2);
        const pf::CView& side = c.status == 1 ? element->_elementRight() : element->_elementLeft();
        EXPECT_EQ(element->_switchRectView().Center(), side.Center());
        EXPECT_EQ(element->_elementLeftOnSwitchRect().Alpha(), c.status == 1 ? 0 : 1);
        EXPECT_EQ(element->_elementRightOnSwitchRect().Alpha(), c.status == 1 ? 1 : 0);
        // Back to front: track, labels, tap area, knob.
        ASSERT_EQ(element->Subviews().size(), 5u);
        EXPECT_EQ(element->Subviews().back().get(), &element->_switchRectView());
    }
    pf::SetCurrentDevice(saved);
}

// A tap flips the state and tells the delegate; a second tap within the
// 0.3 seconds the knob crosses is no second change; after them it is.
TEST_F(MainLoopTest, SwitchElementTapsFlipOnceWhileTheKnobCrosses)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    SwitchOnWindow s(0);
    pf::CTouchDriver fingers(*s.window, clock);
    fingers.Tap({20, 15});
    EXPECT_EQ(s.element->_curStatus(), 1);
    EXPECT_EQ(s.element->_switchRectView().Center(), s.element->_elementRight().Center());
    fingers.Tap({20, 15});
    EXPECT_EQ(s.element->_curStatus(), 1) << "ignored while the knob crosses";
    clock.Advance(0.31);
    loop.RunOnce();
    fingers.Tap({60, 15});
    EXPECT_EQ(s.element->_curStatus(), 0);
    EXPECT_EQ(s.spy.reported, (std::vector<int>{1, 0}));
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
}

// The knob dragged past either label's centre stays pinned on it; let go
// left of the track's centre it is status 0, at or right of it 1, and the
// delegate is told even when nothing changed.
TEST_F(MainLoopTest, SwitchElementKnobIsPinnedAndLandsWhereItIsLetGo)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    SwitchOnWindow s(0);
    const double leftX = s.element->_elementLeft().Center().x, rightX = s.element->_elementRight().Center().x;
    pf::CTouchDriver fingers(*s.window, clock);
    // Far beyond the right label: pinned there, then landing on 1.
    fingers.Drag({20, 15}, {190, 15}, 0.3);
    EXPECT_EQ(s.element->_switchRectView().Center().x, rightX);
    EXPECT_EQ(s.element->_curStatus(), 1);
    // Far beyond the left label: pinned there, landing on 0.
    fingers.Drag({60, 15}, {2, 15}, 0.3);
    EXPECT_EQ(s.element->_switchRectView().Center().x, leftX);
    EXPECT_EQ(s.element->_curStatus(), 0);
    // A short drag that stays left of the centre: still 0, told again.
    fingers.Drag({20, 15}, {35, 15}, 0.3);
    EXPECT_EQ(s.element->_curStatus(), 0);
    EXPECT_EQ(s.element->_switchRectView().Center().x, leftX);
    EXPECT_EQ(s.spy.reported, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(s.element->_switchRect().Alpha(), 1);
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
}

// The library's shelf and list switch, in both states, from the
// application's own pictures, against the picture kept in tests/data.
TEST(SwitchElementTest, SwitchGolden)
{
    const pf::CDeviceFacts saved = pf::CurrentDevice();
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    auto sheet = pf::CView::Create(pf::MakeRect(0, 0, 180, 40));
    sheet->SetBackgroundColor(pf::MakeColor(0.3, 0.2, 0.1));
    for (const int status : {0, 1}) {
        auto element = SwitchElement::initWithImageArray(
            {pf::CImage::Named("SwitchBackGround.png"), pf::CImage::Named("TurnToBookShelf.png"),
             pf::CImage::Named("TurnToBookList.png"), pf::CImage::Named("SwitchElement.png")},
            status);
        ASSERT_NE(element, nullptr);
        pf::CRect frame = element->Frame();
        frame.origin = pf::MakePoint(5 + status * 90, 5);
        element->SetFrame(frame);
        sheet->AddSubview(element);
    }
    EXPECT_TRUE(MatchesViewSnapshot(pf::SnapshotView(*sheet, 2),
                                    std::string(ORVIA_TEST_DATA_DIR) + "/Classes/Settings/switch.png"));
    pf::SetCurrentDevice(saved);
}

TEST(SwitchElementTest, SettingTheStateTellsNoOneAndMovesTheKnobOnlyWhenAsked)
{
    auto element = SwitchElement::initWithImageArray(SwitchPictures(), 0);
    SwitchSpy spy;
    element->set_delegate(&spy);
    element->set_curStatus(1);
    EXPECT_EQ(element->_switchRectView().Center(), element->_elementLeft().Center());
    element->setSwitchRectPosition();
    EXPECT_EQ(element->_switchRectView().Center(), element->_elementRight().Center());
    EXPECT_EQ(element->_elementRightOnSwitchRect().Alpha(), 1);
    EXPECT_EQ(element->_elementLeftOnSwitchRect().Alpha(), 0);
    EXPECT_TRUE(spy.reported.empty());
}

void PostIdleIndex(const pf::CValue& object)
{
    pf::CNotification note;
    note.name = IdlingWindow::kChangeIdleTimeNotification;
    note.object = object;
    pf::CNotificationCenter::Default().Post(note);
}

void Touch(IdlingWindow& window, pf::ETouchPhase phase)
{
    pf::CTouchEvent touch;
    touch.location = {10, 10};
    touch.phase = phase;
    window.SendEvent(touch);
}

// index × 120 + 120 seconds for every index but 3 (never), 4 included; the
// notification arms the timer at once; a touch that begins or ends starts
// the time again, one that moves does not; the timer's end lets the
// platform dim the screen again.
TEST_F(MainLoopTest, IdlingWindowKeepsTheScreenLitForTheChosenTime)
{
    auto window = std::make_shared<IdlingWindow>(pf::MakeRect(0, 0, 320, 480));
    window->observeIdleTimeNotification();
    pf::CApplication& app = pf::CApplication::Shared();
    EXPECT_EQ(window->idleTimeInterval(), 0) << "never, until told";
    const struct {
        int64_t index;
        double interval; // 0: never
    } cases[] = {{0, 120}, {1, 240}, {2, 360}, {3, 0}, {4, 600}, {-1, 0}};
    for (const auto& c : cases) {
        app.SetIdleTimerDisabled(false);
        PostIdleIndex(pf::CValue::Integer(c.index));
        EXPECT_EQ(window->idleTimeInterval(), c.interval) << c.index;
        EXPECT_TRUE(app.IsIdleTimerDisabled()) << "re-armed at once";
        if (c.interval == 0) {
            EXPECT_FALSE(window->isTimerArmed());
            Touch(*window, pf::ETouchPhase::kBegan);
            clock.Advance(10000);
            loop.RunOnce();
            EXPECT_TRUE(app.IsIdleTimerDisabled()) << c.index;
            continue;
        }
        clock.Advance(c.interval - 1);
        loop.RunOnce();
        EXPECT_TRUE(app.IsIdleTimerDisabled());
        Touch(*window, pf::ETouchPhase::kBegan);
        clock.Advance(c.interval - 1);
        loop.RunOnce();
        Touch(*window, pf::ETouchPhase::kMoved);
        clock.Advance(2);
        loop.RunOnce();
        EXPECT_FALSE(app.IsIdleTimerDisabled()) << "a moving finger is no new activity";
        EXPECT_FALSE(window->isTimerArmed());
        Touch(*window, pf::ETouchPhase::kEnded);
        EXPECT_TRUE(app.IsIdleTimerDisabled());
        clock.Advance(c.interval + 1);
        loop.RunOnce();
        EXPECT_FALSE(app.IsIdleTimerDisabled()) << c.index;
    }
}

TEST_F(MainLoopTest, IdlingWindowIgnoresANotificationWithoutANumber)
{
    auto window = std::make_shared<IdlingWindow>(pf::MakeRect(0, 0, 320, 480));
    window->observeIdleTimeNotification();
    window->changeIdleTime(pf::CValue::Integer(1));
    PostIdleIndex(pf::CValue::TextUTF8("3"));
    PostIdleIndex(pf::CValue());
    EXPECT_EQ(window->idleTimeInterval(), 240);
    // A window that is gone hears nothing.
    window.reset();
    PostIdleIndex(pf::CValue::Integer(3));
}

TEST(SystemSettingsControllerTest, OpenRecentBookSwitchSetsTheFlagAndStoresIt)
{
    ScratchFolder folder;
    const std::string path = folder.Join("defaults.plist");
    ORAppState::reset();
    {
        pf::CUserDefaults defaults(path);
        SystemSettingsController controller(defaults);
        controller.setOpenRecentBook(false);
        EXPECT_FALSE(ORAppState::openRecentBook());
    }
    // Stored and synchronised: a fresh read of the file sees it.
    EXPECT_EQ(pf::CUserDefaults(path).Object(u"openRecentBook"), pf::CValue::Boolean(false));
    {
        pf::CUserDefaults defaults(path);
        SystemSettingsController(defaults).setOpenRecentBook(true);
        EXPECT_TRUE(ORAppState::openRecentBook());
    }
    EXPECT_EQ(pf::CUserDefaults(path).Object(u"openRecentBook"), pf::CValue::Boolean(true));
    ORAppState::reset();
}

} // namespace ORVIA_UNITY_ID
