/*
 * Frees a function resource's lists, registers its ID after loading and counts its in/out
 * arguments; running it answers kFailed and touches no array.
 */
#include "Engine/VELM/PageContent/Function.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Document/ResourcePart.h"

CXEKFunction::~CXEKFunction()
{
    delete inOutArgs;
    delete localVars;
    XEKDeleteOwnedList(expression);
}

int CXEKFunction::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    return RegisterId(collection);
}

// A missing list counts as no outputs.
int CXEKFunction::GetInOutArgCount() const { return inOutArgs != nullptr ? inOutArgs->GetCount() : 0; }

int CXEKFunction::RunOverArrays(double* const*, int, size_t)
{
    // The expression evaluator is not built yet: nothing runs.
    return EngineResult::kFailed;
}
