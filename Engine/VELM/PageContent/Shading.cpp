/*
 * Frees what axial, radial and triangle shadings own and checks them at the end of loading. Each
 * FinishLoad turns away a null collection first; radial and triangle shadings then count their
 * entries, and a shading that fails returns before its ID is registered. What passes returns the
 * result of RegisterId, so a registration error reaches the caller too.
 */
#include "Engine/VELM/PageContent/Shading.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Document/ResourcePart.h"

namespace {

constexpr int kInsufficientData = 1071;
constexpr int kRedundantData = 1072;
constexpr int kBadEccentricity = 1073;

// The count check of radial and triangle shadings: 0, or 1071 (reported)
// when fewer entries than needed are given; more are reported only.
template <class Entry>
int CheckEntries(const CXEKShading* shading, const std::vector<Entry*>* entries, size_t needed)
{
    // A missing list counts as empty and so takes the same error path as a short one.
    const size_t count = entries != nullptr ? entries->size() : 0;
    if (count < needed) {
        XEKReportModelError(shading, kInsufficientData, nullptr, shading->id, kXEKDiagError);
        return kInsufficientData;
    }
    if (count > needed)
        XEKReportModelError(shading, kRedundantData, nullptr, shading->id, kXEKDiagError);
    return EngineResult::kOk;
}

} // namespace

CXEKAxialShading::~CXEKAxialShading()
{
    delete startColor;
    delete endColor;
}

int CXEKAxialShading::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    return RegisterId(collection);
}

// The list owns its ellipses, and each ellipse's destructor frees its color.
CXEKRadialShading::~CXEKRadialShading() { XEKDeleteOwnedList(ellipse); }

int CXEKRadialShading::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    const int checked = CheckEntries(this, ellipse, 2);
    if (checked != EngineResult::kOk)
        return checked;
    // Written as a negated range test so that NaN, which fails every comparison, is also replaced
    // by 0. Loading goes on after the report.
    if (!(eccentricity >= 0.0 && eccentricity <= 1.0)) {
        XEKReportModelError(this, kBadEccentricity, nullptr, id, kXEKDiagError);
        eccentricity = 0.0;
    }
    return RegisterId(collection);
}

CXEKTriangleShading::~CXEKTriangleShading() { XEKDeleteOwnedList(point); }

int CXEKTriangleShading::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    const int checked = CheckEntries(this, point, 3);
    return checked != EngineResult::kOk ? checked : RegisterId(collection);
}
