/*
 * Lays page contents out in the cells of a weighted grid, and loads, draws and writes the
 * resulting table. FinishLoad turns the table's size, track counts and weights into offsets,
 * shares that grid with the rows and cells by plain pointer, and checks each row. Drawing then
 * goes from table to row to cell: the row adds the vertical offset, the cell the horizontal one,
 * and the cell's content draws under the combined matrix. Rows therefore draw nothing until
 * loading has built the grid. Writing needs no grid, but repeats the size, grid and row checks.
 */
#include "Engine/VELM/PageContent/Units/TableUnit.h"

#include <cmath>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/DrawGuard.h"
#include "Engine/VELM/PageContent/PageContentElement.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

// Weights whose sum is nearer to zero than this are not divided by; the tracks are then made
// equal.
constexpr double kTableUnitTolerance = 0.0001;

// A "Content" element holding the content's layers.
int WriteContentElement(CXMLWriter* writer, CXEKPageContent* content, int32_t profile, int32_t version,
                        int location)
{
    // Checked before the element starts, so a failure here leaves nothing open in the writer.
    if (content->EnsureElement() == nullptr)
        return EngineResult::kOutOfMemory;
    if (writer->StartElement(L"Content") != EngineResult::kOk)
        return location;
    if (const int result = content->WriteLayers(writer, profile, version); result != EngineResult::kOk)
        return Propagate(result, location);
    return writer->EndElement(L"Content") == EngineResult::kOk ? EngineResult::kOk : location;
}

int WriteArea(CXMLWriter* writer, const wchar_t* name, const XEKTableArea& area)
{
    // The first failure is kept in result and skips all later steps; the caller replaces it with
    // one location for the whole table info.
    int result = writer->StartElement(name);
    const struct {
        const wchar_t* name;
        int32_t value;
    } fields[] = {{L"Width", area.width}, {L"Height", area.height}, {L"X", area.x}, {L"Y", area.y}};
    for (const auto& field : fields)
        if (result == 0)
            result = WriteIntAttribute(*writer, field.name, field.value);
    if (result == 0)
        result = writer->EndElement(name);
    return result;
}

int WriteTableInfo(CXMLWriter* writer, const XEKTableInfo* info)
{
    if (info == nullptr)
        return EngineResult::kOk;
    const struct {
        const wchar_t* name;
        const XEKTableArea* area;
    } regions[] = {{L"Header", info->header},
                   {L"Footer", info->footer},
                   {L"FirstCol", info->firstCol},
                   {L"LastCol", info->lastCol}};
    // Without any region the TableInfo element is left out altogether, just as for a null info, so
    // no empty element is written.
    bool any = false;
    for (const auto& region : regions)
        any = any || region.area != nullptr;
    if (!any)
        return EngineResult::kOk;
    int result = writer->StartElement(L"TableInfo");
    for (const auto& region : regions)
        if (result == 0 && region.area != nullptr)
            result = WriteArea(writer, region.name, *region.area);
    if (result == 0)
        result = writer->EndElement(L"TableInfo");
    return result;
}

} // namespace

// The info owns its four areas; a region that was never set is null, which delete accepts.
XEKTableInfo::~XEKTableInfo()
{
    delete header;
    delete footer;
    delete firstCol;
    delete lastCol;
}

// The grid.

void CXEKTableGrid::ComputeOffsets(double length, int n, const CBracketList* weights, std::vector<float>& out)
{
    // The result holds where each track starts, not where the last one ends. Length 100 with three
    // tracks and listed weights 1 and 2 gives weights 1, 2, 1, a sum of 4 and offsets 0, 25 and
    // 75.
    out.assign(static_cast<size_t>(n), 0.0f);
    // Each track weighs 1 until the list says otherwise, which covers a missing list, a short one
    // and entries without text. Entries past n are not read.
    std::vector<double> weight(static_cast<size_t>(n), 1.0);
    const int listed = weights != nullptr ? weights->GetCount() : 0;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        if (i < listed)
            if (const wchar_t* text = weights->GetItem(i).GetText()) {
                const double value = WideToDouble(text);
                // A weight that is not a number would make every offset
                // after it one too.
                if (std::isfinite(value))
                    weight[static_cast<size_t>(i)] = value;
            }
        sum += weight[static_cast<size_t>(i)];
    }
    // The negated comparison also catches a sum that is no number. Finite weights can still add up
    // to infinity, which the second test catches. Weights 1 and -1 sum to 0, so two tracks get
    // half the length each.
    if (!(std::fabs(sum) >= kTableUnitTolerance) || !std::isfinite(sum)) {
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t>(i)] = static_cast<float>(i * (length / n));
        return;
    }
    // The sum is kept in double and narrowed only per entry, so float rounding does not build up
    // from track to track.
    double offset = 0;
    for (int i = 0; i < n; ++i) {
        out[static_cast<size_t>(i)] = static_cast<float>(offset);
        offset += weight[static_cast<size_t>(i)] * (length / sum);
    }
}

