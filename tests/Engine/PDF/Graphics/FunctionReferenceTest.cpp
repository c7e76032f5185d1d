// Our functions against MuPDF's evaluator on the same function objects, at
// 101 points through each Domain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Graphics/Function.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"
#if ORVIA_HAVE_MUPDF
#include "support/pdf/MupdfFunction.h"
#endif

namespace ORVIA_UNITY_ID {

namespace {

#if ORVIA_HAVE_MUPDF

namespace N = DPKNames;

// The walk divides by one less than this, so both ends of each Domain are sampled. Because 101 is
// prime, the strides 1, 3 and 5 used for successive inputs each visit every one of the 101
// positions once.
constexpr int kPoints = 101;

// Entries in extra are set last, after the five fixed ones. The data must hold the product of the
// sizes, times the outputs, times the bits: six 4-bit samples with two outputs take 48 bits, so 6
// bytes.
CDPKValue Sampled(std::vector<double> domain, std::vector<double> range, std::vector<double> size, int bits,
                  std::vector<uint8_t> data, std::vector<std::pair<const char*, CDPKValue>> extra = {})
{
    CDPKValue dict = PdfDictOf({{N::FunctionType, PdfInteger(0)},
                                {N::Domain, PdfNumbers(domain)},
                                {N::Range, PdfNumbers(range)},
                                {N::Size, PdfNumbers(size)},
                                {N::BitsPerSample, PdfInteger(bits)}});
    for (const auto& [key, value] : extra)
        dict.GetDict()->Set(key, value);
    return PdfStreamOf(dict, std::move(data));
}

// Fills a sample table with repeatable pseudo-random bytes rather than a rising ramp, so
// neighbouring samples differ irregularly and reading the wrong one is likely to show.
std::vector<uint8_t> Ramp(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The byte is taken
        // from bit 16 up because the low bits of such a sequence repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = uint8_t(seed >> 16);
    }
    return bytes;
}

// Each output is C0 + x^N * (C1 - C0), so c0 and c1 need equal lengths. No Range is written, so
// results are not clipped: N 0.5 at x = 4 gives 2 for a C1 of 1.
CDPKValue Exponential(std::vector<double> domain, std::vector<double> c0, std::vector<double> c1, double n)
{
    return PdfDictOf({{N::FunctionType, PdfInteger(2)},
                      {N::Domain, PdfNumbers(domain)},
                      {N::C0, PdfNumbers(c0)},
                      {N::C1, PdfNumbers(c1)},
                      {N::N, PdfReal(n)}});
}

// Range is needed here because it fixes how many results are taken from the stack; the bottom one
// is output 0.
CDPKValue PostScript(std::vector<double> domain, std::vector<double> range, const std::string& program)
{
    return PdfStreamOf(
        PdfDictOf({{N::FunctionType, PdfInteger(4)}, {N::Domain, PdfNumbers(domain)}, {N::Range, PdfNumbers(range)}}),
        program);
}

struct Case {
    const char* name;
    CDPKValue value;
    // Stated by hand, and must match the function: it sizes the reference evaluator and bounds the
    // comparison loop.
    int outputs;
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    cases.push_back({"sampled 1-in 8-bit", Sampled({0, 1}, {0, 1}, {17}, 8, Ramp(17, 1)), 1});
    cases.push_back({"sampled 2-in 3-out [33 33]",
                     Sampled({0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}, {33, 33}, 8, Ramp(33 * 33 * 3, 2)), 3});
    cases.push_back({"sampled 16-bit with Decode",
                     Sampled({-1, 3}, {-2, 2}, {9}, 16, Ramp(18, 3), {{N::Decode, PdfNumbers({-2, 2})}}), 1});
    cases.push_back({"sampled 4-bit two outputs", Sampled({0, 10}, {0, 1, 0, 1}, {6}, 4, Ramp(6, 4)), 2});
    cases.push_back({"sampled 3-in", Sampled({0, 1, 0, 1, 0, 1}, {0, 1}, {3, 4, 5}, 8, Ramp(60, 5)), 1});
    // Encode {15, 0} reads the table backwards: input 0 lands on sample 15 and input 1 on sample
    // 0.
    cases.push_back(
        {"sampled with Encode", Sampled({0, 1}, {0, 1}, {16}, 8, Ramp(16, 6), {{N::Encode, PdfNumbers({15, 0})}}), 1});
    cases.push_back({"exponential linear", Exponential({0, 1}, {1, 0, 0.5}, {0, 1, 0.25}, 1), 3});
    cases.push_back({"exponential N 2.2", Exponential({0, 1}, {0.1}, {0.9}, 2.2), 1});
    cases.push_back({"exponential N 0.5", Exponential({0, 4}, {0, 0}, {1, 0.5}, 0.5), 2});
    // The second piece has its Encode pair reversed. At x = 0.425, halfway from 0.3 to 0.55, it
    // receives 0.5, and with N 2 yields {0, 0.75, 0.25}.
    cases.push_back({"stitching",
                     PdfDictOf({{N::FunctionType, PdfInteger(3)},
                                {N::Domain, PdfNumbers({0, 1})},
                                {N::Functions, PdfArrayOf({Exponential({0, 1}, {1, 0, 0}, {0, 1, 0}, 1),
                                                           Exponential({0, 1}, {0, 1, 0}, {0, 0, 1}, 2),
                                                           Sampled({0, 1}, {0, 1, 0, 1, 0, 1}, {5}, 8, Ramp(15, 7))})},
                                {N::Bounds, PdfNumbers({0.3, 0.55})},
                                {N::Encode, PdfNumbers({0, 1, 1, 0, 0, 1})}}),
                     3});
    // Leaves the mean, then the product folded at 0.5: inputs 1 and 0.8 give 0.9 and 1 - 0.8 =
    // 0.2.
    cases.push_back(
        {"postscript arithmetic",
         PostScript({0, 1, 0, 1}, {0, 1, 0, 1}, "{ 2 copy mul 3 1 roll add 2 div exch dup 0.5 gt { 1 exch sub } if }"),
         2});
    // Angles are in degrees. Input 0.25 becomes 90, leaving sine 1, atan about 89.36 and cosine 0.
    cases.push_back({"postscript trigonometry",
                     PostScript({0, 1}, {-1, 1, 0, 360, -1, 1}, "{ 360 mul dup sin exch dup 1 atan exch cos }"), 3});
    // Negative inputs tell the four operators apart: -0.6 gives round(-1.8) = -2, truncate(-1.5) =
    // -1, ceiling 0 and floor -1.
    cases.push_back({"postscript rounding",
                     PostScript({-2, 2}, {-10, 10, -10, 10, -10, 10, -10, 10},
                                "{ dup 3 mul round exch dup 2.5 mul truncate exch dup ceiling exch floor }"),
                     4});
    // The cvi is needed because idiv, mod and bitshift take integers only. Input 100 gives 14, 2
    // and 800 - 64 = 736.
    cases.push_back({"postscript integers",
                     PostScript({0, 100}, {-1000, 1000, -1000, 1000, -1000, 1000},
                                "{ cvi dup 7 idiv exch dup 7 mod exch 3 bitshift 64 sub }"),
                     3});
    return cases;
}

TEST(FunctionReferenceTest, AgreesWithMupdf)
{
    // Declared before the loop so that it covers both building the streams and evaluating them.
    PdfStreamAccessScope access;
    for (const Case& c : Cases()) {
        std::unique_ptr<CDPKFunction> ours(CDPKFunction::Create(c.value));
        ASSERT_NE(ours, nullptr) << c.name;
        const int m = ours->GetInputCount();
        CMupdfFunction reference(c.value, m, c.outputs);
        ASSERT_TRUE(reference.Ok()) << c.name;
        // Two numbers per input, low then high, so 16 entries match the eight inputs that the
        // arrays below can hold.
        double domain[16];
        ours->GetDomain(domain);
        double worst = 0;
        for (int p = 0; p < kPoints; ++p) {
            double in[8] = {};
            float inFloat[8] = {};
            for (int i = 0; i < m; ++i) {
                // Each input walks its Domain at its own pace.
                const double t = double((p * (2 * i + 1)) % kPoints) / (kPoints - 1);
                // Values a float holds exactly, so both see the same input.
                inFloat[i] = float(domain[2 * i] + t * (domain[2 * i + 1] - domain[2 * i]));
                in[i] = inFloat[i];
            }
            double out[8] = {};
            float theirs[8] = {};
            ours->Evaluate(in, out);
            reference.Evaluate(inFloat, theirs);
            for (int j = 0; j < c.outputs; ++j) {
                worst = std::max(worst, std::fabs(out[j] - theirs[j]));
                // The tolerance is absolute whatever the Range, and leaves room for the
                // reference's float results. A mismatch does not stop the walk, so the worst
                // difference still covers all points.
                EXPECT_NEAR(out[j], theirs[j], 1e-4) << c.name << " point " << p << " output " << j;
            }
        }
        RecordProperty(c.name, std::to_string(worst));
    }
}

#else

// Keeps the same test name in builds without the reference, so it is reported as skipped rather
// than vanishing.
TEST(FunctionReferenceTest, AgreesWithMupdf) { GTEST_SKIP() << "MuPDF's development files are not installed"; }

#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
