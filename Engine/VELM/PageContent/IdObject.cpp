#include "Engine/VELM/PageContent/IdObject.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/ResourcePart.h"

int CXEKIdObject::RegisterId(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKResourcePart* part = collection->GetResourcePart();
    if (part == nullptr)
        return CXEKResourcePart::kNoResourcePart;
    return part->Register(this);
}

void XEKReportIndexed(const CXEKNode* node, int level, int code, int integer)
{
    CXEKDocContext* context = node != nullptr ? node->GetContext() : nullptr;
    if (context != nullptr && context->GetDiagLog().enabled)
        context->GetDiagLog().Add(level, code, nullptr, nullptr, integer);
}
