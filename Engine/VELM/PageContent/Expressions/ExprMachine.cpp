/*
 * Evaluates expression trees over arrays of lanes: XEKEvalNode gathers a node's operands, then
 * hands them to an operator or runs a called function's body on them. XEKApplyOperator sends if,
 * cond and set to routines that can evaluate deferred operands under lane masks; the rest pass
 * XEKCheckOperandTypes, which settles a working type, and XEKEvalOperator, which runs the loops.
 * The machine owns the variable slots, a stack of temporaries above them, and pools of reusable
 * buffers and masks. XEKEvalNode marks that stack on entry and releases to the mark on exit, so a
 * pointer to a temporary is good only until then.
 */
#include "Engine/VELM/PageContent/Expressions/ExprMachine.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Engine/VELM/PageContent/Expressions/Function.h"

using namespace XEKExprEval;
using EngineResult::Propagate;

namespace {

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// An integer is a number that may still turn into int or real. It is held as int32, so int and
// integer can share a buffer and be relabelled without touching the lanes.
bool IsIntLanes(int type) { return type == kXEKInt || type == kXEKInteger; }

// No type needs more than eight bytes, which is why a buffer of one double per lane serves them
// all.
size_t LaneSize(int type) { return type == kXEKBool ? 1 : IsIntLanes(type) ? 4 : 8; }

// Reals become int32 saturating at the ends; NaN becomes 0.
int32_t ToInt(double value)
{
    // NaN and out-of-range values are caught before the cast, which would be undefined for them.
    // Inside the range the cast drops the fraction, so -2.7 becomes -2.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return kIntMax;
    if (value <= -2147483648.0)
        return kIntMin;
    return static_cast<int32_t>(value);
}

// Nothing checks T against the value's type, so the caller must match them: uint8_t for bool,
// int32_t for int and integer, double for real.
template <class T>
T* Lanes(const CXEKExprValue* value)
{
    return static_cast<T*>(value->lanes);
}

// A null mask means that all n lanes are active; testing for it once keeps that loop free of a
// check per lane.
template <class F>
inline void ForLanes(size_t n, const uint8_t* mask, F f)
{
    if (mask == nullptr) {
        for (size_t i = 0; i < n; ++i)
            f(i);
    } else {
        for (size_t i = 0; i < n; ++i)
            if (mask[i] != 0)
                f(i);
    }
}

// Returns a pooled mask to its machine when the scope ends.
class CMaskHolder {
public:
    // The mask arrives with arbitrary contents, and Get gives null when allocation failed, so it
    // has to be tested first and then filled completely.
    explicit CMaskHolder(CXEKExprMachine* machine) : m_machine(machine), m_mask(machine->NewMask()) {}
    ~CMaskHolder()
    {
        if (m_mask != nullptr)
            m_machine->FreeMask(std::move(m_mask));
    }
    CMaskHolder(const CMaskHolder&) = delete;
    CMaskHolder& operator=(const CMaskHolder&) = delete;
    uint8_t* Get() const { return m_mask.get(); }

private:
    CXEKExprMachine* m_machine;
    std::unique_ptr<uint8_t[]> m_mask;
};

// Adding as unsigned makes overflow wrap, where signed overflow would be undefined: 2147483647 + 1
// gives -2147483648.
int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Two int32 factors can't overflow 64 bits; the low 32 bits of the product are kept, so 65536 *
// 65536 gives 0.
int32_t WrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) * static_cast<int64_t>(b)));
}
// Division by zero gives 0 and INT_MIN / -1 gives INT_MIN, so no lane is
// ever undefined.
int32_t SafeDiv(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return WrapSub(0, a);
    return a / b;
}
// A remainder against -1 is 0 for any number, so answering directly is exact and avoids the
// undefined INT_MIN % -1. Otherwise the sign follows the dividend: -7 and 3 give -1.
int32_t SafeMod(int32_t a, int32_t b) { return b == 0 || b == -1 ? 0 : a % b; }
// A negative count leaves the value as it is. Counts from 32 up are answered by hand, because C++
// leaves such shifts undefined.
int32_t ShiftLeft(int32_t a, int32_t b)
{
    if (b < 0)
        return a;
    return b >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a) << b);
}
int32_t ShiftRight(int32_t a, int32_t b)
{
    if (b < 0)
        return a;
    if (b >= 32)
        return a < 0 ? -1 : 0;
    // A negative value is shifted through its complement, which rounds down without shifting a
    // negative number: for a = -5 and b = 1, ~a is 4, 4 >> 1 is 2, and ~2 is -3.
    return a >= 0 ? a >> b : ~(~a >> b);
}
// INT_MIN has no positive counterpart in int32; the wrapping subtraction gives it back unchanged.
int32_t IntAbs(int32_t a) { return a < 0 ? WrapSub(0, a) : a; }

// The operand converted to type: the value itself when its lanes already
// have that form, else a temporary. Variables are never retyped by a read:
// an untyped one reads as zeros, an int read as real is copied.
int Coerce(const XEKEvalContext& context, CXEKExprValue*& value, int type)
{
    CXEKExprMachine& machine = *context.machine;
    // A deferred value is evaluated in place, and clearing its node first means it runs once. An
    // integer request goes on as untyped so the expression can settle on its own type; the outcome
    // may therefore differ from the request, and callers that need a certain type check it
    // afterwards.
    if (value->type == kXEKDeferred) {
        value->type = type == kXEKInteger ? kXEKUntyped : type;
        const CXEKExprNode* node = value->deferred;
        value->deferred = nullptr;
        if (value->type != kXEKUntyped && machine.Allocate(value, value->type) != EngineResult::kOk)
            return EngineResult::kOutOfMemory;
        return XEKEvalNode(node, context, value);
    }
    // An untyped request accepts whatever is there. A typed value without lanes gets zeroed ones,
    // so after success the lanes can be read unless the value is untyped.
    if (type == kXEKUntyped || value->type == type || (IsIntLanes(value->type) && IsIntLanes(type))) {
        if (value->type != kXEKUntyped && value->lanes == nullptr)
            return machine.Allocate(value, value->type);
        return EngineResult::kOk;
    }
    const int from = value->type;
    // Bool converts neither to a number nor from one. An untyped source passes, skips the copy
    // loops and comes out as the zeros Allocate made.
    if (from != kXEKUntyped && (from == kXEKBool || type == kXEKBool || type == kXEKDeferred))
        return EngineResult::kFailed;
    CXEKExprValue* copy = machine.PushTemp();
    if (copy == nullptr || machine.Allocate(copy, type) != EngineResult::kOk)
        return EngineResult::kOutOfMemory;
    const size_t n = machine.GetLaneCount();
    if (from != kXEKUntyped && value->lanes != nullptr) {
        if (type == kXEKReal) {
            const int32_t* in = Lanes<int32_t>(value);
            double* out = Lanes<double>(copy);
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<double>(in[i]);
        } else {
            const double* in = Lanes<double>(value);
            int32_t* out = Lanes<int32_t>(copy);
            for (size_t i = 0; i < n; ++i)
                out[i] = ToInt(in[i]);
        }
    }
    // Only the caller's pointer is redirected, so the variable keeps its type and lanes. The copy
    // sits on the temporary stack and goes with the next release below it.
    value = copy;
    return EngineResult::kOk;
}

