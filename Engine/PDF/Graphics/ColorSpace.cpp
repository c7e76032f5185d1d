#include "Engine/PDF/Graphics/ColorSpace.h"

#include <algorithm>
#include <cmath>

int CDPKColorSpace::Release()
{
    if (--m_refCount > 0)
        return m_refCount;
    delete this;
    return 0;
}

void CDPKColorSpace::GetDefaultDecode(double* minima, double* ranges, int) const
{
    const int count = GetComponentCount();
    for (int i = 0; i < count; ++i) {
        minima[i] = 0.0;
        ranges[i] = 1.0;
    }
}

void DPKPackRGB(double r, double g, double b, uint8_t out[4])
{
    const auto byte = [](double v) -> uint8_t {
        const double scaled = v * 255;
        if (std::isnan(scaled))
            return 0;
        const double limited = std::clamp(scaled, -2147483648.0, 2147483647.0);
        return static_cast<uint8_t>(static_cast<int32_t>(limited));
    };
    out[0] = byte(b);
    out[1] = byte(g);
    out[2] = byte(r);
    out[3] = 255;
}

double DPKClampUnit(double x)
{
    if (!(x > 0))
        return 0;
    return x > 1 ? 1 : x;
}

double DPKRGBToGray(const double* rgb) { return DPKClampUnit(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]); }

void DPKRGBToCMYK(const double* rgb, double* cmyk)
{
    const double c = DPKClampUnit(1 - rgb[0]);
    const double m = DPKClampUnit(1 - rgb[1]);
    const double y = DPKClampUnit(1 - rgb[2]);
    const double k = std::min(c, std::min(m, y));
    cmyk[0] = c - k;
    cmyk[1] = m - k;
    cmyk[2] = y - k;
    cmyk[3] = k;
}
