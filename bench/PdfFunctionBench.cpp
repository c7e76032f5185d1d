// PdfFunctionEval: one million evaluations each of a sampled function (two
// inputs, three outputs, Size [33 33]), an exponential, a stitching and a
// PostScript calculator function, against MuPDF's pdf_eval_function on the
// same function objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Engine/PDF/Graphics/Function.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#if ORVIA_HAVE_MUPDF
#include "support/pdf/MupdfFunction.h"
#endif
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

namespace N = DPKNames;

// Per function and iteration; with four functions an iteration makes four million calls.
constexpr int kEvaluations = 1000000;

// Type 2: each output is c0 + x^n * (c1 - c0), so both lists need the same length, which is the
// number of outputs. With n = 1 it is a straight blend, as the stitching function below uses.
CDPKValue Exponential(std::vector<double> c0, std::vector<double> c1, double n)
{
    return PdfDictOf({{N::FunctionType, PdfInteger(2)},
                      {N::Domain, PdfNumbers({0, 1})},
                      {N::C0, PdfNumbers(c0)},
                      {N::C1, PdfNumbers(c1)},
                      {N::N, PdfReal(n)}});
}

// The order matters: the MuPDF side pairs these by position with a list of input counts. All four
// give three outputs.
std::vector<CDPKValue> Functions()
{
    // One byte per sample at 8 bits: 33 * 33 grid points with three outputs each, 3267 bytes.
    std::vector<uint8_t> samples(33 * 33 * 3);
    uint32_t seed = 5;
    for (uint8_t& b : samples) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    const CDPKValue sampled = PdfStreamOf(PdfDictOf({{N::FunctionType, PdfInteger(0)},
                                                     {N::Domain, PdfNumbers({0, 1, 0, 1})},
                                                     {N::Range, PdfNumbers({0, 1, 0, 1, 0, 1})},
                                                     {N::Size, PdfNumbers({33, 33})},
                                                     {N::BitsPerSample, PdfInteger(8)}}),
                                          samples);
    // Three parts need two bounds and a pair of Encode values each. An input of 0.45 falls between
    // 0.3 and 0.6, is mapped to 0.5 and goes to the second part, giving (0, 0.5, 0.5).
    const CDPKValue stitching = PdfDictOf(
        {{N::FunctionType, PdfInteger(3)},
         {N::Domain, PdfNumbers({0, 1})},
         {N::Functions, PdfArrayOf({Exponential({1, 0, 0}, {0, 1, 0}, 1), Exponential({0, 1, 0}, {0, 0, 1}, 1),
                                    Exponential({0, 0, 1}, {1, 1, 1}, 1)})},
         {N::Bounds, PdfNumbers({0.3, 0.6})},
         {N::Encode, PdfNumbers({0, 1, 0, 1, 0, 1})}});
    // Leaves 0.8x, 0.5x² and 1 - x on the stack, the last lowered by 0.5 when it is above 0.5. For
    // x = 0.25 that is 0.2, 0.03125 and 0.75 - 0.5 = 0.25, so this input takes the conditional
    // branch; x = 0.75 does not.
    const CDPKValue postscript =
        PdfStreamOf(PdfDictOf({{N::FunctionType, PdfInteger(4)},
                               {N::Domain, PdfNumbers({0, 1})},
                               {N::Range, PdfNumbers({0, 1, 0, 1, 0, 1})}}),
                    "{ dup 0.8 mul exch dup dup mul 0.5 mul exch 1 exch sub dup 0.5 gt { 0.5 sub } if }");
    return {sampled, Exponential({0.1, 0.2, 0.3}, {0.9, 0.6, 0.3}, 2.2), stitching, postscript};
}

// Inputs in [0, 1], two per point.
std::vector<double> Inputs()
{
    std::vector<double> in(2 * size_t(kEvaluations));
    uint32_t seed = 9;
    for (double& v : in) {
        seed = seed * 1103515245u + 12345u;
        // Sixteen bits of the state divided by 65535 reach both 0 and 1. The division is done in
        // float, so the MuPDF side can narrow the values back without loss and both sides see the
        // same inputs.
        v = float((seed >> 8) & 0xFFFF) / 65535.0f;
    }
    return in;
}

void PdfFunctionEvalOurs(benchmark::State& state)
{
    PdfStreamAccessScope access;
    std::vector<std::unique_ptr<CDPKFunction>> functions;
    for (const CDPKValue& value : Functions())
        functions.emplace_back(CDPKFunction::Create(value));
    // Checked ahead of the timing, as the loop calls every function without a test.
    for (const auto& f : functions) {
        if (f == nullptr) {
            state.SkipWithError("a function did not load");
            return;
        }
    }
    const std::vector<double> inputs = Inputs();
    double sum = 0;
    for (auto _ : state) {
        for (const auto& f : functions) {
            double in[8] = {};
            double out[8] = {};
            for (int i = 0; i < kEvaluations; ++i) {
                // Both values of the point are set for every function; those with one input have a
                // Domain for the first only.
                in[0] = inputs[2 * size_t(i)];
                in[1] = inputs[2 * size_t(i) + 1];
                f->Evaluate(in, out);
                // Summing an output gives each call a visible use, so the compiler cannot drop the
                // evaluations.
                sum += out[0];
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 4 * kEvaluations);
}

#if ORVIA_HAVE_MUPDF
void PdfFunctionEvalRef(benchmark::State& state)
{
    PdfStreamAccessScope access;
    const std::vector<CDPKValue> values = Functions();
    // Matches the order of Functions(): the sampled function takes two inputs, the other three
    // take one.
    const int inputCounts[] = {2, 1, 1, 1};
    std::vector<std::unique_ptr<CMupdfFunction>> functions;
    for (size_t i = 0; i < values.size(); ++i)
        functions.emplace_back(new CMupdfFunction(values[i], inputCounts[i], 3));
    for (const auto& f : functions) {
        if (!f->Ok()) {
            state.SkipWithError("MuPDF refused a function");
            return;
        }
    }
    const std::vector<double> inputs = Inputs();
    // Converted once beforehand, so that the loop times evaluation and not the narrowing to float.
    std::vector<float> floats(inputs.begin(), inputs.end());
    double sum = 0;
    for (auto _ : state) {
        for (const auto& f : functions) {
            float out[8] = {};
            for (int i = 0; i < kEvaluations; ++i) {
                // Points straight at the input pair. The step is two values even for functions
                // with one input, so each call uses the same x as the engine's side.
                f->Evaluate(&floats[2 * size_t(i)], out);
                sum += out[0];
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 4 * kEvaluations);
}
#endif

} // namespace

// The names differ only after the slash, which marks the two sides of one comparison.
BENCHMARK(PdfFunctionEvalOurs)->Name("PdfFunctionEval/ours")->Unit(benchmark::kMillisecond);
#if ORVIA_HAVE_MUPDF
BENCHMARK(PdfFunctionEvalRef)->Name("PdfFunctionEval/ref")->Unit(benchmark::kMillisecond);
#endif

}  // namespace ORVIA_UNITY_ID
