/*
 * Builds, copies and converts through colour spaces that rest on another space. Loading checks the
 * array's shape, creates the inner space one nesting level deeper and returns null on failure; the
 * caller owns what comes back. Conversion first turns the incoming components into those of the
 * inner space, by table lookup, by tint transform or, for Pattern, unchanged, and then lets the
 * inner space finish. Apart from Pattern's, the conversions use the inner parts without null
 * checks, so they need an object from a successful load or clone.
 */
#include "Engine/PDF/Graphics/SpecialColorSpace.h"

#include <new>

#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

// A lookup table read from a stream may not pass this (a decoded stream can
// be made to expand far beyond its file size).
constexpr int64_t kMaxLookupBytes = int64_t(1) << 26;

// Reads exactly size bytes of a stream's decoded data into out; false when
// the data end first.
bool ReadLookupStream(const CDPKValue& stream, int64_t size, std::vector<uint8_t>& out)
{
    // The limit is tested first so that an oversized request never reaches the reader; the final
    // comparison catches data that end early.
    return size <= kMaxLookupBytes && DPKReadStreamData(stream, size, out) && int64_t(out.size()) == size;
}

// Components into an array the sub-space or function may read whole: the
// first count values, the rest 0.
void Pad(const double* components, int count, double* padded)
{
    for (int i = 0; i < CDPKColorSpace::kMaxComponents; ++i)
        padded[i] = i < count ? components[i] : 0;
}

} // namespace

