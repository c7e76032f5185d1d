/*
 * Checks that PDF function objects are built from parsed values and evaluated correctly, and that
 * malformed input yields a null pointer. Small builders produce a valid dictionary or stream, a
 * test overrides single entries, Make turns the value into an owned function, and Eval runs it on
 * one input. Four kinds are covered: identity, exponential, stitching (which nests other
 * functions) and sampled. Sampled functions need a PdfStreamAccessScope alive while they are
 * created, because stream data cannot be reached outside one.
 */
#include "Engine/PDF/Graphics/Function.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Engine/PDF/Graphics/ExponentialFunction.h"
#include "Engine/PDF/Graphics/SampledFunction.h"
#include "Engine/PDF/Graphics/StitchingFunction.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

using Names = std::initializer_list<std::pair<const char*, CDPKValue>>;
namespace N = DPKNames;

// Owns the raw pointer that Create returns, so a refused value shows up as a null unique_ptr and a
// created function is freed with the test.
std::unique_ptr<CDPKFunction> Make(const CDPKValue& value)
{
    return std::unique_ptr<CDPKFunction>(CDPKFunction::Create(value));
}

// out[0..7] for one input x, the outputs pre-filled with -99.
std::vector<double> Eval(const CDPKFunction& f, double x)
{
    // Eight slots match the largest input and output counts accepted in these tests, so Evaluate
    // has room whichever function is passed.
    double in[8] = {x, 0, 0, 0, 0, 0, 0, 0};
    std::vector<double> out(8, -99);
    f.Evaluate(in, out.data());
    return out;
}

// The defaults load on their own but give no outputs, because C0, C1 and Range are all absent.
// Tests that look at values must add one of them.
CDPKValue Exponential(Names extra)
{
    CDPKValue dict =
        PdfDictOf({{N::FunctionType, PdfInteger(2)}, {N::Domain, PdfNumbers({0, 1})}, {N::N, PdfInteger(1)}});
    // Applied after the defaults, so a key present in both ends up with the caller's value; this
    // is how a test changes N or Domain.
    for (const auto& [key, value] : extra)
        dict.GetDict()->Set(key, value);
    return dict;
}

// The name Identity, not a dictionary, selects a function that passes eight inputs through
// unchanged.
TEST(FunctionTest, IdentityAndNames)
{
    auto identity = Make(PdfName(N::Identity));
    ASSERT_NE(identity, nullptr);
    EXPECT_TRUE(identity->IsValid());
    EXPECT_EQ(identity->GetInputCount(), 8);
    EXPECT_EQ(identity->GetOutputCount(), 8);
    const double in[8] = {0.5, -1, 2, 3, 4, 5, 6, 7};
    double out[8] = {};
    identity->Evaluate(in, out);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], in[i]);
    std::unique_ptr<CDPKFunction> copy(identity->Clone());
    ASSERT_NE(copy, nullptr);
    copy->Evaluate(in, out);
    EXPECT_EQ(out[7], 7);
    // Eight inputs need sixteen numbers, stored as minimum and maximum pairs, so index 0 is the
    // first minimum and index 15 the last maximum.
    double domain[16];
    identity->GetDomain(domain);
    EXPECT_EQ(domain[0], 0);
    EXPECT_EQ(domain[15], 1);

    // Another name, a null, a bare number and an array are all refused; none of them falls back to
    // the identity.
    EXPECT_EQ(Make(PdfName(N::None)), nullptr);
    EXPECT_EQ(Make(CDPKValue::Null()), nullptr);
    EXPECT_EQ(Make(PdfInteger(2)), nullptr);
    EXPECT_EQ(Make(PdfNumbers({0, 1})), nullptr);
}

// The type must be stored as an integer: the real 2.0 is refused although it equals a supported
// type.
TEST(FunctionTest, FunctionTypeMustBeAKnownInteger)
{
    for (const CDPKValue& type : {PdfReal(2.0), PdfInteger(1), PdfInteger(5), PdfInteger(-1), CDPKValue::Null()}) {
        CDPKValue dict = Exponential({});
        dict.GetDict()->Set(N::FunctionType, type);
        EXPECT_EQ(Make(dict), nullptr);
    }
    // The unmodified dictionary loads, so the refusals above come from the replaced type alone.
    EXPECT_NE(Make(Exponential({})), nullptr);
}

