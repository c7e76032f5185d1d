// PDF functions from hostile dictionaries and streams: the input is a
// document of PdfValueDrive (objects for references, then the function
// value). A function that loads has at most eight inputs and outputs, is
// evaluated over a grid through its Domain and beyond it, and its clone
// gives the same outputs.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "Engine/PDF/Graphics/Function.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfValueDrive.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kPoints = 40;

bool SameOutputs(const double* a, const double* b, int n)
{
    for (int j = 0; j < n; ++j) {
        if (std::isnan(a[j]) ? !std::isnan(b[j]) : std::memcmp(&a[j], &b[j], sizeof(double)) != 0)
            return false;
    }
    return true;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CPdfDocumentDouble doc;
    PdfStreamAccessScope access;
    const CDPKValue value = PdfValueDrive::ReadDocument(in, doc);
    std::unique_ptr<CDPKFunction> f(CDPKFunction::Create(value));
    if (f == nullptr)
        return 0;
    FUZZ_CHECK(f->IsValid());
    FuzzGatePassed();
    const int m = f->GetInputCount();
    const int n = f->GetOutputCount();
    FUZZ_CHECK(m >= 0 && m <= CDPKFunction::kMaxValues);
    FUZZ_CHECK(n >= 0 && n <= CDPKFunction::kMaxValues);
    double domain[16];
    double range[16];
    f->GetDomain(domain);
    f->GetRange(range);
    std::unique_ptr<CDPKFunction> copy(f->Clone());
    FUZZ_CHECK(copy != nullptr);

    const double special[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (int p = 0; p < kPoints; ++p) {
        double input[8] = {};
        for (int i = 0; i < 8; ++i) {
            const double lo = domain[2 * i];
            const double hi = domain[2 * i + 1];
            // Nine steps through the Domain and a little past either end,
            // each input with its own stride; the last points are extremes.
            const double t = double((p * (2 * i + 3)) % 11) / 8.0 - 0.125;
            input[i] = p >= kPoints - 5 ? special[(p + i) % 5] : lo + t * (hi - lo);
        }
        double out[8];
        double again[8];
        for (int j = 0; j < 8; ++j)
            out[j] = again[j] = -7;
        f->Evaluate(input, out);
        copy->Evaluate(input, again);
        FUZZ_CHECK(SameOutputs(out, again, 8));
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
