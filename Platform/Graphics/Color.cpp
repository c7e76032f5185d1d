/*
 * Converts between colour forms: the 0-255 and hue inputs both end in MakeColor, which clamps each
 * component through Unit, and ToBytes goes back.
 */
#include "Platform/Graphics/Color.h"

#include <algorithm>
#include <cmath>

namespace pf {

namespace {

// NaN compares false with both bounds, so clamp alone would let it through.
float Unit(double v) { return static_cast<float>(std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0)); }

// Clamps again because CColor's fields can be set directly; 0.5 gives 127.5, which rounds to 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Unit(v) * 255.0)); }

} // namespace

CColor MakeColor(double red, double green, double blue, double alpha)
{
    return {Unit(red), Unit(green), Unit(blue), Unit(alpha)};
}

CColor MakeColorHSB(double hue, double saturation, double brightness, double alpha)
{
    const double s = Unit(saturation), v = Unit(brightness);
    // Keeps the fraction of a turn: -0.25 and 1.75 both become 0.75.
    double h = std::isfinite(hue) ? hue - std::floor(hue) : 0.0;
    h *= 6;
    // A tiny negative hue can round to a full 1, making h 6; the limit keeps it in the last
    // sector, where f = 1 gives red.
    const int sector = std::min(5, static_cast<int>(h));
    const double f = h - sector;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0:
        return MakeColor(v, t, p, alpha);
    case 1:
        return MakeColor(q, v, p, alpha);
    case 2:
        return MakeColor(p, v, t, alpha);
    case 3:
        return MakeColor(p, q, v, alpha);
    case 4:
        return MakeColor(t, p, v, alpha);
    default:
        return MakeColor(v, p, q, alpha);
    }
}

CColor MakeColor255(int red, int green, int blue, int alpha)
{
    return MakeColor(red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0);
}

CColor FromBytes(const CColor255& c) { return MakeColor255(c.red, c.green, c.blue, c.alpha); }

CColor255 ToBytes(const CColor& c) { return {Byte(c.red), Byte(c.green), Byte(c.blue), Byte(c.alpha)}; }

CColor ClearColor() { return {0, 0, 0, 0}; }
CColor BlackColor() { return {0, 0, 0, 1}; }
CColor WhiteColor() { return {1, 1, 1, 1}; }

} // namespace pf
