/*
 * Gives objects with an ID their registration, parent binding and interface lookup. RegisterId
 * prefers the resource part of the collection and otherwise uses the ID map of the document
 * context, attaching one when there is none.
 */
#include "Engine/VELM/PageContent/IdObject.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"

using EngineResult::Location;

namespace {

constexpr int kIdObjectFile = EngineResult::LocationFile::kXEKResourcePart;
constexpr int kBindParentFailed = Location(kIdObjectFile, 58);
constexpr int kIdObjectRegisterFailed = Location(kIdObjectFile, 72);
constexpr int kDuplicateUnitID = 1171;

} // namespace

void* CXEKIdObject::QueryInterface(int interfaceId)
{
    if (interfaceId == 0)
        return this;
    if (interfaceId == kXEKIdElementInterfaceId)
        return GetElement();
    return nullptr;
}

int CXEKIdObject::RegisterId(CXEKNode* collection)
{
    // A null collection or one of another type gives null here and falls through to the context's
    // map.
    const auto* cluster = dynamic_cast<const CXEKResourceCluster*>(collection);
    if (cluster != nullptr && cluster->GetResourcePart() != nullptr) {
        const CXEKResourcePart* part = cluster->GetResourcePart();
        // The segments are in place before Register is handed the object.
        setSegment = part->readSegment;
        partSegment = part->segment;
        return EngineResult::Propagate(cluster->GetResourcePart()->Register(this), kIdObjectRegisterFailed);
    }
    CXEKDocContext* context = GetContext();
    // Without a context there is no map to enter, and that counts as success.
    if (context == nullptr)
        return EngineResult::kOk;
    CXEKIDMap* map = context->GetIDMap();
    if (map == nullptr) {
        map = context->AttachMaxUnitID(0);
        if (map == nullptr)
            return EngineResult::kOutOfMemory;
    }
    try {
        // A taken ID is reported, but the result stays kOk and this object is simply not in the
        // map.
        if (!map->Register(id, this))
            XEKReportModelError(this, kDuplicateUnitID, nullptr, id);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

int CXEKIdObject::BindParent(CXEKIdObject* object, CXEKNode* parent)
{
    if (object == nullptr || parent == nullptr)
        return EngineResult::kInvalidArgument;
    return EngineResult::Propagate(object->SetParent(parent), kBindParentFailed);
}