// A temporary of the literal's type with the literal in every lane.
CXEKExprValue* LiteralValue(CXEKExprMachine& machine, const XEKExprOperand& operand)
{
    CXEKExprValue* value = machine.PushTemp();
    // A whole number becomes integer, not int, so that it can widen next to a real operand; an int
    // stored into a real is a mismatch.
    const int type = operand.kind == kXEKOperandBool   ? kXEKBool
                     : operand.kind == kXEKOperandReal ? kXEKReal
                                                       : kXEKInteger;
    if (value == nullptr || machine.Allocate(value, type) != EngineResult::kOk)
        return nullptr;
    const size_t n = machine.GetLaneCount();
    if (type == kXEKBool)
        std::memset(value->lanes, operand.integer != 0 ? 1 : 0, n);
    else if (type == kXEKReal)
        std::fill_n(Lanes<double>(value), n, operand.real);
    else
        std::fill_n(Lanes<int32_t>(value), n, operand.integer);
    return value;
}

// A zero of the result's type into the lanes of mask.
int StoreZero(CXEKExprMachine& machine, CXEKExprValue* result, const uint8_t* mask)
{
    // An untyped result needs no zeros written, since Coerce already reads it as zeros.
    if (result == nullptr || result->type == kXEKUntyped)
        return EngineResult::kOk;
    // New lanes come zeroed from Allocate, and no lane held anything before, so the mask makes no
    // difference here.
    if (result->lanes == nullptr)
        return machine.Allocate(result, result->type);
    const size_t n = machine.GetLaneCount();
    switch (result->type) {
    case kXEKBool:
        ForLanes(n, mask, [&](size_t i) { Lanes<uint8_t>(result)[i] = 0; });
        break;
    case kXEKReal:
        ForLanes(n, mask, [&](size_t i) { Lanes<double>(result)[i] = 0.0; });
        break;
    default:
        ForLanes(n, mask, [&](size_t i) { Lanes<int32_t>(result)[i] = 0; });
        break;
    }
    return EngineResult::kOk;
}

// A branch of if or cond evaluated under mask and stored into result.
int EvalBranch(const XEKEvalContext& outer, CXEKExprValue* operand, const uint8_t* mask, CXEKExprValue* result)
{
    XEKEvalContext context = outer;
    context.mask = mask;
    CXEKExprMachine& machine = *context.machine;
    // Without a result a deferred branch still runs, for the stores a nested set may make; an
    // operand that is already evaluated has nothing left to do.
    if (operand->type == kXEKDeferred && result == nullptr)
        return XEKEvalNode(operand->deferred, context, nullptr);
    if (result == nullptr)
        return EngineResult::kOk;
    const size_t mark = machine.Mark();
    CXEKExprValue* value = operand;
    int status = EngineResult::kOk;
    if (value->type == kXEKDeferred) {
        // A fresh temporary per branch: a deferred operand is evaluated once
        // per use, under that use's mask.
        value = machine.PushTemp();
        if (value == nullptr)
            status = EngineResult::kOutOfMemory;
        else {
            value->type = kXEKDeferred;
            value->deferred = operand->deferred;
            // An integer result asks for an untyped value, so an int expression can come back as
            // int and Store can then turn the result into int.
            status = Coerce(context, value, result->type == kXEKInteger ? kXEKUntyped : result->type);
        }
    }
    if (status == EngineResult::kOk)
        status = machine.Store(result, value, mask);
    // Frees the branch value and its conversion copies. The result was pushed before the mark and
    // keeps its lanes.
    machine.ReleaseTo(mark);
    return status;
}

// Evaluates the condition, then the branches that have lanes to fill. With no outer mask,
// condition 1 1 0 0 runs both branches, each under its own half, while 1 1 1 1 runs the first
// branch alone and unmasked.
int ApplyIf(const XEKEvalContext& context, CXEKExprValue** operands, int count, CXEKExprValue* result)
{
    CXEKExprMachine& machine = *context.machine;
    CXEKExprValue* condition = operands[0];
    if (Coerce(context, condition, kXEKBool) != EngineResult::kOk || condition->type != kXEKBool)
        return kIfCondition;
    CMaskHolder yes(&machine);
    CMaskHolder no(&machine);
    if (yes.Get() == nullptr || no.Get() == nullptr)
        return EngineResult::kOutOfMemory;
    size_t yesCount = 0;
    size_t noCount = 0;
    if (const int split = machine.SplitMask(condition, context.mask, yes.Get(), no.Get(), &yesCount, &noCount);
        split != EngineResult::kOk)
        return split;
    CXEKExprValue* otherwise = count == 3 ? operands[2] : nullptr;
    // An outer mask rules out the unmasked shortcut even when its lanes agree, since that would
    // overwrite lanes outside the mask. If no lane is active, both counts are 0 and neither branch
    // runs.
    if ((yesCount != 0 && noCount != 0) || context.mask != nullptr) {
        if (yesCount != 0)
            if (const int r = EvalBranch(context, operands[1], yes.Get(), result); r != EngineResult::kOk)
                return Propagate(r, kIfThen);
        if (noCount != 0) {
            if (otherwise != nullptr) {
                if (const int r = EvalBranch(context, otherwise, no.Get(), result); r != EngineResult::kOk)
                    return Propagate(r, kIfElse);
            } else if (StoreZero(machine, result, no.Get()) != EngineResult::kOk) {
                return kIfElseZero;
            }
        }
        return EngineResult::kOk;
    }
    // The lanes all agree and no mask applies, so a single branch runs with a null mask and skips
    // the test per lane.
    if (yesCount != 0 || otherwise != nullptr) {
        const int r = EvalBranch(context, yesCount != 0 ? operands[1] : otherwise, nullptr, result);
        return Propagate(r, kIfOneBranch);
    }
    // The condition is false everywhere and there is no third operand: the whole result is zeroed
    // so that it keeps nothing from an earlier use.
    return StoreZero(machine, result, nullptr) == EngineResult::kOk ? EngineResult::kOk : kIfZero;
}