int CXEKTableGrid::Init(double gridWidth, double gridHeight, int columnCount, int rowCount,
                        const CBracketList* columnWeights, const CBracketList* rowWeights)
{
    // The limit is checked before anything is allocated. FinishLoad has already refused counts
    // below 1 with kBadGrid, so from there this code means too many tracks or a real lack of
    // memory.
    if (columnCount < 1 || rowCount < 1 || columnCount > kMaxTracks || rowCount > kMaxTracks)
        return EngineResult::kOutOfMemory;
    try {
        ComputeOffsets(gridWidth, columnCount, columnWeights, columnOffsets);
        ComputeOffsets(gridHeight, rowCount, rowWeights, rowOffsets);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // GetOffsetMatrix checks its indexes against these counts, so they are set only once both
    // offset lists stand.
    width = gridWidth;
    columns = columnCount;
    rows = rowCount;
    return EngineResult::kOk;
}

// Gives a pure translation. With column offsets 0, 25 and 75, column 2 and row -1 give a shift of
// 75 across and none down. A refused index leaves out untouched.
int CXEKTableGrid::GetOffsetMatrix(int column, int row, CFloatMatrix* out) const
{
    // -1 asks for no offset of that kind; any other negative index is as
    // far outside the grid as one past its end.
    if (out == nullptr || column < -1 || row < -1 || column >= columns || row >= rows)
        return EngineResult::kInvalidArgument;
    *out = CFloatMatrix{1, 0, 0, 1, column >= 0 ? columnOffsets[static_cast<size_t>(column)] : 0.0f,
                        row >= 0 ? rowOffsets[static_cast<size_t>(row)] : 0.0f};
    return EngineResult::kOk;
}

// Cells and rows.

CXEKTableCell::~CXEKTableCell()
{
    // The cell owns its spans and content but only borrows the grid, which the table holds.
    delete spans;
    delete content;
}

void CXEKTableCell::PrepareContent(CXEKResourceContainer* container)
{
    // A null container is allowed, because FinishLoad passes on a resource part that may be
    // missing.
    if (content != nullptr && container != nullptr)
        content->ForEachLayer(container);
}

void CXEKTableCell::Draw(IDrawDevice* device, const CFloatMatrix& matrix)
{
    CFloatMatrix offset;
    // The row is -1 because the matrix handed in already carries the row's vertical offset; asking
    // for it here would shift the cell twice. A column outside the grid draws nothing.
    if (grid == nullptr || content == nullptr || grid->GetOffsetMatrix(startGridV, -1, &offset) != EngineResult::kOk)
        return;
    CFloatMatrix cellMatrix;
    CFloatMatrix::Concat(offset, matrix, cellMatrix);
    content->Draw(device, cellMatrix, nullptr, false, nullptr);
}

int CXEKTableCell::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // An empty class is left out, but the start column is always written, 0 included.
    if (!cellClass.IsEmpty() && WriteTextAttribute(*writer, L"Class", cellClass) != EngineResult::kOk)
        return CXEKTableUnitElement::kWriteCell;
    if (WriteIntAttribute(*writer, L"StartGridV", startGridV) != EngineResult::kOk)
        return CXEKTableUnitElement::kWriteCell;
    // A cell without content cannot be written; its attributes are already in the writer by then.
    if (content == nullptr)
        return CXEKTableUnitElement::kWriteCellNoContent;
    return WriteContentElement(writer, content, profile, version, CXEKTableUnitElement::kWriteCell);
}

