/*
 * Loads the four CIE-based colour spaces from their PDF arrays, copies them and converts their
 * colours to gray, RGB and CMYK. Each Load reads its parameters over defaults already set in the
 * new object, so a missing or ill-sized one does no harm. CalGray and CalRGB pass components
 * straight to the device formulas. Lab computes RGB itself and derives gray and CMYK from that.
 * ICCBased pads its components and leaves the conversion to an alternate space that it owns, which
 * Load must secure before it returns a space.
 */
#include "Engine/PDF/Graphics/CIEColorSpace.h"

#include <cmath>
#include <new>

#include "Engine/PDF/Graphics/DeviceColorSpace.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

// A parameter of count numbers: an array of exactly count elements, each an
// integer or a real (anything else reads as 0); another size, or no array,
// leaves the defaults.
void ReadParameter(CDPKDict* dict, const char* key, int count, double* out)
{
    // The size test comes before any write, so out is either filled completely or left as it was.
    // Callers rely on this: they pass arrays that already hold the defaults.
    CDPKValue value;
    dict->Get(value, key);
    const CDPKArray* array = value.GetArray();
    if (array == nullptr || array->GetCount() != count)
        return;
    CDPKValue element;
    for (int i = 0; i < count; ++i) {
        array->GetAt(element, i);
        out[i] = element.IsNumber() ? element.GetNumber() : 0.0;
    }
}

// The parameter dictionary of [/Family dict].
CDPKDict* ParameterDict(const CDPKArray& array, CDPKValue& holder)
{
    // The holder belongs to the caller, so the value that the returned pointer was taken from
    // outlives this call.
    array.GetAt(holder, 1);
    return holder.GetDict();
}

// Inverse of the L*a*b* companding curve: a cube above the knee, a straight line below it. Both
// branches give 216/24389 (about 0.00886) at t = 6/29, so the curve has no jump there. At t = 4/29
// the line reaches 0, which is where L = 0 lands.
double LabInverse(double t)
{
    if (t >= 6.0 / 29.0)
        return t * t * t;
    return (t - 4.0 / 29.0) * (108.0 / 841.0);
}

} // namespace

CDPKColorSpace* CDPKCalGrayColorSpace::Load(const CDPKArray& array)
{
    CDPKValue holder;
    CDPKDict* dict = ParameterDict(array, holder);
    if (dict == nullptr)
        return nullptr;
    auto* space = new (std::nothrow) CDPKCalGrayColorSpace;
    if (space == nullptr)
        return nullptr;
    ReadParameter(dict, DPKNames::WhitePoint, 3, space->whitePoint);
    ReadParameter(dict, DPKNames::BlackPoint, 3, space->blackPoint);
    // Gamma is a single number in this family, so it is not read through ReadParameter, which
    // accepts only arrays. Anything but a number leaves the default of 1.
    CDPKValue gamma;
    dict->Get(gamma, DPKNames::Gamma);
    if (gamma.IsNumber())
        space->gamma = gamma.GetNumber();
    return space;
}

CDPKColorSpace* CDPKCalGrayColorSpace::Clone() const
{
    auto* copy = new (std::nothrow) CDPKCalGrayColorSpace;
    if (copy == nullptr)
        return nullptr;
    for (int i = 0; i < 3; ++i) {
        copy->whitePoint[i] = whitePoint[i];
        copy->blackPoint[i] = blackPoint[i];
    }
    copy->gamma = gamma;
    return copy;
}

void CDPKCalGrayColorSpace::ToGray(const double* components, double* gray) const { DPKGrayToGray(components, gray); }

void CDPKCalGrayColorSpace::ToRGB(const double* components, double* rgb, int) const { DPKGrayToRGB(components, rgb); }

void CDPKCalGrayColorSpace::ToCMYK(const double* components, double* cmyk) const { DPKGrayToCMYK(components, cmyk); }

// Fails only without a dictionary or without memory. Each of the four parameters falls back to its
// own default independently, so one malformed array does not affect the others.
CDPKColorSpace* CDPKCalRGBColorSpace::Load(const CDPKArray& array)
{
    CDPKValue holder;
    CDPKDict* dict = ParameterDict(array, holder);
    if (dict == nullptr)
        return nullptr;
    auto* space = new (std::nothrow) CDPKCalRGBColorSpace;
    if (space == nullptr)
        return nullptr;
    ReadParameter(dict, DPKNames::WhitePoint, 3, space->whitePoint);
    ReadParameter(dict, DPKNames::BlackPoint, 3, space->blackPoint);
    ReadParameter(dict, DPKNames::Gamma, 3, space->gamma);
    ReadParameter(dict, DPKNames::Matrix, 9, space->matrix);
    return space;
}

CDPKColorSpace* CDPKCalRGBColorSpace::Clone() const
{
    auto* copy = new (std::nothrow) CDPKCalRGBColorSpace;
    if (copy == nullptr)
        return nullptr;
    for (int i = 0; i < 3; ++i) {
        copy->whitePoint[i] = whitePoint[i];
        copy->blackPoint[i] = blackPoint[i];
        copy->gamma[i] = gamma[i];
    }
    for (int i = 0; i < 9; ++i)
        copy->matrix[i] = matrix[i];
    return copy;
}

