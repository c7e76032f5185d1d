/*
 * Finishes audio and video units after reading, mending sizes that can be mended and refusing a
 * unit whose media file has no path. Both kinds share the unit size repair and register their ID
 * last, so a refused unit is not entered in the ID tables.
 */
#include "Engine/VELM/PageContent/MediaUnit.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Document/ResourcePart.h"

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
    // Worked out before the repair, which would hide the fault. The negated tests catch NaN as
    // well; a size of 0 by 5 becomes 1 by 5 and gives true.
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
        XEKReportModelError(this, kAudioBadSize, nullptr, id, kXEKDiagWarning);
    if (file.GetPath().IsEmpty()) {
        XEKReportModelError(this, kAudioNoFile, nullptr, id, kXEKDiagError);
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
    // The unit owns both records, and deleting the border also frees the string and colour entry
    // it holds.
    delete poster;
    delete border;
}

int CXEKVideoUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kFailed;
    // A new poster record is local with image 0 and passes; only image 0 with the local flag
    // cleared is refused.
    if (poster != nullptr && poster->image == 0 && !poster->local) {
        XEKReportModelError(this, kBadPoster, nullptr, id, kXEKDiagError);
        return kBadPoster;
    }
    if (MendUnitSize(&unitWidth, &unitHeight))
        XEKReportModelError(this, kVideoBadUnitSize, nullptr, id, kXEKDiagWarning);
    if (width < 0 || height < 0) {
        XEKReportModelError(this, kVideoBadSize, nullptr, id, kXEKDiagWarning);
        // Each side is mended by itself, so -5 by 40 becomes 0 by 40 and loading goes on, whereas
        // an image unit with such a size is refused.
        width = width < 0 ? 0 : width;
        height = height < 0 ? 0 : height;
    }
    if (file.GetPath().IsEmpty()) {
        XEKReportModelError(this, kVideoNoFile, nullptr, id, kXEKDiagError);
        return kVideoNoFile;
    }
    return RegisterId(collection);
}
