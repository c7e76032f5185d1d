// ExprLanes: a colour transfer of eight in/out arguments (a luminance local,
// if, cond, arithmetic, min and max) run by the expression language over
// 1,000,000 lanes, against muParser's bulk evaluation of the same formulas
// over the same arrays. Both run on one thread: muParser's parallel bulk
// loop is held to one, as the engine's own evaluation uses one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#if ORVIA_HAVE_MUPARSER
#include <muParser.h>
// Applies one colour transfer, written once for the engine and once for muParser, to the same
// arrays of samples. Both versions overwrite their input, so the samples are put back before every
// pass with the timer paused. Before its own timing starts, the reference side runs both versions
// once and stops if their colours differ. The two sets of formulas therefore have to be changed
// together. The OpenMP call is declared by hand here and serves to hold muParser to one thread.
extern "C" void omp_set_num_threads(int count);
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kLanes = 1000000;
constexpr int kArguments = 8;

// Run in order, each seeing the values set before it, so c, m and y use the new r, g and b. With r
// = g = b = 0.6, t is 0.6, r becomes 0.72, g 0.61 and b 0.62. Then c, m and y are 0.28, 0.39 and
// 0.38, and k is their minimum, 0.28.
const wchar_t* const kExpressions[] = {
    L"[set t [add [mul r 0.3] [mul g 0.59] [mul b 0.11]]]",
    L"[set r [if [gt t 0.5] [min [mul r 1.2] 1.0] [max [mul r 0.8] 0.0]]]",
    L"[set g [cond [lt g 0.2] 0.0 [gt g 0.8] 1.0 true [sub [mul g 1.1] 0.05]]]",
    L"[set b [min [max [add b [mul [sub t 0.5] 0.2]] 0.0] 1.0]]",
    L"[set a [add [mul a 0.9] 0.1]]",
    L"[set c [sub 1.0 r]]",
    L"[set m [sub 1.0 g]]",
    L"[set y [sub 1.0 b]]",
    L"[set k [min c m y]]",
};

#if ORVIA_HAVE_MUPARSER
// One expression with parts separated by commas, which muParser evaluates from left to right. The
// cond with three branches becomes two nested choices.
const char kFormulas[] = "t = r*0.3 + g*0.59 + b*0.11,"
                         "r = t > 0.5 ? min(r*1.2, 1) : max(r*0.8, 0),"
                         "g = g < 0.2 ? 0 : (g > 0.8 ? 1 : g*1.1 - 0.05),"
                         "b = min(max(b + (t - 0.5)*0.2, 0), 1),"
                         "a = a*0.9 + 0.1,"
                         "c = 1 - r, m = 1 - g, y = 1 - b,"
                         "k = min(c, m, y)";
#endif

// The same samples for both sides: components spread over 0..1.
struct Samples {
    // Starts work as a copy of input, which therefore has to be declared first. Each of the two
    // holds 8 * 1,000,000 doubles, or 64 MB.
    Samples() : input(kArguments, std::vector<double>(kLanes)), work(input)
    {
        uint32_t seed = 11;
        for (auto& channel : input)
            for (double& v : channel) {
                // A linear congruential step that wraps at 32 bits. Its low bits repeat quickly,
                // so bits 8 to 23 are used. The first step from seed 11 gives 34190, which is
                // about 0.522 after the division.
                seed = seed * 1103515245u + 12345u;
                v = static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0;
            }
    }
    // Copies into the existing buffers without reallocating, so the addresses that muParser was
    // given stay valid.
    void Reset()
    {
        for (int c = 0; c < kArguments; ++c)
            std::copy(input[c].begin(), input[c].end(), work[c].begin());
    }
    std::vector<std::vector<double>> input;
    std::vector<std::vector<double>> work;
};

Samples& SharedSamples()
{
    static Samples samples;
    return samples;
}

CBracketList* List(const wchar_t* text)
{
    auto* list = new CBracketList();
    ParseBracketList(text, list);
    return list;
}

