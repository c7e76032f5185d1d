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

CXEKElement* CXEKActions::GetElement() { return EnsureElement(); }

CXEKActionsElement* CXEKActions::EnsureElement() { return EnsureCompanion<CXEKActionsElement>(); }

bool CXEKActionsElement::HasWritableActions(int32_t, int32_t) const
{
    const auto& owner = *static_cast<const CXEKActions*>(m_owner);
    return owner.action != nullptr && !owner.action->empty();
}

int CXEKActionsElement::Write(CXMLWriter*, int32_t, int32_t) { return EngineResult::kNotSupported; }

int CXEKActionsElement::RemapGotos(int32_t, int32_t, int32_t, int32_t) { return EngineResult::kNotSupported; }

int CXEKActionsElement::RemoveGotosInRange(int32_t, int32_t) { return EngineResult::kNotSupported; }
