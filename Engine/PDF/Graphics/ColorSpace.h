// CDPKColorSpace: turns a tuple of colour components (doubles, 0..1 for the
// device families) into gray, RGB or CMYK, and gives the default Decode
// ranges of images. The renderer produces RGB only: ICC profile data is never
// read, calibration parameters are kept but not applied.
//
// Reference counted with plain integers: Create answers a space with count 0
// and every holder calls AddRef; the last Release deletes it with the
// sub-spaces and functions it owns (those are not counted).
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/PdfValue.h"

constexpr int kDPKFamilyDeviceGray = 0;
constexpr int kDPKFamilyDeviceRGB = 1;
constexpr int kDPKFamilyDeviceCMYK = 2;
constexpr int kDPKFamilyCalGray = 3;
constexpr int kDPKFamilyCalRGB = 4;
constexpr int kDPKFamilyLab = 5;
constexpr int kDPKFamilyICCBased = 6;
constexpr int kDPKFamilyIndexed = 7;
constexpr int kDPKFamilySeparation = 8;
constexpr int kDPKFamilyDeviceN = 9;
constexpr int kDPKFamilyPattern = 10;

class CDPKColorSpace {
public:
    // No space has more components, and callers pass component and output
    // arrays of this many doubles.
    static constexpr int kMaxComponents = 8;
    // Spaces nest through their bases and alternates; a file whose arrays
    // lead back to themselves stops at this depth.
    static constexpr int kMaxNesting = 8;

    CDPKColorSpace(const CDPKColorSpace&) = delete;
    CDPKColorSpace& operator=(const CDPKColorSpace&) = delete;
    virtual ~CDPKColorSpace() = default;

    // A new space (count 0) from a family name or a colour-space array; the
    // empty and the null value give DeviceGray. Null for anything else or
    // when a loader fails.
    static CDPKColorSpace* Create(const CDPKValue& value);
    // The same for a space nested depth levels deep.
    static CDPKColorSpace* Create(const CDPKValue& value, int depth);

    int AddRef() { return ++m_refCount; }
    // At 0 the space is deleted and 0 returned.
    int Release();

    // A new independent copy with count 0; null when a part cannot be copied.
    virtual CDPKColorSpace* Clone() const = 0;
    virtual int GetFamily() const = 0;
    virtual void ToGray(const double* components, double* gray) const = 0;
    // forceFormula matters only to DeviceCMYK, which then skips its table.
    virtual void ToRGB(const double* components, double* rgb, int forceFormula) const = 0;
    virtual void ToCMYK(const double* components, double* cmyk) const = 0;
    virtual int GetComponentCount() const = 0;
    // Per component, the minimum and the range (maximum - minimum) of image
    // samples; maxSample is 2^bits - 1 of the image. Here 0 and 1 each.
    virtual void GetDefaultDecode(double* minima, double* ranges, int maxSample) const;

protected:
    CDPKColorSpace() = default;

private:
    int32_t m_refCount = 0;
};

// Blue, green, red and 255: each component x 255 truncated toward zero,
// not clamped (a value beyond the integer range saturates first).
void DPKPackRGB(double r, double g, double b, uint8_t out[4]);

// 0 below 0 (and for NaN), 1 above 1, else x: every conversion result.
double DPKClampUnit(double x);
// The DeviceRGB conversions, which the other RGB-based spaces share.
double DPKRGBToGray(const double* rgb);
void DPKRGBToCMYK(const double* rgb, double* cmyk);
