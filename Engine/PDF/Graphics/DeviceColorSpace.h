// The device families: DeviceGray, DeviceRGB and DeviceCMYK.
#pragma once

#include "Engine/Base/Mutex.h"
#include "Engine/PDF/Graphics/ColorSpace.h"

class CDPKCmykToRgb;

class CDPKDeviceGrayColorSpace final : public CDPKColorSpace {
public:
    CDPKColorSpace* Clone() const override;
    int GetFamily() const override { return kDPKFamilyDeviceGray; }
    void ToGray(const double* components, double* gray) const override;
    void ToRGB(const double* components, double* rgb, int forceFormula) const override;
    void ToCMYK(const double* components, double* cmyk) const override;
    int GetComponentCount() const override { return 1; }
};

class CDPKDeviceRGBColorSpace final : public CDPKColorSpace {
public:
    CDPKColorSpace* Clone() const override;
    int GetFamily() const override { return kDPKFamilyDeviceRGB; }
    void ToGray(const double* components, double* gray) const override;
    void ToRGB(const double* components, double* rgb, int forceFormula) const override;
    void ToCMYK(const double* components, double* cmyk) const override;
    int GetComponentCount() const override { return 3; }
};

class CDPKDeviceCMYKColorSpace final : public CDPKColorSpace {
public:
    // Binds the engine-wide CMYK table and its mutex, made now on first use.
    CDPKDeviceCMYKColorSpace();
    ~CDPKDeviceCMYKColorSpace() override;

    CDPKColorSpace* Clone() const override;
    int GetFamily() const override { return kDPKFamilyDeviceCMYK; }
    void ToGray(const double* components, double* gray) const override;
    // Near-white colours are white; on a grey target the grey of the inks
    // (1 - min(1, 0.3 c + 0.59 m + 0.11 y + k)) in all three; otherwise
    // the CMYK table unless forceFormula is set or the table is unusable,
    // then the formula.
    void ToRGB(const double* components, double* rgb, int forceFormula) const override;
    void ToCMYK(const double* components, double* cmyk) const override;
    int GetComponentCount() const override { return 4; }

    bool IsTableUsable() const { return !m_tableUnusable; }
    // The multilinear formula alone.
    static void FormulaToRGB(const double* cmyk, double* rgb);

private:
    CDPKCmykToRgb* m_converter; // engine-wide, not owned
    MutexHandle m_mutex;        // engine-wide, not owned
    bool m_tableUnusable;
};

// While a scope lives, the thread draws for a target that keeps only the
// grey of each pixel (its luma): DeviceCMYK colours then become the greys
// of their inks instead of the table's colours, whose luma is lighter.
class CDPKGreyTargetScope {
public:
    explicit CDPKGreyTargetScope(bool grey);
    ~CDPKGreyTargetScope();
    CDPKGreyTargetScope(const CDPKGreyTargetScope&) = delete;
    CDPKGreyTargetScope& operator=(const CDPKGreyTargetScope&) = delete;
    static bool Active();

private:
    bool m_previous;
};

// Gray and RGB components as the device families convert them; the
// calibrated families convert alike.
void DPKGrayToGray(const double* components, double* gray);
void DPKGrayToRGB(const double* components, double* rgb);
void DPKGrayToCMYK(const double* components, double* cmyk);
void DPKRGBToRGB(const double* components, double* rgb);
