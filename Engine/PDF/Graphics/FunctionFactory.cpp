// CDPKFunction::Create: a function dictionary, stream or the name Identity
// to the function of its type. It stands apart from the base so that the
// kinds, which each build on the base, sit below the one place that knows
// them all.
#include "Engine/PDF/Graphics/Function.h"

#include <memory>
#include <new>

#include "Engine/PDF/Graphics/ExponentialFunction.h"
#include "Engine/PDF/Graphics/PostScriptFunction.h"
#include "Engine/PDF/Graphics/SampledFunction.h"
#include "Engine/PDF/Graphics/StitchingFunction.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

constexpr int kFunctionSampled = 0;
constexpr int kFunctionExponential = 2;
constexpr int kFunctionStitching = 3;
constexpr int kFunctionPostScript = 4;

} // namespace

CDPKFunction* CDPKFunction::Create(const CDPKValue& value)
{
    // Each top-level call starts a full budget on its own stack frame. Nested creations must pass
    // the existing load on instead, or every level would begin again with 4096 functions.
    DPKFunctionLoad load;
    return Create(value, load);
}

CDPKFunction* CDPKFunction::Create(const CDPKValue& value, DPKFunctionLoad& load)
{
    if (load.functionsLeft <= 0)
        return nullptr;
    // A name never reaches the dictionary path: Identity costs one function from the budget, and
    // another name is refused at no cost.
    if (value.IsName()) {
        if (value.GetName() != DPKNames::Identity)
            return nullptr;
        --load.functionsLeft;
        return new (std::nothrow) CDPKIdentityFunction;
    }
    CDPKValue dictValue;
    if (value.IsStream())
        DPKStreamDict(dictValue, value);
    else
        dictValue = value;
    CDPKDict* dict = dictValue.GetDict();
    if (dict == nullptr)
        return nullptr;
    CDPKValue type;
    dict->Get(type, DPKNames::FunctionType);
    if (!type.IsInteger())
        return nullptr;
    // The charge falls before the type is examined and is not returned, so an unsupported type or
    // a failed Load still uses up one function. This bounds the attempts, not just the successes.
    --load.functionsLeft;
    switch (type.GetInteger()) {
    case kFunctionSampled: {
        std::unique_ptr<CDPKSampledFunction> f(new (std::nothrow) CDPKSampledFunction);
        // The unique_ptr deletes the half-loaded function when Load fails, and release hands a
        // loaded one to the caller. Sampled functions take the original value as well as the
        // dictionary, and load for the sample budget.
        if (f == nullptr || !f->Load(value, dict, load))
            return nullptr;
        return f.release();
    }
    case kFunctionExponential: {
        std::unique_ptr<CDPKExponentialFunction> f(new (std::nothrow) CDPKExponentialFunction);
        if (f == nullptr || !f->Load(dict))
            return nullptr;
        return f.release();
    }
    case kFunctionStitching: {
        std::unique_ptr<CDPKStitchingFunction> f(new (std::nothrow) CDPKStitchingFunction);
        // Passing load by reference lets sub-functions draw on the same counters as their parent.
        if (f == nullptr || !f->Load(dict, load))
            return nullptr;
        return f.release();
    }
    case kFunctionPostScript: {
        std::unique_ptr<CDPKPostScriptFunction> f(new (std::nothrow) CDPKPostScriptFunction);
        if (f == nullptr || !f->Load(value, dict))
            return nullptr;
        return f.release();
    }
    default:
        // Other type numbers, such as 1, give null.
        return nullptr;
    }
}
