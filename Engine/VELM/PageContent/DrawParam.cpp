#include "Engine/VELM/PageContent/DrawParam.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Document/ResourcePart.h"

CXEKDrawParam::~CXEKDrawParam()
{
    delete colorSpace;
    delete fillColor;
    delete strokeColor;
    delete width;
    delete join;
    delete dash;
    delete cap;
    delete miterLimit;
}

int CXEKDrawParam::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kFailed;
    return RegisterId(collection);
}
