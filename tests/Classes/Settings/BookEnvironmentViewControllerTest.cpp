#include "Classes/Settings/BookEnvironmentViewController.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/System/UsageStatistics.h"
#include "Platform/Views/Window.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

class EnvironmentRecorder : public BookEnvironmentViewDelegate {
public:
    std::vector<std::string> calls;
    std::shared_ptr<SettingViewController> root;
    std::shared_ptr<pf::CViewController> presented;
    void readingThemeOptionChanged(int32_t theme) override { calls.push_back("theme " + std::to_string(theme)); }
    void setLightDegree(float value) override { calls.push_back("light " + std::to_string(int(value * 100))); }
    void lightSelectedDone() override { calls.push_back("done"); }
    void readingThemeOptionChangedByColorWheel(const CustomReadingColorData&) override { calls.push_back("wheel"); }
    void popupTheme(const std::shared_ptr<pf::CViewController>& screen) override
    {
        presented = screen;
        calls.push_back("popup");
    }
    SettingViewController* settingViewController() const override { return root.get(); }
    void lockScreenForColorWheel() override { calls.push_back("lock"); }
    void dismissEnvironmentPopover() override { calls.push_back("dismiss popover"); }
};

// Where the mark is: its x in the scroll view, or -1 while hidden.
double MarkX(const BookEnvironmentViewController& panel)
{
    const pf::CImageView* mark = panel.checkImageView();
    return mark->IsHidden() ? -1 : mark->Frame().origin.x;
}

} // namespace

// The mark for every kind of theme number: 0, 2, 7 and 8 over their own
// buttons, 9 where it was, 10 hidden, any other number over parchment; a
// placed mark stays hidden until a theme button is chosen.
TEST(BookEnvironmentViewController, MarkPlacement)
{
    const struct {
        int32_t before, theme;
        double x;
    } cases[] = {
        {0, 0, 5},   {0, 7, 56},  {0, 2, 106}, {0, 8, 154}, {0, 1, 56},  {0, 3, 56},
        {0, 4, 56},  {0, 5, 56},  {0, 6, 56},  {0, 11, 56}, {0, -1, 56}, {0, 10, -1},
        {2, 9, 106}, {8, 9, 154}, {10, 9, -1}, {10, 0, -1}, {10, 7, -1}, {10, 2, -1},
    };
    for (const auto& c : cases) {
        auto panel = BookEnvironmentViewController::init();
        panel->View();
        panel->setBackGroundColor(c.before);
        panel->setBackGroundColor(c.theme);
        EXPECT_EQ(MarkX(*panel), c.x) << c.before << " then " << c.theme;
        EXPECT_EQ(panel->checkImageView()->Frame().size, pf::MakeSize(41, 41));
    }
    // Hidden by 10, placed by 2 without showing, shown by a button.
    auto panel = BookEnvironmentViewController::init();
    panel->setBackGroundColor(10);
    panel->View();
    EXPECT_EQ(MarkX(*panel), -1) << "a theme given before the panel is shown";
    panel->setBackGroundColor(2);
    EXPECT_EQ(MarkX(*panel), -1);
    panel->themeButton(3)->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    EXPECT_EQ(MarkX(*panel), 154);
}

