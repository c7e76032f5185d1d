/*
 * Holds the operator table and turns the text of an expression into table entries or literal
 * values. A name goes through XEKFindOperator, which lowers its letters and asks a hash index
 * whose values point into the constant table; an opcode picks its row directly. The entries live
 * as long as the program, so callers keep the pointers without freeing them. XEKParseLiteral does
 * not use the table: it gathers digits into an integer mantissa and a power of ten, then settles
 * on an integer or a real.
 */
#include "Engine/VELM/PageContent/Expressions/ExprOperators.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace {

constexpr int kNumeric = kXEKNoBool | kXEKShared;
constexpr int kLogic = kXEKNoReal | kXEKShared;

// Rows stand in the order of XEKOpcode, because XEKGetOperator uses the opcode as the row number;
// a new operator needs its enum value and its row at the same position. Names must be in lower
// case: lookups lower the letters they are given, so a capital here could never match.
constexpr XEKOperatorEntry kOperators[kXEKOpCount] = {
    {kXEKOpNone, L"", 0, kXEKCountExact, 0, kXEKResultFree},
    {kXEKOpAdd, L"add", 2, kXEKCountAtLeast, kNumeric, kXEKResultOperand},
    {kXEKOpSub, L"sub", 2, kXEKCountExact, kNumeric, kXEKResultOperand},
    {kXEKOpMul, L"mul", 2, kXEKCountAtLeast, kNumeric, kXEKResultOperand},
    {kXEKOpDiv, L"div", 2, kXEKCountExact, kNumeric, kXEKResultOperand},
    {kXEKOpMod, L"mod", 2, kXEKCountExact, kNumeric, kXEKResultOperand},
    {kXEKOpAbs, L"abs", 1, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpCeiling, L"ceiling", 1, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpFloor, L"floor", 1, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpRound, L"round", 1, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpTruncate, L"truncate", 1, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpSqrt, L"sqrt", 1, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpSin, L"sin", 1, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpCos, L"cos", 1, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpAtan, L"atan", 2, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpExp, L"exp", 1, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpPow, L"pow", 2, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpLn, L"ln", 1, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpLog, L"log", 2, kXEKCountExact, kXEKNoBool, kXEKResultOperand},
    {kXEKOpMin, L"min", 1, kXEKCountAtLeast, kXEKNoBool, kXEKResultOperand},
    {kXEKOpMax, L"max", 1, kXEKCountAtLeast, kXEKNoBool, kXEKResultOperand},
    {kXEKOpInt, L"int", 1, kXEKCountExact, 0, kXEKResultInt},
    {kXEKOpReal, L"real", 1, kXEKCountExact, 0, kXEKResultReal},
    {kXEKOpEq, L"eq", 2, kXEKCountExact, kXEKShared, kXEKResultBool},
    {kXEKOpNe, L"ne", 2, kXEKCountExact, kNumeric, kXEKResultBool},
    {kXEKOpGt, L"gt", 2, kXEKCountExact, kNumeric, kXEKResultBool},
    {kXEKOpGe, L"ge", 2, kXEKCountExact, kNumeric, kXEKResultBool},
    {kXEKOpLt, L"lt", 2, kXEKCountExact, kNumeric, kXEKResultBool},
    {kXEKOpLe, L"le", 2, kXEKCountExact, kNumeric, kXEKResultBool},
    {kXEKOpNot, L"not", 1, kXEKCountExact, kLogic, kXEKResultOperand},
    {kXEKOpAnd, L"and", 2, kXEKCountAtLeast, kLogic, kXEKResultOperand},
    {kXEKOpOr, L"or", 2, kXEKCountAtLeast, kLogic, kXEKResultOperand},
    {kXEKOpXor, L"xor", 2, kXEKCountExact, kLogic, kXEKResultOperand},
    {kXEKOpRsh, L"rsh", 2, kXEKCountExact, kXEKNoBool | kXEKNoReal, kXEKResultOperand},
    {kXEKOpLsh, L"lsh", 2, kXEKCountExact, kXEKNoBool | kXEKNoReal, kXEKResultOperand},
    {kXEKOpIf, L"if", 2, kXEKCountOrOneMore, kXEKLazy, kXEKResultFree},
    {kXEKOpCond, L"cond", 2, kXEKCountEven, kXEKLazy, kXEKResultFree},
    {kXEKOpProgn, L"progn", 1, kXEKCountAtLeast, 0, kXEKResultFree},
    {kXEKOpSet, L"set", 2, kXEKCountEven, kXEKLazy, kXEKResultFree},
};