CXEKTableRow::~CXEKTableRow() { XEKDeleteOwnedList(cell); }

void CXEKTableRow::AttachGrid(const CXEKTableGrid* tableGrid)
{
    // The grid is shared, not owned, so it has to live as long as the rows may draw; the table
    // keeps it in m_grid. Null cells are passed over here and refused later by CheckRow.
    grid = tableGrid;
    if (cell != nullptr)
        for (CXEKTableCell* item : *cell)
            if (item != nullptr)
                item->grid = tableGrid;
}

void CXEKTableRow::PrepareCells(CXEKResourceContainer* container)
{
    if (cell != nullptr)
        for (CXEKTableCell* item : *cell)
            if (item != nullptr)
                item->PrepareContent(container);
}

// Null stands for an index out of range or a missing list, but an entry in range may itself be
// null.
CXEKTableCell* CXEKTableRow::GetCell(int index) const
{
    if (cell == nullptr || index < 0 || index >= static_cast<int>(cell->size()))
        return nullptr;
    return (*cell)[static_cast<size_t>(index)];
}

void CXEKTableRow::Draw(IDrawDevice* device, const CFloatMatrix& matrix)
{
    CFloatMatrix offset;
    // The row contributes only its vertical offset, hence -1 for the column; each cell adds its
    // own horizontal one.
    if (grid == nullptr || cell == nullptr || grid->GetOffsetMatrix(-1, startGridH, &offset) != EngineResult::kOk)
        return;
    CFloatMatrix rowMatrix;
    CFloatMatrix::Concat(offset, matrix, rowMatrix);
    // Cells draw in list order, so where two overlap the later one covers the earlier.
    for (CXEKTableCell* item : *cell)
        if (item != nullptr)
            item->Draw(device, rowMatrix);
}

int CXEKTableRow::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // RowNum is written only above 0 and MaxHeight only above 1, the smallest height CheckRow
    // accepts. StartGridH is always written.
    if (rowNum > 0 && WriteIntAttribute(*writer, L"RowNum", rowNum) != EngineResult::kOk)
        return CXEKTableUnitElement::kWriteRow;
    if (maxHeight > 1 && WriteIntAttribute(*writer, L"MaxHeight", maxHeight) != EngineResult::kOk)
        return CXEKTableUnitElement::kWriteRow;
    if (WriteIntAttribute(*writer, L"StartGridH", startGridH) != EngineResult::kOk)
        return CXEKTableUnitElement::kWriteRow;
    // CheckRow lets a row without cells pass, so this is where it is refused.
    if (cell == nullptr || cell->empty())
        return CXEKTableUnitElement::kNoRows;
    for (CXEKTableCell* item : *cell) {
        // When the table writes its rows, CheckRow has already refused null cells; the skip
        // matters to a row written directly.
        if (item == nullptr)
            continue;
        if (writer->StartElement(L"Cell") != EngineResult::kOk)
            return CXEKTableUnitElement::kWriteCell;
        // The code is returned unchanged, because the cell has already chosen the location.
        if (const int result = item->Write(writer, profile, version); result != EngineResult::kOk)
            return result;
        if (writer->EndElement(L"Cell") != EngineResult::kOk)
            return CXEKTableUnitElement::kWriteCell;
    }
    return EngineResult::kOk;
}

// The table.

CXEKTableUnit::~CXEKTableUnit()
{
    // The rows are deleted in this body, before the grid member that they and their cells point to
    // is destroyed.
    delete gridVGroup;
    delete gridHGroup;
    delete tableInfo;
    delete content;
    XEKDeleteOwnedList(row);
}

CXEKElement* CXEKTableUnit::GetElement() { return EnsureCompanion<CXEKTableUnitElement>(); }

void* CXEKTableUnit::QueryInterface(int interfaceId)
{
    // The result is an untyped pointer, so each branch first converts to the exact type its ID
    // stands for; a caller casting to another type would use a wrong address. The table interface
    // is a member object with an address of its own.
    switch (interfaceId) {
    case IXEKTable::kInterfaceId:
        return static_cast<IXEKTable*>(&m_tableInterface);
    case kXEKUnitInterfaceId:
        return static_cast<CXEKGraphicUnit*>(this);
    case kElementInterfaceId:
        return GetElement();
    default:
        return CXEKGraphicUnit::QueryInterface(interfaceId);
    }
}