// Both arrays are read as pairs, with at most eight pairs allowed. Range is optional and a
// non-array counts as absent, while Domain is required and must describe exactly one input for
// this type.
TEST(FunctionTest, DomainAndRangeArrays)
{
    // Seventeen numbers make eight whole pairs and a leftover that is ignored; eighteen make nine
    // pairs, one too many.
    std::vector<double> seventeen(17, 0.5);
    std::vector<double> eighteen(18, 0.5);
    const struct {
        const char* key;
        CDPKValue value;
        bool valid;
    } cases[] = {
        {N::Range, PdfNumbers(seventeen), true},
        {N::Range, PdfNumbers(eighteen), false},
        {N::Range, PdfArrayOf({PdfInteger(0), PdfName(N::None)}), false},
        {N::Range, PdfName(N::None), true}, // not an array: no Range
        {N::Domain, PdfNumbers(eighteen), false},
        {N::Domain, PdfArrayOf({PdfInteger(0), PdfName(N::None)}), false},
        {N::Domain, PdfArrayOf({PdfInteger(0), PdfInteger(1), PdfName(N::None)}), true}, // the odd element is not read
        {N::Domain, CDPKValue::Null(), false},
        {N::Domain, PdfNumbers({0, 1, 0, 1}), false}, // two inputs
    };
    // Each case replaces one entry in a fresh valid dictionary, so cases cannot influence each
    // other.
    for (const auto& c : cases) {
        CDPKValue dict = Exponential({});
        dict.GetDict()->Set(c.key, c.value);
        auto f = Make(dict);
        EXPECT_EQ(f != nullptr, c.valid) << c.key;
    }

    // With neither C0 nor C1 present, the output count comes from the eight Range pairs.
    auto f = Make(Exponential({{N::Range, PdfNumbers(seventeen)}}));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->HasRange());
    EXPECT_EQ(f->GetOutputCount(), 8);
    double range[16];
    f->GetRange(range);
    EXPECT_EQ(range[15], 0.5);
    auto one = Make(Exponential({{N::Range, PdfNumbers({-1, 2})}}));
    one->GetRange(range);
    EXPECT_EQ(range[0], -1);
    EXPECT_EQ(range[1], 2);
    // The buffer still holds numbers from the previous function, such as 0.5 at index 15, so these
    // zeros show that GetRange writes the unused pairs too.
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(range[i], 0) << i;
}

