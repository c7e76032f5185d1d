#include "Engine/VELM/Interactive/Actions.h"


namespace {

constexpr int kNoOperation = 1090;
constexpr int kRegionWithoutArea = 1091;

} // namespace

XEKRegion::~XEKRegion()
{
    if (ownsAreas)
        XEKDeleteOwnedList(area);
    else
        delete area;
}

CXEKAction::~CXEKAction()
{
    delete region;
    XEKDeleteOwnedList(operations);
}

int CXEKAction::FinishLoad()
{
    if (operations == nullptr || operations->empty()) {
        XEKReportModelError(this, kNoOperation);
        return kNoOperation;
    }
    if (region != nullptr) {
        if (region->area == nullptr || region->area->empty()) {
            XEKReportModelError(this, kRegionWithoutArea);
            return kRegionWithoutArea;
        }
        for (CXEKRegionPath* area : *region->area)
            area->isRegionArea = true;
    }
    return 0;
}

CXEKActions::~CXEKActions() { XEKDeleteOwnedList(action); }
