/*
 * Compiles the bracket lists of a function resource into a program of nodes, runs that program on
 * a machine and writes the lists back as XML. Loading goes in two steps: FinishLoad keeps the
 * resource part, and CompileLoaded later compiles against it, when the Functions it calls can be
 * found. Compile registers the variable names first, then parses the expressions that use them,
 * and last looks for call cycles. Its result stays in status, which Run and RunOverArrays check
 * before doing anything else. Saving reads the lists and not the nodes, so it does not depend on a
 * successful compile.
 */
#include "Engine/VELM/PageContent/Expressions/Function.h"

#include <algorithm>
#include <unordered_set>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

// Fixed ranges instead of iswalpha, so which names are valid does not change with the locale.
bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Releases a machine made for one pass.
struct MachineDeleter {
    void operator()(CXEKExprMachine* machine) const { XEKDeleteExprMachine(machine); }
};
using MachinePtr = std::unique_ptr<CXEKExprMachine, MachineDeleter>;

// The Functions an expression list calls, found by name along the chain the
// way the compile finds them: list heads that are not operators.
void CollectCalled(const CBracketList& list, const CXEKResourceContainer* chain, std::vector<CXEKFunction*>& out,
                   int depth)
{
    // An item that is text, an empty list or a list nested beyond kMaxDepth adds no calls; the
    // depth test also bounds the recursion.
    if (list.GetKind() != CBracketList::kList || list.GetCount() < 1 || depth > CBracketList::kMaxDepth)
        return;
    const wchar_t* head = list.GetItem(0).GetText();
    // An operator wins over a Function of the same name, just as in ParseNode. The two must agree,
    // or the cycle check would follow calls the program does not make.
    if (head != nullptr && *head != 0 && XEKFindOperator(head) == nullptr)
        if (auto* called = dynamic_cast<CXEKFunction*>(FindFunctionInChain(chain, head)))
            out.push_back(called);
    // Items with text are variables or literals and cannot be calls, so the walk goes into nested
    // lists alone.
    for (int i = 1; i < list.GetCount(); ++i)
        if (list.GetItem(i).GetText() == nullptr)
            CollectCalled(list.GetItem(i), chain, out, depth + 1);
}

} // namespace

// The three lists as read belong to the Function and are released by hand; the nodes go with their
// unique_ptr vector, and body merely points into it.
CXEKFunction::~CXEKFunction()
{
    delete inOutArgs;
    delete localVars;
    XEKDeleteOwnedList(expression);
}

CXEKElement* CXEKFunction::GetElement() { return EnsureCompanion<CXEKFunctionElement>(); }

void* CXEKFunction::QueryInterface(int interfaceId)
{
    if (interfaceId == kXEKResourceInterfaceId)
        return this;
    return CXEKIdObject::QueryInterface(interfaceId);
}

// Does not compile yet. The part kept here is what CompileLoaded hands to Compile, so this has to
// run first; without a part the compile ends with kNoContainer.
int CXEKFunction::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    resources = collection->GetResourcePart();
    return RegisterId(collection);
}

int CXEKFunction::CompileLoaded()
{
    // The log names the failing list, or the Function as a whole; the exact
    // place stays in the status.
    const int result = Compile(resources);
    // A call cycle, for instance, is logged as kExpressionFailed while status and the returned
    // value remain kCallsItself.
    if (result != EngineResult::kOk)
        XEKReportModelError(this, result == kArgumentsFailed || result == kLocalsFailed ? result : kExpressionFailed,
                            nullptr, id, kXEKDiagWarning);
    return result;
}

int CXEKFunction::GetInOutArgCount() const { return inOutArgs != nullptr ? inOutArgs->GetCount() : 0; }