void CDPKCalRGBColorSpace::ToGray(const double* components, double* gray) const { gray[0] = DPKRGBToGray(components); }

void CDPKCalRGBColorSpace::ToRGB(const double* components, double* rgb, int) const { DPKRGBToRGB(components, rgb); }

void CDPKCalRGBColorSpace::ToCMYK(const double* components, double* cmyk) const { DPKRGBToCMYK(components, cmyk); }

CDPKColorSpace* CDPKLabColorSpace::Load(const CDPKArray& array)
{
    CDPKValue holder;
    CDPKDict* dict = ParameterDict(array, holder);
    if (dict == nullptr)
        return nullptr;
    auto* space = new (std::nothrow) CDPKLabColorSpace;
    if (space == nullptr)
        return nullptr;
    ReadParameter(dict, DPKNames::WhitePoint, 3, space->whitePoint);
    ReadParameter(dict, DPKNames::BlackPoint, 3, space->blackPoint);
    ReadParameter(dict, DPKNames::Range, 4, space->range);
    // Must follow the reading of WhitePoint, because the factors are derived from it and ToRGB
    // uses them without recomputing.
    space->ComputeWhiteScale();
    return space;
}

// Each factor is the reciprocal of one linear sRGB channel of the white point, using the same
// matrix rows as ToRGB, so the two sets of coefficients must stay identical. For the default white
// 1, 1, 1 the red row sums to 1.204782, giving a factor of about 0.83.
void CDPKLabColorSpace::ComputeWhiteScale()
{
    const double x = whitePoint[0];
    const double y = whitePoint[1];
    const double z = whitePoint[2];
    whiteScale[0] = 1 / (3.240449 * x - 1.537136 * y - 0.498531 * z);
    whiteScale[1] = 1 / (-0.969265 * x + 1.876011 * y + 0.041556 * z);
    whiteScale[2] = 1 / (0.055643 * x - 0.204026 * y + 1.057229 * z);
}

CDPKColorSpace* CDPKLabColorSpace::Clone() const
{
    auto* copy = new (std::nothrow) CDPKLabColorSpace;
    if (copy == nullptr)
        return nullptr;
    for (int i = 0; i < 3; ++i) {
        copy->whitePoint[i] = whitePoint[i];
        copy->blackPoint[i] = blackPoint[i];
        // The derived factors are copied along with the white point, so the clone converts
        // identically without calling ComputeWhiteScale.
        copy->whiteScale[i] = whiteScale[i];
    }
    for (int i = 0; i < 4; ++i)
        copy->range[i] = range[i];
    return copy;
}

void CDPKLabColorSpace::ToRGB(const double* components, double* rgb, int) const
{
    // L = 100 with a = b = 0 gives t1 = 1, so XYZ equals the white point. L = 0 gives t1 = 16/116
    // = 4/29, for which LabInverse returns 0, hence black.
    const double t1 = (components[0] + 16) / 116;
    const double x = whitePoint[0] * LabInverse(t1 + components[1] / 500);
    const double y = whitePoint[1] * LabInverse(t1);
    const double z = whitePoint[2] * LabInverse(t1 - components[2] / 200);
    // The white scale cancels the white point for neutral colours, so all three channels come out
    // equal. L = 50 with a = b = 0 gives about 0.184 in each, and 0.429 after the square root.
    const double linear[3] = {
        whiteScale[0] * (3.240449 * x - 1.537136 * y - 0.498531 * z),
        whiteScale[1] * (-0.969265 * x + 1.876011 * y + 0.041556 * z),
        whiteScale[2] * (0.055643 * x - 0.204026 * y + 1.057229 * z),
    };
    // Clamping has to come before the root: a strongly coloured input can make a channel negative,
    // and its square root would be NaN.
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::sqrt(DPKClampUnit(linear[i]));
}

void CDPKLabColorSpace::ToGray(const double* components, double* gray) const
{
    double rgb[3];
    ToRGB(components, rgb, 0);
    gray[0] = DPKRGBToGray(rgb);
}

void CDPKLabColorSpace::ToCMYK(const double* components, double* cmyk) const
{
    double rgb[3];
    ToRGB(components, rgb, 0);
    DPKRGBToCMYK(rgb, cmyk);
}

// The second array receives widths, not maxima. The default range of -100 to 100 yields minimum
// -100 and width 200.
void CDPKLabColorSpace::GetDefaultDecode(double* minima, double* ranges, int) const
{
    minima[0] = 0;
    ranges[0] = 100;
    minima[1] = range[0];
    ranges[1] = range[1] - range[0];
    minima[2] = range[2];
    ranges[2] = range[3] - range[2];
}

