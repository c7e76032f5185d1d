// The special families: Indexed, Separation, DeviceN and Pattern. Each owns
// the space it converts through (base, alternate or underlying space) and,
// for Separation and DeviceN, the tint transform.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Function.h"

class CDPKArray;

class CDPKIndexedColorSpace final : public CDPKColorSpace {
public:
    // [/Indexed base hival lookup]: hival a non-negative integer, lookup a
    // string or stream of at least (hival + 1) x the base's component count
    // bytes (more are ignored). A stream is read only as far as its data go,
    // so a large hival costs nothing until the bytes are there.
    static CDPKColorSpace* Load(const CDPKArray& array, int depth);

    CDPKColorSpace* Clone() const override;
    int GetFamily() const override { return kDPKFamilyIndexed; }
    // The component rounded to an index, kept within 0..hival; the base
    // converts that entry's bytes / 255.
    void ToGray(const double* components, double* gray) const override;
    void ToRGB(const double* components, double* rgb, int forceFormula) const override;
    void ToCMYK(const double* components, double* cmyk) const override;
    int GetComponentCount() const override { return 1; }
    // Samples are indices: 0 to maxSample.
    void GetDefaultDecode(double* minima, double* ranges, int maxSample) const override;

    const CDPKColorSpace* GetBase() const { return m_base.get(); }
    int GetHighValue() const { return m_highValue; }
    const std::vector<uint8_t>& GetLookup() const { return m_lookup; }

private:
    // The base components of the entry a component selects.
    void BaseComponents(const double* components, double* base) const;

    std::unique_ptr<CDPKColorSpace> m_base;
    int32_t m_highValue = 0;
    std::vector<uint8_t> m_lookup;
};

// What Separation and DeviceN share: the components go through the tint
// transform, whose outputs the alternate space converts.
class CDPKTintColorSpace : public CDPKColorSpace {
public:
    void ToGray(const double* components, double* gray) const override;
    void ToRGB(const double* components, double* rgb, int forceFormula) const override;
    void ToCMYK(const double* components, double* cmyk) const override;

    const CDPKColorSpace* GetAlternate() const { return m_alternate.get(); }

protected:
    // passesForceFlag: ToRGB hands its force-formula flag on to the
    // alternate (DeviceN) instead of 0 (Separation).
    explicit CDPKTintColorSpace(bool passesForceFlag) : m_passesForceFlag(passesForceFlag) {}
    // Elements 2 and 3 of the array: false when either cannot be made.
    bool LoadAlternateAndTint(const CDPKArray& array, int depth);
    // Clones of the alternate and the tint transform into copy.
    bool CloneParts(CDPKTintColorSpace& copy) const;

private:
    // The tint transform's outputs for the components (the rest 0).
    void Tint(const double* components, double* alternate) const;

    bool m_passesForceFlag;
    std::unique_ptr<CDPKColorSpace> m_alternate;
    std::unique_ptr<CDPKFunction> m_tintTransform;
};

class CDPKSeparationColorSpace final : public CDPKTintColorSpace {
public:
    CDPKSeparationColorSpace() : CDPKTintColorSpace(false) {}

    // [/Separation name alternate tintTransform].
    static CDPKColorSpace* Load(const CDPKArray& array, int depth);

    CDPKColorSpace* Clone() const override;
    int GetFamily() const override { return kDPKFamilySeparation; }
    int GetComponentCount() const override { return 1; }

    const std::string& GetColorant() const { return m_colorant; }

private:
    std::string m_colorant;
};

class CDPKDeviceNColorSpace final : public CDPKTintColorSpace {
public:
    CDPKDeviceNColorSpace() : CDPKTintColorSpace(true) {}

    // [/DeviceN names alternate tintTransform attributes?]: at most
    // kMaxComponents names; the attributes are not read.
    static CDPKColorSpace* Load(const CDPKArray& array, int depth);

    CDPKColorSpace* Clone() const override;
    int GetFamily() const override { return kDPKFamilyDeviceN; }
    int GetComponentCount() const override { return int(m_colorants.size()); }

    const std::vector<std::string>& GetColorants() const { return m_colorants; }

private:
    std::vector<std::string> m_colorants;
};

class CDPKPatternColorSpace final : public CDPKColorSpace {
public:
    // Takes underlying over (may be null).
    explicit CDPKPatternColorSpace(CDPKColorSpace* underlying) : m_underlying(underlying) {}

    // [/Pattern] or [/Pattern underlying].
    static CDPKColorSpace* Load(const CDPKArray& array, int depth);

    CDPKColorSpace* Clone() const override;
    int GetFamily() const override { return kDPKFamilyPattern; }
    // Through the underlying space; without one, black.
    void ToGray(const double* components, double* gray) const override;
    void ToRGB(const double* components, double* rgb, int forceFormula) const override;
    void ToCMYK(const double* components, double* cmyk) const override;
    int GetComponentCount() const override { return 0; }

    const CDPKColorSpace* GetUnderlying() const { return m_underlying.get(); }

private:
    std::unique_ptr<CDPKColorSpace> m_underlying;
};
