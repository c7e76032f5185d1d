/*
 * Finishes the load of a script resource by looking up its included scripts in the collection's
 * part and then registering its own ID. An unresolved include is reported but does not stop the
 * load.
 */
#include "Engine/VELM/Structure/Script.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Document/ResourcePart.h"

namespace {

constexpr int kUnresolvedInclude = 1134;

} // namespace

CXEKScript::~CXEKScript() { delete include; }

int CXEKScript::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kFailed;
    const CXEKResourcePart* part = collection->GetResourcePart();
    if (include != nullptr) {
        for (const XEKScriptInclude& entry : *include) {
            // Without a part nothing can be looked up, so each include is reported.
            if (part == nullptr || part->FindResource(entry.refID, kXEKKindScript) == nullptr)
                XEKReportModelError(this, kUnresolvedInclude, nullptr, entry.refID, kXEKDiagError);
        }
    }
    return RegisterId(collection);
}
