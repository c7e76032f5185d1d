// The evaluator of the Function language: values of N lanes (one lane per
// sample), the machine that holds a run's variables and temporaries, the
// parsed expression nodes, and the evaluation of nodes and operators under
// lane masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/Expressions/ExprOperators.h"

class CXEKFunction;

enum XEKValueType {
    kXEKUntyped = 0,
    kXEKBool = 1,
    kXEKInt = 2,
    kXEKReal = 3,
    kXEKInteger = 4, // an integer literal's value until it meets an int or a real
    kXEKDeferred = 5 // an operand of a lazy operator, evaluated on demand
};

// One value: its type and N lanes (bytes for bool, int32 for int and
// integer, double for real). A borrowed buffer belongs to the caller: it is
// written in place and never freed or replaced.
struct CXEKExprValue {
    int type = kXEKUntyped;
    void* lanes = nullptr;
    const CXEKExprNode* deferred = nullptr;
    bool borrowed = false;
    std::unique_ptr<double[]> owned;
};

// One parsed expression: an operator or a called Function, and its operands.
class CXEKExprNode {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKExpression;
    static constexpr int kNoOperands = EngineResult::Location(kFile, 624);
    static constexpr int kWrongArgumentCount = EngineResult::Location(kFile, 248);
    static constexpr int kBadCount = 3080;
    static constexpr int kMissingOperand = 3081;
    static constexpr int kMissingFunction = 3085;

    explicit CXEKExprNode(CXEKFunction* owner) : function(owner) {}

    // 0 when the operands fit the operator's count rule, or the called
    // Function's argument count.
    int CheckArity() const;

    CXEKFunction* function;               // the Function the node was parsed in
    const XEKOperatorEntry* op = nullptr; // an operator, or
    CXEKFunction* called = nullptr;       // a called Function
    std::vector<XEKExprOperand> operands;
};

class CXEKExprMachine;

// What a node is evaluated under: the machine, the argument frame of a
// called Function (null at the top: variables are the machine's slots) and
// the lane mask (null: every lane).
struct XEKEvalContext {
    CXEKExprMachine* machine = nullptr;
    CXEKExprValue* const* frame = nullptr;
    int frameCount = 0;
    const uint8_t* mask = nullptr;
};

class CXEKExprMachine {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKExpression;
    static constexpr int kBadSlot = EngineResult::Location(kFile, 1479);
    static constexpr int kBadArgumentType = EngineResult::Location(kFile, 1489);
    static constexpr int kEmptyArgument = EngineResult::Location(kFile, 1494);
    static constexpr int kStoreMismatch = EngineResult::Location(kFile, 1786);
    static constexpr int kSplitNotBool = EngineResult::Location(kFile, 1879);
    static constexpr int kMaterializeFailed = EngineResult::Location(kFile, 1880);
    // A Function that calls itself, directly or through others, stops here.
    static constexpr int kMaxCallDepth = 64;
    static constexpr int kCallTooDeep = EngineResult::Location(kFile, 1901);
    // Nodes inside nodes, summed over calls: bounds the evaluator's stack.
    static constexpr int kMaxNodeDepth = 512;
    static constexpr int kNodesTooDeep = EngineResult::Location(kFile, 1902);

    CXEKExprMachine(CXEKFunction* function, size_t lanes);

    // Binds a caller's buffer (type 1, 2 or 3, N lanes) to slot 1.. as
    // borrowed, dropping what the slot held.
    int SetArgument(int slot, const CXEKExprValue* value);
    // Every variable back to untyped, no lanes: the state of a new machine.
    void ClearVariables();
    size_t GetLaneCount() const { return m_lanes; }
    CXEKFunction* GetFunction() const { return m_function; }
    int VariableCount() const { return m_variables; }
    CXEKExprValue* Slot(int slot) { return &m_slots[static_cast<size_t>(slot)]; }

    // Temporaries: pushed while a node is evaluated, released back to the
    // mark when it ends; their buffers go to a pool for the next node.
    size_t Mark() const { return m_slots.size(); }
    CXEKExprValue* PushTemp();
    void ReleaseTo(size_t mark);
    // Gives an untyped or buffer-less value its type and N zeroed lanes.
    int Allocate(CXEKExprValue* value, int type);
    // Masks of N bytes, pooled like the buffers.
    std::unique_ptr<uint8_t[]> NewMask();
    void FreeMask(std::unique_ptr<uint8_t[]> mask);

    // Copies value into target (the active lanes under mask): equal lane
    // formats copy, an integer widens into real lanes, an untyped target
    // takes the value's type. kStoreMismatch otherwise.
    int Store(CXEKExprValue* target, const CXEKExprValue* value, const uint8_t* mask);
    // Lanes of mask where the bool cond is true and where it is false; the
    // numbers of each.
    int SplitMask(const CXEKExprValue* cond, const uint8_t* mask, uint8_t* yes, uint8_t* no, size_t* yesCount,
                  size_t* noCount) const;

