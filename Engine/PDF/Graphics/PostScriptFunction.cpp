/*
 * Runs calculator programs as PDF functions: the text is parsed once into a flat entry array, and
 * each evaluation interprets that array on an operand stack of its own. Load reads the dictionary
 * and opens the stream, then LoadProgram lets CParser fill m_program and empties it again if
 * parsing fails. Evaluate pushes the inputs, calls Run from entry 0 and pops the outputs. Run
 * handles literals and conditionals itself and passes other operators to Execute, which tries the
 * arithmetic, relational and stack groups in turn. A missing operand does not stop a run: it reads
 * as 0 or false.
 */
#include "Engine/PDF/Graphics/PostScriptFunction.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <numbers>
#include <string>

#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/ByteStream.h"

namespace {

// Sorted by byte value: the position is the operator code.
constexpr const char* kOperatorNames[kDPKPSOperatorCount] = {
    "abs",   "add", "and",  "atan",  "bitshift", "ceiling", "copy",  "cos",  "cvi",      "cvr",
    "div",   "dup", "eq",   "exch",  "exp",      "false",   "floor", "ge",   "gt",       "idiv",
    "index", "le",  "ln",   "log",   "lt",       "mod",     "mul",   "ne",   "neg",      "not",
    "or",    "pop", "roll", "round", "sin",      "sqrt",    "sub",   "true", "truncate", "xor"};

// clang-format off
enum Operator {
    // The order must match kOperatorNames entry for entry: the parser stores a position in that
    // table, and the Execute functions switch on these values. A name added to one list alone
    // would shift the meaning of the codes after it.
    kAbs, kAdd, kAnd, kAtan, kBitshift, kCeiling, kCopy, kCos, kCvi, kCvr,
    kDiv, kDup, kEq, kExch, kExp, kFalse, kFloor, kGe, kGt, kIdiv,
    kIndex, kLe, kLn, kLog, kLt, kMod, kMul, kNe, kNeg, kNot,
    kOr, kPop, kRoll, kRound, kSin, kSqrt, kSub, kTrue, kTruncate, kXor
};
// clang-format on

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

bool IsCalculatorSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsCalculatorDigit(int c) { return c >= '0' && c <= '9'; }
// The same test picks the kind of token from its first byte and then decides how far a number
// extends. There is no exponent letter or plus sign in the set.
bool IsNumberByte(int c) { return IsCalculatorDigit(c) || c == '-' || c == '.'; }
bool IsAlphanumeric(int c) { return IsCalculatorDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Keeps the low 32 bits, so integer results wrap in two's complement: 2147483647 + 1 arrives as
// 2147483648 and leaves as -2147483648. Going through unsigned types avoids signed overflow.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Truncation toward zero, kept within the integer range; NaN gives 0.
int32_t ToInteger(double x)
{
    if (std::isnan(x))
        return 0;
    // Converting a double outside the int32 range is undefined in C++, so both ends are caught
    // before the cast. Inside the range 3.9 gives 3 and -3.9 gives -3.
    if (x >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

// The operand stack of one evaluation.
class CStack {
public:
    static constexpr int kBool = 0;
    static constexpr int kInteger = 1;
    static constexpr int kReal = 2;

    // The kind says which union member is valid. Every reader checks it first, and the Push
    // helpers set both together.
    struct Item {
        int32_t kind;
        union {
            int32_t integer;
            double real;
            bool boolean;
        };
    };

    int Count() const { return m_count; }
    // Kind of the entry depth places below the top; -1 when there is none.
    int KindAt(int depth) const { return depth < m_count ? m_items[m_count - 1 - depth].kind : -1; }
    // An empty place has kind -1, which equals no real kind, so this test also proves that two
    // entries exist before they are taken.
    bool TopTwoAre(int kind) const { return KindAt(0) == kind && KindAt(1) == kind; }
    bool TopTwoAreNumbers() const
    {
        return (KindAt(0) == kInteger || KindAt(0) == kReal) && (KindAt(1) == kInteger || KindAt(1) == kReal);
    }

    // A push onto a full stack is dropped silently, so a program that piles up more than 100
    // entries keeps running without writing past the array.
    void Push(const Item& item)
    {
        if (m_count < CDPKPostScriptFunction::kStackSize)
            m_items[m_count++] = item;
    }
    void PushInteger(int32_t v)
    {
        Item item;
        item.kind = kInteger;
        item.integer = v;
        Push(item);
    }
    void PushReal(double v)
    {
        Item item;
        item.kind = kReal;
        item.real = v;
        Push(item);
    }
    void PushBool(bool v)
    {
        Item item;
        item.kind = kBool;
        item.boolean = v;
        Push(item);
    }
    void Pop()
    {
        if (m_count > 0)
            --m_count;
    }

    // An integer or real top entry, removed; 0 otherwise (left in place).
    double TakeNumber()
    {
        if (m_count == 0)
            return 0;
        const Item& top = m_items[m_count - 1];
        if (top.kind == kInteger) {
            --m_count;
            return top.integer;
        }
        if (top.kind == kReal) {
            --m_count;
            return top.real;
        }
        return 0;
    }
    // Unlike TakeNumber this does not convert: a real on top yields 0 and stays where it is, so
    // callers test the kinds first or call MakeIntegral.
    int32_t TakeInteger()
    {
        if (KindAt(0) != kInteger)
            return 0;
        return m_items[--m_count].integer;
    }
    // A real top entry that holds a whole number within the integers
    // becomes that integer, in place.
    void MakeIntegral()
    {
        if (KindAt(0) != kReal)
            return;
        Item& top = m_items[m_count - 1];
        const double v = top.real;
        // NaN fails the comparison with its own truncation and infinities fail the range test, so
        // the cast below sees only values that fit. 6.0 becomes the integer 6, while 6.5 stays
        // real.
        if (!(v == std::trunc(v) && v >= INT32_MIN && v <= INT32_MAX))
            return;
        top.kind = kInteger;
        top.integer = static_cast<int32_t>(v);
    }
    bool TakeBool()
    {
        if (KindAt(0) != kBool)
            return false;
        return m_items[--m_count].boolean;
    }

    void Dup()
    {
        if (m_count > 0)
            Push(m_items[m_count - 1]);
    }
    void Exch()
    {
        if (m_count >= 2)
            std::swap(m_items[m_count - 1], m_items[m_count - 2]);
    }
    void Copy(int32_t n)
    {
        if (n <= 0 || n > m_count)
            return;
        // The start is fixed before the loop because each Push raises m_count. With a b c on the
        // stack and n = 2, the group starts at b and the result is a b c b c.
        const int start = m_count - n;
        for (int i = 0; i < n; ++i)
            Push(m_items[start + i]);
    }
    void Index(int32_t n)
    {
        // Position 0 is the top entry, so 0 index acts like dup. A position outside the stack
        // pushes nothing.
        if (n < 0 || n >= m_count)
            return;
        Push(m_items[m_count - 1 - n]);
    }
    // Each unit step moves the top entry to the bottom of the n-entry group.
    void Roll(int32_t n, int32_t j)
    {
        if (n <= 0 || n > m_count)
            return;
        // Turns any j into 0 to n - 1 upward steps, since rolling by n changes nothing. For n = 3,
        // j = -1 becomes 2 steps and a b c turns into b c a; j = 1 gives c a b. The check above
        // keeps the divisor positive.
        int32_t steps = j % n;
        if (steps < 0)
            steps += n;
        Item* first = m_items + (m_count - n);
        Item* last = m_items + m_count;
        std::rotate(first, last - steps, last);
    }

private:
    // Left uninitialised on purpose of the count: entries at or above m_count are not read until a
    // push has filled them.
    Item m_items[CDPKPostScriptFunction::kStackSize];
    int m_count = 0;
};

void BinaryInteger(CStack& s, int op)
{
    // The right operand was pushed last, so it comes off first. In 64 bits the sum, difference or
    // product of two 32-bit values cannot overflow before Wrap cuts it down.
    const int64_t b = s.TakeInteger();
    const int64_t a = s.TakeInteger();
    switch (op) {
    case kAdd:
        s.PushInteger(Wrap(a + b));
        break;
    case kSub:
        s.PushInteger(Wrap(a - b));
        break;
    default:
        s.PushInteger(Wrap(a * b));
        break;
    }
}

void BinaryReal(CStack& s, int op)
{
    const double b = s.TakeNumber();
    const double a = s.TakeNumber();
    switch (op) {
    case kAdd:
        s.PushReal(a + b);
        break;
    case kSub:
        s.PushReal(a - b);
        break;
    default:
        s.PushReal(a * b);
        break;
    }
}

template <typename T>
bool Compare(int op, T a, T b)
{
    // With doubles, a NaN on either side makes each of these comparisons false.
    switch (op) {
    case kGe:
        return a >= b;
    case kGt:
        return a > b;
    case kLe:
        return a <= b;
    default:
        return a < b;
    }
}

// Runs an arithmetic or conversion operator; false for any other operator.
bool ExecuteArithmetic(CStack& s, int op)
{
    switch (op) {
    case kAbs:
    case kNeg:
        if (s.KindAt(0) == CStack::kInteger) {
            const int64_t v = s.TakeInteger();
            // Negating in 64 bits keeps the smallest integer defined: -2147483648 becomes
            // 2147483648, which Wrap turns back into -2147483648.
            s.PushInteger(Wrap(op == kNeg ? -v : (v < 0 ? -v : v)));
        } else {
            const double v = s.TakeNumber();
            s.PushReal(op == kNeg ? -v : std::fabs(v));
        }
        break;
    case kAdd:
    case kSub:
    case kMul:
        // Integers stay integers only when both operands are; one real operand makes the result
        // real, so 1 2.0 add gives 3.0.
        if (s.TopTwoAre(CStack::kInteger))
            BinaryInteger(s, op);
        else
            BinaryReal(s, op);
        break;
    case kDiv: {
        const double b = s.TakeNumber();
        const double a = s.TakeNumber();
        // Division gives a real even for two integers: 7 2 div is 3.5, whereas 7 2 idiv is 3.
        s.PushReal(a / b);
        break;
    }
    case kIdiv:
    case kMod: {
        // Reals that hold whole numbers count as the integers they are.
        s.MakeIntegral();
        const int32_t b = s.TakeInteger();
        s.MakeIntegral();
        const int32_t a = s.TakeInteger();
        // A zero divisor gives 0; -1 negates, wrapping like every integer
        // result (a % -1 would trap on the smallest integer).
        if (b == 0)
            s.PushInteger(0);
        else if (b == -1)
            s.PushInteger(op == kIdiv ? Wrap(-int64_t(a)) : 0);
        else
            s.PushInteger(op == kIdiv ? a / b : a % b);
        break;
    }
    case kAtan: {
        const double den = s.TakeNumber();
        const double num = s.TakeNumber();
        double angle = std::atan2(num, den) * kDegreesPerRadian;
        // atan2 answers between -180 and 180 degrees, while the operator's range starts at 0. For
        // num = -1 and den = 0 the angle -90 becomes 270.
        if (angle < 0)
            angle += 360;
        s.PushReal(angle);
        break;
    }
    case kCos:
        // Angles on the operand stack are in degrees and the library wants radians, hence the
        // division here and in sin.
        s.PushReal(std::cos(s.TakeNumber() / kDegreesPerRadian));
        break;
    case kSin:
        s.PushReal(std::sin(s.TakeNumber() / kDegreesPerRadian));
        break;
    case kExp: {
        const double exponent = s.TakeNumber();
        const double base = s.TakeNumber();
        s.PushReal(std::pow(base, exponent));
        break;
    }
    case kLn:
        s.PushReal(std::log(s.TakeNumber()));
        break;
    case kLog:
        s.PushReal(std::log10(s.TakeNumber()));
        break;
    case kSqrt:
        s.PushReal(std::sqrt(s.TakeNumber()));
        break;
    case kCeiling:
    case kFloor:
    case kRound:
    case kTruncate: {
        // An integer is already whole and keeps its kind; only reals go through the rounding
        // below, and their result remains real.
        if (s.KindAt(0) == CStack::kInteger)
            break;
        const double x = s.TakeNumber();
        double r;
        if (op == kCeiling)
            r = std::ceil(x);
        else if (op == kFloor)
            r = std::floor(x);
        else if (op == kRound)
            r = x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
        else
            r = x < 0 ? std::ceil(x) : std::floor(x);
        s.PushReal(r);
        break;
    }
    case kCvi:
        if (s.KindAt(0) != CStack::kInteger)
            s.PushInteger(ToInteger(s.TakeNumber()));
        break;
    case kCvr:
        if (s.KindAt(0) != CStack::kReal)
            s.PushReal(s.TakeNumber());
        break;
    default:
        return false;
    }
    return true;
}

// Runs a relational, boolean or bitwise operator; false for any other operator.
bool ExecuteRelational(CStack& s, int op)
{
    switch (op) {
    case kEq:
    case kNe: {
        bool equal;
        // Kinds are compared first so that integers match exactly, a mixed pair matches by value
        // (1 1.0 eq is true), and what is left is compared as booleans.
        if (s.TopTwoAre(CStack::kInteger)) {
            const int32_t b = s.TakeInteger();
            equal = s.TakeInteger() == b;
        } else if (s.TopTwoAreNumbers()) {
            const double b = s.TakeNumber();
            equal = s.TakeNumber() == b;
        } else {
            const bool b = s.TakeBool();
            equal = s.TakeBool() == b;
        }
        s.PushBool(op == kEq ? equal : !equal);
        break;
    }
    case kGe:
    case kGt:
    case kLe:
    case kLt:
        if (s.TopTwoAre(CStack::kInteger)) {
            const int32_t b = s.TakeInteger();
            const int32_t a = s.TakeInteger();
            s.PushBool(Compare(op, a, b));
        } else {
            const double b = s.TakeNumber();
            const double a = s.TakeNumber();
            s.PushBool(Compare(op, a, b));
        }
        break;
    case kAnd:
    case kOr:
    case kXor:
        // Two integers are combined bit by bit, anything else as truth values: 12 10 and gives 8,
        // true false and gives false.
        if (s.TopTwoAre(CStack::kInteger)) {
            const uint32_t b = uint32_t(s.TakeInteger());
            const uint32_t a = uint32_t(s.TakeInteger());
            const uint32_t r = op == kAnd ? (a & b) : op == kOr ? (a | b) : (a ^ b);
            s.PushInteger(int32_t(r));
        } else {
            const bool b = s.TakeBool();
            const bool a = s.TakeBool();
            s.PushBool(op == kAnd ? (a && b) : op == kOr ? (a || b) : (a != b));
        }
        break;
    case kNot:
        // Bitwise for an integer, so 5 becomes -6, and logical for a boolean.
        if (s.KindAt(0) == CStack::kInteger)
            s.PushInteger(~s.TakeInteger());
        else
            s.PushBool(!s.TakeBool());
        break;
    case kBitshift: {
        const int32_t shift = s.TakeInteger();
        // The unsigned value makes a right shift fill with zero bits: -1 shifted by -28 gives 15.
        // Shifts of 32 or more either way leave r at 0, because C++ does not define them, and
        // -shift is evaluated only for small amounts.
        const uint32_t value = uint32_t(s.TakeInteger());
        uint32_t r = 0;
        if (shift > 0 && shift < 32)
            r = value << shift;
        else if (shift < 0 && shift > -32)
            r = value >> -shift;
        else if (shift == 0)
            r = value;
        s.PushInteger(int32_t(r));
        break;
    }
    case kTrue:
        s.PushBool(true);
        break;
    case kFalse:
        s.PushBool(false);
        break;
    default:
        return false;
    }
    return true;
}

// Runs a stack operator; false for any other operator.
bool ExecuteStack(CStack& s, int op)
{
    switch (op) {
    case kPop:
        s.Pop();
        break;
    case kDup:
        s.Dup();
        break;
    case kExch:
        s.Exch();
        break;
    case kCopy:
        // The count is popped while the argument is evaluated, before Copy looks at the stack, so
        // it is not part of the group. Index works the same way.
        s.Copy(s.TakeInteger());
        break;
    case kIndex:
        s.Index(s.TakeInteger());
        break;
    case kRoll: {
        // The step count j lies above the group size n on the stack, so it has to be taken first.
        const int32_t j = s.TakeInteger();
        const int32_t n = s.TakeInteger();
        s.Roll(n, j);
        break;
    }
    default:
        return false;
    }
    return true;
}

void Execute(CStack& s, int op)
{
    // Each group answers false without touching the stack when the operator is not its own, so
    // trying them in turn has no side effects.
    if (!ExecuteArithmetic(s, op) && !ExecuteRelational(s, op))
        ExecuteStack(s, op);
}

using Entry = CDPKPostScriptFunction::Entry;

// Runs the procedure at pc up to its return entry. Conditionals nest no
// deeper than the parser allowed, and every jump goes forward.
void Run(const std::vector<Entry>& program, size_t pc, CStack& s)
{
    const size_t size = program.size();
    while (pc < size) {
        const Entry& e = program[pc];
        switch (e.kind) {
        case CDPKPostScriptFunction::kEntryInteger:
            s.PushInteger(e.integer);
            ++pc;
            break;
        case CDPKPostScriptFunction::kEntryReal:
            s.PushReal(e.real);
            ++pc;
            break;
        case CDPKPostScriptFunction::kEntryOperator:
            if (e.code == kDPKPSReturn)
                return;
            if (e.code == kDPKPSIf) {
                // The body starts after the three header entries and ends with its own return,
                // which leaves the nested Run; this loop then resumes at the target in the third
                // entry. A condition that is not a boolean counts as false and is not popped.
                if (s.KindAt(0) == CStack::kBool && s.TakeBool())
                    Run(program, pc + 3, s);
                pc = size_t(program[pc + 2].target);
            } else if (e.code == kDPKPSIfElse) {
                const bool condition = s.KindAt(0) == CStack::kBool && s.TakeBool();
                // The true branch follows the header directly; the second header entry holds the
                // start of the else branch. Exactly one of them runs, and both continue at the
                // same end target.
                Run(program, condition ? pc + 3 : size_t(program[pc + 1].target), s);
                pc = size_t(program[pc + 2].target);
            } else {
                Execute(s, e.code);
                ++pc;
            }
            break;
        default:
            ++pc;
            break;
        }
    }
}

} // namespace

int DPKFindPSOperator(const char* name)
{
    // Binary search with both bounds exclusive, which is why they start at -1 and 40; it stops
    // when no position lies between them. Looking up "add" probes positions 19, 9, 4 and finds it
    // at 1. The table must stay in strcmp order.
    int lo = -1;
    int hi = kDPKPSOperatorCount;
    while (hi - lo >= 2) {
        const int mid = (lo + hi) / 2;
        const int cmp = std::strcmp(name, kOperatorNames[mid]);
        if (cmp == 0)
            return mid;
        if (cmp < 0)
            hi = mid;
        else
            lo = mid;
    }
    return -1;
}

class CDPKPostScriptFunction::CParser {
public:
    CParser(CDPKByteStream* data, std::vector<Entry>& program) : m_data(data), m_program(program) {}

    // The next token into m_token; false at the end of the data or for a
    // token longer than kMaxTokenLength.
    bool NextToken()
    {
        m_token.clear();
        int c = m_data->NextByte();
        while (c >= 0 && IsCalculatorSpace(c))
            c = m_data->NextByte();
        if (c < 0)
            return false;
        m_token.push_back(char(c));
        // A brace is a complete token even with no space around it, so "{dup}" yields three
        // tokens.
        if (c == '{' || c == '}')
            return true;
        const bool number = IsNumberByte(c);
        for (;;) {
            // Peeking leaves the byte that ends this token in the stream for the next call. A
            // number also ends at a letter, so "2dup" reads as 2 and then dup.
            const int next = m_data->PeekByte();
            if (next < 0 || !(number ? IsNumberByte(next) : IsAlphanumeric(next)))
                return true;
            if (m_token.size() >= size_t(kMaxTokenLength))
                return false;
            m_data->SkipByte();
            m_token.push_back(char(next));
        }
    }

    bool TokenIs(const char* text) const { return m_token == text; }

    // One procedure body up to and including its closing brace.
    bool ParseProcedure(int nesting)
    {
        // The caller has already consumed the opening brace. An inner brace starts a conditional,
        // which is the only place a nested procedure is accepted.
        for (;;) {
            if (!NextToken())
                return false;
            if (m_token == "}")
                return Append(kEntryOperator, kDPKPSReturn);
            if (m_token == "{") {
                if (!ParseConditional(nesting + 1))
                    return false;
                continue;
            }
            if (IsNumberByte(m_token[0])) {
                if (!AppendNumber())
                    return false;
                continue;
            }
            // The words if and ifelse are not in the operator table, so one without a procedure
            // before it gets -1 and fails the parse.
            const int code = DPKFindPSOperator(m_token.c_str());
            if (code < 0 || !Append(kEntryOperator, code))
                return false;
        }
    }

private:
    bool Reserve(size_t count)
    {
        if (m_program.size() + count > size_t(kMaxEntries))
            return false;
        // Growing the vector can move its entries, so positions that must survive further parsing
        // are kept as indices, not as references. New entries start as kEntryEmpty.
        m_program.resize(m_program.size() + count);
        return true;
    }

    bool Append(int kind, int32_t value)
    {
        if (!Reserve(1))
            return false;
        Entry& e = m_program.back();
        e.kind = kind;
        // For operators the union's integer and code members are both int32_t, so this one store
        // serves literals, operators and, in SetEntry, jump targets.
        e.integer = value;
        return true;
    }

    bool AppendNumber()
    {
        if (!Reserve(1))
            return false;
        Entry& e = m_program.back();
        const char* first = m_token.data();
        const char* last = first + m_token.size();
        // A decimal point alone decides the kind: "2.0" is stored as a real and "2" as an integer,
        // which later selects real or integer arithmetic.
        if (m_token.find('.') != std::string::npos) {
            double v = 0;
            std::from_chars(first, last, v, std::chars_format::fixed);
            e.kind = kEntryReal;
            e.real = v;
            return true;
        }
        int64_t v = 0;
        const auto result = std::from_chars(first, last, v);
        // When the digits do not fit 64 bits, from_chars leaves v at 0, so the sign picks the
        // limit. Values that fit are clamped below: 3000000000 becomes 2147483647.
        if (result.ec == std::errc::result_out_of_range)
            v = first[0] == '-' ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        e.kind = kEntryInteger;
        e.integer =
            int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        return true;
    }

    // After "{" inside a procedure: "{ ... } if" or "{ ... } { ... } ifelse".
    bool ParseConditional(int nesting)
    {
        // The outermost body has level 0, so 64 nested levels pass and the next fails. This bounds
        // the recursion here and also that of Run, which follows the same nesting.
        if (nesting > kMaxNesting)
            return false;
        // The three header entries are reserved before the body so that it begins at b + 3; they
        // are filled in once the closing word is known. For "{ true { 1 } { 2 } ifelse }", b is 1,
        // the branches start at 4 and 6, and the end target is 8.
        const size_t b = m_program.size();
        if (!Reserve(3) || !ParseProcedure(nesting))
            return false;
        if (!NextToken())
            return false;
        if (m_token == "{") {
            const size_t elseStart = m_program.size();
            if (!ParseProcedure(nesting) || !NextToken() || m_token != "ifelse")
                return false;
            SetEntry(b, kEntryOperator, kDPKPSIfElse);
            SetEntry(b + 1, kEntryJump, int32_t(elseStart));
            SetEntry(b + 2, kEntryJump, int32_t(m_program.size()));
            return true;
        }
        if (m_token != "if")
            return false;
        SetEntry(b, kEntryOperator, kDPKPSIf);
        // Entry b + 1 stays empty for a plain if, which keeps the header the same size in both
        // forms.
        SetEntry(b + 2, kEntryJump, int32_t(m_program.size()));
        return true;
    }

    void SetEntry(size_t index, int kind, int32_t value)
    {
        m_program[index].kind = kind;
        m_program[index].integer = value;
    }

    CDPKByteStream* m_data;
    std::vector<Entry>& m_program;
    std::string m_token;
};

bool CDPKPostScriptFunction::Load(const CDPKValue& value, CDPKDict* dict)
{
    // Cleared first, so a failed load leaves the function invalid even if an earlier one
    // succeeded.
    m_valid = false;
    if (!LoadBase(dict) || !m_hasRange)
        return false;
    CDPKByteStream* data = DPKOpenStreamData(value);
    if (data == nullptr)
        return false;
    m_valid = LoadProgram(data);
    // Reached after a failed parse too, so the stream is restored and its reference given up in
    // either case.
    data->Restore();
    data->Release();
    return m_valid;
}

bool CDPKPostScriptFunction::LoadProgram(CDPKByteStream* data)
{
    m_program.clear();
    data->Reset();
    bool parsed = false;
    try {
        CParser parser(data, m_program);
        // The first brace is consumed here and the matching one inside ParseProcedure. Bytes after
        // that closing brace are not looked at.
        parsed = parser.NextToken() && parser.TokenIs("{") && parser.ParseProcedure(0);
    } catch (const std::bad_alloc&) {
        parsed = false;
    }
    if (!parsed)
        m_program.clear();
    return parsed;
}

CDPKFunction* CDPKPostScriptFunction::Clone() const
{
    auto* copy = new (std::nothrow) CDPKPostScriptFunction;
    if (copy == nullptr)
        return nullptr;
    copy->CopyBase(*this);
    // The entry array is duplicated, so the clone does not depend on this object's lifetime. If
    // memory runs out, the half-made copy is deleted and the caller gets null.
    try {
        copy->m_program = m_program;
    } catch (const std::bad_alloc&) {
        delete copy;
        return nullptr;
    }
    copy->m_valid = m_valid;
    return copy;
}

void CDPKPostScriptFunction::Evaluate(const double* in, double* out) const
{
    // The stack is local, so nothing carries over from one evaluation to the next.
    CStack stack;
    for (int i = 0; i < m_inputCount; ++i)
        stack.PushReal(in[i]);
    if (!m_program.empty())
        Run(m_program, 0, stack);
    // The last output is on top, so the array is filled from its end: with inputs x y, "{ exch }"
    // gives y x. Outputs the stack cannot supply become 0, and surplus entries below are ignored.
    for (int j = m_outputCount - 1; j >= 0; --j)
        out[j] = stack.TakeNumber();
    ClampToRange(out, m_outputCount);
}