struct Transfer {
    Transfer() : part(nullptr, L"/Doc_0/Res.xml")
    {
        function.name = CWideString(L"transfer");
        // The order of the names must match the channel arrays, where index 0 is r and index 7 is
        // k.
        function.inOutArgs = List(L"[r g b a c m y k]");
        function.localVars = List(L"[t]");
        function.expression = new std::vector<CBracketList*>();
        for (const wchar_t* text : kExpressions)
            function.expression->push_back(List(text));
        // Comes last, once the arguments, locals and expressions are in place. The result is kept
        // for the caller to check, as a constructor cannot return it.
        status = function.Compile(&part);
    }
    // Declared before function, which is compiled against it, so it is also destroyed after it.
    CXEKResourcePart part;
    CXEKFunction function;
    int status = 0;
};

int RunOurs(Transfer& transfer, Samples& samples)
{
    double* channels[kArguments];
    for (int c = 0; c < kArguments; ++c)
        channels[c] = samples.work[c].data();
    return transfer.function.RunOverArrays(channels, kArguments, kLanes);
}

#if ORVIA_HAVE_MUPARSER
struct Reference {
    explicit Reference(Samples& samples) : t(kLanes), results(kLanes)
    {
        const char* names[kArguments] = {"r", "g", "b", "a", "c", "m", "y", "k"};
        for (int c = 0; c < kArguments; ++c)
            parser.DefineVar(names[c], samples.work[c].data());
        // In bulk mode muParser indexes every variable by lane, so even the local t needs a full
        // array.
        parser.DefineVar("t", t.data());
        parser.SetExpr(kFormulas);
    }
    // The channels are changed by the assignments inside the formulas. The results array only
    // receives the value of the last part, k, for each lane.
    void Run() { parser.Eval(results.data(), static_cast<int>(kLanes)); }
    mu::Parser parser;
    std::vector<double> t;
    std::vector<double> results;
};
#endif

void BM_ExprLanes_ours(benchmark::State& state)
{
    Transfer transfer;
    Samples& samples = SharedSamples();
    if (transfer.status != 0) {
        state.SkipWithError("the transfer does not compile");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        samples.Reset();
        state.ResumeTiming();
        if (RunOurs(transfer, samples) != 0) {
            state.SkipWithError("the transfer failed");
            return;
        }
        benchmark::DoNotOptimize(samples.work[7].data());
    }
    // Counts lanes as items, so the report also shows lanes per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLanes));
}
BENCHMARK(BM_ExprLanes_ours)->Name("ExprLanes/ours")->Unit(benchmark::kMillisecond);

#if ORVIA_HAVE_MUPARSER
void BM_ExprLanes_ref(benchmark::State& state)
{
    omp_set_num_threads(1);
    Samples& samples = SharedSamples();
    // Both sides must compute the same colours before their times mean
    // anything.
    Transfer transfer;
    samples.Reset();
    if (transfer.status != 0 || RunOurs(transfer, samples) != 0) {
        state.SkipWithError("the transfer failed");
        return;
    }
    // A copy, because the next reset overwrites the arrays that hold our results.
    const std::vector<std::vector<double>> ours = samples.work;
    samples.Reset();
    // muParser reports errors in the formulas by throwing, possibly only at the first evaluation,
    // so the whole run is inside the try.
    try {
        Reference reference(samples);
        reference.Run();
        // Compares every 997th lane of each channel, 1004 lanes in all. The tolerance allows for
        // rounding differences between the two evaluators.
        for (int c = 0; c < kArguments; ++c)
            for (size_t i = 0; i < kLanes; i += 997)
                if (std::fabs(samples.work[c][i] - ours[c][i]) > 1e-12) {
                    state.SkipWithError("muParser computes other colours");
                    return;
                }
        for (auto _ : state) {
            state.PauseTiming();
            samples.Reset();
            state.ResumeTiming();
            reference.Run();
            benchmark::DoNotOptimize(samples.work[7].data());
        }
    } catch (const mu::Parser::exception_type& error) {
        state.SkipWithError(error.GetMsg().c_str());
        return;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLanes));
}
BENCHMARK(BM_ExprLanes_ref)->Name("ExprLanes/ref")->Unit(benchmark::kMillisecond);
#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
