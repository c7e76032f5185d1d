/*
 * Checks a tiling pattern once its fields are read, then registers its ID. The checks run in a
 * fixed order and the first that fails is reported and returned, so such a pattern is not
 * registered.
 */
#include "Engine/VELM/PageContent/PatternUnit.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Document/ResourcePart.h"

namespace {

constexpr int kBadSize = 1080;
constexpr int kBadCell = 1081;
constexpr int kBadStep = 1082;

} // namespace

CXEKPatternUnit::~CXEKPatternUnit()
{
    delete xStep;
    delete yStep;
    delete cellContent;
}

int CXEKPatternUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    int code = EngineResult::kOk;
    // Written as !(x > 0) so that a NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(height > 0))
        code = kBadSize;
    else if (cellContent == nullptr || !(cellContent->cellWidth > 0) || !(cellContent->cellHeight > 0))
        code = kBadCell;
    else if ((xStep != nullptr && !(*xStep > 0)) || (yStep != nullptr && !(*yStep > 0)))
        code = kBadStep;
    if (code != EngineResult::kOk) {
        XEKReportModelError(this, code, nullptr, id, kXEKDiagError);
        return code;
    }
    return RegisterId(collection);
}