bool CXEKTableUnit::ComputeBounds(const CXEKDrawParam*, double* bounds)
{
    if (bounds == nullptr)
        return false;
    // The bounds are the declared size, whatever the cells hold. Draw clips to the same width and
    // height, so content reaching past the edge does not show.
    bounds[0] = 0;
    bounds[1] = 0;
    bounds[2] = width;
    bounds[3] = height;
    return true;
}

void CXEKTableUnit::ResolveResources(CXEKResourceContainer* container)
{
    // Contents that hold the table itself resolve it once.
    CXEKNestingGuard nesting(&m_resolving);
    if (!nesting.Entered() || container == nullptr)
        return;
    // The table's own content and the cells' contents each have layers to resolve; null rows are
    // passed over.
    if (content != nullptr)
        content->ForEachLayer(container);
    if (row != nullptr)
        for (CXEKTableRow* item : *row)
            if (item != nullptr)
                item->PrepareCells(container);
}

void CXEKTableUnit::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    if (device == nullptr || invisible)
        return;
    // A table can be reached again through the content it draws; that inner call ends here instead
    // of recursing without end.
    CXEKNestingGuard nesting(this);
    if (!nesting.Entered())
        return;
    // The guards end in reverse order, the layer before the clip, so the layer is finished while
    // the clip still holds. Everything inside draws with the layer's matrix, not the one passed
    // in.
    CXEKClipGuard clip(device, matrix, width, height);
    CXEKLayerGuard layer(device, matrix, width, height, alpha);
    // Drawn before the rows, so the table's own content lies beneath the cells.
    if (content != nullptr)
        content->Draw(device, layer.GetMatrix(), nullptr, false, nullptr);
    // Rows reach their cells only through a grid, which loading builds.
    if (m_grid == nullptr || row == nullptr)
        return;
    for (CXEKTableRow* item : *row)
        if (item != nullptr)
            item->Draw(device, layer.GetMatrix());
}

int CXEKTableUnit::CheckRow(const CXEKTableRow* tableRow) const
{
    // With a gridH of 4, startGridH may be 0 to 3 and maxHeight 1 to 4. The null test has to come
    // first, as callers pass list entries unchecked.
    if (tableRow == nullptr || tableRow->maxHeight < 1 || tableRow->maxHeight > gridH || tableRow->startGridH < 0 ||
        tableRow->startGridH >= gridH)
        return kCheckRowFailed;
    if (tableRow->cell != nullptr)
        for (const CXEKTableCell* item : *tableRow->cell)
            if (item == nullptr || item->startGridV < 0 || item->startGridV >= gridV)
                return kCheckRowFailed;
    return EngineResult::kOk;
}

int CXEKTableUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    int code = EngineResult::kOk;
    // Written as a negation so that a size that is no number is refused too. Size is tested first,
    // so a table with both faults reports kBadSize.
    if (!(width > 0) || !(height > 0))
        code = kBadSize;
    else if (gridV < 1 || gridH < 1)
        code = kBadGrid;
    if (code != EngineResult::kOk) {
        XEKReportModelError(this, code, nullptr, id, kXEKDiagError);
        return code;
    }
    // The new grid replaces the old only after Init succeeded, so a failure here leaves m_grid as
    // it was.
    auto grid = std::unique_ptr<CXEKTableGrid>(new (std::nothrow) CXEKTableGrid());
    if (grid == nullptr || grid->Init(width, height, gridV, gridH, gridVGroup, gridHGroup) != EngineResult::kOk)
        return EngineResult::kOutOfMemory;
    m_grid = std::move(grid);
    CXEKResourcePart* part = collection->GetResourcePart();
    if (content != nullptr && part != nullptr)
        content->ForEachLayer(part);
    if (row != nullptr)
        for (CXEKTableRow* item : *row) {
            // A null row is skipped on loading, but WriteContent refuses it through CheckRow.
            if (item == nullptr)
                continue;
            item->AttachGrid(m_grid.get());
            item->PrepareCells(part);
            // The first bad row ends the load: later rows get no grid or resources from this call,
            // and the ID is not registered.
            if (CheckRow(item) != EngineResult::kOk) {
                XEKReportModelError(this, kBadRow, nullptr, id, kXEKDiagError);
                return kBadRow;
            }
        }
    // Registration comes last, so it is reached only when every row present has passed.
    return CXEKGraphicUnit::RegisterId(this, collection);
}

