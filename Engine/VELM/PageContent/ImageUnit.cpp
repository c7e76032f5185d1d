/*
 * Checks an image unit once it has been read and registers its ID as the last step. A data part
 * without a path or a negative pixel size ends the load before registration, while a bad unit size
 * is only mended and reported as a warning.
 */
#include "Engine/VELM/PageContent/ImageUnit.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Document/ResourcePart.h"

namespace {

constexpr int kBadData = 1122;
constexpr int kBadSize = 1123;
constexpr int kBadUnitSize = 1124;

} // namespace

CXEKImageUnit::~CXEKImageUnit() { delete substitution; }

int CXEKImageUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    // The cast gives null for an image record and for an empty slot, so the path is demanded only
    // of data named by its part.
    const auto* file = dynamic_cast<const CXEKImageFile*>(data.file);
    if (file != nullptr && file->path.GetPath().IsEmpty()) {
        XEKReportModelError(this, kBadData, nullptr, id, kXEKDiagError);
        return kBadData;
    }
    if (width < 0 || height < 0) {
        XEKReportModelError(this, kBadSize, nullptr, id, kXEKDiagError);
        return kBadSize;
    }
    // Written as a negated test so that NaN is mended too, along with zero and negative sizes.
    if (!(unitWidth > 0) || !(unitHeight > 0)) {
        XEKReportModelError(this, kBadUnitSize, nullptr, id, kXEKDiagWarning);
        if (!(unitWidth > 0))
            unitWidth = 1.0;
        if (!(unitHeight > 0))
            unitHeight = 1.0;
    }
    if (substitution != nullptr)
        substitution->SetParent(this);
    return RegisterId(collection);
}
