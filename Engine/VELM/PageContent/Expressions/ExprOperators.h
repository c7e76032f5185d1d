// The built-in operators of the Function language and its literals: one
// table, looked up by name ignoring letter case, and the reader of the
// numbers and truth values written in expressions.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"

// Operand count rules.
enum XEKCountRule { kXEKCountExact = 0, kXEKCountAtLeast = 1, kXEKCountEven = 2, kXEKCountOrOneMore = 3 };

// Operand type flags.
enum XEKTypeFlag {
    kXEKNoBool = 1,
    kXEKNoInt = 2,
    kXEKNoReal = 4,
    kXEKShared = 8,
    kXEKLazy = 32,
};

// Result rules: the operands' type, bool, int, real, or left to the operator.
enum XEKResultRule {
    kXEKResultOperand = 0,
    kXEKResultBool = 1,
    kXEKResultInt = 2,
    kXEKResultReal = 3,
    kXEKResultFree = 4
};

enum XEKOpcode {
    kXEKOpNone = 0,
    kXEKOpAdd,
    kXEKOpSub,
    kXEKOpMul,
    kXEKOpDiv,
    kXEKOpMod,
    kXEKOpAbs,
    kXEKOpCeiling,
    kXEKOpFloor,
    kXEKOpRound,
    kXEKOpTruncate,
    kXEKOpSqrt,
    kXEKOpSin,
    kXEKOpCos,
    kXEKOpAtan,
    kXEKOpExp,
    kXEKOpPow,
    kXEKOpLn,
    kXEKOpLog,
    kXEKOpMin,
    kXEKOpMax,
    kXEKOpInt,
    kXEKOpReal,
    kXEKOpEq,
    kXEKOpNe,
    kXEKOpGt,
    kXEKOpGe,
    kXEKOpLt,
    kXEKOpLe,
    kXEKOpNot,
    kXEKOpAnd,
    kXEKOpOr,
    kXEKOpXor,
    kXEKOpRsh,
    kXEKOpLsh,
    kXEKOpIf,
    kXEKOpCond,
    kXEKOpProgn,
    kXEKOpSet,
    kXEKOpCount
};

struct XEKOperatorEntry {
    int opcode;
    const wchar_t* name;
    int operandCount;
    int countRule;
    int typeFlags;
    int resultRule;
};

// Prepares the table and its name index; later calls, from any thread, find
// them made. Lookups call it themselves.
void XEKInitExpressionFunctions();
// The entry of an opcode 0..38 (0 is the empty entry); null outside.
const XEKOperatorEntry* XEKGetOperator(int opcode);
// The operator named name, letter case ignored; null for none.
const XEKOperatorEntry* XEKFindOperator(const wchar_t* name);
// Whether count operands satisfy the entry's count rule.
bool XEKOperandCountFits(const XEKOperatorEntry& entry, int count);

// Operand kinds of a parsed expression.
enum XEKOperandKind {
    kXEKOperandBool = 1,
    kXEKOperandReal = 3,
    kXEKOperandInteger = 4,
    kXEKOperandNode = 5,
    kXEKOperandVariable = 6
};

class CXEKExprNode;

struct XEKExprOperand {
    int kind = 0;
    int32_t integer = 0; // bool and integer literals; the slot of a variable
    double real = 0.0;
    CXEKExprNode* node = nullptr; // a sub-expression, owned by the Function
};

// Exponents of literals stop here, so a literal never overflows to infinity
// through its exponent alone.
constexpr int kXEKMaxLiteralExponent = 308;

// Reads a literal: "true"/"false" (any case) as bool, digits alone as an
// integer, with a fraction or exponent as real. Leading blanks are skipped,
// characters after the number ignored. 0, or kBadLiteral.
int XEKParseLiteral(const wchar_t* text, XEKExprOperand* out);

namespace XEKExprOperators {
constexpr int kFile = EngineResult::LocationFile::kXEKExpression;
constexpr int kBadLiteral = EngineResult::Location(kFile, 612);
} // namespace XEKExprOperators
