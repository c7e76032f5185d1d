// Colours of the drawing layer: red, green, blue and alpha between 0 and 1,
// not premultiplied, and the 0-255 form the settings and pictures store.
#pragma once

#include <cstdint>

namespace pf {

struct CColor {
    float red = 0, green = 0, blue = 0, alpha = 1;

    bool operator==(const CColor&) const = default;
};

struct CColor255 {
    uint8_t red = 0, green = 0, blue = 0, alpha = 255;

    bool operator==(const CColor255&) const = default;
};

// Components outside 0..1 are clamped.
CColor MakeColor(double red, double green, double blue, double alpha = 1.0);
// From the 0-255 form: each component over 255.
CColor MakeColor255(int red, int green, int blue, int alpha = 255);
CColor FromBytes(const CColor255& c);
// From hue (0..1, a full turn; whole turns wrap), saturation and
// brightness; components outside 0..1 and values that are no number are
// clamped, NaN to 0.
CColor MakeColorHSB(double hue, double saturation, double brightness, double alpha = 1.0);
// To the 0-255 form, each component rounded to the nearest step.
CColor255 ToBytes(const CColor& c);

CColor ClearColor();
CColor BlackColor();
CColor WhiteColor();

} // namespace pf