// Gives each lane to the first test that is true for it. With tests 1 0 0 0 and then 1 1 0 0, the
// first value fills lane 0, the second lane 1, and lanes 2 and 3 go on to the next pair.
int ApplyCond(const XEKEvalContext& context, CXEKExprValue** operands, int count, CXEKExprValue* result)
{
    CXEKExprMachine& machine = *context.machine;
    CMaskHolder open(&machine);
    CMaskHolder yes(&machine);
    CMaskHolder no(&machine);
    if (open.Get() == nullptr || yes.Get() == nullptr || no.Get() == nullptr)
        return EngineResult::kOutOfMemory;
    const size_t n = machine.GetLaneCount();
    // The lanes no test has taken yet; null while that is every lane.
    const uint8_t* remaining = context.mask;
    for (int pair = 0; pair + 1 < count; pair += 2) {
        // Later tests run under the open lanes alone, so a set inside a test does not act for
        // lanes that are already settled.
        XEKEvalContext testContext = context;
        testContext.mask = remaining;
        CXEKExprValue* test = operands[pair];
        if (Coerce(testContext, test, kXEKBool) != EngineResult::kOk || test->type != kXEKBool)
            return kCondTest;
        size_t yesCount = 0;
        size_t noCount = 0;
        if (machine.SplitMask(test, remaining, yes.Get(), no.Get(), &yesCount, &noCount) != EngineResult::kOk)
            return kCondSplit;
        // True in all lanes with no mask: the value is evaluated unmasked, and later pairs are not
        // evaluated at all.
        if (noCount == 0 && remaining == nullptr) {
            const int r = EvalBranch(context, operands[pair + 1], nullptr, result);
            return Propagate(r, kCondAll);
        }
        if (yesCount != 0)
            if (const int r = EvalBranch(context, operands[pair + 1], yes.Get(), result); r != EngineResult::kOk)
                return Propagate(r, kCondValue);
        if (noCount == 0)
            return EngineResult::kOk;
        // The open lanes need a buffer of their own, because SplitMask reads its mask again after
        // writing no; handing it no as the mask would spoil the count of false lanes.
        std::memcpy(open.Get(), no.Get(), n);
        remaining = open.Get();
    }
    // Lanes no test took read zero, masked or not, so the result never
    // keeps what an earlier use left in it.
    return StoreZero(machine, result, remaining) == EngineResult::kOk ? EngineResult::kOk : kCondZero;
}

// Works through target and value pairs in order. A deferred value is evaluated when its turn
// comes, so it sees earlier stores: setting a to 1 and then b to a + 1 gives b 2. The first
// failure ends the run, and stores already made stay.
int ApplySet(const XEKEvalContext& context, CXEKExprValue** operands, int count)
{
    CXEKExprMachine& machine = *context.machine;
    for (int pair = 0; pair + 1 < count; pair += 2) {
        CXEKExprValue* target = operands[pair];
        // A deferred target is a nested expression, which can't be stored into. An untyped
        // variable is accepted and takes its type from the value.
        if (target->type == kXEKDeferred || (target->lanes == nullptr && target->type != kXEKUntyped))
            return kSetTarget;
        const size_t mark = machine.Mark();
        CXEKExprValue* value = operands[pair + 1];
        int status = EngineResult::kOk;
        // The value is evaluated in a fresh temporary, leaving the operand slot deferred and
        // letting the release below free the result.
        if (value->type == kXEKDeferred) {
            CXEKExprValue* fresh = machine.PushTemp();
            if (fresh == nullptr) {
                status = EngineResult::kOutOfMemory;
            } else {
                fresh->type = kXEKDeferred;
                fresh->deferred = value->deferred;
                value = fresh;
                status = Propagate(Coerce(context, value, target->type), kSetValue);
            }
        }
        if (status == EngineResult::kOk)
            status = Propagate(machine.Store(target, value, context.mask), kSetStore);
        // Releasing after each pair, failed ones included, keeps a long set from piling up
        // temporaries.
        machine.ReleaseTo(mark);
        if (status != EngineResult::kOk)
            return status;
    }
    return EngineResult::kOk;
}

// The type check refuses deferred operands, so by now they have all been evaluated in order and
// just the last value is handed on. If that is untyped, the result stays as it was.
int ApplyProgn(const XEKEvalContext& context, CXEKExprValue** operands, int count, CXEKExprValue* result)
{
    CXEKExprValue* last = operands[count - 1];
    if (last->type == kXEKUntyped)
        return EngineResult::kOk;
    if (Coerce(context, last, result->type == kXEKInteger ? kXEKUntyped : result->type) != EngineResult::kOk)
        return kPrognConvert;
    return context.machine->Store(result, last, context.mask) == EngineResult::kOk ? EngineResult::kOk : kPrognStore;
}

// Lane loops of the numeric operators: a fold over the operands for the
// binary ones, one operand for the unary ones.
template <class T, class F>
void Fold(size_t n, const uint8_t* mask, T* out, CXEKExprValue* const* operands, int count, F f)
{
    // Folds from the left: 10, 3 and 2 under subtraction give (10 - 3) - 2 = 5. The operands must
    // all have lanes of T, which the coercion in XEKCheckOperandTypes provides.
    const T* first = Lanes<T>(operands[0]);
    // Two operands without a mask take a plain loop with the same results, saving the walk over
    // the operands in every lane.
    if (count == 2 && mask == nullptr) {
        const T* second = Lanes<T>(operands[1]);
        for (size_t i = 0; i < n; ++i)
            out[i] = f(first[i], second[i]);
        return;
    }
    ForLanes(n, mask, [&](size_t i) {
        T acc = first[i];
        for (int k = 1; k < count; ++k)
            acc = f(acc, Lanes<T>(operands[k])[i]);
        out[i] = acc;
    });
}

template <class T, class F>
void Map(size_t n, const uint8_t* mask, T* out, const CXEKExprValue* operand, F f)
{
    const T* in = Lanes<T>(operand);
    ForLanes(n, mask, [&](size_t i) { out[i] = f(in[i]); });
}

// Reads operands 0 and 1, so at least two must be given. The output is a byte of 0 or 1 whatever T
// is, the form SplitMask takes as a condition.
template <class T, class F>
void Compare(size_t n, const uint8_t* mask, uint8_t* out, CXEKExprValue* const* operands, F f)
{
    const T* a = Lanes<T>(operands[0]);
    const T* b = Lanes<T>(operands[1]);
    ForLanes(n, mask, [&](size_t i) { out[i] = f(a[i], b[i]) ? 1 : 0; });
}

