// A function resource of the expression language: its arguments, local
// variables and expressions as bracket lists as read, and the program the
// compile makes of them once every Function of its resources is read.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Expressions/ExprMachine.h"
#include "Engine/VELM/PageContent/IdObject.h"

class CXEKResourceContainer;
class CXEKFunctionElement;

// Drawing code (shadings, composite units) runs a Function over arrays of
// samples: one array per in/out argument, results written back in place.
// The class stays open so drawing tests can stand in a Function of their
// own.
class CXEKFunction : public CXEKIdObject {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKExpression;
    static constexpr int kArgNotText = EngineResult::Location(kFile, 68);
    static constexpr int kArgBadName = EngineResult::Location(kFile, 69);
    static constexpr int kArgTwice = EngineResult::Location(kFile, 70);
    static constexpr int kNotAList = EngineResult::Location(kFile, 87);
    static constexpr int kHeadNotText = EngineResult::Location(kFile, 90);
    static constexpr int kHeadEmpty = EngineResult::Location(kFile, 92);
    static constexpr int kUnknownHead = EngineResult::Location(kFile, 107);
    static constexpr int kEmptyItem = EngineResult::Location(kFile, 123);
    static constexpr int kBadOperand = EngineResult::Location(kFile, 128);
    static constexpr int kArityFailed = EngineResult::Location(kFile, 152);
    static constexpr int kNoContainer = EngineResult::Location(kFile, 181);
    static constexpr int kBadFunctionName = EngineResult::Location(kFile, 186);
    static constexpr int kNoExpression = EngineResult::Location(kFile, 193);
    // The Function calls itself, directly or through the Functions it calls.
    static constexpr int kCallsItself = EngineResult::Location(kFile, 196);
    static constexpr int kEmptyName = EngineResult::Location(kFile, 219);
    static constexpr int kNameStartsWithDigit = EngineResult::Location(kFile, 230);
    static constexpr int kNameCharacters = EngineResult::Location(kFile, 233);
    static constexpr int kNameIsOperator = EngineResult::Location(kFile, 237);
    static constexpr int kRunStatus = EngineResult::Location(kFile, 271);
    static constexpr int kRunMissingNode = EngineResult::Location(kFile, 279);
    static constexpr int kRunFailed = EngineResult::Location(kFile, 285);
    static constexpr int kMissingNode = EngineResult::Location(kFile, 444);
    // Statuses of a Function that did not compile.
    static constexpr int kArgumentsFailed = 3083;
    static constexpr int kLocalsFailed = 3084;
    static constexpr int kExpressionFailed = 3085;
    static constexpr int kNotCompiled = 3086;
    // RunOverArrays evaluates this many samples at a time, so the
    // temporaries of one pass stay in the cache.
    static constexpr size_t kLanesPerPass = 1024;

    CXEKFunction() = default;
    ~CXEKFunction() override;
    int GetResourceKind() const override { return kXEKKindFunction; }
    CXEKElement* GetElement() override;
    void* QueryInterface(int interfaceId) override;
    // End hook: 5 without a collection; otherwise the Function keeps the
    // resource part of the collection and its ID is registered. It compiles
    // when its part (or the set the part belongs to) has read every
    // Function, so that it may call one read after it.
    int FinishLoad(CXEKResourceCluster* collection);
    // The compile of a Function read from a part, against that part: a
    // failure stays in its status and is logged; the part still loads.
    int CompileLoaded();
    // Compiles the lists as read into the program; the result becomes the
    // status. Called Functions are found by name along the container's
    // chain; a Function that reaches itself again through its calls is
    // refused (kCallsItself).
    int Compile(const CXEKResourceContainer* container);
    // 0 for a name of ASCII letters, digits and '_' that does not start with
    // a digit; while the Function's own Name is an operator's, every name
    // fails.
    int ValidateName(const wchar_t* text) const;
    // Parses one expression list into a node kept by the Function.
    int ParseExpression(const CBracketList& list, CXEKExprNode** out);
    // Runs every body expression on the machine's bound arguments.
    int Run(CXEKExprMachine* machine);
    // The number of InOutArgs: the outputs a caller reads back.
    virtual int GetInOutArgCount() const;
    // InOutArgs and LocalVars registered by the compile.
    int GetVariableCount() const { return static_cast<int>(variables.size()); }
    const wchar_t* GetName() const { return name.GetStringOrNull(); }
    // Runs the Function once over count samples; channels[i] is the array
    // bound to argument i + 1 (as reals) and holds its results afterwards. 0
    // or a status code: a Function that did not compile answers its status
    // and leaves the arrays as they were; one that fails while running
    // leaves them partly written.
    virtual int RunOverArrays(double* const* channels, int channelCount, size_t count);

    CWideString name;
    CBracketList* inOutArgs = nullptr;
    CBracketList* localVars = nullptr;
    std::vector<CBracketList*>* expression = nullptr;

    int status = kNotCompiled;
    const CXEKResourceContainer* resources = nullptr;
    std::vector<CXEKExprNode*> body;
    std::vector<std::unique_ptr<CXEKExprNode>> nodes;
    // Names (as written) and their slots, 1.. in InOutArgs then LocalVars
    // order; looked up ignoring case.
    std::vector<std::pair<CWideString, int>> variables;

private:
    int RegisterNames(const CBracketList* list);
    // Whether the Functions the compiled program calls lead back to this
    // one; 8 without memory.
    int CheckCallCycle() const;
    int FindVariable(const wchar_t* text) const;
    int ParseNode(const CBracketList& list, CXEKExprNode** out);
};

// The companion of a Function: its Function element.
class CXEKFunctionElement final : public CXEKIdObjectElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKFunctionWrite;
    static constexpr int kWrongProfile = EngineResult::Location(kFile, 36);
    static constexpr int kWriteId = EngineResult::Location(kFile, 40);
    static constexpr int kInvalidName = EngineResult::Location(kFile, 43);
    static constexpr int kWriteName = EngineResult::Location(kFile, 44);
    static constexpr int kWriteInOutArgs = EngineResult::Location(kFile, 48);
    static constexpr int kWriteLocalVars = EngineResult::Location(kFile, 52);
    static constexpr int kNoExpressions = EngineResult::Location(kFile, 60);
    static constexpr int kMissingExpression = EngineResult::Location(kFile, 64);
    static constexpr int kWriteExpression = EngineResult::Location(kFile, 66);

    using CXEKIdObjectElement::CXEKIdObjectElement;

    void* QueryInterface(int interfaceId) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t) override { return Save(writer, profile); }
    // The attributes and children of the Function element; only the full
    // profile writes Functions.
    int Save(CXMLWriter* writer, int32_t profile);

private:
    CXEKFunction& Function() const { return *static_cast<CXEKFunction*>(m_owner); }
};