CDPKColorSpace* CDPKIndexedColorSpace::Load(const CDPKArray& array, int depth)
{
    if (array.GetCount() != 4)
        return nullptr;
    std::unique_ptr<CDPKIndexedColorSpace> space(new (std::nothrow) CDPKIndexedColorSpace);
    if (space == nullptr)
        return nullptr;
    CDPKValue element;
    array.GetAt(element, 1);
    space->m_base.reset(CDPKColorSpace::Create(element, depth + 1));
    if (space->m_base == nullptr)
        return nullptr;
    array.GetAt(element, 2);
    // A negative hival leaves no entry to look up.
    if (!element.IsInteger() || element.GetInteger() < 0)
        return nullptr;
    space->m_highValue = element.GetInteger();
    // Computed in 64 bits because hival + 1 can pass the 32-bit limit. With hival 255 and a base
    // of 3 components the table needs 256 * 3 = 768 bytes.
    const int64_t size = (int64_t(space->m_highValue) + 1) * space->m_base->GetComponentCount();

    CDPKValue lookup;
    array.GetAt(lookup, 3);
    if (const CDPKString* text = lookup.GetString()) {
        if (text->GetLength() < size)
            return nullptr;
        try {
            space->m_lookup.assign(text->GetBytes(), text->GetBytes() + size);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    } else if (lookup.IsStream()) {
        if (!ReadLookupStream(lookup, size, space->m_lookup))
            return nullptr;
    } else {
        return nullptr;
    }
    return space.release();
}

CDPKColorSpace* CDPKIndexedColorSpace::Clone() const
{
    std::unique_ptr<CDPKIndexedColorSpace> copy(new (std::nothrow) CDPKIndexedColorSpace);
    if (copy == nullptr)
        return nullptr;
    copy->m_base.reset(m_base->Clone());
    if (copy->m_base == nullptr)
        return nullptr;
    copy->m_highValue = m_highValue;
    try {
        copy->m_lookup = m_lookup;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return copy.release();
}

void CDPKIndexedColorSpace::BaseComponents(const double* components, double* base) const
{
    const double rounded = components[0] + 0.5;
    int32_t index = 0;
    // The limits are compared as doubles before the cast, since converting a double outside the
    // int32_t range is undefined. With hival 3, 1.4 selects entry 1, while 2.5 and 7 select entry
    // 3; -2 or a NaN fails both tests and keeps entry 0.
    if (rounded >= double(m_highValue))
        index = m_highValue;
    else if (rounded > 0)
        index = static_cast<int32_t>(rounded);
    const int count = m_base->GetComponentCount();
    // Entries lie one after another, so entry 2 of a 3-component base starts at byte 6. Load made
    // sure the table reaches through entry hival, which keeps these reads inside it.
    const size_t first = size_t(index) * size_t(count);
    for (int j = 0; j < kMaxComponents; ++j)
        base[j] = j < count ? m_lookup[first + size_t(j)] / 255.0 : 0;
}

void CDPKIndexedColorSpace::ToGray(const double* components, double* gray) const
{
    double base[kMaxComponents];
    BaseComponents(components, base);
    m_base->ToGray(base, gray);
}

void CDPKIndexedColorSpace::ToRGB(const double* components, double* rgb, int) const
{
    double base[kMaxComponents];
    BaseComponents(components, base);
    // The force-formula flag is not handed on: the base is asked with 0.
    m_base->ToRGB(base, rgb, 0);
}

void CDPKIndexedColorSpace::ToCMYK(const double* components, double* cmyk) const
{
    double base[kMaxComponents];
    BaseComponents(components, base);
    m_base->ToCMYK(base, cmyk);
}

void CDPKIndexedColorSpace::GetDefaultDecode(double* minima, double* ranges, int maxSample) const
{
    minima[0] = 0;
    // The range follows the sample depth so that a decoded sample arrives as an index: with
    // maxSample 15, sample 15 decodes to 15, not to 1.
    ranges[0] = maxSample;
}

// Element 1 is left to the derived class, which must also have checked that the array holds
// elements 2 and 3.
bool CDPKTintColorSpace::LoadAlternateAndTint(const CDPKArray& array, int depth)
{
    CDPKValue element;
    array.GetAt(element, 2);
    m_alternate.reset(CDPKColorSpace::Create(element, depth + 1));
    if (m_alternate == nullptr)
        return false;
    array.GetAt(element, 3);
    m_tintTransform.reset(CDPKFunction::Create(element));
    return m_tintTransform != nullptr;
}

// Both clones are tried before either is checked, so after a failure copy may hold just one of
// them and the caller must discard it.
bool CDPKTintColorSpace::CloneParts(CDPKTintColorSpace& copy) const
{
    copy.m_alternate.reset(m_alternate->Clone());
    copy.m_tintTransform.reset(m_tintTransform->Clone());
    return copy.m_alternate != nullptr && copy.m_tintTransform != nullptr;
}

// The input is padded and the output cleared over all kMaxComponents places, so values past the
// used counts are 0 and not uninitialised memory.
void CDPKTintColorSpace::Tint(const double* components, double* alternate) const
{
    double in[kMaxComponents];
    Pad(components, GetComponentCount(), in);
    for (int i = 0; i < kMaxComponents; ++i)
        alternate[i] = 0;
    m_tintTransform->Evaluate(in, alternate);
}

void CDPKTintColorSpace::ToGray(const double* components, double* gray) const
{
    double alternate[kMaxComponents];
    Tint(components, alternate);
    m_alternate->ToGray(alternate, gray);
}

void CDPKTintColorSpace::ToRGB(const double* components, double* rgb, int forceFormula) const
{
    double alternate[kMaxComponents];
    Tint(components, alternate);
    m_alternate->ToRGB(alternate, rgb, m_passesForceFlag ? forceFormula : 0);
}

void CDPKTintColorSpace::ToCMYK(const double* components, double* cmyk) const
{
    double alternate[kMaxComponents];
    Tint(components, alternate);
    m_alternate->ToCMYK(alternate, cmyk);
}

CDPKColorSpace* CDPKSeparationColorSpace::Load(const CDPKArray& array, int depth)
{
    if (array.GetCount() != 4)
        return nullptr;
    CDPKValue name;
    array.GetAt(name, 1);
    if (!name.IsName())
        return nullptr;
    std::unique_ptr<CDPKSeparationColorSpace> space(new (std::nothrow) CDPKSeparationColorSpace);
    if (space == nullptr)
        return nullptr;
    // Copying the name can throw; the exception is caught here because failure is reported by
    // null.
    try {
        space->m_colorant = name.GetName();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!space->LoadAlternateAndTint(array, depth))
        return nullptr;
    return space.release();
}

CDPKColorSpace* CDPKSeparationColorSpace::Clone() const
{
    std::unique_ptr<CDPKSeparationColorSpace> copy(new (std::nothrow) CDPKSeparationColorSpace);
    if (copy == nullptr || !CloneParts(*copy))
        return nullptr;
    try {
        copy->m_colorant = m_colorant;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return copy.release();
}

CDPKColorSpace* CDPKDeviceNColorSpace::Load(const CDPKArray& array, int depth)
{
    if (array.GetCount() != 4 && array.GetCount() != 5)
        return nullptr;
    CDPKValue namesValue;
    array.GetAt(namesValue, 1);
    const CDPKArray* names = namesValue.GetArray();
    // The components are read into buffers of kMaxComponents values.
    if (names == nullptr || names->GetCount() > kMaxComponents)
        return nullptr;
    std::unique_ptr<CDPKDeviceNColorSpace> space(new (std::nothrow) CDPKDeviceNColorSpace);
    if (space == nullptr)
        return nullptr;
    CDPKValue name;
    try {
        // One entry is kept per array element, repeats included, because the number of colorants
        // is the component count that Tint feeds to the transform.
        for (int i = 0; i < names->GetCount(); ++i) {
            names->GetAt(name, i);
            if (!name.IsName())
                return nullptr;
            space->m_colorants.emplace_back(name.GetName());
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!space->LoadAlternateAndTint(array, depth))
        return nullptr;
    return space.release();
}

CDPKColorSpace* CDPKDeviceNColorSpace::Clone() const
{
    std::unique_ptr<CDPKDeviceNColorSpace> copy(new (std::nothrow) CDPKDeviceNColorSpace);
    if (copy == nullptr || !CloneParts(*copy))
        return nullptr;
    try {
        copy->m_colorants = m_colorants;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return copy.release();
}

CDPKColorSpace* CDPKPatternColorSpace::Load(const CDPKArray& array, int depth)
{
    // A bare Pattern has no underlying space, which is valid; further down, a null from Create
    // means failure and ends the load.
    if (array.GetCount() == 1)
        return new (std::nothrow) CDPKPatternColorSpace(nullptr);
    if (array.GetCount() != 2)
        return nullptr;
    CDPKValue element;
    array.GetAt(element, 1);
    CDPKColorSpace* underlying = CDPKColorSpace::Create(element, depth + 1);
    if (underlying == nullptr)
        return nullptr;
    auto* space = new (std::nothrow) CDPKPatternColorSpace(underlying);
    // When the allocation fails the constructor never runs, so nothing has taken underlying over
    // and it must be freed here.
    if (space == nullptr)
        delete underlying;
    return space;
}

CDPKColorSpace* CDPKPatternColorSpace::Clone() const
{
    CDPKColorSpace* underlying = nullptr;
    // A null underlying space is copied as null; only a clone that fails ends the copy.
    if (m_underlying != nullptr) {
        underlying = m_underlying->Clone();
        if (underlying == nullptr)
            return nullptr;
    }
    auto* copy = new (std::nothrow) CDPKPatternColorSpace(underlying);
    if (copy == nullptr)
        delete underlying;
    return copy;
}

void CDPKPatternColorSpace::ToGray(const double* components, double* gray) const
{
    // GetComponentCount reports 0 for a Pattern, so the number of components to pass here has to
    // come from the underlying space.
    if (m_underlying != nullptr)
        m_underlying->ToGray(components, gray);
    else
        gray[0] = 0;
}

void CDPKPatternColorSpace::ToRGB(const double* components, double* rgb, int) const
{
    if (m_underlying != nullptr)
        m_underlying->ToRGB(components, rgb, 0);
    else
        rgb[0] = rgb[1] = rgb[2] = 0;
}

void CDPKPatternColorSpace::ToCMYK(const double* components, double* cmyk) const
{
    if (m_underlying != nullptr) {
        m_underlying->ToCMYK(components, cmyk);
        return;
    }
    // Black in CMYK is full K and no other ink, the counterpart of 0 in gray and RGB.
    cmyk[0] = cmyk[1] = cmyk[2] = 0;
    cmyk[3] = 1;
}