// Unlike the int version, division by zero and logarithms out of range put infinities or NaN into
// the lanes, and the operator still reports success.
int EvalReal(int opcode, size_t n, const uint8_t* mask, CXEKExprValue* const* o, int count, double* out)
{
    switch (opcode) {
    case kXEKOpAdd:
        Fold<double>(n, mask, out, o, count, [](double a, double b) { return a + b; });
        break;
    case kXEKOpSub:
        Fold<double>(n, mask, out, o, count, [](double a, double b) { return a - b; });
        break;
    case kXEKOpMul:
        Fold<double>(n, mask, out, o, count, [](double a, double b) { return a * b; });
        break;
    case kXEKOpDiv:
        Fold<double>(n, mask, out, o, count, [](double a, double b) { return a / b; });
        break;
    case kXEKOpMod:
        // The remainder takes the sign of the dividend, like the int version: for -7 and 3,
        // trunc(-2.33) is -2, and -7 + 6 gives -1.
        Fold<double>(n, mask, out, o, count, [](double a, double b) { return a - std::trunc(a / b) * b; });
        break;
    case kXEKOpAtan:
        // The first operand is y and the second x, so the quadrant is kept; the angle is in
        // radians.
        Fold<double>(n, mask, out, o, count, [](double a, double b) { return std::atan2(a, b); });
        break;
    case kXEKOpPow:
        Fold<double>(n, mask, out, o, count, [](double a, double b) { return std::pow(a, b); });
        break;
    case kXEKOpLog:
        // The base comes first: 2 and 8 give ln 8 / ln 2, about 3.
        Fold<double>(n, mask, out, o, count, [](double a, double b) { return std::log(b) / std::log(a); });
        break;
    case kXEKOpMin:
        // A comparison with NaN is false and keeps the first operand, so with NaN the outcome
        // depends on the order of the operands.
        Fold<double>(n, mask, out, o, count, [](double a, double b) { return b < a ? b : a; });
        break;
    case kXEKOpMax:
        Fold<double>(n, mask, out, o, count, [](double a, double b) { return b > a ? b : a; });
        break;
    case kXEKOpAbs:
        Map<double>(n, mask, out, o[0], [](double a) { return std::fabs(a); });
        break;
    case kXEKOpCeiling:
        Map<double>(n, mask, out, o[0], [](double a) { return std::ceil(a); });
        break;
    case kXEKOpFloor:
        Map<double>(n, mask, out, o[0], [](double a) { return std::floor(a); });
        break;
    case kXEKOpRound:
        // Halves go away from zero: 2.5 becomes 3.0 and -2.5 becomes -3.0. Passing through ToInt
        // holds the result to the int32 range and turns NaN into 0.
        Map<double>(n, mask, out, o[0],
                    [](double a) { return static_cast<double>(ToInt(a >= 0 ? a + 0.5 : a - 0.5)); });
        break;
    case kXEKOpTruncate:
        Map<double>(n, mask, out, o[0], [](double a) { return static_cast<double>(ToInt(a)); });
        break;
    case kXEKOpSqrt:
        Map<double>(n, mask, out, o[0], [](double a) { return std::sqrt(a); });
        break;
    case kXEKOpSin:
        Map<double>(n, mask, out, o[0], [](double a) { return std::sin(a); });
        break;
    case kXEKOpCos:
        Map<double>(n, mask, out, o[0], [](double a) { return std::cos(a); });
        break;
    case kXEKOpExp:
        Map<double>(n, mask, out, o[0], [](double a) { return std::exp(a); });
        break;
    case kXEKOpLn:
        Map<double>(n, mask, out, o[0], [](double a) { return std::log(a); });
        break;
    case kXEKOpReal:
        Map<double>(n, mask, out, o[0], [](double a) { return a; });
        break;
    default:
        // Operators without a real form, such as and, or and xor, end here; XEKEvalOperator may
        // replace the code with one of the operator's own.
        return kUnhandledType;
    }
    return EngineResult::kOk;
}

int EvalInt(int opcode, size_t n, const uint8_t* mask, CXEKExprValue* const* o, int count, int32_t* out)
{
    // Functions of reals on int lanes compute in real and truncate.
    auto viaReal = [&](double (*f)(double)) {
        // ToInt settles what int32 can't hold: the root of 10 gives 3, the root of -1 is NaN and
        // gives 0, and ln 0 is minus infinity and gives INT_MIN.
        Map<int32_t>(n, mask, out, o[0], [f](int32_t a) { return ToInt(f(static_cast<double>(a))); });
    };
    auto viaReal2 = [&](double (*f)(double, double)) {
        // Truncation follows every step of the fold, so with three operands the cut result of the
        // first two feeds the third.
        Fold<int32_t>(n, mask, out, o, count,
                      [f](int32_t a, int32_t b) { return ToInt(f(static_cast<double>(a), static_cast<double>(b))); });
    };
    switch (opcode) {
    case kXEKOpAdd:
        Fold<int32_t>(n, mask, out, o, count, WrapAdd);
        break;
    case kXEKOpSub:
        Fold<int32_t>(n, mask, out, o, count, WrapSub);
        break;
    case kXEKOpMul:
        Fold<int32_t>(n, mask, out, o, count, WrapMul);
        break;
    case kXEKOpDiv:
        Fold<int32_t>(n, mask, out, o, count, SafeDiv);
        break;
    case kXEKOpMod:
        Fold<int32_t>(n, mask, out, o, count, SafeMod);
        break;
    case kXEKOpMin:
        Fold<int32_t>(n, mask, out, o, count, [](int32_t a, int32_t b) { return b < a ? b : a; });
        break;
    case kXEKOpMax:
        Fold<int32_t>(n, mask, out, o, count, [](int32_t a, int32_t b) { return b > a ? b : a; });
        break;
    case kXEKOpAnd:
        Fold<int32_t>(n, mask, out, o, count, [](int32_t a, int32_t b) { return a & b; });
        break;
    case kXEKOpOr:
        Fold<int32_t>(n, mask, out, o, count, [](int32_t a, int32_t b) { return a | b; });
        break;
    case kXEKOpXor:
        Fold<int32_t>(n, mask, out, o, count, [](int32_t a, int32_t b) { return a ^ b; });
        break;
    case kXEKOpRsh:
        Fold<int32_t>(n, mask, out, o, count, ShiftRight);
        break;
    case kXEKOpLsh:
        Fold<int32_t>(n, mask, out, o, count, ShiftLeft);
        break;
    case kXEKOpNot:
        // Logical rather than bitwise, unlike and, or and xor on ints: 0 gives 1, and 5 gives 0.
        Map<int32_t>(n, mask, out, o[0], [](int32_t a) { return a == 0 ? 1 : 0; });
        break;
    case kXEKOpAbs:
        Map<int32_t>(n, mask, out, o[0], IntAbs);
        break;
    case kXEKOpCeiling:
    case kXEKOpFloor:
    case kXEKOpRound:
    case kXEKOpTruncate:
        // Ints have no fraction, so the four rounding operators copy the lanes.
        Map<int32_t>(n, mask, out, o[0], [](int32_t a) { return a; });
        break;
    case kXEKOpSqrt:
        // The lambda picks the double overload of std::sqrt and, having no captures, converts to
        // the plain function pointer that viaReal takes.
        viaReal([](double a) { return std::sqrt(a); });
        break;
    case kXEKOpSin:
        viaReal([](double a) { return std::sin(a); });
        break;
    case kXEKOpCos:
        viaReal([](double a) { return std::cos(a); });
        break;
    case kXEKOpExp:
        viaReal([](double a) { return std::exp(a); });
        break;
    case kXEKOpLn:
        viaReal([](double a) { return std::log(a); });
        break;
    case kXEKOpAtan:
        viaReal2([](double a, double b) { return std::atan2(a, b); });
        break;
    case kXEKOpPow:
        viaReal2([](double a, double b) { return std::pow(a, b); });
        break;
    case kXEKOpLog:
        viaReal2([](double a, double b) { return std::log(b) / std::log(a); });
        break;
    default:
        return kUnhandledType;
    }
    return EngineResult::kOk;
}

