#include "Classes/Settings/BookEnvironmentViewController.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

class EnvironmentRecorder : public BookEnvironmentViewDelegate {
public:
    std::vector<std::string> calls;
    void readingThemeOptionChanged(int32_t theme) override { calls.push_back("theme " + std::to_string(theme)); }
    void setLightDegree(float value) override { calls.push_back("light " + std::to_string(int(value * 100))); }
    void lightSelectedDone() override { calls.push_back("done"); }
};

// The theme buttons send 0, 7, 2 and 8 and mark themselves; the slider
// sends the brightness while it moves and its release; values given before
// the panel is shown reach it.
TEST(BookEnvironmentViewController, ThemesAndBrightness)
{
    auto panel = BookEnvironmentViewController::init();
    auto recorder = std::make_shared<EnvironmentRecorder>();
    panel->setDelegateDataSource(recorder);
    panel->setSliderValue(0.3f);
    panel->setBackGroundColor(7);
    panel->View();
    ASSERT_NE(panel->slider(), nullptr);
    EXPECT_FLOAT_EQ(panel->slider()->Value(), 0.3f);
    EXPECT_TRUE(panel->themeButton(1)->IsSelected());
    EXPECT_EQ(panel->themeButton(4), nullptr);
    for (size_t i = 0; i < 4; ++i)
        panel->themeButton(i)->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"theme 0", "theme 7", "theme 2", "theme 8"}));
    EXPECT_TRUE(panel->themeButton(3)->IsSelected());
    EXPECT_FALSE(panel->themeButton(1)->IsSelected());
    recorder->calls.clear();
    panel->slider()->SetValue(0.5);
    panel->slider()->SendActionsForControlEvents(pf::kControlEventValueChanged);
    panel->slider()->SendActionsForControlEvents(pf::kControlEventTouchUpOutside);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"light 50", "done"}));
    // A stored brightness out of range or no number is kept to 0..1.
    const struct {
        float given, shown;
    } values[] = {{-1, 0}, {2, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const auto& v : values) {
        panel->setSliderValue(v.given);
        EXPECT_FLOAT_EQ(panel->slider()->Value(), v.shown);
    }
}

}  // namespace ORVIA_UNITY_ID