int CXEKFunction::ValidateName(const wchar_t* text) const
{
    if (text == nullptr || *text == 0)
        return kEmptyName;
    // Characters are checked before the leading digit, so "1-a" answers kNameCharacters and "1a"
    // kNameStartsWithDigit.
    for (const wchar_t* c = text; *c != 0; ++c)
        if (!IsAsciiLetter(*c) && !IsAsciiDigit(*c) && *c != L'_')
            return kNameCharacters;
    if (IsAsciiDigit(*text))
        return kNameStartsWithDigit;
    if (XEKFindOperator(name.GetStringOrNull()) != nullptr)
        return kNameIsOperator;
    return EngineResult::kOk;
}

// Returns 0 for an unknown name, which is why slots are numbered from 1.
int CXEKFunction::FindVariable(const wchar_t* text) const
{
    for (const auto& [variable, slot] : variables)
        if (WideCompareNoCase(variable.GetString(), text) == 0)
            return slot;
    return 0;
}

// Both lists add to the same vector, so numbering runs on and a name may occur once across the
// two, ignoring case. With arguments (x y) and locals (t) the slots are 1, 2 and 3; a local named
// X would give kArgTwice. A missing list, or an item that is not a list, registers nothing and
// counts as success.
int CXEKFunction::RegisterNames(const CBracketList* list)
{
    if (list == nullptr || list->GetKind() != CBracketList::kList)
        return EngineResult::kOk;
    for (int i = 0; i < list->GetCount(); ++i) {
        const wchar_t* text = list->GetItem(i).GetText();
        if (text == nullptr)
            return kArgNotText;
        if (const int valid = ValidateName(text); valid != EngineResult::kOk)
            return Propagate(valid, kArgBadName);
        if (FindVariable(text) != 0)
            return kArgTwice;
        try {
            variables.emplace_back(CWideString(text), static_cast<int>(variables.size()) + 1);
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
    }
    return EngineResult::kOk;
}

int CXEKFunction::Compile(const CXEKResourceContainer* container)
{
    XEKInitExpressionFunctions();
    // Each compile starts afresh. The pointers in body refer to objects owned by nodes, so the two
    // are always cleared together.
    body.clear();
    nodes.clear();
    variables.clear();
    resources = container;
    status = [&] {
        if (container == nullptr)
            return kNoContainer;
        if (const int valid = ValidateName(name.GetStringOrNull()); valid != EngineResult::kOk)
            return Propagate(valid, kBadFunctionName);
        // Names come before expressions because ParseNode looks them up, and arguments before
        // locals because RunOverArrays binds channel c to slot c + 1. The detailed code of
        // RegisterNames is replaced by one that tells which list failed.
        if (RegisterNames(inOutArgs) != EngineResult::kOk)
            return kArgumentsFailed;
        if (RegisterNames(localVars) != EngineResult::kOk)
            return kLocalsFailed;
        if (expression == nullptr || expression->empty())
            return kNoExpression;
        for (const CBracketList* list : *expression) {
            CXEKExprNode* node = nullptr;
            if (list == nullptr || ParseExpression(*list, &node) != EngineResult::kOk)
                return kExpressionFailed;
            try {
                body.push_back(node);
            } catch (const std::bad_alloc&) {
                return EngineResult::kOutOfMemory;
            }
        }
        // Calls may name Functions read later, so a cycle is only seen once
        // the whole program is parsed; the machine's call-depth limit stays
        // for programs changed after their callees compiled.
        return CheckCallCycle();
    }();
    // A failed compile keeps no partial program, so nodes parsed before the failure are released
    // here. The registered variables stay until the next compile.
    if (status != EngineResult::kOk) {
        body.clear();
        nodes.clear();
    }
    return status;
}

// Walks the calls with a work list, starting from this Function's nodes, which include nested
// calls. If A calls B and B calls A, compiling A takes B from the list, finds A in its expressions
// and answers kCallsItself.
int CXEKFunction::CheckCallCycle() const
{
    try {
        std::vector<CXEKFunction*> pending;
        for (const auto& node : nodes)
            if (node->called != nullptr)
                pending.push_back(node->called);
        std::unordered_set<const CXEKFunction*> seen;
        while (!pending.empty()) {
            CXEKFunction* called = pending.back();
            pending.pop_back();
            if (called == this)
                return kCallsItself;
            // Visiting a Function once ends the walk even when callees form a loop among
            // themselves. Such a loop does not fail this Function, as it does not lead back here;
            // it fails the members of the loop when they compile.
            if (!seen.insert(called).second || called->expression == nullptr)
                continue;
            // Each callee's calls as it would find them itself, compiled or
            // not yet.
            for (const CBracketList* list : *called->expression)
                if (list != nullptr)
                    CollectCalled(*list, called->resources, pending, 0);
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Names are resolved with the variables and resources of the latest Compile. The node returned
// belongs to this Function and is gone once another Compile clears the nodes.
int CXEKFunction::ParseExpression(const CBracketList& list, CXEKExprNode** out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    *out = nullptr;
    XEKInitExpressionFunctions();
    return ParseNode(list, out);
}

// Builds the tree from the leaves up: a nested list is parsed and stored in nodes before the node
// that uses it. If a later operand fails, the unfinished node is freed at once, while finished
// sub-nodes stay in nodes until a compile clears them.
int CXEKFunction::ParseNode(const CBracketList& list, CXEKExprNode** out)
{
    if (list.GetKind() != CBracketList::kList || list.GetCount() < 1)
        return kNotAList;
    const wchar_t* head = list.GetItem(0).GetText();
    if (head == nullptr)
        return kHeadNotText;
    if (*head == 0)
        return kHeadEmpty;
    auto node = std::make_unique<CXEKExprNode>(this);
    node->op = XEKFindOperator(head);
    // Functions are searched for only when no operator has the name, so at most one of op and
    // called is set.
    if (node->op == nullptr)
        node->called = dynamic_cast<CXEKFunction*>(FindFunctionInChain(resources, head));
    if (node->op == nullptr && node->called == nullptr)
        return kUnknownHead;
    try {
        node->operands.reserve(static_cast<size_t>(list.GetCount() - 1));
        for (int i = 1; i < list.GetCount(); ++i) {
            const CBracketList& item = list.GetItem(i);
            XEKExprOperand operand;
            const wchar_t* text = item.GetText();
            if (text == nullptr) {
                CXEKExprNode* sub = nullptr;
                if (const int parsed = ParseNode(item, &sub); parsed != EngineResult::kOk)
                    return parsed;
                if (sub == nullptr)
                    return kMissingNode;
                operand.kind = kXEKOperandNode;
                operand.node = sub;
            } else if (*text == 0) {
                return kEmptyItem;
            } else if (const int slot = FindVariable(text); slot != 0) {
                operand.kind = kXEKOperandVariable;
                operand.integer = slot;
            } else if (XEKParseLiteral(text, &operand) != EngineResult::kOk) {
                return kBadOperand;
            }
            node->operands.push_back(operand);
        }
        if (const int arity = node->CheckArity(); arity != EngineResult::kOk)
            return Propagate(arity, kArityFailed);
        *out = node.get();
        // The plain pointer was taken first, since node is empty after the move. From here on
        // nodes owns the object and out merely refers to it.
        nodes.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

int CXEKFunction::Run(CXEKExprMachine* machine)
{
    if (machine == nullptr)
        return EngineResult::kInvalidArgument;
    // Covers the Function that was never compiled too, because status starts as kNotCompiled.
    if (status != EngineResult::kOk)
        return Propagate(status, kRunStatus);
    XEKEvalContext context;
    context.machine = machine;
    // Expressions run in the order written and stop at the first failure; what earlier ones
    // changed is not undone.
    for (const CXEKExprNode* node : body) {
        if (node == nullptr)
            return kRunMissingNode;
        if (const int result = XEKEvalNode(node, context, nullptr); result != EngineResult::kOk)
            return Propagate(result, kRunFailed);
    }
    return EngineResult::kOk;
}

// Splits the samples into passes of at most kLanesPerPass: 2500 samples make two passes of 1024 on
// one machine and a last one of 452 on another. A count of 0 succeeds without making a machine.
int CXEKFunction::RunOverArrays(double* const* channels, int channelCount, size_t count)
{
    if (status != EngineResult::kOk)
        return Propagate(status, kRunStatus);
    if (channels == nullptr || channelCount != GetInOutArgCount())
        return EngineResult::kInvalidArgument;
    // Every channel is checked before the first pass, so a null array is refused while the others
    // are still untouched.
    for (int c = 0; c < channelCount; ++c)
        if (channels[c] == nullptr)
            return EngineResult::kInvalidArgument;
    MachinePtr full;
    for (size_t start = 0; start < count;) {
        const size_t lanes = std::min(kLanesPerPass, count - start);
        // Passes of the full width share one machine; a shorter last pass
        // gets its own, since a machine's lanes are fixed.
        MachinePtr shorter;
        CXEKExprMachine* machine = nullptr;
        if (lanes == kLanesPerPass) {
            if (full == nullptr)
                full.reset(XEKCreateExprMachine(this, lanes));
            machine = full.get();
        } else {
            shorter.reset(XEKCreateExprMachine(this, lanes));
            machine = shorter.get();
        }
        if (machine == nullptr)
            return EngineResult::kOutOfMemory;
        // Locals start as zeros in every pass, as they would in one run.
        machine->ClearVariables();
        // Slots start at 1 and arguments come first, hence c + 1. Adding start moves each channel
        // to the first sample of this pass, 1024 in the second one.
        for (int c = 0; c < channelCount; ++c) {
            CXEKExprValue value;
            value.type = kXEKReal;
            value.lanes = channels[c] + start;
            if (const int bound = machine->SetArgument(c + 1, &value); bound != EngineResult::kOk)
                return bound;
        }
        if (const int result = Run(machine); result != EngineResult::kOk)
            return result;
        start += lanes;
    }
    return EngineResult::kOk;
}

void* CXEKFunctionElement::QueryInterface(int interfaceId)
{
    if (interfaceId == kXEKIdElementInterfaceId)
        return this;
    return CXEKIdObjectElement::QueryInterface(interfaceId);
}

// The ID and Name are attributes and must be written before the first child element. An error on
// the way returns at once and leaves what was already written in the writer.
int CXEKFunctionElement::Save(CXMLWriter* writer, int32_t profile)
{
    if (profile != kXEKProfileFull)
        return kWrongProfile;
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKFunction& function = Function();
    if (WriteId(writer) != EngineResult::kOk)
        return kWriteId;
    if (function.ValidateName(function.name.GetStringOrNull()) != EngineResult::kOk)
        return kInvalidName;
    if (WriteTextAttribute(*writer, L"Name", function.name) != EngineResult::kOk)
        return kWriteName;
    const std::pair<const CBracketList*, const wchar_t*> lists[] = {{function.inOutArgs, L"InOutArgs"},
                                                                    {function.localVars, L"LocalVars"}};
    // A null list is left out altogether, so its element appears only if the Function has that
    // list.
    for (const auto& [list, element] : lists) {
        if (list == nullptr)
            continue;
        CWideString text;
        FormatBracketList(*list, text);
        if (WriteTextElement(*writer, element, text) != EngineResult::kOk)
            return list == function.inOutArgs ? kWriteInOutArgs : kWriteLocalVars;
    }
    // Tested after the name and variable lists, so those have already gone to the writer when
    // kNoExpressions is returned.
    if (function.expression == nullptr || function.expression->empty())
        return kNoExpressions;
    for (const CBracketList* list : *function.expression) {
        if (list == nullptr)
            return kMissingExpression;
        CWideString text;
        FormatBracketList(*list, text);
        if (WriteTextElement(*writer, L"Expression", text) != EngineResult::kOk)
            return kWriteExpression;
    }
    return EngineResult::kOk;
}