// Bytes are tested against zero instead of being combined bitwise, so trues held as 1 and 2 still
// give true under and, where 1 & 2 would be 0.
int EvalBool(int opcode, size_t n, const uint8_t* mask, CXEKExprValue* const* o, int count, uint8_t* out)
{
    switch (opcode) {
    case kXEKOpNot:
        Map<uint8_t>(n, mask, out, o[0], [](uint8_t a) -> uint8_t { return a != 0 ? 0 : 1; });
        break;
    case kXEKOpAnd:
        Fold<uint8_t>(n, mask, out, o, count,
                      [](uint8_t a, uint8_t b) -> uint8_t { return (a != 0 && b != 0) ? 1 : 0; });
        break;
    case kXEKOpOr:
        Fold<uint8_t>(n, mask, out, o, count,
                      [](uint8_t a, uint8_t b) -> uint8_t { return (a != 0 || b != 0) ? 1 : 0; });
        break;
    case kXEKOpXor:
        Fold<uint8_t>(n, mask, out, o, count,
                      [](uint8_t a, uint8_t b) -> uint8_t { return (a != 0) != (b != 0) ? 1 : 0; });
        break;
    default:
        return kUnhandledType;
    }
    return EngineResult::kOk;
}

int EvalComparison(int opcode, size_t n, const uint8_t* mask, CXEKExprValue* const* o, uint8_t* out)
{
    const int type = o[0]->type;
    // The argument carries the lane type and its value is unused. Both operands must have the form
    // of the first, as the type is read from that one alone.
    auto run = [&](auto tag) {
        using T = decltype(tag);
        switch (opcode) {
        case kXEKOpEq:
            Compare<T>(n, mask, out, o, [](T a, T b) { return a == b; });
            break;
        case kXEKOpNe:
            Compare<T>(n, mask, out, o, [](T a, T b) { return a != b; });
            break;
        case kXEKOpGt:
            Compare<T>(n, mask, out, o, [](T a, T b) { return a > b; });
            break;
        case kXEKOpGe:
            Compare<T>(n, mask, out, o, [](T a, T b) { return a >= b; });
            break;
        case kXEKOpLt:
            Compare<T>(n, mask, out, o, [](T a, T b) { return a < b; });
            break;
        // Stands for less-or-equal. Any opcode not listed above would run as that too, so the
        // caller's range check has to hold.
        default:
            Compare<T>(n, mask, out, o, [](T a, T b) { return a <= b; });
            break;
        }
    };
    if (type == kXEKReal)
        run(0.0);
    else if (IsIntLanes(type))
        run(int32_t{0});
    else if (type == kXEKBool)
        run(uint8_t{0});
    else
        return kUnhandledType;
    return EngineResult::kOk;
}

} // namespace

// An empty operand list is refused for operators and calls alike. A node with an operator is never
// treated as a call, and null operand nodes are looked for on the operator path; in a call,
// XEKEvalNode rejects them when it evaluates the operand.
int CXEKExprNode::CheckArity() const
{
    const int count = static_cast<int>(operands.size());
    if (count == 0)
        return kNoOperands;
    if (op != nullptr) {
        if (!XEKOperandCountFits(*op, count))
            return kBadCount;
        for (const XEKExprOperand& operand : operands)
            if (operand.kind == kXEKOperandNode && operand.node == nullptr)
                return kMissingOperand;
        return EngineResult::kOk;
    }
    if (called == nullptr)
        return kMissingFunction;
    return count == called->GetInOutArgCount() ? EngineResult::kOk : kWrongArgumentCount;
}

CXEKExprMachine::CXEKExprMachine(CXEKFunction* function, size_t lanes) : m_function(function), m_lanes(lanes)
{
    m_variables = function != nullptr ? function->GetVariableCount() : 0;
    // Variables are numbered from 1, so slot 0 is extra and temporaries start above the last
    // variable: with 3 variables, slots 1 to 3 are theirs and the first temporary is slot 4.
    m_slots.resize(static_cast<size_t>(m_variables) + 1);
}

// Binds a variable to the caller's lanes without copying them. The buffer must cover the machine's
// lane count and outlive its use here; a set on the variable writes straight into it, which is how
// results reach the caller.
int CXEKExprMachine::SetArgument(int slot, const CXEKExprValue* value)
{
    if (value == nullptr || slot < 1 || slot > m_variables)
        return kBadSlot;
    // An argument needs a settled type: integer is refused because it might have to widen to real,
    // and borrowed lanes can't be replaced.
    if (value->type != kXEKBool && value->type != kXEKInt && value->type != kXEKReal)
        return kBadArgumentType;
    if (value->lanes == nullptr)
        return kEmptyArgument;
    CXEKExprValue& target = m_slots[static_cast<size_t>(slot)];
    target.owned.reset();
    target.deferred = nullptr;
    target.type = value->type;
    target.lanes = value->lanes;
    target.borrowed = true;
    return EngineResult::kOk;
}

// Returns the variables to their initial state and drops borrowed pointers, so arguments have to
// be bound again before the next run.
void CXEKExprMachine::ClearVariables()
{
    for (int slot = 1; slot <= m_variables; ++slot) {
        CXEKExprValue& value = m_slots[static_cast<size_t>(slot)];
        // Up to 64 buffers are kept for reuse. Beyond that, or when the pool can't grow, the
        // buffer is freed as the value is overwritten below.
        if (value.owned != nullptr && m_pool.size() < 64) {
            try {
                m_pool.push_back(std::move(value.owned));
            } catch (const std::bad_alloc&) {
            }
        }
        value = CXEKExprValue();
    }
}

std::unique_ptr<double[]> CXEKExprMachine::TakeBuffer()
{
    // A pooled buffer still holds old numbers, so whoever takes it must clear the part it uses, as
    // Allocate does. Being m_lanes doubles long, it fits any lane type.
    if (!m_pool.empty()) {
        std::unique_ptr<double[]> buffer = std::move(m_pool.back());
        m_pool.pop_back();
        return buffer;
    }
    return std::unique_ptr<double[]>(new (std::nothrow) double[m_lanes]);
}