    int callDepth = 0;
    int nodeDepth = 0;

private:
    std::unique_ptr<double[]> TakeBuffer();

    CXEKFunction* m_function;
    size_t m_lanes;
    int m_variables = 0;
    std::deque<CXEKExprValue> m_slots;
    std::vector<std::unique_ptr<double[]>> m_pool;
    std::vector<std::unique_ptr<uint8_t[]>> m_maskPool;
};

// A machine of lanes lanes for the Function, every variable untyped; null
// for 0 lanes or without memory.
CXEKExprMachine* XEKCreateExprMachine(CXEKFunction* function, size_t lanes);
void XEKDeleteExprMachine(CXEKExprMachine* machine);

namespace XEKExprEval {
constexpr int kFile = EngineResult::LocationFile::kXEKExpression;
constexpr int kOperandFailed = EngineResult::Location(kFile, 366);
constexpr int kBadVariable = EngineResult::Location(kFile, 383);
constexpr int kOperatorFailed = EngineResult::Location(kFile, 393);
constexpr int kCalledStatus = EngineResult::Location(kFile, 398);
constexpr int kCalledMissingNode = EngineResult::Location(kFile, 405);
constexpr int kCalledFailed = EngineResult::Location(kFile, 411);
constexpr int kResultNotBool = EngineResult::Location(kFile, 692);
constexpr int kResultNotInt = EngineResult::Location(kFile, 696);
constexpr int kResultNotReal = EngineResult::Location(kFile, 700);
constexpr int kBoolRefused = EngineResult::Location(kFile, 721);
constexpr int kBoolMismatch = EngineResult::Location(kFile, 724);
constexpr int kIntRefused = EngineResult::Location(kFile, 730);
constexpr int kIntMismatch = EngineResult::Location(kFile, 733);
constexpr int kRealRefused = EngineResult::Location(kFile, 739);
constexpr int kRealMismatch = EngineResult::Location(kFile, 742);
constexpr int kIntegerRefused = EngineResult::Location(kFile, 748);
constexpr int kIntegerMismatch = EngineResult::Location(kFile, 751);
constexpr int kResultTypeFailed = EngineResult::Location(kFile, 769);
constexpr int kConvertFailed = EngineResult::Location(kFile, 772);
constexpr int kBadOperandType = 3082;
constexpr int kIfCondition = EngineResult::Location(kFile, 1032);
constexpr int kIfOneBranch = EngineResult::Location(kFile, 1059);
constexpr int kIfZero = EngineResult::Location(kFile, 1066);
constexpr int kIfThen = EngineResult::Location(kFile, 1080);
constexpr int kIfElse = EngineResult::Location(kFile, 1096);
constexpr int kIfElseZero = EngineResult::Location(kFile, 1105);
constexpr int kCondTest = EngineResult::Location(kFile, 1128);
constexpr int kCondSplit = EngineResult::Location(kFile, 1131);
constexpr int kCondAll = EngineResult::Location(kFile, 1142);
constexpr int kCondValue = EngineResult::Location(kFile, 1160);
constexpr int kCondZero = EngineResult::Location(kFile, 1184);
constexpr int kSetTarget = EngineResult::Location(kFile, 1194);
constexpr int kSetValue = EngineResult::Location(kFile, 1197);
constexpr int kSetStore = EngineResult::Location(kFile, 1198);
constexpr int kTypesFailed = EngineResult::Location(kFile, 1207);
constexpr int kEvalFailed = EngineResult::Location(kFile, 1210);
constexpr int kAddType = EngineResult::Location(kFile, 1230);
constexpr int kDivType = EngineResult::Location(kFile, 1239);
constexpr int kModType = EngineResult::Location(kFile, 1255);
constexpr int kAbsType = EngineResult::Location(kFile, 1261);
constexpr int kIntFromBool = EngineResult::Location(kFile, 1351);
constexpr int kRealFromBool = EngineResult::Location(kFile, 1355);
constexpr int kPrognConvert = EngineResult::Location(kFile, 1401);
constexpr int kPrognStore = EngineResult::Location(kFile, 1402);
constexpr int kUnhandledType = EngineResult::Location(kFile, 1410);
} // namespace XEKExprEval

// Evaluates node into result (null: a statement whose value is dropped).
int XEKEvalNode(const CXEKExprNode* node, const XEKEvalContext& context, CXEKExprValue* result);
// Checks the operands' types against the operator, fixes the result's type
// and brings every operand to the common type.
int XEKCheckOperandTypes(const XEKOperatorEntry& op, const XEKEvalContext& context, CXEKExprValue** operands, int count,
                         CXEKExprValue* result);
int XEKApplyOperator(const XEKOperatorEntry& op, const XEKEvalContext& context, CXEKExprValue** operands, int count,
                     CXEKExprValue* result);
int XEKEvalOperator(int opcode, const XEKEvalContext& context, CXEKExprValue* const* operands, int count,
                    CXEKExprValue* result);
