#include "Platform/Graphics/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// Hue, saturation and brightness to red, green and blue: the six sectors of
// the hue circle, its wrap, grey, and values out of range or not numbers.
TEST(ColorTest, FromHueSaturationBrightness)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double h, s, v;
        CColor expected;
    } cases[] = {
        {0, 1, 1, MakeColor(1, 0, 0)},           {1 / 6.0, 1, 1, MakeColor(1, 1, 0)},
        {2 / 6.0, 1, 1, MakeColor(0, 1, 0)},     {3 / 6.0, 1, 1, MakeColor(0, 1, 1)},
        {4 / 6.0, 1, 1, MakeColor(0, 0, 1)},     {5 / 6.0, 1, 1, MakeColor(1, 0, 1)},
        {1, 1, 0.5, MakeColor(0.5, 0, 0)},       {1.5, 1, 1, MakeColor(0, 1, 1)},
        {-0.5, 1, 1, MakeColor(0, 1, 1)},        {0.3, 0, 0.5, MakeColor(0.5, 0.5, 0.5)},
        {0, 0.5, 1, MakeColor(1, 0.5, 0.5)},     {nan, 1, 1, MakeColor(1, 0, 0)},
        {0, 2, -1, MakeColor(0, 0, 0)},          {0.25, nan, 1, MakeColor(1, 1, 1)},
    };
    for (const auto& c : cases) {
        const CColor got = MakeColorHSB(c.h, c.s, c.v, 0.25);
        EXPECT_NEAR(got.red, c.expected.red, 1e-6) << c.h << " " << c.s << " " << c.v;
        EXPECT_NEAR(got.green, c.expected.green, 1e-6) << c.h << " " << c.s << " " << c.v;
        EXPECT_NEAR(got.blue, c.expected.blue, 1e-6) << c.h << " " << c.s << " " << c.v;
        EXPECT_FLOAT_EQ(got.alpha, 0.25f);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