CXEKExprValue* CXEKExprMachine::PushTemp()
{
    try {
        // Operand arrays keep pointers to earlier slots while more are pushed, so m_slots has to
        // be a container that doesn't move its elements when it grows at the end.
        return &m_slots.emplace_back();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Pops slots from the newest down to mark, after which pointers to them dangle. A mark below the
// first temporary would remove variables as well.
void CXEKExprMachine::ReleaseTo(size_t mark)
{
    while (m_slots.size() > mark) {
        CXEKExprValue& value = m_slots.back();
        if (value.owned != nullptr && m_pool.size() < 64) {
            try {
                m_pool.push_back(std::move(value.owned));
            } catch (const std::bad_alloc&) {
            }
        }
        m_slots.pop_back();
    }
}

int CXEKExprMachine::Allocate(CXEKExprValue* value, int type)
{
    // A type can be settled from untyped or switched between int and integer. Other changes would
    // leave existing lanes in the wrong form.
    if (value->type != kXEKUntyped && value->type != type && !(IsIntLanes(value->type) && IsIntLanes(type)))
        return EngineResult::kFailed;
    value->type = type;
    // Existing lanes keep their contents; zeros are promised only for lanes made by this call.
    if (value->lanes != nullptr || type == kXEKUntyped)
        return EngineResult::kOk;
    // Lanes made here would belong to the machine, and the caller who lent the value would never
    // see what is stored in them.
    if (value->borrowed)
        return kMaterializeFailed;
    std::unique_ptr<double[]> buffer = TakeBuffer();
    if (buffer == nullptr)
        return EngineResult::kOutOfMemory;
    // Masked evaluation relies on these zeros: lanes outside the mask would otherwise show what
    // the buffer last held. Only the used part is cleared, 400 of 800 bytes for 100 int lanes.
    std::memset(buffer.get(), 0, m_lanes * LaneSize(type));
    value->lanes = buffer.get();
    value->owned = std::move(buffer);
    return EngineResult::kOk;
}

std::unique_ptr<uint8_t[]> CXEKExprMachine::NewMask()
{
    if (!m_maskPool.empty()) {
        std::unique_ptr<uint8_t[]> mask = std::move(m_maskPool.back());
        m_maskPool.pop_back();
        return mask;
    }
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[m_lanes]);
}

void CXEKExprMachine::FreeMask(std::unique_ptr<uint8_t[]> mask)
{
    // A mask beyond the 64 kept is freed when the parameter goes out of scope.
    if (mask == nullptr || m_maskPool.size() >= 64)
        return;
    try {
        m_maskPool.push_back(std::move(mask));
    } catch (const std::bad_alloc&) {
    }
}

int CXEKExprMachine::Store(CXEKExprValue* target, const CXEKExprValue* value, const uint8_t* mask)
{
    if (target == nullptr || value == nullptr)
        return kStoreMismatch;
    // An untyped value has nothing to copy; this counts as success and leaves the target as it
    // was.
    if (value->type == kXEKUntyped)
        return EngineResult::kOk;
    if (value->lanes == nullptr || value->type == kXEKDeferred)
        return kStoreMismatch;
    // An untyped target takes on the value's type with zeroed lanes, so under a mask the lanes
    // left out read 0.
    if (target->type == kXEKUntyped)
        if (Allocate(target, value->type) != EngineResult::kOk)
            return kStoreMismatch;
    if (target->lanes == nullptr && Allocate(target, target->type) != EngineResult::kOk)
        return kStoreMismatch;
    const size_t n = m_lanes;
    if (target->type == value->type || (IsIntLanes(target->type) && IsIntLanes(value->type))) {
        if (mask == nullptr) {
            // Storing a value onto its own lanes is skipped, as memcpy must not be given
            // overlapping buffers.
            if (target->lanes != value->lanes)
                std::memcpy(target->lanes, value->lanes, n * LaneSize(target->type));
        } else if (target->type == kXEKBool) {
            ForLanes(n, mask, [&](size_t i) { Lanes<uint8_t>(target)[i] = Lanes<uint8_t>(value)[i]; });
        } else if (target->type == kXEKReal) {
            ForLanes(n, mask, [&](size_t i) { Lanes<double>(target)[i] = Lanes<double>(value)[i]; });
        } else {
            ForLanes(n, mask, [&](size_t i) { Lanes<int32_t>(target)[i] = Lanes<int32_t>(value)[i]; });
        }
        // An integer meeting an int becomes an int.
        if (target->type == kXEKInteger && value->type == kXEKInt)
            target->type = kXEKInt;
        return EngineResult::kOk;
    }
    // Integer is the one type that widens in a store: a literal 3 enters a real target as 3.0. An
    // int or bool going into a real, or a real into an int, ends as a mismatch.
    if (target->type == kXEKReal && value->type == kXEKInteger) {
        // Only the active lanes, like every other store: a masked branch
        // must not overwrite the lanes another branch wrote.
        ForLanes(n, mask, [&](size_t i) { Lanes<double>(target)[i] = static_cast<double>(Lanes<int32_t>(value)[i]); });
        return EngineResult::kOk;
    }
    return kStoreMismatch;
}

// Divides the active lanes by the condition. Condition 1 1 0 0 under mask 1 0 1 0 gives yes 1 0 0
// 0 and no 0 0 1 0, with counts 1 and 1; inactive lanes are 0 in both.
int CXEKExprMachine::SplitMask(const CXEKExprValue* cond, const uint8_t* mask, uint8_t* yes, uint8_t* no,
                               size_t* yesCount, size_t* noCount) const
{
    if (cond == nullptr || cond->type != kXEKBool || cond->lanes == nullptr)
        return kSplitNotBool;
    const uint8_t* c = Lanes<uint8_t>(cond);
    size_t yesLanes = 0;
    for (size_t i = 0; i < m_lanes; ++i) {
        // Both flags are brought to exactly 0 or 1, so the bitwise operators below work and the
        // bytes of yes can be summed as a count.
        const uint8_t active = mask == nullptr || mask[i] != 0 ? 1 : 0;
        const uint8_t isTrue = c[i] != 0 ? 1 : 0;
        yes[i] = static_cast<uint8_t>(active & isTrue);
        no[i] = static_cast<uint8_t>(active & (isTrue ^ 1));
        yesLanes += yes[i];
    }
    // False lanes are counted as active minus true. The mask is read again here, after both
    // outputs were written, so it must not share a buffer with either.
    size_t active = m_lanes;
    if (mask != nullptr) {
        active = 0;
        for (size_t i = 0; i < m_lanes; ++i)
            active += mask[i] != 0 ? 1 : 0;
    }
    *yesCount = yesLanes;
    *noCount = active - yesLanes;
    return EngineResult::kOk;
}

CXEKExprMachine* XEKCreateExprMachine(CXEKFunction* function, size_t lanes)
{
    // Null stands for zero lanes as well as for a failed allocation. A null function is accepted
    // and gives a machine without variables. The caller owns the machine and ends it with
    // XEKDeleteExprMachine.
    if (lanes == 0)
        return nullptr;
    try {
        return new CXEKExprMachine(function, lanes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void XEKDeleteExprMachine(CXEKExprMachine* machine) { delete machine; }

// Collects pointers to the operands, which may be variables, literals or temporaries for nested
// nodes, then applies the operator or calls the function. An operator may swap entries of this
// array for converted copies, which leaves the variables themselves alone.
int XEKEvalNode(const CXEKExprNode* node, const XEKEvalContext& context, CXEKExprValue* result)
{
    if (node == nullptr || context.machine == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKExprMachine& machine = *context.machine;
    // Nested nodes recurse, and this limit bounds the recursion. The counter lives in the machine,
    // so nodes inside called functions add to the same depth.
    if (machine.nodeDepth >= CXEKExprMachine::kMaxNodeDepth)
        return CXEKExprMachine::kNodesTooDeep;
    // Lowers the depth on every return below, the early one for a failed resize included.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(machine.nodeDepth);

    const size_t mark = machine.Mark();
    // For a lazy operator, nested nodes are passed on unevaluated, so a branch that gets no lanes
    // never runs.
    const bool lazy = node->op != nullptr && (node->op->typeFlags & kXEKLazy) != 0;
    // Up to 8 operands fit on the stack, longer lists go to the vector. Entries are filled one by
    // one and read only if the whole loop succeeded.
    CXEKExprValue* small[8];
    std::vector<CXEKExprValue*> large;
    const size_t count = node->operands.size();
    CXEKExprValue** operands = small;
    if (count > std::size(small)) {
        try {
            large.resize(count);
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
        operands = large.data();
    }
    int status = EngineResult::kOk;
    for (size_t i = 0; i < count && status == EngineResult::kOk; ++i) {
        const XEKExprOperand& operand = node->operands[i];
        switch (operand.kind) {
        case kXEKOperandNode: {
            CXEKExprValue* value = machine.PushTemp();
            if (value == nullptr) {
                status = EngineResult::kOutOfMemory;
                break;
            }
            if (lazy) {
                value->type = kXEKDeferred;
                value->deferred = operand.node;
            } else {
                // The value was pushed before the nested call takes its own mark, so it outlives
                // that call's release.
                status = Propagate(XEKEvalNode(operand.node, context, value), XEKExprEval::kOperandFailed);
            }
            operands[i] = value;
            break;
        }
        case kXEKOperandVariable:
            // Inside a called function, variable 2 is the caller's second operand, reached by
            // pointer, so a store to it changes the caller's variable. Outside a call the number
            // names a machine slot.
            if (context.frame != nullptr) {
                if (operand.integer < 1 || operand.integer > context.frameCount)
                    status = kBadVariable;
                else
                    operands[i] = context.frame[operand.integer - 1];
            } else if (operand.integer < 1 || operand.integer > machine.VariableCount()) {
                status = kBadVariable;
            } else {
                operands[i] = machine.Slot(operand.integer);
            }
            break;
        default:
            operands[i] = LiteralValue(machine, operand);
            if (operands[i] == nullptr)
                status = EngineResult::kOutOfMemory;
            break;
        }
    }
    if (status == EngineResult::kOk) {
        if (node->op != nullptr) {
            status = Propagate(XEKApplyOperator(*node->op, context, operands, static_cast<int>(count), result),
                               kOperatorFailed);
        } else if (node->called == nullptr) {
            status = CXEKExprNode::kMissingFunction;
        } else if (node->called->status != EngineResult::kOk) {
            // A function whose own status is an error is not run; that status is passed on
            // instead.
            status = Propagate(node->called->status, kCalledStatus);
        } else if (machine.callDepth >= CXEKExprMachine::kMaxCallDepth) {
            status = CXEKExprMachine::kCallTooDeep;
        } else {
            // The body gets a frame of its own but keeps the caller's mask, so a call inside a
            // branch stores to that branch's lanes alone.
            XEKEvalContext inner = context;
            inner.frame = operands;
            inner.frameCount = static_cast<int>(count);
            ++machine.callDepth;
            for (const CXEKExprNode* expression : node->called->body) {
                if (expression == nullptr) {
                    status = kCalledMissingNode;
                    break;
                }
                // Body expressions get no result to fill: what a function computes leaves it
                // through sets on its arguments, and the caller's result is not written here.
                status = Propagate(XEKEvalNode(expression, inner, nullptr), kCalledFailed);
                if (status != EngineResult::kOk)
                    break;
            }
            --machine.callDepth;
        }
    }
    // Reached after failures too, so operands and conversion copies don't pile up on the stack.
    machine.ReleaseTo(mark);
    return status;
}

// Checks the result's type against the operator's rule, finds the operands' common type, gives the
// result its type and lanes, and converts the operands last, since the common type isn't settled
// until all have been looked at.
int XEKCheckOperandTypes(const XEKOperatorEntry& op, const XEKEvalContext& context, CXEKExprValue** operands, int count,
                         CXEKExprValue* result)
{
    int common = kXEKUntyped;
    const int resultType = result != nullptr ? result->type : kXEKUntyped;
    switch (op.resultRule) {
    case kXEKResultBool:
        if (resultType != kXEKUntyped && resultType != kXEKBool)
            return kResultNotBool;
        break;
    case kXEKResultInt:
        if (resultType != kXEKUntyped && !IsIntLanes(resultType))
            return kResultNotInt;
        break;
    case kXEKResultReal:
        if (resultType != kXEKUntyped && resultType != kXEKReal)
            return kResultNotReal;
        break;
    case kXEKResultOperand:
        // The result's type joins the operands' here: with a real result, dividing the integers 1
        // and 2 under this rule computes in real and gives 0.5, not 0.
        common = resultType;
        break;
    default:
        break;
    }
    const int flags = op.typeFlags;
    const bool shared = (flags & kXEKShared) != 0;
    for (int i = 0; i < count; ++i) {
        const int type = operands[i]->type;
        switch (type) {
        case kXEKUntyped:
            // Untyped operands have no say in the common type and become zeros of it in the final
            // conversion.
            continue;
        case kXEKBool:
            if (flags & kXEKNoBool)
                return kBoolRefused;
            break;
        case kXEKInt:
            if (flags & kXEKNoInt)
                return kIntRefused;
            break;
        case kXEKReal:
            if (flags & kXEKNoReal)
                return kRealRefused;
            break;
        case kXEKInteger:
            // An integer can still be read as int or as real, so it is refused only when the
            // operator takes neither.
            if ((flags & kXEKNoInt) && (flags & kXEKNoReal))
                return kIntegerRefused;
            break;
        default:
            return kBadOperandType;
        }
        if (common == kXEKUntyped) {
            common = type;
            continue;
        }
        // For a literal 2 followed by a real, common goes from integer to real. In the other order
        // it is real from the start, and the literal is converted at the end.
        if (common == kXEKInteger && type != kXEKBool) {
            common = type; // int and real absorb integer
            continue;
        }
        if (!shared)
            continue; // converted lane by lane below
        switch (common) {
        case kXEKBool:
            if (type != kXEKBool)
                return kBoolMismatch;
            break;
        case kXEKInt:
            if (!IsIntLanes(type))
                return kIntMismatch;
            break;
        case kXEKReal:
            if (type != kXEKReal && type != kXEKInteger)
                return kRealMismatch;
            break;
        default:
            if (type == kXEKBool)
                return kIntegerMismatch;
            break;
        }
    }
    // Operands all untyped (locals not yet stored): they read as zeros of
    // the type the operator computes in.
    if (common == kXEKUntyped && count > 0 && op.resultRule != kXEKResultOperand && op.resultRule != kXEKResultFree)
        common = op.resultRule == kXEKResultReal ? kXEKReal : kXEKInt;
    if (result != nullptr) {
        int give = kXEKUntyped;
        switch (op.resultRule) {
        case kXEKResultBool:
            give = kXEKBool;
            break;
        case kXEKResultInt:
            give = kXEKInt;
            break;
        case kXEKResultReal:
            give = kXEKReal;
            break;
        case kXEKResultOperand:
            give = common;
            break;
        default:
            break;
        }
        // A borrowed result can't change type, since its lanes are the caller's.
        if (give != kXEKUntyped && give != result->type) {
            if (result->borrowed)
                return kResultTypeFailed;
            // A result that already holds integers must keep those numbers when it turns real, so
            // its lanes are converted rather than replaced by zeros.
            if (result->type == kXEKInteger && give == kXEKReal && result->lanes != nullptr) {
                CXEKExprValue* widened = result;
                if (Coerce(context, widened, kXEKReal) != EngineResult::kOk)
                    return kResultTypeFailed;
                // The result takes over the copy's buffer, which frees its int lanes. The
                // temporary is then blanked, so it no longer points at lanes it doesn't own.
                result->type = kXEKReal;
                result->lanes = widened->lanes;
                result->owned = std::move(widened->owned);
                widened->lanes = nullptr;
                widened->type = kXEKUntyped;
            } else if (result->type == kXEKUntyped || (IsIntLanes(result->type) && IsIntLanes(give))) {
                if (result->type == kXEKUntyped && context.machine->Allocate(result, give) != EngineResult::kOk)
                    return kResultTypeFailed;
                result->type = give;
            } else {
                return kResultTypeFailed;
            }
        }
        if (result->type != kXEKUntyped && result->lanes == nullptr &&
            context.machine->Allocate(result, result->type) != EngineResult::kOk)
            return kResultTypeFailed;
    }
    // Coerce may redirect an entry to a temporary, so the operator must read this array and not
    // pointers taken earlier. An untyped common type means that all operands are untyped, and they
    // stay so.
    for (int i = 0; i < count; ++i)
        if (Coerce(context, operands[i], common) != EngineResult::kOk)
            return kConvertFailed;
    return EngineResult::kOk;
}

int XEKApplyOperator(const XEKOperatorEntry& op, const XEKEvalContext& context, CXEKExprValue** operands, int count,
                     CXEKExprValue* result)
{
    if (count < 1)
        return EngineResult::kInvalidArgument;
    // These three go before the type check because it refuses deferred operands, and before the
    // test for a null result because they may still have stores to make.
    switch (op.opcode) {
    case kXEKOpIf:
        return ApplyIf(context, operands, count, result);
    case kXEKOpCond:
        return ApplyCond(context, operands, count, result);
    case kXEKOpSet:
        return ApplySet(context, operands, count);
    default:
        break;
    }
    // Nested operands were evaluated before this call, along with any stores in them, so without a
    // result nothing is left to compute.
    if (result == nullptr)
        return EngineResult::kOk;
    if (const int r = XEKCheckOperandTypes(op, context, operands, count, result); r != EngineResult::kOk)
        return Propagate(r, kTypesFailed);
    return Propagate(XEKEvalOperator(op.opcode, context, operands, count, result), kEvalFailed);
}

int XEKEvalOperator(int opcode, const XEKEvalContext& context, CXEKExprValue* const* operands, int count,
                    CXEKExprValue* result)
{
    if (result == nullptr || opcode < 1 || opcode >= kXEKOpCount || count < 1)
        return EngineResult::kOk;
    // Progn comes before the untyped test because storing its last value can itself give the
    // result a type.
    if (opcode == kXEKOpProgn)
        return ApplyProgn(context, const_cast<CXEKExprValue**>(operands), count, result);
    // A result the type check left untyped is not written, and reads as zeros if it is used later.
    if (result->type == kXEKUntyped)
        return EngineResult::kOk;
    const size_t n = context.machine->GetLaneCount();
    const uint8_t* mask = context.mask;
    for (int i = 0; i < count; ++i)
        if (operands[i]->type == kXEKUntyped || operands[i]->lanes == nullptr)
            return kUnhandledType;
    const int type = operands[0]->type;
    // The two conversions are handled apart, as the dispatch below wants result and operand in the
    // same lane form, and here an int result may come from a real operand.
    if (opcode == kXEKOpInt) {
        int32_t* out = Lanes<int32_t>(result);
        if (type == kXEKBool)
            return kIntFromBool;
        if (type == kXEKReal) {
            const double* in = Lanes<double>(operands[0]);
            ForLanes(n, mask, [&](size_t i) { out[i] = ToInt(in[i]); });
        } else {
            const int32_t* in = Lanes<int32_t>(operands[0]);
            ForLanes(n, mask, [&](size_t i) { out[i] = in[i]; });
        }
        return EngineResult::kOk;
    }
    if (opcode == kXEKOpReal) {
        double* out = Lanes<double>(result);
        if (type == kXEKBool)
            return kRealFromBool;
        if (type == kXEKReal) {
            const double* in = Lanes<double>(operands[0]);
            ForLanes(n, mask, [&](size_t i) { out[i] = in[i]; });
        } else {
            const int32_t* in = Lanes<int32_t>(operands[0]);
            ForLanes(n, mask, [&](size_t i) { out[i] = static_cast<double>(in[i]); });
        }
        return EngineResult::kOk;
    }
    // Relies on the comparison opcodes being consecutive. They too need their own path, since the
    // result is bool while the operands may be numbers.
    if (opcode >= kXEKOpEq && opcode <= kXEKOpLe)
        return result->type == kXEKBool ? EvalComparison(opcode, n, mask, operands, Lanes<uint8_t>(result))
                                        : kUnhandledType;
    // Operand 0 speaks for the rest, which share its form after coercion. If its form and the
    // result's differ, the status stays unhandled.
    int status = kUnhandledType;
    if (result->type == kXEKReal && type == kXEKReal)
        status = EvalReal(opcode, n, mask, operands, count, Lanes<double>(result));
    else if (IsIntLanes(result->type) && IsIntLanes(type))
        status = EvalInt(opcode, n, mask, operands, count, Lanes<int32_t>(result));
    else if (result->type == kXEKBool && type == kXEKBool)
        status = EvalBool(opcode, n, mask, operands, count, Lanes<uint8_t>(result));
    // Success is returned as it is; an unhandled type is narrowed to a code of its own for four
    // operators.
    if (status != kUnhandledType)
        return status;
    switch (opcode) {
    case kXEKOpAdd:
        return kAddType;
    case kXEKOpDiv:
        return kDivType;
    case kXEKOpMod:
        return kModType;
    case kXEKOpAbs:
        return kAbsType;
    default:
        return kUnhandledType;
    }
}
