/*
 * Finishes loading a file cluster: an empty folder is reported but does not stop the load, so the
 * ID is registered and that result is returned.
 */
#include "Engine/VELM/PageContent/FileCluster.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Document/ResourcePart.h"

namespace {

constexpr int kEmptyFileName = 1050;

} // namespace

int CXEKFileCluster::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    if (baseLoc.IsEmpty())
        XEKReportModelError(this, kEmptyFileName, nullptr, id, kXEKDiagError);
    return RegisterId(collection);
}