CDPKColorSpace* CDPKICCBasedColorSpace::Load(const CDPKArray& array, int depth)
{
    CDPKValue element;
    // Element 1 is read twice: raw here, to keep the reference itself, and through GetAt below, to
    // reach the stream.
    array.GetAtRaw(element, 1);
    CDPKValue stored;
    if (element.IsRef())
        stored = element;
    else
        stored.SetRef(0, 0);

    CDPKValue stream;
    array.GetAt(stream, 1);
    if (!stream.IsStream())
        return nullptr;
    CDPKValue dictValue;
    DPKStreamDict(dictValue, stream);
    CDPKDict* dict = dictValue.GetDict();
    if (dict == nullptr)
        return nullptr;
    CDPKValue n;
    dict->Get(n, DPKNames::N);
    // Every caller passes at most kMaxComponents components.
    if (!n.IsInteger() || n.GetInteger() < 1 || n.GetInteger() > kMaxComponents)
        return nullptr;
    const int count = n.GetInteger();

    std::unique_ptr<CDPKICCBasedColorSpace> space(new (std::nothrow) CDPKICCBasedColorSpace);
    if (space == nullptr)
        return nullptr;
    space->m_componentCount = count;
    space->m_element = stored;

    CDPKValue alternate;
    dict->Get(alternate, DPKNames::Alternate);
    // The nested space is created one level deeper, so depth grows along a chain of alternates. If
    // Create returns null, the device fallback below applies just as when Alternate is absent.
    if (!alternate.IsNone() && !alternate.IsNull())
        space->m_alternate.reset(CDPKColorSpace::Create(alternate, depth + 1));
    if (space->m_alternate == nullptr) {
        if (count == 4)
            space->m_alternate.reset(new (std::nothrow) CDPKDeviceCMYKColorSpace);
        else if (count == 3)
            space->m_alternate.reset(new (std::nothrow) CDPKDeviceRGBColorSpace);
        else if (count == 1)
            space->m_alternate.reset(new (std::nothrow) CDPKDeviceGrayColorSpace);
        // Reached with null when N has no device space, such as N = 2, or when memory ran out. The
        // unique_ptr then frees the half-built space.
        if (space->m_alternate == nullptr)
            return nullptr;
    }

    // Range interleaves its bounds as min, max pairs while the members hold them apart, so the
    // current bounds are interleaved first, to survive a Range that ReadParameter rejects. With N
    // = 3, the array 0 100 -128 127 -128 127 gives minima 0, -128, -128 and maxima 100, 127, 127.
    if (count <= kHeldRanges) {
        double values[2 * kHeldRanges] = {};
        for (int i = 0; i < count; ++i) {
            values[2 * i] = space->m_minimum[i];
            values[2 * i + 1] = space->m_maximum[i];
        }
        ReadParameter(dict, DPKNames::Range, 2 * count, values);
        for (int i = 0; i < count; ++i) {
            space->m_minimum[i] = values[2 * i];
            space->m_maximum[i] = values[2 * i + 1];
        }
    }
    return space.release();
}

CDPKColorSpace* CDPKICCBasedColorSpace::Clone() const
{
    std::unique_ptr<CDPKICCBasedColorSpace> copy(new (std::nothrow) CDPKICCBasedColorSpace);
    if (copy == nullptr)
        return nullptr;
    // Load never returns a space without an alternate, so the pointer is used untested. The copy
    // gets its own alternate, since each space owns and deletes its own.
    copy->m_alternate.reset(m_alternate->Clone());
    if (copy->m_alternate == nullptr)
        return nullptr;
    copy->m_componentCount = m_componentCount;
    for (int i = 0; i < kHeldRanges; ++i) {
        copy->m_minimum[i] = m_minimum[i];
        copy->m_maximum[i] = m_maximum[i];
    }
    copy->m_element = m_element;
    return copy.release();
}

void CDPKICCBasedColorSpace::Components(const double* components, double* padded) const
{
    // The caller's array is read only up to N. An alternate that reads more components than N
    // finds zeros: with N = 1 and an RGB alternate, 0.5 becomes 0.5, 0, 0.
    for (int i = 0; i < kMaxComponents; ++i)
        padded[i] = i < m_componentCount ? components[i] : 0;
}

void CDPKICCBasedColorSpace::ToGray(const double* components, double* gray) const
{
    double padded[kMaxComponents];
    Components(components, padded);
    m_alternate->ToGray(padded, gray);
}

void CDPKICCBasedColorSpace::ToRGB(const double* components, double* rgb, int) const
{
    double padded[kMaxComponents];
    Components(components, padded);
    m_alternate->ToRGB(padded, rgb, 0);
}

void CDPKICCBasedColorSpace::ToCMYK(const double* components, double* cmyk) const
{
    double padded[kMaxComponents];
    Components(components, padded);
    m_alternate->ToCMYK(padded, cmyk);
}

void CDPKICCBasedColorSpace::GetDefaultDecode(double* minima, double* ranges, int) const
{
    // As for Lab, ranges are widths: bounds of -128 and 127 give minimum -128 and width 255.
    for (int i = 0; i < m_componentCount; ++i) {
        const bool held = i < kHeldRanges;
        minima[i] = held ? m_minimum[i] : 0;
        ranges[i] = held ? m_maximum[i] - m_minimum[i] : 1;
    }
}
