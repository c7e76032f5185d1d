/*
 * Releases the tree of a table, in which a unit owns its rows, a row its cells and a cell its
 * spans and content, and registers a unit's ID once its grid has been checked.
 */
#include "Engine/VELM/PageContent/TableUnit.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Document/ResourcePart.h"

namespace {

constexpr int kBadGrid = 1201;

} // namespace

XEKTableInfo::~XEKTableInfo()
{
    delete header;
    delete footer;
    delete firstCol;
    delete lastCol;
}

CXEKTableCell::~CXEKTableCell()
{
    delete spans;
    delete content;
}

CXEKTableRow::~CXEKTableRow() { XEKDeleteOwnedList(cell); }

CXEKTableUnit::~CXEKTableUnit()
{
    delete gridVGroup;
    delete gridHGroup;
    delete tableInfo;
    delete content;
    XEKDeleteOwnedList(row);
}

int CXEKTableUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    // Both counts must be at least 1: a 3 by 0 grid returns 1201 unregistered.
    if (gridV <= 0 || gridH <= 0) {
        XEKReportModelError(this, kBadGrid, nullptr, id, kXEKDiagError);
        return kBadGrid;
    }
    return RegisterId(collection);
}