// Works on the fixed range A to Z, so the result does not depend on the locale as that of towlower
// would.
wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Built on first use; a function-local static is made exactly once even
// when several drawing threads compile at the same moment.
const std::unordered_map<std::wstring, const XEKOperatorEntry*>& NameIndex()
{
    static const std::unordered_map<std::wstring, const XEKOperatorEntry*> index = [] {
        std::unordered_map<std::wstring, const XEKOperatorEntry*> made;
        // Starts at 1 to leave out the empty entry, which has an opcode but no name to be found
        // by.
        for (int i = 1; i < kXEKOpCount; ++i)
            made.emplace(kOperators[i].name, &kOperators[i]);
        return made;
    }();
    return index;
}

// The word must be given in lower case, since the letters of text alone are lowered. A shorter
// text fails at its terminating zero, so nothing behind it is read.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* word)
{
    for (; *word != 0; ++text, ++word)
        if (LowerAscii(*text) != *word)
            return false;
    return true;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

} // namespace

void XEKInitExpressionFunctions() { (void)NameIndex(); }

const XEKOperatorEntry* XEKGetOperator(int opcode)
{
    return opcode >= 0 && opcode < kXEKOpCount ? &kOperators[opcode] : nullptr;
}

const XEKOperatorEntry* XEKFindOperator(const wchar_t* name)
{
    if (name == nullptr || *name == 0)
        return nullptr;
    std::wstring key;
    // The length is tested before a letter is added: a nine-letter key still reaches the index and
    // misses there, and a tenth letter ends the search early.
    for (const wchar_t* c = name; *c != 0; ++c) {
        // No operator name is longer than "truncate".
        if (key.size() > 8)
            return nullptr;
        key.push_back(LowerAscii(*c));
    }
    const auto& index = NameIndex();
    const auto found = index.find(key);
    return found != index.end() ? found->second : nullptr;
}

bool XEKOperandCountFits(const XEKOperatorEntry& entry, int count)
{
    // For example, "if" has a count of 2 and takes 2 or 3 operands, while "cond", also with 2,
    // takes 2, 4 or 6 but neither 0 nor 3. A rule not listed here refuses every count.
    switch (entry.countRule) {
    case kXEKCountExact:
        return count == entry.operandCount;
    case kXEKCountAtLeast:
        return count >= entry.operandCount;
    case kXEKCountEven:
        return count >= entry.operandCount && count % 2 == 0;
    case kXEKCountOrOneMore:
        return count == entry.operandCount || count == entry.operandCount + 1;
    default:
        return false;
    }
}

