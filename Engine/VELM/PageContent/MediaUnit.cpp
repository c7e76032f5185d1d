#include "Engine/VELM/PageContent/MediaUnit.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DiagLog.h"

namespace {

constexpr int kBadPoster = 1101;
constexpr int kVideoBadUnitSize = 1102;
constexpr int kVideoBadSize = 1103;
constexpr int kVideoNoFile = 1104;
constexpr int kAudioBadSize = 1240;
constexpr int kAudioNoFile = 1241;

// Unit sizes that are not positive become 1.0: true when one was changed.
bool MendUnitSize(double* width, double* height)
{
    const bool bad = !(*width > 0) || !(*height > 0);
    if (!(*width > 0))
        *width = 1.0;
    if (!(*height > 0))
        *height = 1.0;
    return bad;
}

} // namespace

int CXEKAudioUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kFailed;
    if (MendUnitSize(&unitWidth, &unitHeight))
        XEKReportIndexed(this, kXEKDiagWarning, kAudioBadSize, id);
    if (file.GetPath().IsEmpty()) {
        XEKReportIndexed(this, kXEKDiagError, kAudioNoFile, id);
        return kAudioNoFile;
    }
    return RegisterId(collection);
}

XEKVideoRecord::~XEKVideoRecord()
{
    delete bs;
    delete bc;
}

CXEKVideoUnit::~CXEKVideoUnit()
{
    delete poster;
    delete border;
}

int CXEKVideoUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kFailed;
    if (poster != nullptr && poster->image == 0 && !poster->local) {
        XEKReportIndexed(this, kXEKDiagError, kBadPoster, id);
        return kBadPoster;
    }
    if (MendUnitSize(&unitWidth, &unitHeight))
        XEKReportIndexed(this, kXEKDiagWarning, kVideoBadUnitSize, id);
    if (width < 0 || height < 0) {
        XEKReportIndexed(this, kXEKDiagWarning, kVideoBadSize, id);
        width = width < 0 ? 0 : width;
        height = height < 0 ? 0 : height;
    }
    if (file.GetPath().IsEmpty()) {
        XEKReportIndexed(this, kXEKDiagError, kVideoNoFile, id);
        return kVideoNoFile;
    }
    return RegisterId(collection);
}
