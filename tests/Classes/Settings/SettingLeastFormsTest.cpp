#include "Classes/Settings/IdlingWindow.h"
#include "Classes/Settings/SwitchElement.h"
#include "Classes/Settings/SystemSettingsController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/TouchDriver.h"
#include "support/common/ScratchFolder.h"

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

TEST(SwitchElementTest, NeedsExactlyFourPicturesAndKeepsTheBackgroundsSize)
{
    auto pictures = SwitchPictures();
    pictures.pop_back();
    EXPECT_EQ(SwitchElement::initWithImageArray(pictures, 0), nullptr);
    EXPECT_EQ(SwitchElement::initWithImageArray({}, 0), nullptr);
    auto element = SwitchElement::initWithImageArray(SwitchPictures(), 1);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Frame().size.width, 80);
    EXPECT_EQ(element->Frame().size.height, 30);
    EXPECT_EQ(element->_curStatus(), 1);
    EXPECT_EQ(element->knob().Frame().origin.x, 40);
}

TEST_F(MainLoopTest, SwitchElementTapsFlipAndTellTheDelegate)
{
    SwitchOnWindow s(0);
    pf::CTouchDriver fingers(*s.window, clock);
    fingers.Tap({20, 15});
    EXPECT_EQ(s.element->_curStatus(), 1);
    EXPECT_EQ(s.element->knob().Frame().origin.x, 40);
    fingers.Tap({20, 15});
    EXPECT_EQ(s.element->_curStatus(), 0);
    EXPECT_EQ(s.element->knob().Frame().origin.x, 0);
    EXPECT_EQ(s.spy.reported, (std::vector<int>{1, 0}));
}

TEST_F(MainLoopTest, SwitchElementKnobLandsWhereItIsLetGo)
{
    SwitchOnWindow s(0);
    pf::CTouchDriver fingers(*s.window, clock);
    // Dragged to the right half: switched.
    fingers.Drag({20, 15}, {70, 15}, 0.2);
    EXPECT_EQ(s.element->_curStatus(), 1);
    EXPECT_EQ(s.element->knob().Frame().origin.x, 40);
    // Dragged a little and back on the same side: no switch, knob back in place.
    fingers.Drag({60, 15}, {50, 15}, 0.2);
    EXPECT_EQ(s.element->_curStatus(), 1);
    EXPECT_EQ(s.element->knob().Frame().origin.x, 40);
    EXPECT_EQ(s.spy.reported, (std::vector<int>{1}));
}

TEST(SwitchElementTest, SettingTheStateTellsNoOneAndMovesTheKnobOnlyWhenAsked)
{
    auto element = SwitchElement::initWithImageArray(SwitchPictures(), 0);
    SwitchSpy spy;
    element->set_delegate(&spy);
    element->set_curStatus(1);
    EXPECT_EQ(element->knob().Frame().origin.x, 0);
    element->setSwitchRectPosition();
    EXPECT_EQ(element->knob().Frame().origin.x, 40);
    EXPECT_TRUE(spy.reported.empty());
}

TEST_F(MainLoopTest, IdlingWindowKeepsTheScreenLitForTheChosenTime)
{
    auto window = std::make_shared<IdlingWindow>(pf::MakeRect(0, 0, 320, 480));
    window->observeIdleTimeNotification();
    pf::CApplication& app = pf::CApplication::Shared();
    struct Case {
        pf::CValue index;
        double interval; // negative: for good
    };
    const Case cases[] = {{pf::CValue::Integer(0), 120}, {pf::CValue::Integer(1), 240},
                          {pf::CValue::Integer(2), 360}, {pf::CValue::Integer(3), -1},
                          {pf::CValue::Real(1), 240}};
    for (const Case& c : cases) {
        pf::CNotificationCenter::Default().Post(IdlingWindow::kChangeIdleTimeNotification, nullptr);
        pf::CNotification note;
        note.name = IdlingWindow::kChangeIdleTimeNotification;
        note.object = c.index;
        pf::CNotificationCenter::Default().Post(note);
        EXPECT_EQ(window->idleInterval(), c.interval);
        EXPECT_TRUE(app.IsIdleTimerDisabled());
        if (c.interval < 0) {
            EXPECT_FALSE(window->isTimerArmed());
            clock.Advance(10000);
            EXPECT_TRUE(app.IsIdleTimerDisabled());
            continue;
        }
        clock.Advance(c.interval - 1);
        EXPECT_TRUE(app.IsIdleTimerDisabled());
        // A touch starts the time again.
        pf::CTouchEvent touch;
        touch.location = {10, 10};
        window->SendEvent(touch);
        touch.phase = pf::ETouchPhase::kEnded;
        window->SendEvent(touch);
        clock.Advance(c.interval - 1);
        EXPECT_TRUE(app.IsIdleTimerDisabled());
        clock.Advance(2);
        EXPECT_FALSE(app.IsIdleTimerDisabled());
    }
}

TEST_F(MainLoopTest, IdlingWindowIgnoresANotificationWithoutANumber)
{
    auto window = std::make_shared<IdlingWindow>(pf::MakeRect(0, 0, 320, 480));
    window->observeIdleTimeNotification();
    window->changeIdleTime(pf::CValue::Integer(1));
    pf::CNotification note;
    note.name = IdlingWindow::kChangeIdleTimeNotification;
    note.object = pf::CValue::TextUTF8("3");
    pf::CNotificationCenter::Default().Post(note);
    EXPECT_EQ(window->idleInterval(), 240);
    // A window that is gone hears nothing.
    window.reset();
    note.object = pf::CValue::Integer(3);
    pf::CNotificationCenter::Default().Post(note);
}

TEST(SystemSettingsControllerTest, OpenRecentBookSwitchSetsTheFlagAndStoresIt)
{
    ScratchFolder folder;
    const std::string path = folder.Join("defaults.plist");
    std::optional<bool> flag;
    SystemSettingsController::setOpenRecentBookSink([&](bool on) { flag = on; });
    {
        pf::CUserDefaults defaults(path);
        SystemSettingsController controller(defaults);
        controller.setOpenRecentBook(false);
        EXPECT_EQ(flag, false);
    }
    // Stored and synchronised: a fresh read of the file sees it.
    EXPECT_EQ(pf::CUserDefaults(path).Object(u"openRecentBook"), pf::CValue::Boolean(false));
    {
        pf::CUserDefaults defaults(path);
        SystemSettingsController(defaults).resetSettings();
        EXPECT_EQ(flag, true);
    }
    EXPECT_EQ(pf::CUserDefaults(path).Object(u"openRecentBook"), pf::CValue::Boolean(true));
    SystemSettingsController::setOpenRecentBookSink({});
}

}  // namespace ORVIA_UNITY_ID
