#include "Engine/PDF/Graphics/ColorSpace.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Engine/PDF/Graphics/CIEColorSpace.h"
#include "Engine/PDF/Graphics/DeviceColorSpace.h"
#include "Engine/PDF/Graphics/SpecialColorSpace.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"

namespace {

CDPKColorSpace* DeviceSpace(const char* name)
{
    if (name == DPKNames::DeviceGray || name == DPKNames::G)
        return new (std::nothrow) CDPKDeviceGrayColorSpace;
    if (name == DPKNames::DeviceRGB || name == DPKNames::RGB)
        return new (std::nothrow) CDPKDeviceRGBColorSpace;
    if (name == DPKNames::DeviceCMYK || name == DPKNames::CMYK)
        return new (std::nothrow) CDPKDeviceCMYKColorSpace;
    return nullptr;
}

CDPKColorSpace* FromArray(const CDPKArray& array, int depth)
{
    CDPKValue first;
    array.GetAt(first, 0);
    if (!first.IsName())
        return nullptr;
    const char* family = first.GetName();
    if (CDPKColorSpace* device = DeviceSpace(family))
        return device;
    if (family == DPKNames::CalGray)
        return CDPKCalGrayColorSpace::Load(array);
    if (family == DPKNames::CalRGB)
        return CDPKCalRGBColorSpace::Load(array);
    if (family == DPKNames::Lab)
        return CDPKLabColorSpace::Load(array);
    if (family == DPKNames::ICCBased)
        return CDPKICCBasedColorSpace::Load(array, depth);
    if (family == DPKNames::Indexed || family == DPKNames::I)
        return CDPKIndexedColorSpace::Load(array, depth);
    if (family == DPKNames::Separation)
        return CDPKSeparationColorSpace::Load(array, depth);
    if (family == DPKNames::DeviceN)
        return CDPKDeviceNColorSpace::Load(array, depth);
    if (family == DPKNames::Pattern)
        return CDPKPatternColorSpace::Load(array, depth);
    return nullptr;
}

} // namespace

CDPKColorSpace* CDPKColorSpace::Create(const CDPKValue& value) { return Create(value, 0); }

CDPKColorSpace* CDPKColorSpace::Create(const CDPKValue& value, int depth)
{
    if (depth > kMaxNesting)
        return nullptr;
    if (value.IsNone() || value.IsNull())
        return new (std::nothrow) CDPKDeviceGrayColorSpace;
    if (value.IsName()) {
        const char* name = value.GetName();
        if (name == DPKNames::Pattern)
            return new (std::nothrow) CDPKPatternColorSpace(nullptr);
        return DeviceSpace(name);
    }
    if (const CDPKArray* array = value.GetArray())
        return FromArray(*array, depth);
    return nullptr;
}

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
