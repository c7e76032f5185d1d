#include "Engine/VELM/Interactive/Annot.h"

#include "Engine/Base/EngineResult.h"

namespace {

constexpr int kNoModDate = 1260;
constexpr int kNoCreator = 1261;

} // namespace

int CXEKAnnot::FinishLoad()
{
    if (creator.IsEmpty()) {
        XEKReportModelError(this, kNoCreator);
        return kNoCreator;
    }
    if (lastModDate.IsEmpty()) {
        XEKReportModelError(this, kNoModDate);
        return kNoModDate;
    }
    if (galleries != nullptr)
        galleries->attachment.SetParent(this);
    return EngineResult::kOk;
}