// Each output is C0 + x^N (C1 - C0), with x clamped to the Domain first and the result clamped to
// the Range last. For C0 1, C1 0 and x 0.25 with N 1 that is 1 - 0.25 = 0.75.
TEST(FunctionTest, ExponentialOutputs)
{
    // The output count comes from C1 if present, otherwise from C0, otherwise from Range. In the
    // case with three C0 and two C1 values, only two outputs are written: 0.5 * 1 and 0.5 * 2.
    const struct {
        Names extra;
        double x;
        std::vector<double> want; // the outputs written; then untouched
    } cases[] = {
        {{{N::N, PdfInteger(2)}, {N::Range, PdfNumbers({0, 1})}}, 0.5, {0.25}},
        {{{N::N, PdfInteger(2)}}, 0.5, {}}, // no C0, C1 or Range: no output
        {{{N::C0, PdfNumbers({1, 0, 0.5})}, {N::C1, PdfNumbers({0, 1, 0.5})}}, 0.25, {0.75, 0.25, 0.5}},
        {{{N::C0, PdfNumbers({0.2, 0.4})}}, 1, {1, 1}},                                 // C1 defaults to ones
        {{{N::C0, PdfNumbers({0, 0, 0})}, {N::C1, PdfNumbers({1, 2})}}, 0.5, {0.5, 1}}, // C1 sets n
        {{{N::C1, PdfNumbers({4})}}, 7, {4}},                                           // x clamped to the Domain
        {{{N::C1, PdfNumbers({4})}}, -1, {0}},
        {{{N::C1, PdfNumbers({4})}, {N::Range, PdfNumbers({0, 3})}}, 1, {3}},
        {{{N::C1, PdfNumbers({-4})}, {N::Range, PdfNumbers({-2, 3})}}, 1, {-2}},
        // Outputs beyond the pairs Range gave are not clamped.
        {{{N::C1, PdfNumbers({5, 5})}, {N::Range, PdfNumbers({0, 1})}}, 1, {1, 5}},
        {{{N::C1, PdfNumbers({1})}, {N::N, PdfReal(0.5)}}, 0.25, {0.5}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto f = Make(Exponential(cases[i].extra));
        ASSERT_NE(f, nullptr) << i;
        const std::vector<double> out = Eval(*f, cases[i].x);
        // All eight slots are compared, so a write past the function's own outputs fails the test
        // as surely as a wrong value.
        for (size_t j = 0; j < 8; ++j) {
            const double want = j < cases[i].want.size() ? cases[i].want[j] : -99;
            EXPECT_DOUBLE_EQ(out[j], want) << "case " << i << " output " << j;
        }
    }
}

// Nine coefficients exceed the limit of eight outputs; the other cases give an entry the wrong
// type, a second input or no exponent.
TEST(FunctionTest, ExponentialRefusals)
{
    std::vector<double> nine(9, 1);
    const Names cases[] = {
        {{N::C0, PdfNumbers(nine)}},
        {{N::C1, PdfNumbers(nine)}},
        {{N::C1, PdfArrayOf({PdfName(N::None)})}},
        {{N::N, PdfName(N::None)}},
        {{N::Domain, PdfNumbers({0, 1, 0, 1})}},
    };
    for (const Names& extra : cases)
        EXPECT_EQ(Make(Exponential(extra)), nullptr);
    CDPKValue noExponent = Exponential({});
    // N has no default: leaving it out is refused just like the wrongly typed N in the table.
    noExponent.GetDict()->Remove(N::N);
    EXPECT_EQ(Make(noExponent), nullptr);
}

// A valid dictionary with k functions has k - 1 Bounds and 2k Encode numbers. The lengths are not
// checked here, so the refusal tests can pass wrong ones. Tests whose functions are indirect
// references pass their document as owner.
CDPKValue Stitching(std::vector<CDPKValue> functions, std::vector<double> bounds, std::vector<double> encode,
                    CDPKObjectOwner* owner = nullptr)
{
    return PdfDictOf({{N::FunctionType, PdfInteger(3)},
                      {N::Domain, PdfNumbers({0, 1})},
                      {N::Functions, PdfArrayOf(functions, owner)},
                      {N::Bounds, PdfNumbers(bounds)},
                      {N::Encode, PdfNumbers(encode)}},
                     owner);
}

// One output: c0 + x (c1 - c0).
CDPKValue Line(double c0, double c1, int outputs = 1)
{
    // The exponent stays 1, so the value is linear in x. The same coefficients are repeated for
    // each output, which lets a test vary the output count alone.
    return Exponential({{N::C0, PdfNumbers(std::vector<double>(size_t(outputs), c0))},
                        {N::C1, PdfNumbers(std::vector<double>(size_t(outputs), c1))}});
}

// Evaluation clamps x to the Domain, finds the subdomain holding it, maps it linearly onto that
// function's Encode pair and evaluates the function there.
TEST(FunctionTest, StitchingPicksTheIntervalAndMapsIt)
{
    auto f = Make(Stitching({Line(0, 1), Line(10, 20)}, {0.5}, {0, 1, 1, 0}));
    ASSERT_NE(f, nullptr);
    // With no Range the reported count is 0, yet Evaluate still writes the sub-function's output,
    // as the checks below show.
    EXPECT_EQ(f->GetOutputCount(), 0);
    // 0.25 maps to 0.5 in the first; 0.5 belongs to the second, mapped to 1;
    // 0.75 to 0.5 in the second.
    EXPECT_DOUBLE_EQ(Eval(*f, 0.25)[0], 0.5);
    EXPECT_DOUBLE_EQ(Eval(*f, 0.5)[0], 20);
    // 0.75 is halfway through [0.5, 1], and Encode 1 to 0 turns that into 0.5, so the second line
    // gives 10 + 0.5 * 10 = 15.
    EXPECT_DOUBLE_EQ(Eval(*f, 0.75)[0], 15);
    EXPECT_DOUBLE_EQ(Eval(*f, 1)[0], 10);
    EXPECT_DOUBLE_EQ(Eval(*f, 7)[0], 10); // clamped to the Domain
    EXPECT_DOUBLE_EQ(Eval(*f, -3)[0], 0);

    // 0.4 is the middle of [0.2, 0.6], encoded as 0.5, so Line(1, 2) gives 1.5. 0.6 equals the
    // second bound and therefore starts the third subdomain, encoded as 0, which gives 2.
    auto three = Make(Stitching({Line(0, 1), Line(1, 2), Line(2, 3)}, {0.2, 0.6}, {0, 1, 0, 1, 0, 1}));
    ASSERT_NE(three, nullptr);
    EXPECT_DOUBLE_EQ(Eval(*three, 0.4)[0], 1.5);
    EXPECT_DOUBLE_EQ(Eval(*three, 0.6)[0], 2);

    // Subdomains of no width: equal bounds, and a bound at the domain's end,
    // map their one point to the start of their encoding, never to NaN.
    const struct {
        std::vector<double> bounds;
        double x;
        double value;
    } points[] = {{{0.5, 0.5}, 0.5, 2}, {{0.5, 0.5}, 0.25, 0.5}, {{0.5, 1}, 1, 2}, {{1, 1}, 1, 2}, {{0, 0}, 0, 2}};
    // With bounds 1 and 1 at x = 1 the third subdomain is [1, 1]. Dividing by its width would be 0
    // / 0, so the start of its encoding, 0, is used and Line(2, 3) gives 2.
    for (const auto& p : points) {
        auto edges = Make(Stitching({Line(0, 1), Line(1, 2), Line(2, 3)}, p.bounds, {0, 1, 0, 1, 0, 1}));
        ASSERT_NE(edges, nullptr);
        EXPECT_DOUBLE_EQ(Eval(*edges, p.x)[0], p.value) << p.bounds[0] << " " << p.bounds[1] << " at " << p.x;
    }

    // A clone owns clones of the sub-functions.
    std::unique_ptr<CDPKFunction> copy(f->Clone());
    // The original is destroyed before the copy is evaluated; a copy that shared its sub-functions
    // would then read freed memory.
    f.reset();
    ASSERT_NE(copy, nullptr);
    EXPECT_DOUBLE_EQ(Eval(*copy, 0.75)[0], 15);
}

// Two sub-functions need one bound and four Encode numbers, must agree on their output count and
// must take one input each. A single failing sub-function makes the whole creation fail.
TEST(FunctionTest, StitchingRefusals)
{
    const CDPKValue twoInputs =
        PdfDictOf({{N::FunctionType, PdfInteger(2)}, {N::Domain, PdfNumbers({0, 1, 0, 1})}, {N::N, PdfInteger(1)}});
    const struct {
        CDPKValue value;
        const char* why;
    } cases[] = {
        {Stitching({}, {}, {}), "no sub-functions"},
        {Stitching({Line(0, 1), Line(0, 1, 2)}, {0.5}, {0, 1, 0, 1}), "output counts differ"},
        {Stitching({Line(0, 1), PdfInteger(3)}, {0.5}, {0, 1, 0, 1}), "a sub-function fails"},
        {Stitching({Line(0, 1), PdfName(N::Identity)}, {0.5}, {0, 1, 0, 1}), "identity takes eight inputs"},
        {Stitching({Line(0, 1), twoInputs}, {0.5}, {0, 1, 0, 1}), "two inputs"},
        {Stitching({Line(0, 1), Line(0, 1)}, {}, {0, 1, 0, 1}), "Bounds short"},
        {Stitching({Line(0, 1), Line(0, 1)}, {0.5, 0.6}, {0, 1, 0, 1}), "Bounds long"},
        {Stitching({Line(0, 1), Line(0, 1)}, {0.5}, {0, 1, 0}), "Encode short"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Make(c.value), nullptr) << c.why;
}

// Creation follows references into nested functions, so three shapes must end in a refusal: a
// cycle, a chain that is too deep, and a shallow tree that is too wide.
TEST(FunctionTest, StitchingThatReachesItselfStops)
{
    CPdfDocumentDouble doc;
    // 1 0 obj: a stitching function whose sub-functions are itself.
    doc.Put(1, 0, Stitching({PdfRef(1, 0), PdfRef(1, 0)}, {0.5}, {0, 1, 0, 1}, &doc));
    CDPKValue self;
    doc.LoadObject(self, 1, 0);
    EXPECT_EQ(Make(self), nullptr);

    // A chain of 40 nested stitching functions passes the depth limit;
    // one of 10 is fine.
    for (const int depth : {10, 40}) {
        CPdfDocumentDouble chain;
        chain.Put(100, 0, Line(0, 1));
        // Object 101 + i refers to object 100 + i, so the outermost function is object 100 +
        // depth, with the line in object 100 at the bottom. One sub-function needs no Bounds and a
        // single Encode pair.
        for (int i = 0; i < depth; ++i)
            chain.Put(101 + i, 0, Stitching({PdfRef(100 + i, 0)}, {}, {0, 1}, &chain));
        CDPKValue top;
        chain.LoadObject(top, 100 + depth, 0);
        auto f = Make(top);
        // The expected result is computed from kMaxDepth, so the test follows the constant.
        EXPECT_EQ(f != nullptr, depth <= DPKFunctionLoad::kMaxDepth) << depth;
    }

    // Each level lists the next one 64 times: without a budget for the
    // whole creation that would make 64^8 functions.
    CPdfDocumentDouble fan;
    fan.Put(100, 0, Line(0, 1));
    for (int i = 0; i < 8; ++i) {
        // All 64 references name the same object, so the document stays small while the functions
        // to create multiply by 64 per level. Eight levels are fewer than the ten accepted above,
        // so depth is not the reason for the refusal.
        std::vector<CDPKValue> refs(64, PdfRef(100 + i, 0));
        // 63 rising bounds from 1/64 to 63/64 and 128 Encode numbers are the right lengths for 64
        // functions, so each level is well formed.
        std::vector<double> bounds(63);
        std::vector<double> encode(128);
        for (size_t j = 0; j < bounds.size(); ++j)
            bounds[j] = double(j + 1) / 64;
        fan.Put(101 + i, 0, Stitching(refs, bounds, encode, &fan));
    }
    CDPKValue top;
    fan.LoadObject(top, 108, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Make(top), nullptr);
    // A null result alone would not show that creation stopped early; the time limit does.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A sampled function stream: one input unless sizes say otherwise.
CDPKValue Sampled(std::vector<double> sizes, int bits, std::vector<uint8_t> data, Names extra = {})
{
    // One [0 1] pair is added per size, so the input count follows Size unless a test overrides
    // Domain.
    std::vector<double> domain;
    for (size_t i = 0; i < sizes.size(); ++i) {
        domain.push_back(0);
        domain.push_back(1);
    }
    CDPKValue dict = PdfDictOf({{N::FunctionType, PdfInteger(0)},
                                {N::Domain, PdfNumbers(domain)},
                                {N::Range, PdfNumbers({0, 1})},
                                {N::Size, PdfNumbers(sizes)},
                                {N::BitsPerSample, PdfInteger(bits)}});
    // Extras replace the defaults. A longer Range is how a test asks for more than one output,
    // since the default holds a single pair.
    for (const auto& [key, value] : extra)
        dict.GetDict()->Set(key, value);
    return PdfStreamOf(dict, std::move(data));
}

// An input is clamped to the Domain, mapped through Encode to a grid position, interpolated
// between neighbouring samples, mapped through Decode and clamped to the Range.
TEST(FunctionTest, SampledInterpolatesAlongOneInput)
{
    PdfStreamAccessScope access;
    auto f = Make(Sampled({2}, 8, {0, 255}));
    ASSERT_NE(f, nullptr);
    // Creating the function opens the stream's data exactly once.
    EXPECT_EQ(access.opened, 1);
    // 0.5 maps to position 0.5 * (2 - 1) = 0.5, halfway between samples 0 and 255, which gives
    // 127.5 / 255 = 0.5.
    EXPECT_DOUBLE_EQ(Eval(*f, 0.5)[0], 0.5);
    EXPECT_DOUBLE_EQ(Eval(*f, -1)[0], 0); // below the Domain: the first sample
    EXPECT_DOUBLE_EQ(Eval(*f, 2)[0], 1);
    EXPECT_EQ(Eval(*f, 0.5)[1], -99);

    // Decode maps the samples; Range clamps the result.
    auto decoded = Make(Sampled({3}, 8, {0, 51, 255}, {{N::Decode, PdfNumbers({0, 2})}}));
    ASSERT_NE(decoded, nullptr);
    // 0.25 maps to position 0.5, between samples 0 and 51: 25.5 / 255 * 2 = 0.2. At 0.75 the
    // position is 1.5, between 51 and 255: 153 / 255 * 2 = 1.2, which the Range cuts to 1.
    EXPECT_NEAR(Eval(*decoded, 0.25)[0], 0.2, 1e-12);
    EXPECT_NEAR(Eval(*decoded, 0.5)[0], 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(Eval(*decoded, 0.75)[0], 1);

    // Encode of the wrong length falls back to [0, Size - 1]; a right one
    // reverses the table.
    auto fallback = Make(Sampled({2}, 8, {0, 255}, {{N::Encode, PdfNumbers({1, 0, 5})}}));
    ASSERT_NE(fallback, nullptr);
    EXPECT_DOUBLE_EQ(Eval(*fallback, 0.25)[0], 0.25);
    auto reversed = Make(Sampled({2}, 8, {0, 255}, {{N::Encode, PdfNumbers({1, 0})}}));
    // Encode 1 to 0 places 0.25 at position 1 - 0.25 = 0.75 in the table.
    EXPECT_DOUBLE_EQ(Eval(*reversed, 0.25)[0], 0.75);

    // A zero-wide Domain gives NaN positions: the first grid point.
    auto flat = Make(Sampled({2}, 8, {128, 255}, {{N::Domain, PdfNumbers({1, 1})}}));
    ASSERT_NE(flat, nullptr);
    EXPECT_DOUBLE_EQ(Eval(*flat, 1)[0], 128 / 255.0);
}

// Samples are packed from the highest bit down without padding and divided by 2^bits - 1. Widths
// such as 5 are accepted as well, so a sample may cross a byte boundary.
TEST(FunctionTest, SampledBitDepths)
{
    PdfStreamAccessScope access;
    // For 5 bits, 0xF8 0x40 reads as 11111 and then 00001, giving 31 / 31 and 1 / 31. For 12 bits,
    // 0x00 0x1F 0xFF reads as 0x001 and 0xFFF.
    const struct {
        int bits;
        std::vector<uint8_t> data;
        double first, second;
    } cases[] = {
        {1, {0x40}, 0, 1},
        {2, {0x1C}, 0, 1 / 3.0},
        {4, {0x3F}, 3 / 15.0, 1},
        {8, {0x80, 0xFF}, 128 / 255.0, 1},
        {12, {0x00, 0x1F, 0xFF}, 1 / 4095.0, 1},
        {16, {0x80, 0x00, 0x00, 0x01}, 32768 / 65535.0, 1 / 65535.0},
        {24, {0, 0, 1, 0xFF, 0xFF, 0xFF}, 1 / 16777215.0, 1},
        {32, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}, 1, 2 / 4294967295.0},
        {5, {0xF8, 0x40}, 1, 1 / 31.0},
    };
    for (const auto& c : cases) {
        // With two grid points, inputs 0 and 1 land exactly on the samples, so interpolation plays
        // no part here.
        auto f = Make(Sampled({2}, c.bits, c.data));
        ASSERT_NE(f, nullptr) << c.bits;
        EXPECT_NEAR(Eval(*f, 0)[0], c.first, 1e-12) << c.bits;
        EXPECT_NEAR(Eval(*f, 1)[0], c.second, 1e-12) << c.bits;
    }
}

TEST(FunctionTest, SampledGridOfTwoInputsAndThreeOutputs)
{
    PdfStreamAccessScope access;
    // Size [2 3]: grid points (i, j) with the first input fastest; outputs
    // i·0.2 + j·0.1, 0.9 - same, and a constant.
    std::vector<uint8_t> data;
    // The second input is the outer loop because the first varies fastest in the table; the three
    // outputs of a grid point lie next to each other.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i) {
            const double v = i * 0.2 + j * 0.1;
            data.push_back(uint8_t(std::lround(v * 255)));
            data.push_back(uint8_t(std::lround((0.9 - v) * 255)));
            data.push_back(51);
        }
    // Three Range pairs replace the builder's single one and so set the output count to 3.
    CDPKValue value = Sampled({2, 3}, 8, data, {{N::Range, PdfNumbers({0, 1, 0, 1, 0, 1})}});
    auto f = Make(value);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetInputCount(), 2);
    EXPECT_EQ(f->GetOutputCount(), 3);
    const double in[8] = {0.5, 0.75, 0, 0, 0, 0, 0, 0};
    double out[8] = {};
    f->Evaluate(in, out);
    // e = (0.5, 1.5): bilinear in the grid, which is linear here.
    const double v = 0.5 * 0.2 + 1.5 * 0.1;
    // The samples were rounded to whole bytes, so results are compared within one step of 1 / 255.
    // The constant output is exact, since 51 / 255 is 0.2, and gets a tight tolerance.
    EXPECT_NEAR(out[0], v, 1.0 / 255);
    EXPECT_NEAR(out[1], 0.9 - v, 1.0 / 255);
    EXPECT_NEAR(out[2], 0.2, 1e-12);
    // Grid point (1, 1) exactly.
    const double corner[8] = {1, 0.5, 0, 0, 0, 0, 0, 0};
    f->Evaluate(corner, out);
    // 0.3 * 255 is about 76.5, which no byte holds, so the expected value repeats the rounding
    // used to fill the table.
    EXPECT_DOUBLE_EQ(out[0], std::lround((1 * 0.2 + 1 * 0.1) * 255) / 255.0);

    std::unique_ptr<CDPKFunction> copy(f->Clone());
    f.reset();
    copy->Evaluate(in, out);
    EXPECT_NEAR(out[0], v, 1.0 / 255);
}

// One and two inputs are evaluated apart from more; a further input of
// Size 1 adds nothing to the value (its fraction is 0), so each must give
// exactly what the same table with one more input gives, on grid points,
// between them, at and beyond the Domain's ends and for NaN, with missing
// samples, reversed Encode and a Decode.
TEST(FunctionTest, SampledFewInputsMatchTheGeneralGrid)
{
    PdfStreamAccessScope access;
    std::vector<uint8_t> data;
    // Forty bytes cover 5 x 4 grid points with two outputs each. The values jump up and down, so
    // reading a wrong neighbour changes the result.
    for (int i = 0; i < 5 * 4 * 2; ++i)
        data.push_back(uint8_t((i * 97 + 13) % 256));
    const double nan = std::nan("");
    // Five points with two outputs need 10 bytes, so 7 leave the last samples missing; likewise 29
    // bytes fall short of the 40 that the two-input grid needs.
    const struct {
        const char* what;
        std::vector<double> sizes;
        size_t bytes;               // of data
        std::vector<double> encode; // empty: the default
        std::vector<double> decode; // empty: the Range
    } cases[] = {
        {"one input", {5}, data.size(), {}, {}},
        {"one input, short data, Decode", {5}, 7, {}, {1, 0, 0.25, 0.75}},
        {"two inputs", {5, 4}, data.size(), {}, {}},
        {"two inputs, reversed Encode, short data", {5, 4}, 29, {4, 0, 0, 3}, {}},
    };
    const double points[][2] = {{0, 0},   {1, 1},   {0.25, 0.5}, {0.3, 0.7}, {0.999, 0.001},
                                {-2, 0.4}, {3, -1}, {nan, 0.5},  {0.5, nan}, {0.75, 1}};
    for (const auto& c : cases) {
        // The same table with one more input of Size 1 (Domain [0 1],
        // Encode [0 0]).
        auto make = [&](bool extraInput) {
            std::vector<double> sizes = c.sizes, encode = c.encode;
            if (extraInput) {
                sizes.push_back(1);
                // A given Encode must grow along with Size. Otherwise its length would be wrong,
                // the default would be used instead, and the two functions would no longer
                // describe the same table.
                if (!encode.empty())
                    encode.insert(encode.end(), {0, 0});
            }
            std::vector<double> domain;
            for (size_t i = 0; i < sizes.size(); ++i)
                domain.insert(domain.end(), {0, 1});
            CDPKValue dict = PdfDictOf({{N::FunctionType, PdfInteger(0)},
                                        {N::Domain, PdfNumbers(domain)},
                                        {N::Range, PdfNumbers({0, 1, 0, 1})},
                                        {N::Size, PdfNumbers(sizes)},
                                        {N::BitsPerSample, PdfInteger(8)}});
            if (!encode.empty())
                dict.GetDict()->Set(N::Encode, PdfNumbers(encode));
            if (!c.decode.empty())
                dict.GetDict()->Set(N::Decode, PdfNumbers(c.decode));
            return Make(PdfStreamOf(dict, std::vector<uint8_t>(data.begin(), data.begin() + long(c.bytes))));
        };
        auto few = make(false);
        auto general = make(true);
        ASSERT_NE(few, nullptr) << c.what;
        ASSERT_NE(general, nullptr) << c.what;
        ASSERT_EQ(general->GetInputCount(), few->GetInputCount() + 1) << c.what;
        ASSERT_EQ(few->GetOutputCount(), 2) << c.what;
        for (const auto& p : points) {
            // The added input receives p[1] when the table has one input and 0.6 when it has two;
            // neither may change the result.
            const double in[8] = {p[0], p[1], 0.6, 0, 0, 0, 0, 0};
            double a[8] = {}, b[8] = {};
            few->Evaluate(in, a);
            general->Evaluate(in, b);
            // NaN never equals NaN, so exact comparison also requires ordinary numbers as the
            // result of NaN inputs.
            for (int j = 0; j < 2; ++j)
                EXPECT_EQ(a[j], b[j]) << c.what << " at (" << p[0] << ", " << p[1] << ") output " << j;
        }
    }
}

// Size and BitsPerSample must be integers, with sizes above 0 and 1 to 32 bits. Range, optional
// for the other types, is required here, and a Decode that is present must hold numbers.
TEST(FunctionTest, SampledRefusals)
{
    PdfStreamAccessScope access;
    // 64 bytes are more than the small grids need, so no refusal among them is down to short data.
    const std::vector<uint8_t> data(64, 7);
    const struct {
        CDPKValue value;
        const char* why;
    } cases[] = {
        {Sampled({0}, 8, data), "size 0"},
        {Sampled({-2}, 8, data), "negative size"},
        {Sampled({2, 2}, 8, data, {{N::Domain, PdfNumbers({0, 1})}}), "more sizes than inputs"},
        {Sampled({2}, 8, data, {{N::Size, PdfArrayOf({PdfReal(2.0)})}}), "a real size"},
        {Sampled({2}, 0, data), "0 bits"},
        {Sampled({2}, 33, data), "33 bits"},
        {Sampled({2}, 8, data, {{N::BitsPerSample, PdfReal(8)}}), "real bits"},
        {Sampled({2}, 8, data, {{N::Range, PdfName(N::None)}}), "no Range"},
        {Sampled({2}, 8, data, {{N::Decode, PdfArrayOf({PdfInteger(0), PdfName(N::None)})}}), "Decode not numbers"},
        {Sampled({65536, 65536, 65536}, 8, data, {{N::Domain, PdfNumbers({0, 1, 0, 1, 0, 1})}}), "grid too large"},
        {PdfDictOf({{N::FunctionType, PdfInteger(0)},
                    {N::Domain, PdfNumbers({0, 1})},
                    {N::Range, PdfNumbers({0, 1})},
                    {N::Size, PdfNumbers({2})},
                    {N::BitsPerSample, PdfInteger(8)}}),
         "a dictionary has no samples"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Make(c.value), nullptr) << c.why;
}

TEST(FunctionTest, SampledTableIsBoundByTheData)
{
    PdfStreamAccessScope access;
    // 4096 x 4096 grid points announced, four bytes present: the table holds
    // what is there, and the missing samples read as 0.
    auto f = Make(Sampled({4096, 4096}, 8, {255, 255, 255, 255}, {{N::Domain, PdfNumbers({0, 1, 0, 1})}}));
    ASSERT_NE(f, nullptr);
    // Four samples are kept, not the 16,777,216 that Size announces, so memory use follows the
    // data.
    EXPECT_EQ(static_cast<CDPKSampledFunction&>(*f).GetSampleCount(), 4);
    const double atStart[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const double atEnd[8] = {1, 1, 0, 0, 0, 0, 0, 0};
    double out[8] = {};
    f->Evaluate(atStart, out);
    EXPECT_EQ(out[0], 1);
    f->Evaluate(atEnd, out);
    EXPECT_EQ(out[0], 0);

    // A 12-bit table cut inside a sample keeps only whole samples.
    auto cut = Make(Sampled({3}, 12, {0xFF, 0xF0, 0x0F}));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(static_cast<CDPKSampledFunction&>(*cut).GetSampleCount(), 2);
    // The three bytes hold the samples 0xFFF and 0x00F. The third grid point, at x = 1, has none
    // and reads as 0.
    EXPECT_DOUBLE_EQ(Eval(*cut, 0)[0], 1);
    EXPECT_DOUBLE_EQ(Eval(*cut, 1)[0], 0);
}

// The same stream loads in SampledInterpolatesAlongOneInput, so the absent scope is the only cause
// of the refusal.
TEST(FunctionTest, StreamsWithoutAccessHaveNoData)
{
    // Outside a PdfStreamAccessScope no stream reaches its data.
    EXPECT_EQ(Make(Sampled({2}, 8, {0, 255})), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
