/*
 * Checks how a slider limits its value and turns a drag into one. The thumb's middle, not its
 * edge, marks the value, so it travels the slider's width less one thumb. Drags go through a
 * window and the touch driver.
 */
#include "Platform/Views/Controls/Slider.h"

#include "Platform/Views/TouchDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

TEST(SliderTest, ValuesClampToTheRange)
{
    auto slider = CSlider::Create(MakeRect(0, 0, 228, 30));
    slider->SetRange(10, 20);
    const struct {
        double in, out;
    } cases[] = {{15, 15}, {5, 10}, {25, 20}, {-std::numeric_limits<double>::infinity(), 10}};
    for (const auto& c : cases) {
        slider->SetValue(c.in);
        EXPECT_EQ(slider->Value(), c.out) << c.in;
    }
    // The maximum is lifted to 30, leaving a range of one value, and the current value moves there
    // too.
    slider->SetRange(30, 0); // the maximum never falls under the minimum
    EXPECT_EQ(slider->MaximumValue(), 30);
    EXPECT_EQ(slider->Value(), 30);
    // The thumb's middle travels from half a thumb to the width less half.
    slider->SetRange(0, 1);
    slider->SetValue(0.5);
    // The middle starts at 14 and travels 200: 14 + 0.5 * 200 = 114.
    EXPECT_NEAR(MidX(slider->ThumbRect()), 114, 1e-4);
}

TEST(SliderTest, DraggingTheThumbSetsTheValueContinuouslyOrOnLift)
{
    for (bool continuous : {true, false}) {
        CVirtualClock clock;
        auto window = CWindow::Create(MakeRect(0, 0, 300, 100));
        // 228 wide: the thumb's middle runs 14..214, a span of 200.
        auto slider = CSlider::Create(MakeRect(0, 0, 228, 30));
        slider->continuous = continuous;
        window->AddSubview(slider);
        std::vector<float> sent;
        auto owner = std::make_shared<int>(0);
        slider->AddTarget(owner, kControlEventValueChanged, [&](CControl& c) {
            sent.push_back(static_cast<CSlider&>(c).Value());
        });
        CTouchDriver driver(*window, clock);
        // From 14 to 164 is 150 of the 200 points, which gives 0.75.
        driver.Drag(MakePoint(14, 15), MakePoint(164, 15), 0.1);
        EXPECT_NEAR(slider->Value(), 0.75, 1e-4);
        ASSERT_FALSE(sent.empty());
        EXPECT_NEAR(sent.back(), 0.75, 1e-4);
        if (continuous) {
            EXPECT_GT(sent.size(), 3u);
        } else {
            // Without continuous reporting the moves stay silent and only the lift sends.
            EXPECT_EQ(sent.size(), 1u);
        }
        // Past the end: the maximum.
        driver.Drag(MakePoint(164, 15), MakePoint(290, 90), 0.1);
        EXPECT_EQ(slider->Value(), 1);
    }
}

} // namespace
}  // namespace ORVIA_UNITY_ID
