#include "Engine/VELM/Document/DocInfo.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"

CXEKDocInfo::~CXEKDocInfo()
{
    delete creatorInfo;
    delete modifierInfo;
    delete customInfo;
}

int CXEKDocInfo::FinishLoad()
{
    const CWideString root(L"/");
    if (!cover.IsEmpty())
        CombinePath(cover, root);
    if (!metadata.IsEmpty())
        CombinePath(metadata, root);
    return EngineResult::kOk;
}
