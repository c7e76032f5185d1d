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
