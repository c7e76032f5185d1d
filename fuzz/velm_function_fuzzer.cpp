// Functions of the expression language. The input holds up to two Function
// texts separated by "\n@@\n"; each is lines: the Name, the InOutArgs list,
// the LocalVars list, then one Expression per line. Both join a resource
// part before either compiles, as a part's Functions do when it is read, so
// each may call the other or itself by name (a cycle is refused). The first,
// when it compiles, runs over 64 lanes with its arguments bound to fixed
// arrays (real, int or bool by argument number), then over 70 samples of real
// arrays.
//
// Deep nesting, recursion, huge literals and every mix of types must end
// with a code: no crash and no undefined behaviour.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/VELM/PageContent/Expressions/ExprMachine.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kLanes = 64;

std::vector<std::wstring> Lines(const std::string& text)
{
    std::vector<std::wstring> lines(1);
    for (const char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return lines;
}

CBracketList* ListOrNull(const std::wstring& text)
{
    auto list = std::make_unique<CBracketList>();
    return ParseBracketList(text.c_str(), list.get()) != nullptr ? list.release() : nullptr;
}

CXEKFunction* MakeFunction(const std::string& text, int32_t id)
{
    const std::vector<std::wstring> lines = Lines(text);
    auto* function = new CXEKFunction();
    function->id = id;
    function->name = CWideString(lines[0].c_str());
    if (lines.size() > 1)
        function->inOutArgs = ListOrNull(lines[1]);
    if (lines.size() > 2)
        function->localVars = ListOrNull(lines[2]);
    function->expression = new std::vector<CBracketList*>();
    for (size_t i = 3; i < lines.size() && i < 64; ++i)
        function->expression->push_back(ListOrNull(lines[i]));
    return function;
}

// Values that meet every edge: signs, zeros, the int32 ends, shift counts
// past 31, NaN and the infinities.
double RealAt(size_t lane)
{
    static const double kValues[] = {0.0,
                                     -0.0,
                                     1.0,
                                     -1.0,
                                     0.5,
                                     2.5,
                                     -2.5,
                                     1e308,
                                     -1e308,
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN(),
                                     2147483648.0,
                                     -2147483649.0,
                                     3.0,
                                     40.0};
    return kValues[lane % std::size(kValues)];
}

int32_t IntAt(size_t lane)
{
    static const int32_t kValues[] = {0,
                                      1,
                                      -1,
                                      2,
                                      -8,
                                      31,
                                      32,
                                      40,
                                      255,
                                      -255,
                                      std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max(),
                                      7,
                                      -7,
                                      3,
                                      1000};
    return kValues[(lane * 7) % std::size(kValues)];
}

void RunOnMachine(CXEKFunction& function)
{
    CXEKExprMachine* machine = XEKCreateExprMachine(&function, kLanes);
    FUZZ_CHECK(machine != nullptr);
    const int args = function.GetInOutArgCount();
    std::vector<std::vector<double>> reals;
    std::vector<std::vector<int32_t>> ints;
    std::vector<std::vector<uint8_t>> bools;
    for (int a = 0; a < args; ++a) {
        CXEKExprValue value;
        value.type = a % 3 == 0 ? kXEKReal : a % 3 == 1 ? kXEKInt : kXEKBool;
        if (value.type == kXEKReal) {
            reals.emplace_back(kLanes);
            for (size_t i = 0; i < kLanes; ++i)
                reals.back()[i] = RealAt(i + static_cast<size_t>(a));
            value.lanes = reals.back().data();
        } else if (value.type == kXEKInt) {
            ints.emplace_back(kLanes);
            for (size_t i = 0; i < kLanes; ++i)
                ints.back()[i] = IntAt(i + static_cast<size_t>(a));
            value.lanes = ints.back().data();
        } else {
            bools.emplace_back(kLanes);
            for (size_t i = 0; i < kLanes; ++i)
                bools.back()[i] = static_cast<uint8_t>((i >> (a % 4)) & 1);
            value.lanes = bools.back().data();
        }
        FUZZ_CHECK(machine->SetArgument(a + 1, &value) == 0);
    }
    function.Run(machine);
    // Bool lanes stay 0 or 1 whatever ran.
    for (const auto& lanes : bools)
        for (const uint8_t lane : lanes)
            FUZZ_CHECK(lane <= 1);
    FUZZ_CHECK(machine->callDepth == 0 && machine->nodeDepth == 0);
    XEKDeleteExprMachine(machine);
}

void RunOverArrays(CXEKFunction& function)
{
    const int args = function.GetInOutArgCount();
    constexpr size_t kSamples = 70;
    std::vector<std::vector<double>> arrays(static_cast<size_t>(args), std::vector<double>(kSamples));
    std::vector<double*> channels;
    for (int a = 0; a < args; ++a) {
        for (size_t i = 0; i < kSamples; ++i)
            arrays[static_cast<size_t>(a)][i] = RealAt(i * 3 + static_cast<size_t>(a));
        channels.push_back(arrays[static_cast<size_t>(a)].data());
    }
    function.RunOverArrays(channels.data(), args, kSamples);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find("\n@@\n");
    const std::string first = input.substr(0, cut);
    CXEKResourcePart part(nullptr, L"/Doc_0/Res.xml");
    CXEKFunction* callee = nullptr;
    if (cut != std::string::npos) {
        callee = MakeFunction(input.substr(cut + 4), 2);
        FUZZ_CHECK(part.EnsureElement()->AddResource(callee, 1, nullptr) == 0);
    }
    CXEKFunction* function = MakeFunction(first, 1);
    FUZZ_CHECK(part.EnsureElement()->AddResource(function, 1, nullptr) == 0);
    if (callee != nullptr)
        callee->Compile(&part);
    const int status = function->Compile(&part);
    FUZZ_CHECK(status == function->status);
    if (status != 0) {
        double lane = 0.5;
        double* one[] = {&lane};
        FUZZ_CHECK(function->RunOverArrays(one, 1, 1) != 0);
        FUZZ_CHECK(lane == 0.5);
        return 0;
    }
    FuzzGatePassed();
    RunOnMachine(*function);
    RunOverArrays(*function);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