// Fills the kind and the one value field that goes with it, leaving the other fields as they were;
// on kBadLiteral nothing is written to out.
int XEKParseLiteral(const wchar_t* text, XEKExprOperand* out)
{
    if (text == nullptr || out == nullptr)
        return XEKExprOperators::kBadLiteral;
    while (*text == L' ' || *text == L'\t')
        ++text;
    if (StartsWithNoCase(text, L"true") || StartsWithNoCase(text, L"false")) {
        out->kind = kXEKOperandBool;
        out->integer = LowerAscii(*text) == L't' ? 1 : 0;
        return EngineResult::kOk;
    }
    const wchar_t* c = text;
    const bool negative = *c == L'-';
    if (*c == L'+' || *c == L'-')
        ++c;
    // Up to 19 significant digits are kept exactly; later ones only scale.
    uint64_t mantissa = 0;
    // Counting begins at the first digit that is not zero, so leading zeros use up no precision.
    // Nineteen nines are still below 2^64, which keeps the mantissa from wrapping.
    int significant = 0;
    int scale = 0; // power of ten the mantissa is to be multiplied by
    int digits = 0;
    // A whole digit past the nineteenth is replaced by a power of ten: "12345678901234567890"
    // leaves the mantissa 1234567890123456789 and scale 1.
    for (; IsDigit(*c); ++c, ++digits) {
        if (significant < 19) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*c - L'0');
            if (mantissa != 0)
                ++significant;
        } else if (scale < 100000) {
            ++scale;
        }
    }
    bool real = false;
    if (*c == L'.') {
        real = true;
        for (++c; IsDigit(*c); ++c, ++digits) {
            // Each fraction digit taken in lowers the scale by one, zeros included: "0.05" gives
            // mantissa 5 and scale -2. Digits past the nineteenth are dropped without touching the
            // scale, as they do not move the point.
            if (significant < 19) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(*c - L'0');
                if (mantissa != 0)
                    ++significant;
                if (scale > -100000)
                    --scale;
            }
        }
    }
    // One digit on either side of the point is enough, so ".5" and "5." pass, while "-", "." and a
    // word such as "foo" end here.
    if (digits == 0)
        return XEKExprOperators::kBadLiteral;
    int exponent = 0;
    if (*c == L'e' || *c == L'E') {
        const wchar_t* e = c + 1;
        const bool negativeExponent = *e == L'-';
        if (*e == L'+' || *e == L'-')
            ++e;
        // Without a digit behind it the letter does not belong to the number: "2e" is still the
        // integer 2.
        if (IsDigit(*e)) {
            real = true;
            // Testing before multiplying keeps the value at 3079 or less, so no row of digits can
            // overflow the int; "1e400" reaches 400 and is then cut to 308.
            for (; IsDigit(*e); ++e)
                if (exponent < kXEKMaxLiteralExponent)
                    exponent = exponent * 10 + (*e - L'0');
            if (exponent > kXEKMaxLiteralExponent)
                exponent = kXEKMaxLiteralExponent;
            if (negativeExponent)
                exponent = -exponent;
        }
    }
    // The negative range reaches one further: "-2147483648" is an integer, "2147483648" a real.
    // The sign is applied in 64 bits because 2147483648 itself has no int32 form.
    if (!real && scale == 0 && mantissa <= (negative ? 2147483648ull : 2147483647ull)) {
        out->kind = kXEKOperandInteger;
        out->integer =
            negative ? static_cast<int32_t>(-static_cast<int64_t>(mantissa)) : static_cast<int32_t>(mantissa);
        return EngineResult::kOk;
    }
    // Digits too many for an int32 are read as a real rather than cut.
    double value = static_cast<double>(mantissa);
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Powers of ten up to 1e22 are exact as doubles, so one division brings in a single rounding,
    // as in 1 / 10 for "0.1". Other scales are added to the exponent.
    if (scale < 0 && scale >= -22)
        value /= kExact[-scale];
    else if (scale != 0)
        exponent += scale;
    if (exponent > kXEKMaxLiteralExponent)
        exponent = kXEKMaxLiteralExponent;
    if (exponent != 0) {
        // Builds the power from large steps to save multiplications: 308 is six times 1e50 and
        // once 1e8. "1.5e3" arrives as 15 / 10 with exponent 3 and becomes 1.5 * 1000.
        int left = exponent < 0 ? -exponent : exponent;
        double factor = 1.0;
        for (; left >= 50; left -= 50)
            factor *= 1e50;
        for (; left >= 8; left -= 8)
            factor *= 1e8;
        for (; left >= 1; --left)
            factor *= 10.0;
        value = exponent < 0 ? value / factor : value * factor;
    }
    out->kind = kXEKOperandReal;
    out->real = negative ? -value : value;
    return EngineResult::kOk;
}
