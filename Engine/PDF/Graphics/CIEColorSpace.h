// The CIE-based families: CalGray, CalRGB, Lab and ICCBased. Only Lab
// converts through its parameters; CalGray and CalRGB keep theirs and
// convert as DeviceGray and DeviceRGB, and ICCBased hands its components to
// its alternate space without reading the profile.
#pragma once

#include <memory>

#include "Engine/PDF/Graphics/ColorSpace.h"

class CDPKArray;
class CDPKDict;

class CDPKCalGrayColorSpace final : public CDPKColorSpace {
public:
    // [/CalGray dict]; null when element 1 is no dictionary.
    static CDPKColorSpace* Load(const CDPKArray& array);

    CDPKColorSpace* Clone() const override;
    int GetFamily() const override { return kDPKFamilyCalGray; }
    void ToGray(const double* components, double* gray) const override;
    void ToRGB(const double* components, double* rgb, int forceFormula) const override;
    void ToCMYK(const double* components, double* cmyk) const override;
    int GetComponentCount() const override { return 1; }

    double whitePoint[3] = {1, 1, 1};
    double blackPoint[3] = {0, 0, 0};
    double gamma = 1;
};

class CDPKCalRGBColorSpace final : public CDPKColorSpace {
public:
    // [/CalRGB dict]; null when element 1 is no dictionary.
    static CDPKColorSpace* Load(const CDPKArray& array);

    CDPKColorSpace* Clone() const override;
    int GetFamily() const override { return kDPKFamilyCalRGB; }
    void ToGray(const double* components, double* gray) const override;
    void ToRGB(const double* components, double* rgb, int forceFormula) const override;
    void ToCMYK(const double* components, double* cmyk) const override;
    int GetComponentCount() const override { return 3; }

    double whitePoint[3] = {1, 1, 1};
    double blackPoint[3] = {0, 0, 0};
    double gamma[3] = {1, 1, 1};
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

class CDPKLabColorSpace final : public CDPKColorSpace {
public:
    // [/Lab dict]; null when element 1 is no dictionary. The white scale
    // factors come from the white point.
    static CDPKColorSpace* Load(const CDPKArray& array);

    CDPKColorSpace* Clone() const override;
    int GetFamily() const override { return kDPKFamilyLab; }
    void ToGray(const double* components, double* gray) const override;
    // L*a*b* to XYZ under the white point, to linear sRGB scaled so the white
    // point is white, clamped, then the square root.
    void ToRGB(const double* components, double* rgb, int forceFormula) const override;
    void ToCMYK(const double* components, double* cmyk) const override;
    int GetComponentCount() const override { return 3; }
    // L from 0 to 100, a and b over their Range.
    void GetDefaultDecode(double* minima, double* ranges, int maxSample) const override;

    double whitePoint[3] = {1, 1, 1};
    double blackPoint[3] = {0, 0, 0};
    // amin, amax, bmin, bmax.
    double range[4] = {-100, 100, -100, 100};
    double whiteScale[3] = {1, 1, 1};

private:
    void ComputeWhiteScale();
};

class CDPKICCBasedColorSpace final : public CDPKColorSpace {
public:
    // Ranges are held for this many components; a Range array for more is
    // ignored and those components decode over 0..1.
    static constexpr int kHeldRanges = 4;

    // [/ICCBased stream]: N (1 to kMaxComponents) from the stream's
    // dictionary, the Alternate space, else the device space of N
    // components (1, 3 or 4; any other N fails).
    static CDPKColorSpace* Load(const CDPKArray& array, int depth);

    CDPKColorSpace* Clone() const override;
    int GetFamily() const override { return kDPKFamilyICCBased; }
    void ToGray(const double* components, double* gray) const override;
    void ToRGB(const double* components, double* rgb, int forceFormula) const override;
    void ToCMYK(const double* components, double* cmyk) const override;
    int GetComponentCount() const override { return m_componentCount; }
    void GetDefaultDecode(double* minima, double* ranges, int maxSample) const override;

    const CDPKColorSpace* GetAlternate() const { return m_alternate.get(); }
    // The array's element 1 as it stood: the stream's reference, or the
    // reference 0 0 for a direct stream.
    const CDPKValue& GetElement() const { return m_element; }

private:
    // The first N components, the rest 0, as the alternate reads them.
    void Components(const double* components, double* padded) const;

    int32_t m_componentCount = 0;
    std::unique_ptr<CDPKColorSpace> m_alternate;
    double m_minimum[kHeldRanges] = {0, 0, 0, 0};
    double m_maximum[kHeldRanges] = {1, 1, 1, 1};
    CDPKValue m_element;
};