// The theme buttons send 0, 7, 2 and 8 with usage event 8 value 0 and
// carry the mark; the slider sends the brightness while it moves and its
// release once; values given before the panel is shown reach it.
TEST(BookEnvironmentViewController, ThemesAndBrightness)
{
    pf::CUsageStatistics::Reset();
    auto panel = BookEnvironmentViewController::init();
    auto recorder = std::make_shared<EnvironmentRecorder>();
    panel->setDelegateDataSource(recorder);
    panel->setSliderValue(0.3f);
    panel->setBackGroundColor(7);
    panel->View();
    ASSERT_NE(panel->slider(), nullptr);
    EXPECT_FLOAT_EQ(panel->slider()->Value(), 0.3f);
    EXPECT_EQ(MarkX(*panel), 56);
    EXPECT_EQ(panel->themeButton(4)->Tag(), 9);
    for (size_t i = 0; i < 4; ++i) {
        panel->themeButton(i)->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
        EXPECT_EQ(MarkX(*panel), panel->themeButton(i)->Frame().origin.x);
    }
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"theme 0", "theme 7", "theme 2", "theme 8"}));
    EXPECT_EQ(pf::CUsageStatistics::Events(), std::vector<std::string>(4, "READING_THEME label=iPhone Default"));
    recorder->calls.clear();
    panel->slider()->SetValue(0.5);
    panel->slider()->SendActionsForControlEvents(pf::kControlEventValueChanged);
    panel->slider()->SetValue(0.6);
    panel->slider()->SendActionsForControlEvents(pf::kControlEventValueChanged);
    panel->slider()->SendActionsForControlEvents(pf::kControlEventTouchUpOutside);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"light 50", "light 60", "done"}));
    // A stored brightness out of range or no number is kept to 0..1.
    const struct {
        float given, shown;
    } values[] = {{-1, 0}, {2, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const auto& v : values) {
        panel->setSliderValue(v.given);
        EXPECT_FLOAT_EQ(panel->slider()->Value(), v.shown);
    }
}

using BookEnvironmentColorWheelTest = SettingsFixture;

// The phone's and the tablet's panels, and the add button: on a phone the
// reading screen locks the orientation and presents the colour screen; on
// a tablet the panel presents it as a 434 x 520 sheet in the middle of the
// reading view; either way the popover goes. While the reading screen is
// locked the panel turns only with it.
TEST_F(BookEnvironmentColorWheelTest, LayoutsAndTheAddButton)
{
    for (const bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        UseDevice(tablet ? pf::EDeviceProfile::kTablet : pf::EDeviceProfile::kPhone);
        auto window = pf::CWindow::Create(tablet ? pf::MakeRect(0, 0, 768, 1024) : pf::MakeRect(0, 0, 320, 480));
        auto panel = BookEnvironmentViewController::init();
        auto recorder = std::make_shared<EnvironmentRecorder>();
        recorder->root = std::make_shared<SettingViewController>();
        panel->setDelegateDataSource(recorder);
        window->AddSubview(panel->View());
        EXPECT_EQ(panel->View()->Frame().size, tablet ? pf::MakeSize(285, 250) : pf::MakeSize(270, 159));
        EXPECT_EQ(panel->sliderView()->Frame(), tablet ? pf::MakeRect(15, 20, 250, 44) : pf::MakeRect(11, 10, 250, 44));
        EXPECT_EQ(panel->environmentView()->Frame(),
                  tablet ? pf::MakeRect(15, 76, 250, 88) : pf::MakeRect(11, 60, 250, 44));
        EXPECT_EQ(panel->cropHintView()->Frame(),
                  tablet ? pf::MakeRect(15, 180, 250, 46) : pf::MakeRect(6, 110, 250, 46));
        EXPECT_EQ(panel->SupportedInterfaceOrientations(), pf::kOrientationMaskAll);
        recorder->root->settingData()->lockReadingScreen = true;
        EXPECT_EQ(panel->SupportedInterfaceOrientations(), pf::OrientationMask(pf::EInterfaceOrientation::kPortrait));

        panel->themeButton(4)->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
        ASSERT_NE(panel->colorWheelViewController(), nullptr);
        if (tablet) {
            EXPECT_EQ(recorder->calls, (std::vector<std::string>{"dismiss popover"}));
            EXPECT_EQ(panel->PresentedViewController(), panel->colorWheelViewController().get());
            EXPECT_EQ(panel->colorWheelViewController()->View()->Frame(), pf::MakeRect(167, 271, 434, 520));
        } else {
            EXPECT_EQ(recorder->calls, (std::vector<std::string>{"lock", "popup", "dismiss popover"}));
            EXPECT_EQ(recorder->presented, panel->colorWheelViewController());
        }
    }
}

} // namespace ORVIA_UNITY_ID
