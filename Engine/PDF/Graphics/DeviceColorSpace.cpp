#include "Engine/PDF/Graphics/DeviceColorSpace.h"

#include <new>

#include "Engine/Base/ColorValue.h"
#include "Engine/PDF/Graphics/CmykToRgb.h"

namespace {

// Below this on every ink a colour is white without a table lookup.
constexpr double kWhiteTolerance = 0.0001;

// An ink as the byte the table takes: x 255 truncated, kept to 0..255.
uint8_t InkByte(double v)
{
    const double scaled = v * 255;
    if (!(scaled > 0))
        return 0;
    return scaled >= 255 ? 255 : static_cast<uint8_t>(scaled);
}

thread_local bool t_greyTarget = false;

} // namespace

CDPKGreyTargetScope::CDPKGreyTargetScope(bool grey) : m_previous(t_greyTarget) { t_greyTarget = grey; }

CDPKGreyTargetScope::~CDPKGreyTargetScope() { t_greyTarget = m_previous; }

bool CDPKGreyTargetScope::Active() { return t_greyTarget; }

void DPKGrayToGray(const double* components, double* gray) { gray[0] = DPKClampUnit(components[0]); }

void DPKGrayToRGB(const double* components, double* rgb)
{
    const double g = DPKClampUnit(components[0]);
    rgb[0] = rgb[1] = rgb[2] = g;
}

void DPKGrayToCMYK(const double* components, double* cmyk)
{
    cmyk[0] = cmyk[1] = cmyk[2] = 0;
    cmyk[3] = DPKClampUnit(1 - components[0]);
}

void DPKRGBToRGB(const double* components, double* rgb)
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = DPKClampUnit(components[i]);
}

CDPKColorSpace* CDPKDeviceGrayColorSpace::Clone() const { return new (std::nothrow) CDPKDeviceGrayColorSpace; }

void CDPKDeviceGrayColorSpace::ToGray(const double* components, double* gray) const { DPKGrayToGray(components, gray); }

void CDPKDeviceGrayColorSpace::ToRGB(const double* components, double* rgb, int) const
{
    DPKGrayToRGB(components, rgb);
}

void CDPKDeviceGrayColorSpace::ToCMYK(const double* components, double* cmyk) const { DPKGrayToCMYK(components, cmyk); }

CDPKColorSpace* CDPKDeviceRGBColorSpace::Clone() const { return new (std::nothrow) CDPKDeviceRGBColorSpace; }

void CDPKDeviceRGBColorSpace::ToGray(const double* components, double* gray) const
{
    gray[0] = DPKRGBToGray(components);
}

void CDPKDeviceRGBColorSpace::ToRGB(const double* components, double* rgb, int) const { DPKRGBToRGB(components, rgb); }

void CDPKDeviceRGBColorSpace::ToCMYK(const double* components, double* cmyk) const { DPKRGBToCMYK(components, cmyk); }

CDPKDeviceCMYKColorSpace::CDPKDeviceCMYKColorSpace()
    : m_converter(CDPKCmykToRgb::Shared()), m_mutex(CDPKCmykToRgb::SharedMutex())
{
    m_tableUnusable = m_converter == nullptr || !m_converter->IsEnabled() || !m_converter->IsLoaded();
}

CDPKDeviceCMYKColorSpace::~CDPKDeviceCMYKColorSpace()
{
    m_converter = nullptr;
    m_mutex = nullptr;
}

CDPKColorSpace* CDPKDeviceCMYKColorSpace::Clone() const { return new (std::nothrow) CDPKDeviceCMYKColorSpace; }

void CDPKDeviceCMYKColorSpace::ToGray(const double* components, double* gray) const
{
    gray[0] = DPKClampUnit(1 - components[3] - 0.299 * components[0] - 0.587 * components[1] - 0.114 * components[2]);
}

void CDPKDeviceCMYKColorSpace::ToCMYK(const double* components, double* cmyk) const
{
    for (int i = 0; i < 4; ++i)
        cmyk[i] = DPKClampUnit(components[i]);
}

void CDPKDeviceCMYKColorSpace::ToRGB(const double* components, double* rgb, int forceFormula) const
{
    bool white = true;
    for (int i = 0; i < 4 && white; ++i)
        white = components[i] > -kWhiteTolerance && components[i] < kWhiteTolerance;
    if (white) {
        rgb[0] = rgb[1] = rgb[2] = 1;
        return;
    }
    if (t_greyTarget) {
        const double ink = 0.3 * components[0] + 0.59 * components[1] + 0.11 * components[2] + components[3];
        rgb[0] = rgb[1] = rgb[2] = DPKClampUnit(1 - ink);
        return;
    }
    if (forceFormula == 0 && !m_tableUnusable) {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        MutexLock(m_mutex);
        m_converter->LookupRecent(InkByte(components[0]), InkByte(components[1]), InkByte(components[2]),
                                  InkByte(components[3]), r, g, b);
        MutexUnlock(m_mutex);
        rgb[0] = r / 255.0;
        rgb[1] = g / 255.0;
        rgb[2] = b / 255.0;
        return;
    }
    FormulaToRGB(components, rgb);
}

void CDPKDeviceCMYKColorSpace::FormulaToRGB(const double* cmyk, double* rgb)
{
    double sum[3];
    BlendCMYKCorners(cmyk, sum);
    for (int ch = 0; ch < 3; ++ch)
        rgb[ch] = DPKClampUnit(sum[ch]);
}
