// CDPKColorSpace::Create: the family name or array of a colour space to the
// space of its family. It stands apart from the base so that the families,
// which each build on the base, sit below the one place that knows them all.
#include "Engine/PDF/Graphics/ColorSpace.h"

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
