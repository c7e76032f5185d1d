/*
 * Exercises the bracket-list language of Functions from single literals up to a gradient drawn
 * through one. The tests of the language build a CXEKFunction from texts, compile it against a
 * resource part and run it on a machine that computes several lanes at once; the fixture's Run
 * does this and copies one variable back out. The tests of calls load their Functions from XML,
 * because a callee is looked up by name among the resources, and then run them over arrays that
 * are changed in place. A Function has to be compiled before it runs, and a failed compile is
 * remembered in its status, which later runs return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/PageContent/Expressions/ExprMachine.h"
#include "Engine/VELM/PageContent/Expressions/ExprOperators.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/Resources/Shading.h"
#include "support/render/CallLogDevice.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmResRoundTrip.h"

namespace ORVIA_UNITY_ID {

namespace {

using namespace XEKExprEval;

// The width of the machine that Run creates. The fixture's x_, i_ and b_ and the result rows of
// the tables hold this many values, so a change here needs a change in each of them.
constexpr int kLanes = 4;
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Returns a new list that the caller owns, or null when the text cannot be parsed; the partly
// filled list is deleted in that case.
CBracketList* List(const wchar_t* text)
{
    auto* list = new CBracketList();
    if (ParseBracketList(text, list) == nullptr) {
        delete list;
        return nullptr;
    }
    return list;
}

// A Function built from texts as the binding would fill it.
std::unique_ptr<CXEKFunction> MakeFunction(const wchar_t* name, const wchar_t* args, const wchar_t* locals,
                                           const std::vector<const wchar_t*>& expressions)
{
    // The result is not compiled yet; the caller does that and checks the status. Null for args or
    // locals leaves that list out altogether, while the vector of expressions is always created,
    // so a Function without statements has an empty vector and not a null pointer.
    auto function = std::make_unique<CXEKFunction>();
    function->name = CWideString(name);
    function->inOutArgs = args != nullptr ? List(args) : nullptr;
    function->localVars = locals != nullptr ? List(locals) : nullptr;
    function->expression = new std::vector<CBracketList*>();
    for (const wchar_t* text : expressions)
        function->expression->push_back(List(text));
    return function;
}

// What a variable holds after a run: its type and lanes as doubles.
struct Lanes {
    int type = kXEKUntyped;
    std::vector<double> values;
};

// Copies the values out, so the result stays usable after the machine is deleted. A variable
// without storage gives its type and no values.
Lanes ReadSlot(CXEKExprMachine& machine, int slot)
{
    Lanes out;
    const CXEKExprValue* value = machine.Slot(slot);
    out.type = value->type;
    for (int i = 0; i < kLanes && value->lanes != nullptr; ++i) {
        // The element size depends on the type: real lanes are doubles, bool lanes single bytes,
        // and the rest is read as 32-bit integers. That last branch covers both kXEKInt and
        // kXEKInteger.
        if (value->type == kXEKReal)
            out.values.push_back(static_cast<const double*>(value->lanes)[i]);
        else if (value->type == kXEKBool)
            out.values.push_back(static_cast<const uint8_t*>(value->lanes)[i]);
        else
            out.values.push_back(static_cast<const int32_t*>(value->lanes)[i]);
    }
    return out;
}

// Only points at the caller's array and copies nothing, so the array has to live as long as the
// value is in use, and its element type has to match the given type.
CXEKExprValue Bound(int type, void* lanes)
{
    CXEKExprValue value;
    value.type = type;
    value.lanes = lanes;
    return value;
}

class FunctionTest : public VelmResRoundTripTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, as LoadPart comes from it. The empty part serves as
        // the container that Compile requires; with a null container it answers kNoContainer.
        VelmResRoundTripTest::SetUp();
        m_part = LoadPart(VelmResPartXml(""), 0x102);
    }

    // Runs the statements over the four lanes of x (real), i (int) and b
    // (bool); out and u are locals, u never stored.
    int Run(const std::vector<const wchar_t*>& statements, Lanes* out, int slot = 4)
    {
        // Slots are numbered from 1, arguments before locals: x is 1, i is 2, b is 3 and out is 4,
        // the default slot to read.
        auto function = MakeFunction(L"probe", L"[x i b]", L"[out u]", statements);
        // A compile error is returned in the same way as a run error, so a table row need not say
        // which stage refuses it. In this case no machine is created and *out keeps its initial
        // state.
        const int compiled = function->Compile(m_part.get());
        if (compiled != 0)
            return compiled;
        CXEKExprMachine* machine = XEKCreateExprMachine(function.get(), kLanes);
        // Every run starts from the same lanes.
        std::vector<double> xs = x_;
        std::vector<int32_t> is = i_;
        std::vector<uint8_t> bs = b_;
        const CXEKExprValue x = Bound(kXEKReal, xs.data()), i = Bound(kXEKInt, is.data()),
                            b = Bound(kXEKBool, bs.data());
        EXPECT_EQ(machine->SetArgument(1, &x), 0);
        EXPECT_EQ(machine->SetArgument(2, &i), 0);
        EXPECT_EQ(machine->SetArgument(3, &b), 0);
        const int result = function->Run(machine);
        // Read even when the run failed, so that a test can see what the statements before the
        // failing one have stored. It has to happen before the machine is deleted, because Slot
        // returns a pointer.
        if (out != nullptr)
            *out = ReadSlot(*machine, slot);
        XEKDeleteExprMachine(machine);
        return result;
    }

    // The lanes are picked to hit different paths in one run: a negative value, a zero for
    // divisions and tests, a small positive value, and in i a 40, which is more than the bits of
    // an int when used as a shift count.
    const std::vector<double> x_{-1.5, 0.0, 2.5, 7.0};
    const std::vector<int32_t> i_{-7, 0, 3, 40};
    const std::vector<uint8_t> b_{1, 0, 1, 0};
    std::unique_ptr<CXEKResourcePart> m_part;
};

// Cuts each wide character down to a char, which is enough for the ASCII texts used here as trace
// labels.
std::string Narrow(const wchar_t* text) { return std::string(text, text + std::wcslen(text)); }

} // namespace

// Every operator with int, real and bool operands: the result's type and
// lanes, or the code that refuses it. Lanes: x = -1.5 0 2.5 7, i = -7 0 3 40,
// b = true false true false.
TEST_F(FunctionTest, OperatorTable)
{
    // Type rules seen in the rows: a literal adapts to its partner, so [add 1 2.5] is real, but
    // add refuses the typed pair x and i. min, max, pow and log accept such a pair and convert to
    // the first typed operand. For [max i x] x becomes -1, 0, 2, 7 as int, and the larger lanes
    // are -1, 0, 3, 40.
    constexpr int I = kXEKInt;
    constexpr int R = kXEKReal;
    constexpr int B = kXEKBool;
    // acos(-1) gives pi without relying on a macro. The atan rows take y before x: [atan 1.0 1.0]
    // is pi / 4 and [atan 0.0 -1.0] is pi.
    const double pi = std::acos(-1.0);
    // Integer results are defined where plain C++ gives none. 2147483647 + 1 wraps to the smallest
    // int, and that value divided by -1 stays itself with remainder 0. Division by zero gives 0 in
    // that lane only: [div 7 i] is -1, 0, 2, 0 for i = -7, 0, 3, 40. Quotients are cut towards
    // zero, so -7 / 2 is -3, and a remainder takes the sign of the dividend.
    const struct {
        const wchar_t* value;
        // Zero or the code that refuses the expression. For a refused one, type and lanes are only
        // fillers and are not compared.
        int status;
        // An operator on int lanes keeps the int type and drops the fraction: the root of 40 is
        // 6.3 and comes out as 6, cos of -7 is 0.75 and comes out as 0. Converting a real that is
        // too large stops at the limits of int, and a NaN, such as the root of -7, becomes 0.
        int type;
        // Shift counts work outside 0 to 31 as well. For i = -7, 0, 3, 40, [lsh 1 i] is 1, 1, 8,
        // 0: a negative count shifts nothing and 40 pushes out every bit. A right shift fills with
        // the sign, so -8 by 40 is -1 and 8 by 40 is 0.
        std::vector<double> lanes;
    } cases[] = {
        {L"[add 1 2.5]", 0, R, {3.5, 3.5, 3.5, 3.5}},
        {L"[add 1 true]", kBoolRefused, 0, {}},
        {L"[add i 1 2]", 0, I, {-4, 3, 6, 43}},
        {L"[add x i]", kRealMismatch, 0, {}},
        {L"[add i x]", kIntMismatch, 0, {}},
        {L"[add 2147483647 1]", 0, I, {double(kIntMin), double(kIntMin), double(kIntMin), double(kIntMin)}},
        {L"[sub 5 i]", 0, I, {12, 5, 2, -35}},
        {L"[sub x 1]", 0, R, {-2.5, -1, 1.5, 6}},
        {L"[mul x 2 2]", 0, R, {-6, 0, 10, 28}},
        {L"[mul b 2]", kBoolRefused, 0, {}},
        {L"[div 7 2]", 0, I, {3, 3, 3, 3}},
        {L"[div -7 2]", 0, I, {-3, -3, -3, -3}},
        {L"[div x 2]", 0, R, {-0.75, 0, 1.25, 3.5}},
        {L"[div 7 i]", 0, I, {-1, 0, 2, 0}},
        {L"[div -2147483648 -1]", 0, I, {double(kIntMin), double(kIntMin), double(kIntMin), double(kIntMin)}},
        {L"[mod 7 3]", 0, I, {1, 1, 1, 1}},
        {L"[mod -7 3]", 0, I, {-1, -1, -1, -1}},
        {L"[mod 7.5 2]", 0, R, {1.5, 1.5, 1.5, 1.5}},
        {L"[mod 9 i]", 0, I, {2, 0, 0, 9}},
        {L"[mod -2147483648 -1]", 0, I, {0, 0, 0, 0}},
        {L"[abs i]", 0, I, {7, 0, 3, 40}},
        {L"[abs x]", 0, R, {1.5, 0, 2.5, 7}},
        {L"[abs b]", kBoolRefused, 0, {}},
        {L"[ceiling x]", 0, R, {-1, 0, 3, 7}},
        {L"[floor x]", 0, R, {-2, 0, 2, 7}},
        {L"[floor i]", 0, I, {-7, 0, 3, 40}},
        {L"[round 2.5]", 0, R, {3, 3, 3, 3}},
        {L"[round -2.5]", 0, R, {-3, -3, -3, -3}},
        {L"[round 1e300]", 0, R, {double(kIntMax), double(kIntMax), double(kIntMax), double(kIntMax)}},
        {L"[truncate -2.7]", 0, R, {-2, -2, -2, -2}},
        {L"[truncate i]", 0, I, {-7, 0, 3, 40}},
        {L"[sqrt 2.25]", 0, R, {1.5, 1.5, 1.5, 1.5}},
        {L"[sqrt i]", 0, I, {0, 0, 1, 6}},
        {L"[sin 0.0]", 0, R, {0, 0, 0, 0}},
        {L"[cos x]", 0, R, {std::cos(-1.5), 1, std::cos(2.5), std::cos(7.0)}},
        {L"[cos i]", 0, I, {0, 1, 0, 0}},
        {L"[atan 1.0 1.0]", 0, R, {pi / 4, pi / 4, pi / 4, pi / 4}},
        {L"[atan 0.0 -1.0]", 0, R, {pi, pi, pi, pi}},
        {L"[atan b 1]", kBoolRefused, 0, {}},
        {L"[exp 0.0]", 0, R, {1, 1, 1, 1}},
        {L"[pow 2 10]", 0, I, {1024, 1024, 1024, 1024}},
        {L"[pow 2.0 0.5]", 0, R, {std::sqrt(2.0), std::sqrt(2.0), std::sqrt(2.0), std::sqrt(2.0)}},
        {L"[ln 1.0]", 0, R, {0, 0, 0, 0}},
        {L"[log 2 8]", 0, I, {3, 3, 3, 3}},
        {L"[log 2.0 8.0]", 0, R, {3, 3, 3, 3}},
        {L"[min 3 1 2]", 0, I, {1, 1, 1, 1}},
        {L"[max x 1]", 0, R, {1, 1, 2.5, 7}},
        // Mixed int and real: converted lane by lane to the first typed one.
        {L"[min x i]", 0, R, {-7, 0, 2.5, 7}},
        {L"[max i x]", 0, I, {-1, 0, 3, 40}},
        {L"[pow x i]", 0, R, {std::pow(-1.5, -7), 1, std::pow(2.5, 3), std::pow(7.0, 40)}},
        {L"[log i x]", 0, I, {0, 0, 0, 0}},
        {L"[min b 1]", kBoolRefused, 0, {}},
        {L"[int x]", 0, I, {-1, 0, 2, 7}},
        {L"[int 1e300]", 0, I, {double(kIntMax), double(kIntMax), double(kIntMax), double(kIntMax)}},
        {L"[int -1e300]", 0, I, {double(kIntMin), double(kIntMin), double(kIntMin), double(kIntMin)}},
        {L"[int [sqrt -1.0]]", 0, I, {0, 0, 0, 0}},
        {L"[int b]", kIntFromBool, 0, {}},
        {L"[int u]", 0, I, {0, 0, 0, 0}},
        {L"[real i]", 0, R, {-7, 0, 3, 40}},
        {L"[real b]", kRealFromBool, 0, {}},
        {L"[real u]", 0, R, {0, 0, 0, 0}},
        // A local read before any store holds zeros.
        {L"[add u 1]", 0, I, {1, 1, 1, 1}},
        {L"[eq b true]", 0, B, {1, 0, 1, 0}},
        {L"[eq i 3]", 0, B, {0, 0, 1, 0}},
        {L"[eq x i]", kRealMismatch, 0, {}},
        {L"[ne x 0]", 0, B, {1, 0, 1, 1}},
        {L"[gt x 0]", 0, B, {0, 0, 1, 1}},
        {L"[ge i 0]", 0, B, {0, 1, 1, 1}},
        {L"[lt x 0]", 0, B, {1, 0, 0, 0}},
        {L"[le i 3]", 0, B, {1, 1, 1, 0}},
        {L"[gt b true]", kBoolRefused, 0, {}},
        {L"[not b]", 0, B, {0, 1, 0, 1}},
        {L"[not i]", 0, I, {0, 1, 0, 0}},
        {L"[not x]", kRealRefused, 0, {}},
        {L"[and b true]", 0, B, {1, 0, 1, 0}},
        {L"[and i 6]", 0, I, {0, 0, 2, 0}},
        {L"[or b false false]", 0, B, {1, 0, 1, 0}},
        {L"[or i 1]", 0, I, {-7, 1, 3, 41}},
        {L"[xor b true]", 0, B, {0, 1, 0, 1}},
        {L"[xor i 1]", 0, I, {-8, 1, 2, 41}},
        {L"[and x 1]", kRealRefused, 0, {}},
        {L"[and b 1]", kBoolMismatch, 0, {}},
        {L"[lsh 1 40]", 0, I, {0, 0, 0, 0}},
        {L"[rsh -8 40]", 0, I, {-1, -1, -1, -1}},
        {L"[rsh 8 40]", 0, I, {0, 0, 0, 0}},
        {L"[rsh -8 1]", 0, I, {-4, -4, -4, -4}},
        {L"[lsh 1 i]", 0, I, {1, 1, 8, 0}},
        {L"[rsh -2147483648 i]", 0, I, {double(kIntMin), double(kIntMin), -268435456, -1}},
        {L"[lsh x 1]", kRealRefused, 0, {}},
        {L"[lsh 1 true]", kBoolRefused, 0, {}},
        {L"[lsh 1 2.0]", kRealRefused, 0, {}},
        {L"[progn 1 2.5]", 0, R, {2.5, 2.5, 2.5, 2.5}},
        {L"[progn i x]", 0, I, {-1, 0, 2, 7}},
        {L"[progn b 1]", kConvertFailed, 0, {}},
        // Lanes split between the branches.
        {L"[if [gt x 0] x [sub 0 x]]", 0, R, {1.5, 0, 2.5, 7}},
        {L"[if [gt x 0] 1.0]", 0, R, {0, 0, 1, 1}},
        {L"[if [gt i 0] 1 2]", 0, I, {2, 2, 1, 1}},
        {L"[if true x 5.0]", 0, R, {-1.5, 0, 2.5, 7}},
        {L"[if false x 5.0]", 0, R, {5, 5, 5, 5}},
        {L"[if b [if [gt x 0] 1 2] 3]", 0, I, {2, 3, 1, 3}},
        {L"[if i 1 2]", kIfCondition, 0, {}},
        {L"[cond [lt x 0] -1 [gt x 0] 1]", 0, I, {-1, 0, 1, 1}},
        {L"[cond [gt x 100.0] 1 true 2]", 0, I, {2, 2, 2, 2}},
        {L"[cond b 1.5 [gt i 3] 2.5 true 3.5]", 0, R, {1.5, 3.5, 1.5, 2.5}},
        {L"[cond x 1]", kCondTest, 0, {}},
    };
    // For the branching rows, each lane takes the first test that is true for it. In [cond b 1.5
    // [gt i 3] 2.5 true 3.5], b picks lanes one and three (1.5), 40 > 3 picks lane four (2.5) and
    // the last test takes lane two (3.5). A lane that no test or branch covers holds zero. progn
    // yields its last value, converted to the type of the first typed operand: [progn i x] gives x
    // cut to int.
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.value));
        // Stored into the untyped local out, which takes on the type of the value. Storing into x
        // or i would convert the result and hide the type the operator produced.
        const std::wstring statement = std::wstring(L"[set out ") + c.value + L"]";
        Lanes out;
        // A wrong status ends the whole test at this row, since the lanes read afterwards would
        // mean nothing; the trace label names the expression.
        ASSERT_EQ(Run({statement.c_str()}, &out), c.status);
        if (c.status != 0)
            continue;
        // An int result may carry either of two type codes, and the table does not tell them
        // apart.
        const int type = out.type == kXEKInteger ? kXEKInt : out.type;
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(out.values.size(), c.lanes.size());
        // The tolerance grows with the expected value, because lanes such as 7 to the power of 40
        // are far too large for a fixed one. Near zero it stays at 1e-9, so expected zeros are
        // still compared with some room.
        for (size_t k = 0; k < c.lanes.size(); ++k)
            EXPECT_NEAR(out.values[k], c.lanes[k], 1e-9 * std::max(1.0, std::fabs(c.lanes[k]))) << k;
    }
}

// set stores in order and into typed arguments only what fits; a target that
// is an expression is refused.
TEST_F(FunctionTest, SetStoresInOrder)
{
    // One set may hold several pairs, and each is stored before the next is computed: in [set out
    // 1 out [add out 1]] the second pair already reads 1 and stores 2. A set inside an if touches
    // only the lanes of its branch, so i = -7, 0, 3, 40 becomes -7, 0, 9, 9 where x > 0.
    const struct {
        std::vector<const wchar_t*> statements;
        // The variable to look at: 1 is x, 2 is i and 4 is out.
        int slot;
        int status;
        int type;
        std::vector<double> lanes;
    } cases[] = {
        {{L"[set out 1 out [add out 1]]"}, 4, 0, kXEKInt, {2, 2, 2, 2}},
        {{L"[set x [if [gt x 0] x [sub 0 x]]]"}, 1, 0, kXEKReal, {1.5, 0, 2.5, 7}},
        {{L"[set x 2]"}, 1, 0, kXEKReal, {2, 2, 2, 2}},
        {{L"[set x [cond [lt x 0] -1 [gt x 0] 1]]"}, 1, 0, kXEKReal, {-1, 0, 1, 1}},
        {{L"[if [gt x 0] [set i 9]]"}, 2, 0, kXEKInt, {-7, 0, 9, 9}},
        // No test true in any lane: zeros, as under a mask.
        {{L"[set x [cond [gt x 100.0] 1.0]]"}, 1, 0, kXEKReal, {0, 0, 0, 0}},
        {{L"[set x true]"}, 1, CXEKExprMachine::kStoreMismatch, 0, {}},
        {{L"[set i 1.5]"}, 2, CXEKExprMachine::kStoreMismatch, 0, {}},
        {{L"[set [add x 1] 2]"}, 1, kSetTarget, 0, {}},
        // The first failing statement ends the run; earlier ones stay.
        {{L"[set i 5]", L"[set x true]", L"[set i 6]"}, 2, CXEKExprMachine::kStoreMismatch, kXEKInt, {5, 5, 5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.statements[0]));
        Lanes out;
        // Not an ASSERT, because the values are checked for a failing row too.
        EXPECT_EQ(Run(c.statements, &out, c.slot), c.status);
        // The lanes and not the status decide whether there is more to compare. The last row fails
        // and still lists lanes: i keeps the 5 of the first statement and never gets the 6 of the
        // third.
        if (c.lanes.empty())
            continue;
        EXPECT_EQ(out.type == kXEKInteger ? kXEKInt : out.type, c.type);
        // Compared exactly; the expected numbers are small and have an exact form as doubles.
        EXPECT_EQ(out.values, c.lanes);
    }
}

TEST_F(FunctionTest, LiteralsAreRead)
{
    // The longest readable start of the text counts, and what follows is ignored: "5abc" is 5, and
    // "7e" is the integer 7 because no exponent digits follow. An integer one past the largest int
    // turns into a real instead of wrapping. Reals beyond the range of a double are held at 1e308
    // or 1e-308 and do not become infinity or zero.
    const struct {
        const wchar_t* text;
        int status;
        int kind;
        double value;
    } cases[] = {
        {L"42", 0, kXEKOperandInteger, 42},
        {L"  \t-17", 0, kXEKOperandInteger, -17},
        {L"-2147483648", 0, kXEKOperandInteger, -2147483648.0},
        {L"2147483648", 0, kXEKOperandReal, 2147483648.0},
        {L"2.5", 0, kXEKOperandReal, 2.5},
        {L".5", 0, kXEKOperandReal, 0.5},
        {L"+1E2", 0, kXEKOperandReal, 100},
        {L"1e400", 0, kXEKOperandReal, 1e308},
        {L"1e-400", 0, kXEKOperandReal, 1e-308},
        {L"5abc", 0, kXEKOperandInteger, 5},
        {L"7e", 0, kXEKOperandInteger, 7},
        {L"True", 0, kXEKOperandBool, 1},
        {L"FALSE", 0, kXEKOperandBool, 0},
        {L"abc", XEKExprOperators::kBadLiteral, 0, 0},
        {L"-", XEKExprOperators::kBadLiteral, 0, 0},
        {L".", XEKExprOperators::kBadLiteral, 0, 0},
        {L"", XEKExprOperators::kBadLiteral, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        XEKExprOperand operand;
        ASSERT_EQ(XEKParseLiteral(c.text, &operand), c.status);
        if (c.status != 0)
            continue;
        EXPECT_EQ(operand.kind, c.kind);
        // A bool literal is kept in the integer field as 1 or 0, so only the real kind needs the
        // other field.
        const double value = c.kind == kXEKOperandReal ? operand.real : operand.integer;
        // Relative to the expected value, as these run from 1e-308 to 1e308. For an expected 0 the
        // tolerance is 0 and the match has to be exact.
        EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-12);
    }
}

// Parsing reports where an expression goes wrong; operator and variable
// names match in any letter case.
TEST_F(FunctionTest, ParseFailures)
{
    // Gives the texts below their scope: x and y are known variables in it, and a name such as zz
    // is not.
    auto function = MakeFunction(L"probe", L"[x y]", nullptr, {L"[set x 1]"});
    ASSERT_EQ(function->Compile(m_part.get()), 0);
    // The head has to be text that names an operator or a Function: a number there is an unknown
    // head, a nested list has a code of its own. The counts depend on the operator: sub takes
    // exactly two operands, if two or three, and cond and set take pairs. No operands at all is
    // reported apart from a wrong number of them.
    const struct {
        const wchar_t* text;
        int status;
    } cases[] = {
        {L"[ADD X 1]", 0},
        {L"[Set y [Mul Y 2]]", 0},
        {L"[]", CXEKFunction::kNotAList},
        {L"[5 x]", CXEKFunction::kUnknownHead},
        {L"[[add 1 2] 3]", CXEKFunction::kHeadNotText},
        {L"[nosuch 1]", CXEKFunction::kUnknownHead},
        {L"[add 1 zz]", CXEKFunction::kBadOperand},
        {L"[add 1 []]", CXEKFunction::kNotAList},
        {L"[add 1]", CXEKExprNode::kBadCount},
        {L"[sub 1 2 3]", CXEKExprNode::kBadCount},
        {L"[if x]", CXEKExprNode::kBadCount},
        {L"[if x 1 2 3]", CXEKExprNode::kBadCount},
        {L"[cond x 1 y]", CXEKExprNode::kBadCount},
        {L"[set x]", CXEKExprNode::kBadCount},
        {L"[abs]", CXEKExprNode::kNoOperands},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        // The list stays with the test, which passes it by reference and frees it at the end of
        // the round.
        std::unique_ptr<CBracketList> list(List(c.text));
        ASSERT_NE(list, nullptr);
        CXEKExprNode* node = nullptr;
        EXPECT_EQ(function->ParseExpression(*list, &node), c.status);
        // A node comes back exactly when the status is 0; after a failure the pointer is still
        // null.
        EXPECT_EQ(node != nullptr, c.status == 0);
    }
}

// A Function that does not compile keeps its status and never runs.
TEST_F(FunctionTest, CompileStatuses)
{
    // Names are compared without regard to case, so "Add" collides with the operator add, [r R]
    // repeats an argument, and a local R repeats the argument r. One bad expression refuses the
    // whole Function, even when the one before it is valid, as in the last row.
    const struct {
        const wchar_t* name;
        const wchar_t* args;
        const wchar_t* locals;
        std::vector<const wchar_t*> expressions;
        int status;
    } cases[] = {
        {L"ok_1", L"[r g b]", L"[t]", {L"[set t r]"}, 0},
        {L"Add", L"[r]", nullptr, {L"[set r 1]"}, CXEKFunction::kNameIsOperator},
        {L"", L"[r]", nullptr, {L"[set r 1]"}, CXEKFunction::kEmptyName},
        {L"1st", L"[r]", nullptr, {L"[set r 1]"}, CXEKFunction::kNameStartsWithDigit},
        {L"a-b", L"[r]", nullptr, {L"[set r 1]"}, CXEKFunction::kNameCharacters},
        {L"f", L"[r R]", nullptr, {L"[set r 1]"}, CXEKFunction::kArgumentsFailed},
        {L"f", L"[r [g]]", nullptr, {L"[set r 1]"}, CXEKFunction::kArgumentsFailed},
        {L"f", L"[r 2g]", nullptr, {L"[set r 1]"}, CXEKFunction::kArgumentsFailed},
        {L"f", L"[r]", L"[R]", {L"[set r 1]"}, CXEKFunction::kLocalsFailed},
        {L"f", L"[r]", L"[t.u]", {L"[set r 1]"}, CXEKFunction::kLocalsFailed},
        {L"f", L"[r]", nullptr, {}, CXEKFunction::kNoExpression},
        {L"f", L"[r]", nullptr, {L"[set r 1]", L"[5 r]"}, CXEKFunction::kExpressionFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        auto function = MakeFunction(c.name, c.args, c.locals, c.expressions);
        // A fresh Function has a status of its own, neither success nor one of the errors, so a
        // Function that was never compiled can be told from a refused one.
        EXPECT_EQ(function->status, CXEKFunction::kNotCompiled);
        EXPECT_EQ(function->Compile(m_part.get()), c.status);
        EXPECT_EQ(function->status, c.status);
        std::vector<double> lanes(2, 0.25);
        // One pointer for each argument, so the channel count is right and the run can only fail
        // because of the status. The pointers share one array, which is enough here, since the
        // values matter only when nothing is written.
        std::vector<double*> channels(static_cast<size_t>(function->GetInOutArgCount()), lanes.data());
        EXPECT_EQ(function->RunOverArrays(channels.data(), function->GetInOutArgCount(), lanes.size()), c.status);
        if (c.status != 0) {
            // A refused run leaves the caller's samples alone: the 0.25 is still there, although
            // the expression would have stored 1.
            EXPECT_EQ(lanes[0], 0.25);
        }
    }
    auto function = MakeFunction(L"f", L"[r]", nullptr, {L"[set r 1]"});
    EXPECT_EQ(function->Compile(nullptr), CXEKFunction::kNoContainer);
    // A machine can be created for a Function that failed to compile; the run is what refuses it.
    CXEKExprMachine* machine = XEKCreateExprMachine(function.get(), 4);
    EXPECT_EQ(function->Run(machine), CXEKFunction::kNoContainer);
    // The missing machine is reported ahead of the compile status, which is kNoContainer at this
    // point.
    EXPECT_EQ(function->Run(nullptr), EngineResult::kInvalidArgument);
    XEKDeleteExprMachine(machine);
    // A machine without lanes is not created.
    EXPECT_EQ(XEKCreateExprMachine(function.get(), 0), nullptr);
}

TEST_F(FunctionTest, ArgumentsAreBoundByType)
{
    auto function = MakeFunction(L"f", L"[r]", L"[t]", {L"[set r 1]"});
    ASSERT_EQ(function->Compile(m_part.get()), 0);
    CXEKExprMachine* machine = XEKCreateExprMachine(function.get(), 4);
    // One value for each of the machine's four lanes.
    double lanes[4] = {};
    // Variables are bound with kXEKInt, as the fixture's Run does; the other integer code is
    // refused for an argument.
    const CXEKExprValue real = Bound(kXEKReal, lanes), integer = Bound(kXEKInteger, lanes),
                        empty = Bound(kXEKReal, nullptr);
    // Slot 1 is the argument r and slot 2 the local t, and both accept a binding. Slot 0 and slot
    // 3 lie just outside the numbering. A null value gets the same code as a bad slot, while a
    // value without lanes has its own.
    EXPECT_EQ(machine->SetArgument(1, &real), 0);
    EXPECT_EQ(machine->SetArgument(2, &real), 0);
    EXPECT_EQ(machine->SetArgument(3, &real), CXEKExprMachine::kBadSlot);
    EXPECT_EQ(machine->SetArgument(0, &real), CXEKExprMachine::kBadSlot);
    EXPECT_EQ(machine->SetArgument(1, nullptr), CXEKExprMachine::kBadSlot);
    EXPECT_EQ(machine->SetArgument(1, &integer), CXEKExprMachine::kBadArgumentType);
    EXPECT_EQ(machine->SetArgument(1, &empty), CXEKExprMachine::kEmptyArgument);
    XEKDeleteExprMachine(machine);
}

// Over more samples than one pass holds, every sample is computed and
// locals start from zero in each pass.
TEST_F(FunctionTest, RunOverArraysCoversEverySample)
{
    // t starts at 0 and becomes 1, so r is multiplied by 1 * 2. If t kept its value into the
    // second pass it would be 2 there, and r would come out four times as large instead of twice.
    auto function = MakeFunction(L"f", L"[r g]", L"[t]",
                                 {L"[set t [add t 1.0]]", L"[set r [mul r t 2]]", L"[set g [min [max g 0.0] 0.5]]"});
    ASSERT_EQ(function->Compile(m_part.get()), 0);
    // Two full passes and a last one of 37 samples, so both the step from pass to pass and the
    // shorter end are covered.
    const size_t count = CXEKFunction::kLanesPerPass * 2 + 37;
    std::vector<double> r(count), g(count);
    for (size_t k = 0; k < count; ++k) {
        r[k] = static_cast<double>(k);
        // Runs through -0.5 to 1.0 in steps of 0.25, so that samples fall below, inside and above
        // the range 0 to 0.5 that the expression clamps to.
        g[k] = static_cast<double>(k % 7) / 4.0 - 0.5;
    }
    double* channels[] = {r.data(), g.data()};
    ASSERT_EQ(function->RunOverArrays(channels, 2, count), 0);
    for (size_t k = 0; k < count; ++k) {
        // Exact comparison works here: whole numbers and quarters, doubled or clamped, have an
        // exact form as doubles.
        ASSERT_EQ(r[k], 2.0 * static_cast<double>(k)) << k;
        ASSERT_EQ(g[k], std::min(std::max(static_cast<double>(k % 7) / 4.0 - 0.5, 0.0), 0.5)) << k;
    }
    // The number of channels has to match the number of arguments, and r alone is refused. No
    // samples at all is a success with nothing to do.
    EXPECT_EQ(function->RunOverArrays(channels, 1, count), EngineResult::kInvalidArgument);
    EXPECT_EQ(function->RunOverArrays(channels, 2, 0), 0);
}

// Functions call Functions found by name along the resource chain; the
// callee works on the caller's operands in place.
TEST_F(FunctionTest, FunctionsCallFunctions)
{
    // The Functions with the IDs 3 to 7 are there for the failures checked further down. main
    // calls half once as HALF, so the lookup by name has to ignore case.
    auto part =
        LoadPart(VelmResPartXml("<Functions>"
                                "<Function ID='1' Name='half'><InOutArgs>[v]</InOutArgs>"
                                "<Expression>[set v [mul v 0.5]]</Expression></Function>"
                                "<Function ID='2' Name='main'><InOutArgs>[r g]</InOutArgs>"
                                "<Expression>[HALF r]</Expression><Expression>[half g]</Expression>"
                                "<Expression>[set g [add g 1.0]]</Expression></Function>"
                                "<Function ID='3' Name='wrongcount'><InOutArgs>[r]</InOutArgs>"
                                "<Expression>[half r r]</Expression></Function>"
                                "<Function ID='4' Name='haslocal'><InOutArgs>[v]</InOutArgs><LocalVars>[t]</LocalVars>"
                                "<Expression>[set t v]</Expression></Function>"
                                "<Function ID='5' Name='callslocal'><InOutArgs>[v]</InOutArgs>"
                                "<Expression>[haslocal v]</Expression></Function>"
                                "<Function ID='6' Name='broken'><InOutArgs>[v]</InOutArgs>"
                                "<Expression>[add v]</Expression></Function>"
                                "<Function ID='7' Name='callsbroken'><InOutArgs>[v]</InOutArgs>"
                                "<Expression>[broken v]</Expression></Function>"
                                "</Functions>"),
                 0x102);
    auto* main = Find<CXEKFunction>(*part, 2, kXEKKindFunction);
    ASSERT_NE(main, nullptr);
    // Compiled during the load, so the test calls Compile nowhere.
    ASSERT_EQ(main->status, 0);
    std::vector<double> r{1.0, 4.0}, g{2.0, -2.0};
    double* channels[] = {r.data(), g.data()};
    ASSERT_EQ(main->RunOverArrays(channels, 2, 2), 0);
    // half turns r from 1, 4 into 0.5, 2. It also turns g from 2, -2 into 1, -1, and the last
    // expression adds 1, which gives 2, 0. The results arrive in r and g themselves, as callee and
    // caller write to the same lanes.
    EXPECT_EQ(r, (std::vector<double>{0.5, 2.0}));
    EXPECT_EQ(g, (std::vector<double>{2.0, 0.0}));

    auto* wrong = Find<CXEKFunction>(*part, 3, kXEKKindFunction);
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(wrong->status, CXEKFunction::kExpressionFailed);
    // The status only says that an expression failed. Parsing the same text again within this
    // Function brings out the exact reason.
    std::unique_ptr<CBracketList> list(List(L"[half r r]"));
    CXEKExprNode* node = nullptr;
    EXPECT_EQ(wrong->ParseExpression(*list, &node), CXEKExprNode::kWrongArgumentCount);

    // A callee sees only its arguments: its locals are an orderly error.
    double lane = 1.0;
    double* one[] = {&lane};
    auto* callsLocal = Find<CXEKFunction>(*part, 5, kXEKKindFunction);
    ASSERT_NE(callsLocal, nullptr);
    EXPECT_EQ(callsLocal->RunOverArrays(one, 1, 1), kBadVariable);
    // A callee that did not compile fails its caller with its status.
    auto* callsBroken = Find<CXEKFunction>(*part, 7, kXEKKindFunction);
    ASSERT_NE(callsBroken, nullptr);
    // A broken callee does not stop the caller from compiling; its status is looked at when the
    // call is made.
    EXPECT_EQ(callsBroken->status, 0);
    EXPECT_EQ(callsBroken->RunOverArrays(one, 1, 1), CXEKFunction::kExpressionFailed);
}

// A call may name a Function read after the caller, in the same part or in
// a later part of the same resource set: Functions compile once all of them
// are read.
TEST_F(FunctionTest, CallsMayNameFunctionsReadLater)
{
    auto part = LoadPart(VelmResPartXml("<Functions>"
                                        "<Function ID='1' Name='main'><InOutArgs>[v]</InOutArgs>"
                                        "<Expression>[twice v]</Expression><Expression>[other v]</Expression></Function>"
                                        "<Function ID='2' Name='twice'><InOutArgs>[v]</InOutArgs>"
                                        "<Expression>[set v [mul v 2.0]]</Expression></Function>"
                                        "<Function ID='3' Name='other'><InOutArgs>[v]</InOutArgs>"
                                        "<Expression>[set v [add v 1.0]]</Expression></Function>"
                                        "</Functions>"),
                         0x102);
    auto* main = Find<CXEKFunction>(*part, 1, kXEKKindFunction);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->status, 0);
    // 3 is doubled to 6 by the first call and raised to 7 by the second. In the other order the
    // result would be 8, so this checks the order of the statements as well.
    double lane = 3.0;
    double* one[] = {&lane};
    ASSERT_EQ(main->RunOverArrays(one, 1, 1), 0);
    EXPECT_EQ(lane, 7.0);

    // Across the parts of a set: the first part's Function calls one of the
    // second part.
    Write(L"/Doc_0/Res_A.xml", VelmResPartXml("<Functions><Function ID='11' Name='first'><InOutArgs>[v]</InOutArgs>"
                                              "<Expression>[second v]</Expression></Function></Functions>"));
    Write(L"/Doc_0/Res_B.xml", VelmResPartXml("<Functions><Function ID='12' Name='second'><InOutArgs>[v]</InOutArgs>"
                                              "<Expression>[set v [sub 0.0 v]]</Expression></Function></Functions>"));
    CXEKResourceSet set(nullptr, L"/Doc_0/", nullptr);
    set.SetContext(&m_context);
    const std::vector<CWideString> paths = {L"/Doc_0/Res_A.xml", L"/Doc_0/Res_B.xml"};
    // Remembers how many messages there are already, so that only those of this load are looked
    // at. None may be added: a callee that is read later must not leave a warning.
    const int before = m_context.GetDiagLog().GetCount();
    ASSERT_EQ(set.LoadParts(&paths), 0);
    EXPECT_EQ(DescribeFrom(before), L"");
    // The lookup returns a general resource. If it were of another type, the cast would give null
    // and stop the test at the next line.
    auto* first = dynamic_cast<CXEKFunction*>(set.FindResource(11, kXEKKindFunction));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->status, 0);
    ASSERT_EQ(first->RunOverArrays(one, 1, 1), 0);
    // The lane still holds the 7 from the first half of the test, and second turns it into 0 - 7.
    EXPECT_EQ(lane, -7.0);
}

// A Function that reaches itself again, directly, through another or from
// inside an operand, is refused when it compiles: every Function of the
// cycle, whatever order they were read in. One that only calls into a
// cycle compiles and fails with the callee's status when it runs.
TEST_F(FunctionTest, CallCyclesAreRefused)
{
    // Filled with the messages of the load, which are searched for the warning below.
    std::wstring log;
    auto part = LoadPart(VelmResPartXml("<Functions>"
                                        "<Function ID='1' Name='self'><InOutArgs>[v]</InOutArgs>"
                                        "<Expression>[set v [add v 1.0]]</Expression>"
                                        "<Expression>[self v]</Expression></Function>"
                                        "<Function ID='2' Name='ping'><InOutArgs>[v]</InOutArgs>"
                                        "<Expression>[pong v]</Expression></Function>"
                                        "<Function ID='3' Name='pong'><InOutArgs>[v]</InOutArgs>"
                                        "<Expression>[PING v]</Expression></Function>"
                                        "<Function ID='4' Name='tri1'><InOutArgs>[v]</InOutArgs>"
                                        "<Expression>[if [gt v 0.5] [tri2 v] [set v 1.0]]</Expression></Function>"
                                        "<Function ID='5' Name='tri2'><InOutArgs>[v]</InOutArgs>"
                                        "<Expression>[tri3 v]</Expression></Function>"
                                        "<Function ID='6' Name='tri3'><InOutArgs>[v]</InOutArgs>"
                                        "<Expression>[tri1 v]</Expression></Function>"
                                        "<Function ID='7' Name='outer'><InOutArgs>[v]</InOutArgs>"
                                        "<Expression>[ping v]</Expression></Function>"
                                        "</Functions>"),
                         0x102, 16, &log);
    // The rows 1 to 6 are members of a cycle. The Function with ID 7 calls ping without being
    // reached from it, so it compiles, but its run ends with the code of ping.
    const struct {
        int32_t id;
        int status;
    } cases[] = {{1, CXEKFunction::kCallsItself}, {2, CXEKFunction::kCallsItself}, {3, CXEKFunction::kCallsItself},
                 {4, CXEKFunction::kCallsItself}, {5, CXEKFunction::kCallsItself}, {6, CXEKFunction::kCallsItself},
                 {7, 0}};
    // Shared by the rows and expected to stay 0. The Function self would add 1 before it calls
    // itself, so an unchanged lane proves that the run stops before the first statement.
    double lane = 0.0;
    double* one[] = {&lane};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* function = Find<CXEKFunction>(*part, c.id, kXEKKindFunction);
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->status, c.status);
        EXPECT_EQ(function->RunOverArrays(one, 1, 1), CXEKFunction::kCallsItself);
        EXPECT_EQ(lane, 0.0);
    }
    // Each refused Function is a warning of the load.
    EXPECT_NE(log.find(L"3085"), std::wstring::npos) << log;
    auto* self = Find<CXEKFunction>(*part, 1, kXEKKindFunction);
    // Compiling a second time gives the same answer; the status left by the first attempt does not
    // change the outcome.
    EXPECT_EQ(self->Compile(part.get()), CXEKFunction::kCallsItself);

    // A Function edited into a cycle is refused when compiled again; its
    // caller, compiled before, then fails with its status.
    auto leafPart = LoadPart(VelmResPartXml("<Functions>"
                                            "<Function ID='8' Name='leaf'><InOutArgs>[v]</InOutArgs>"
                                            "<Expression>[set v [add v 1.0]]</Expression></Function>"
                                            "<Function ID='9' Name='caller'><InOutArgs>[v]</InOutArgs>"
                                            "<Expression>[leaf v]</Expression></Function>"
                                            "</Functions>"),
                             0x102);
    auto* leaf = Find<CXEKFunction>(*leafPart, 8, kXEKKindFunction);
    auto* caller = Find<CXEKFunction>(*leafPart, 9, kXEKKindFunction);
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(caller, nullptr);
    // A working run before the edit: leaf raises the lane from 0 to 1. It shows that the failure
    // at the end comes from the edit and not from the way the two were loaded.
    ASSERT_EQ(caller->RunOverArrays(one, 1, 1), 0);
    EXPECT_EQ(lane, 1.0);
    // The change has no effect on the status until Compile is called. caller already calls leaf,
    // so this statement closes the circle.
    leaf->expression->push_back(List(L"[caller v]"));
    EXPECT_EQ(leaf->Compile(leafPart.get()), CXEKFunction::kCallsItself);
    EXPECT_EQ(caller->RunOverArrays(one, 1, 1), CXEKFunction::kCallsItself);
}

// Calls nest only so deep: a chain of Functions, each calling the next one
// (read after it), runs through 64 calls and stops with a code at the 65th
// instead of exhausting the stack.
TEST_F(FunctionTest, CallDepthIsLimited)
{
    // With the limit at 64 this is 65, so the chain runs from f0 to f65. Starting at f0 takes 65
    // nested calls to reach the end, starting at f1 takes 64.
    constexpr int kLast = CXEKExprMachine::kMaxCallDepth + 1;
    std::string functions;
    for (int n = 0; n <= kLast; ++n) {
        // Each Function only passes v on, and the last one adds 1. The lane therefore tells
        // whether the end of the chain was reached.
        const std::string body =
            n < kLast ? "[f" + std::to_string(n + 1) + " v]" : std::string("[set v [add v 1.0]]");
        functions += "<Function ID='" + std::to_string(n + 1) + "' Name='f" + std::to_string(n) +
                     "'><InOutArgs>[v]</InOutArgs><Expression>" + body + "</Expression></Function>";
    }
    auto part = LoadPart(VelmResPartXml("<Functions>" + functions + "</Functions>"), 0x102);
    const struct {
        int first; // the Function the run starts from
        int status;
        double lane;
    } cases[] = {{1, 0, 1.0}, {0, CXEKExprMachine::kCallTooDeep, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // IDs start at 1 while the names start at f0, hence the offset.
        auto* function = Find<CXEKFunction>(*part, c.first + 1, kXEKKindFunction);
        ASSERT_NE(function, nullptr);
        // Even the chain that is too deep compiles, because the depth is counted while running.
        EXPECT_EQ(function->status, 0);
        double lane = 0.0;
        double* one[] = {&lane};
        EXPECT_EQ(function->RunOverArrays(one, 1, 1), c.status);
        // For f0 the lane stays 0: the run stops at the call of f65, the only Function in the
        // chain that writes.
        EXPECT_EQ(lane, c.lane);
    }
}

// Functions are written back with their name, lists and expressions and
// compile again when read.
TEST_F(FunctionTest, FunctionsAreWrittenBack)
{
    std::string text;
    // Mix has an argument list, a local and two expressions, one of them nested, so each part of a
    // Function has something to lose on the way through the writer.
    auto part = RoundTrip("<Functions><Function ID='30' Name='Mix'><InOutArgs>[r g b]</InOutArgs>"
                          "<LocalVars>[t]</LocalVars><Expression>[set t r]</Expression>"
                          "<Expression>[set r [if [gt b 0.5] b t]]</Expression></Function></Functions>",
                          0x102, 16, &text);
    // Compares the exact text, so the order of the elements and the spacing inside the lists
    // count. The attributes come back in double quotes, although they were given in single ones.
    EXPECT_NE(text.find("<Function ID=\"30\" Name=\"Mix\"><InOutArgs>[r g b]</InOutArgs><LocalVars>[t]</LocalVars>"
                        "<Expression>[set t r]</Expression><Expression>[set r [if [gt b 0.5] b t]]</Expression>"
                        "</Function>"),
              std::string::npos)
        << text;
    auto* function = Find<CXEKFunction>(*part, 30, kXEKKindFunction);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->status, 0);
    auto* element = static_cast<CXEKFunctionElement*>(function->QueryInterface(kXEKIdElementInterfaceId));
    ASSERT_NE(element, nullptr);
    // Both calls pass no writer. With 1 the profile is refused before the missing writer matters;
    // with 16, the number the round trip uses as well, the profile passes and the null pointer is
    // what is reported.
    EXPECT_EQ(element->Save(nullptr, 1), CXEKFunctionElement::kWrongProfile);
    EXPECT_EQ(element->Save(nullptr, 16), EngineResult::kInvalidArgument);
}

// A shading's colours go through a real Function: this one swaps red and
// blue, so a red-to-blue gradient draws blue to red.
TEST_F(FunctionTest, AxialShadingRunsTheFunction)
{
    // t keeps the old red while r is overwritten with blue; without it both channels would end up
    // with the same value. The gradient spans 64 units, the width of the device created below, so
    // its ends fall on the first and last columns.
    auto part = LoadPart(VelmResPartXml("<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='8'/></ColorSpaces>"
                                        "<Functions><Function ID='30' Name='swap'><InOutArgs>[r g b]</InOutArgs>"
                                        "<LocalVars>[t]</LocalVars><Expression>[set t r]</Expression>"
                                        "<Expression>[set r b]</Expression><Expression>[set b t]</Expression>"
                                        "</Function></Functions>"
                                        "<Shadings><AxialShd ID='9' StartPoint='0 0' EndPoint='64 0'>"
                                        "<ColorSpace>1</ColorSpace><Function>30</Function>"
                                        "<StartColor Value='R 255 0 0'/><EndColor Value='R 0 0 255'/></AxialShd>"
                                        "</Shadings>"),
                         0x102);
    auto* axial = Find<CXEKAxialShading>(*part, 9, kXEKKindShading);
    ASSERT_NE(axial, nullptr);
    // Turns the references by ID into pointers. This has to come before Draw, and the check after
    // it makes sure that the Function was really found and the gradient is not drawn without it.
    axial->ResolveResources(part.get());
    ASSERT_NE(axial->functionResource, nullptr);
    CCallLogDevice device(64, 8);
    axial->Draw(&device, CFloatMatrix(), nullptr);
    // The start colour is red, so blue on the left shows that the Function was applied. A channel
    // changes by about 4 levels from one column to the next (255 / 64), so a tolerance of 8 allows
    // for a shift of two columns.
    EXPECT_TRUE(NearColor(device.target.At(0, 4), 0xFF0000FF, 8)) << std::hex << device.target.At(0, 4);
    EXPECT_TRUE(NearColor(device.target.At(63, 4), 0xFFFF0000, 8)) << std::hex << device.target.At(63, 4);
    // Half way, red and blue are about equal, at 0x7F and 0x80, and swapping them makes almost no
    // difference. This point checks that the colours between the ends are blended, with a little
    // more room than at the ends.
    EXPECT_TRUE(NearColor(device.target.At(32, 4), 0xFF7F0080, 12)) << std::hex << device.target.At(32, 4);
}

}  // namespace ORVIA_UNITY_ID
