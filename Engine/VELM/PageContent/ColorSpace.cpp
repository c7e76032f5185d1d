/*
 * Finishes a loaded colour space and its palette: doubtful palette data is only reported, while a
 * depth outside the taken ones stops the load before the ID is registered.
 */
#include "Engine/VELM/PageContent/ColorSpace.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Document/ResourcePart.h"

namespace {

constexpr int kEmptyPalette = 1040;
constexpr int kPaletteCountMismatch = 1041;
constexpr int kBadDepth = 1210;
constexpr int kDefaultDepth = 1211;

} // namespace

XEKPalette::~XEKPalette() { XEKDeleteOwnedList(cv); }

// A warning does not change the result, which is kOk in every case. A null list counts as empty,
// so a count of 3 without a list reports 1040, not 1041.
int XEKPalette::FinishLoad(CXEKColorSpace* space)
{
    const int32_t given = cv != nullptr ? static_cast<int32_t>(cv->size()) : 0;
    const int32_t id = space != nullptr ? space->id : 0;
    if (given == 0)
        XEKReportModelError(space, kEmptyPalette, nullptr, id, kXEKDiagWarning);
    else if (given != count)
        XEKReportModelError(space, kPaletteCountMismatch, nullptr, id, kXEKDiagWarning);
    return EngineResult::kOk;
}

CXEKColorSpace::~CXEKColorSpace() { delete profile; }

int CXEKColorSpace::FinishLoad(CXEKResourceCluster* collection)
{
    // The default has to be filled in before the check below, which would refuse 0.
    if (bitsPerComponent == 0) {
        XEKReportModelError(this, kDefaultDepth, nullptr, id, kXEKDiagWarning);
        bitsPerComponent = 8;
    }
    if (bitsPerComponent != 1 && bitsPerComponent != 8 && bitsPerComponent != 24 && bitsPerComponent != 32) {
        XEKReportModelError(this, kBadDepth, nullptr, id, kXEKDiagError);
        return kBadDepth;
    }
    if (profile != nullptr)
        profile->SetParent(this);
    return RegisterId(collection);
}