// The companion.

void* CXEKTableUnitElement::QueryInterface(int interfaceId)
{
    if (interfaceId == kXEKUnitElementInterfaceId)
        return static_cast<CXEKGraphicUnitElement*>(this);
    if (interfaceId == CXEKTableUnit::kElementInterfaceId)
        return this;
    return CXEKGraphicUnitElement::QueryInterface(interfaceId);
}

void CXEKTableUnitElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKTableUnit& table = Table();
    // The contents are documents of layers with companions of their own, so the context has to be
    // handed to each; one without a companion is skipped.
    auto join = [&](CXEKPageContent* content) {
        if (content != nullptr)
            if (CXEKElement* element = content->GetElement())
                element->SetContext(context, copy);
    };
    join(table.content);
    if (table.row != nullptr)
        for (CXEKTableRow* item : *table.row)
            if (item != nullptr && item->cell != nullptr)
                for (CXEKTableCell* cell : *item->cell)
                    if (cell != nullptr)
                        join(cell->content);
    CXEKGraphicUnitElement::SetContext(context, copy);
}

int CXEKTableUnitElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKTableUnit& table = Table();
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return result;
    // Checked again here because the table may have been edited, or never loaded, since the last
    // check. The size and grid attributes all have to be written before the first child element
    // below.
    if (!(table.width > 0) || !(table.height > 0))
        return CXEKTableUnit::kBadSize;
    if (WriteRealAttribute(*writer, L"Width", table.width) != EngineResult::kOk ||
        WriteRealAttribute(*writer, L"Height", table.height) != EngineResult::kOk)
        return kWriteSize;
    if (table.gridV < 1 || table.gridH < 1)
        return CXEKTableUnit::kBadGrid;
    if (WriteIntAttribute(*writer, L"GridV", table.gridV) != EngineResult::kOk ||
        WriteIntAttribute(*writer, L"GridH", table.gridH) != EngineResult::kOk)
        return kWriteGrid;
    const struct {
        const wchar_t* name;
        const CBracketList* list;
    } groups[] = {{L"GridVGroup", table.gridVGroup}, {L"GridHGroup", table.gridHGroup}};
    // The weights go out as they are held, not as the computed offsets; a missing list writes no
    // attribute.
    for (const auto& group : groups) {
        if (group.list == nullptr)
            continue;
        CWideString text;
        FormatBracketList(*group.list, text);
        if (WriteTextAttribute(*writer, group.name, text) != EngineResult::kOk)
            return kWriteGroups;
    }
    if (const int result = WriteCommonChildren(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (!table.title.IsEmpty() && WriteTextElement(*writer, L"Title", table.title) != EngineResult::kOk)
        return kWriteTitle;
    if (!table.description.IsEmpty() &&
        WriteTextElement(*writer, L"Description", table.description) != EngineResult::kOk)
        return kWriteTitle;
    if (WriteTableInfo(writer, table.tableInfo) != EngineResult::kOk)
        return kWriteTableInfo;
    // Unlike title, description and table info, which are left out when empty, the table's content
    // is required, and so is at least one row.
    if (table.content == nullptr)
        return kWriteNoContent;
    if (const int result = WriteContentElement(writer, table.content, profile, version, kWriteContent);
        result != EngineResult::kOk)
        return result;
    if (table.row == nullptr || table.row->empty())
        return kNoRows;
    for (CXEKTableRow* item : *table.row) {
        // Tested before the Row element starts. It also refuses a null entry, which the call to
        // Write below depends on.
        if (table.CheckRow(item) != EngineResult::kOk)
            return CXEKTableUnit::kBadRow;
        if (writer->StartElement(L"Row") != EngineResult::kOk)
            return kWriteRow;
        if (const int result = item->Write(writer, profile, version); result != EngineResult::kOk)
            return result;
        if (writer->EndElement(L"Row") != EngineResult::kOk)
            return kWriteRow;
    }
    return EngineResult::kOk;
}
