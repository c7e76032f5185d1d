#include "Engine/VELM/PageContent/IdObject.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/ResourcePart.h"
#include "Engine/VELM/PageContent/IDMap.h"

namespace {

constexpr int kDuplicateUnitID = 1171;

} // namespace

int CXEKIdObject::RegisterId(CXEKNode* collection)
{
    const auto* cluster = dynamic_cast<const CXEKResourceCluster*>(collection);
    if (cluster != nullptr && cluster->GetResourcePart() != nullptr)
        return cluster->GetResourcePart()->Register(this);
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return EngineResult::kOk;
    CXEKIDMap* map = context->GetIDMap();
    if (map == nullptr) {
        map = context->AttachMaxUnitID(0);
        if (map == nullptr)
            return EngineResult::kOutOfMemory;
    }
    try {
        if (!map->Register(id, this))
            XEKReportModelError(this, kDuplicateUnitID, nullptr, id);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}
