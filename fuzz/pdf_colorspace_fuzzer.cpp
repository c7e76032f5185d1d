// PDF colour spaces from hostile arrays: the input is a document of
// PdfValueDrive (objects for references, then the colour-space value),
// followed by component values. A space that loads converts a set of
// component tuples (from the input, and extremes) to gray, RGB with and
// without the formula flag, and CMYK; every result lies in 0..1. Its clone
// and its default Decode ranges are exercised too. DeviceCMYK runs on the
// build's table.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfValueDrive.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kTuples = 24;

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    const char* root = ORVIA_RESOURCE_DIR "/../";
    std::wstring wide(root, root + std::strlen(root));
    DPKInit(wide.c_str());
}

bool Unit(double v) { return v >= 0 && v <= 1; }

void Convert(const CDPKColorSpace& space, const double* components)
{
    double gray = -1;
    double rgb[3] = {-1, -1, -1};
    double formula[3] = {-1, -1, -1};
    double cmyk[4] = {-1, -1, -1, -1};
    space.ToGray(components, &gray);
    space.ToRGB(components, rgb, 0);
    space.ToRGB(components, formula, 1);
    space.ToCMYK(components, cmyk);
    FUZZ_CHECK(Unit(gray));
    for (int i = 0; i < 3; ++i)
        FUZZ_CHECK(Unit(rgb[i]) && Unit(formula[i]));
    for (int i = 0; i < 4; ++i)
        FUZZ_CHECK(Unit(cmyk[i]));
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartEngine();
    FuzzInput in(data, size);
    CPdfDocumentDouble doc;
    PdfStreamAccessScope access;
    const CDPKValue value = PdfValueDrive::ReadDocument(in, doc);
    CDPKColorSpace* space = CDPKColorSpace::Create(value);
    if (space == nullptr)
        return 0;
    space->AddRef();
    FuzzGatePassed();
    const int count = space->GetComponentCount();
    FUZZ_CHECK(count >= 0 && count <= CDPKColorSpace::kMaxComponents);
    double minima[CDPKColorSpace::kMaxComponents];
    double ranges[CDPKColorSpace::kMaxComponents];
    space->GetDefaultDecode(minima, ranges, 255);

    CDPKColorSpace* copy = space->Clone();
    FUZZ_CHECK(copy != nullptr);
    copy->AddRef();
    FUZZ_CHECK(copy->GetFamily() == space->GetFamily() && copy->GetComponentCount() == count);

    const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0001,
                              255,
                              -0.5};
    for (int t = 0; t < kTuples; ++t) {
        double components[CDPKColorSpace::kMaxComponents];
        for (int i = 0; i < CDPKColorSpace::kMaxComponents; ++i) {
            if (t >= kTuples - 8)
                components[i] = special[(t + i) % 8];
            else if (in.Left() > 0)
                components[i] = t % 2 == 0 ? in.Byte() / 200.0 : double(in.Byte()) - 20;
            else
                components[i] = ((t * 7 + i * 3) % 11) / 10.0;
        }
        Convert(*space, components);
        Convert(*copy, components);
    }
    copy->Release();
    space->Release();
    return 0;
}

}  // namespace ORVIA_UNITY_ID
