/*
 * Paints an area by rendering one cell of page content into a bitmap and repeating it at fixed
 * steps, and also loads, edits and writes such a pattern. FinishLoad checks the sizes, resolves
 * the cell's resources and registers the unit; Draw then renders the cell at the matrix's scale
 * and leaves rotation, skew and position to the tiling. The companion's setters store sizes and
 * steps unchecked, which is why Draw and WriteContent test them again. A step that was never set
 * is a null pointer and follows the cell's size, both when drawing and when writing.
 */
#include "Engine/VELM/PageContent/Resources/PatternUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/Render/Image/DrawBitmap.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/DrawGuard.h"
#include "Engine/VELM/PageContent/PageContentElement.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

// Lengths no further apart than this count as equal when the pattern is written, so rounding noise
// does not produce attributes.
constexpr double kPatternUnitTolerance = 0.0001;
constexpr int32_t kMaxReflectMethod = 3;

// NaN fails the first comparison and infinity the second, so a value that passes can be divided
// by.
bool IsPatternUnitPositive(double value) { return value > 0 && std::isfinite(value); }

// ReflectMethod "Row" mirrors every other row, which the device calls mode
// 2; "Column" is its mode 1.
int DeviceReflectMode(int32_t reflectMethod)
{
    switch (reflectMethod) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 3;
    default:
        return 0;
    }
}

// Null stands for no reflection and makes WriteContent leave the attribute out.
const wchar_t* ReflectMethodName(int32_t reflectMethod)
{
    switch (reflectMethod) {
    case 1:
        return L"Row";
    case 2:
        return L"Column";
    case 3:
        return L"RowAndColumn";
    default:
        return nullptr;
    }
}

// A step is made on its first setting.
void StoreStep(double*& step, double value)
{
    // Without memory the pointer stays null, which reads as the cell's size.
    if (step == nullptr)
        step = new (std::nothrow) double(value);
    else
        *step = value;
}

} // namespace

// The unit owns its steps and its cell; each may be null.
CXEKPatternUnit::~CXEKPatternUnit()
{
    delete xStep;
    delete yStep;
    delete cellContent;
}

CXEKElement* CXEKPatternUnit::GetElement() { return EnsureCompanion<CXEKPatternUnitElement>(); }

void* CXEKPatternUnit::QueryInterface(int interfaceId)
{
    // Each pointer is cast to the exact interface before it becomes void*, because the bases of
    // one object can lie at different addresses. A caller must cast it back to the type that
    // belongs to the id. The editor lives in the companion, which is made on demand, so asking for
    // it can give null when memory is short.
    switch (interfaceId) {
    case IXEKPattern::kInterfaceId:
        return static_cast<IXEKPattern*>(&m_patternInterface);
    case kXEKUnitInterfaceId:
        return static_cast<CXEKGraphicUnit*>(this);
    case IXEKPatternEditor::kInterfaceId: {
        auto* element = static_cast<CXEKPatternUnitElement*>(GetElement());
        return element != nullptr ? static_cast<IXEKPatternEditor*>(element) : nullptr;
    }
    default:
        return CXEKGraphicUnit::QueryInterface(interfaceId);
    }
}

double CXEKPatternInterface::GetWidth() const { return m_owner.width; }

double CXEKPatternInterface::GetHeight() const { return m_owner.height; }

void CXEKPatternInterface::GetViewportOrg(double* x, double* y) const
{
    if (x != nullptr)
        *x = m_owner.viewportOrg.x;
    if (y != nullptr)
        *y = m_owner.viewportOrg.y;
}

double CXEKPatternInterface::GetXStep() const { return m_owner.GetXStep(); }

double CXEKPatternInterface::GetYStep() const { return m_owner.GetYStep(); }

int32_t CXEKPatternInterface::GetReflectMethod() const { return m_owner.reflectMethod; }

double CXEKPatternInterface::GetCellWidth() const
{
    return m_owner.cellContent != nullptr ? m_owner.cellContent->cellWidth : 0.0;
}

double CXEKPatternInterface::GetCellHeight() const
{
    return m_owner.cellContent != nullptr ? m_owner.cellContent->cellHeight : 0.0;
}

CXEKPageContent* CXEKPatternInterface::GetCellContent() const { return m_owner.cellContent; }

bool CXEKPatternUnit::ComputeBounds(const CXEKDrawParam*, double* bounds)
{
    if (bounds == nullptr)
        return false;
    // The box is in the pattern's own coordinates and starts at the origin; neither viewportOrg
    // nor a drawing matrix enters it. Only width and height matter, so only their setters call
    // UpdateBounds.
    bounds[0] = 0;
    bounds[1] = 0;
    bounds[2] = width;
    bounds[3] = height;
    return true;
}

void CXEKPatternUnit::ResolveResources(CXEKResourceContainer* container)
{
    // A cell that holds the pattern itself resolves it once.
    CXEKNestingGuard nesting(&m_resolving);
    if (nesting.Entered() && cellContent != nullptr && container != nullptr)
        cellContent->ForEachLayer(container);
}

double CXEKPatternUnit::GetXStep() const
{
    return xStep != nullptr ? *xStep : cellContent != nullptr ? cellContent->cellWidth : 0.0;
}

double CXEKPatternUnit::GetYStep() const
{
    return yStep != nullptr ? *yStep : cellContent != nullptr ? cellContent->cellHeight : 0.0;
}

void CXEKPatternUnit::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    if (device == nullptr || cellContent == nullptr)
        return;
    const double cellWidth = cellContent->cellWidth;
    const double cellHeight = cellContent->cellHeight;
    double stepX = GetXStep();
    double stepY = GetYStep();
    // Sizes and steps that failed the load checks draw nothing, rather
    // than a bitmap or a tiling without bounds.
    if (!IsPatternUnitPositive(width) || !IsPatternUnitPositive(height) || !IsPatternUnitPositive(cellWidth) || !IsPatternUnitPositive(cellHeight) ||
        !IsPatternUnitPositive(stepX) || !IsPatternUnitPositive(stepY))
        return;
    // Counted in floating point, so tiny steps cannot overflow an integer. An area of 1000 by 500
    // with steps of 10 gives 100 * 50 = 5000 tiles to hold against the limit.
    if ((width / stepX) * (height / stepY) > kMaxTiles)
        return;
    double sx = 0, rotation = 0, skew = 0, sy = 0, e = 0, f = 0;
    CFloatMatrix::Decompose(matrix, sx, rotation, skew, sy, e, f);
    // The bitmap needs positive scales. The signs are kept in sx and sy and come back in the
    // tiling matrix: sx = -2 gives ax = 2 and, unshrunk, sx / ax = -1, a mirrored tiling.
    double ax = std::fabs(sx);
    double ay = std::fabs(sy);
    if (!IsPatternUnitPositive(ax) || !IsPatternUnitPositive(ay))
        return;
    // A cell finer than the bitmap allows is rendered smaller; the tiling
    // matrix scales it back up.
    const double wanted = std::ceil(cellWidth * ax) * std::ceil(cellHeight * ay);
    double shrink = 1.0;
    // The square root spreads the reduction over both sides: a cell wanting four times
    // kMaxCellPixels gets 0.5, half the width and half the height.
    if (wanted > kMaxCellPixels)
        shrink = std::sqrt(kMaxCellPixels / wanted);
    // The strictest limit wins, and one factor for both axes keeps the cell's proportions. As
    // shrink starts at 1, a small cell is not enlarged.
    shrink = std::min({shrink, kMaxCellSide / std::ceil(cellWidth * ax), kMaxCellSide / std::ceil(cellHeight * ay)});
    ax *= shrink;
    ay *= shrink;
    // Rounded up so that a partly covered pixel keeps its place, and at least one pixel: 15.3
    // becomes 16, 0.2 becomes 1.
    const double w = std::max(1.0, std::ceil(cellWidth * ax));
    const double h = std::max(1.0, std::ceil(cellHeight * ay));
    // Tested before the casts to int below, which have no defined result for a value that is not
    // finite.
    if (!std::isfinite(w) || !std::isfinite(h))
        return;
    // A cell painted with this same pattern would call Draw again without end; the inner call
    // finds the guard taken and returns. It is held until the tiling is done.
    CXEKNestingGuard nesting(this);
    if (!nesting.Entered())
        return;
    std::unique_ptr<CDrawBitmap> bitmap(device->BeginLayer(static_cast<int>(w), static_cast<int>(h)));
    if (bitmap == nullptr)
        return;
    {
        // Only the scale goes into the bitmap. The unit's alpha is applied through this layer, as
        // the tiling call takes none. The inner block ends the layer guard before EndLayer closes
        // the device's layer.
        const CFloatMatrix cellMatrix{static_cast<float>(ax), 0, 0, static_cast<float>(ay), 0, 0};
        CXEKLayerGuard layer(device, cellMatrix, cellWidth, cellHeight, alpha);
        cellContent->Draw(device, layer.GetMatrix(), nullptr, false, nullptr);
    }
    device->EndLayer();
    // Steps, area and origin are turned into bitmap pixels to match the rendered cell. With sx = 2
    // and shrink = 0.5, ax is 1: a step of 100 stays 100 here, and the tiling matrix's sx / ax = 2
    // brings it to 200 on the device.
    stepX *= ax;
    stepY *= ay;
    const CDoubleRect area(0, 0, width * ax, height * ay);
    CFloatMatrix tiling;
    CFloatMatrix::Compose(sx / ax, sy / ay, skew, rotation, e, f, tiling);
    device->DrawTiledBitmap(bitmap.get(), stepX, stepY, viewportOrg.x * ax, viewportOrg.y * ay, &area,
                            DeviceReflectMode(reflectMethod), &tiling);
}

int CXEKPatternUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    // Without a cell there is nothing to check or resolve. The unit is still registered, and Draw
    // paints nothing for it.
    if (cellContent == nullptr)
        return CXEKGraphicUnit::RegisterId(this, collection);
    int code = EngineResult::kOk;
    // Written as !(x > 0) so that NaN is refused too, which x <= 0 would let through. The first
    // failure found is the one reported.
    if (!(width > 0) || !(height > 0))
        code = kBadSize;
    else if ((xStep != nullptr && !(*xStep > 0)) || (yStep != nullptr && !(*yStep > 0)))
        code = kBadStep;
    else if (!(cellContent->cellWidth > 0) || !(cellContent->cellHeight > 0))
        code = kBadCell;
    // A refused pattern returns before RegisterId, so this load does not enter its id in the
    // collection.
    if (code != EngineResult::kOk) {
        XEKReportModelError(this, code, nullptr, id, kXEKDiagError);
        return code;
    }
    // The cell's layers are resolved against the part before the pattern is registered; a
    // collection without a part skips this and the load goes on.
    if (CXEKResourcePart* part = collection->GetResourcePart())
        cellContent->ForEachLayer(part);
    return CXEKGraphicUnit::RegisterId(this, collection);
}

void* CXEKPatternUnitElement::QueryInterface(int interfaceId)
{
    if (interfaceId == kXEKUnitElementInterfaceId)
        return static_cast<CXEKGraphicUnitElement*>(this);
    if (interfaceId == IXEKPatternEditor::kInterfaceId)
        return static_cast<IXEKPatternEditor*>(this);
    return CXEKGraphicUnitElement::QueryInterface(interfaceId);
}

// Can be called again: an existing cell is kept, and a call that failed halfway is taken up by the
// next one. The change mark is set only when cell, companion and layer are all there.
int CXEKPatternUnitElement::InitCell()
{
    CXEKPatternUnit& pattern = Pattern();
    if (pattern.cellContent == nullptr) {
        pattern.cellContent = new (std::nothrow) CXEKPatternCell();
        if (pattern.cellContent == nullptr)
            return EngineResult::kOutOfMemory;
    }
    CXEKPatternCell& cell = *pattern.cellContent;
    CXEKPageContentElement* element = cell.EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    cell.SetParent(&pattern);
    if (const int result = element->EnsureLayer(); result != EngineResult::kOk)
        return Propagate(result, kInitCellLayer);
    SetModified();
    return EngineResult::kOk;
}

void CXEKPatternUnitElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    // The cell hangs on the pattern and not on a page, so the new context and copy data are handed
    // on to it from here.
    if (CXEKPatternCell* cell = Pattern().cellContent)
        if (CXEKElement* element = cell->GetElement())
            element->SetContext(context, copy);
    CXEKGraphicUnitElement::SetContext(context, copy);
}

int CXEKPatternUnitElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKPatternUnit& pattern = Pattern();
    CXEKPatternCell* cell = pattern.cellContent;
    // Refused before anything is written, as a pattern has to have a cell in the file.
    if (cell == nullptr)
        return kWriteNoCell;
    // Attributes have to be written before the first child element, so the common ones and the
    // pattern's own come first, then the common children, then CellContent.
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (!(pattern.width > 0) || !(pattern.height > 0))
        return CXEKPatternUnit::kBadSize;
    if (WriteRealAttribute(*writer, L"Width", pattern.width) != EngineResult::kOk ||
        WriteRealAttribute(*writer, L"Height", pattern.height) != EngineResult::kOk)
        return kWriteSize;
    if ((std::fabs(pattern.viewportOrg.x) > kPatternUnitTolerance || std::fabs(pattern.viewportOrg.y) > kPatternUnitTolerance) &&
        WritePointAttribute(*writer, L"ViewportOrg", pattern.viewportOrg.x, pattern.viewportOrg.y) !=
            EngineResult::kOk)
        return kWriteViewportOrg;
    const struct {
        const wchar_t* name;
        const double* step;
        double cellSize;
    } steps[] = {{L"XStep", pattern.xStep, cell->cellWidth}, {L"YStep", pattern.yStep, cell->cellHeight}};
    // A step equal to the cell's size is left out, since GetXStep and GetYStep fall back to that
    // size on reading. With a cell 50 wide, an XStep of 50 is not written and one of 60 is. A step
    // that is not positive is left out as well.
    for (const auto& step : steps)
        if (step.step != nullptr && *step.step > 0 && std::fabs(*step.step - step.cellSize) > kPatternUnitTolerance &&
            WriteRealAttribute(*writer, step.name, *step.step) != EngineResult::kOk)
            return kWriteStep;
    if (const wchar_t* method = ReflectMethodName(pattern.reflectMethod))
        if (WriteTextAttribute(*writer, L"ReflectMethod", CWideString(method)) != EngineResult::kOk)
            return kWriteReflectMethod;
    if (const int result = WriteCommonChildren(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (cell->EnsureElement() == nullptr)
        return EngineResult::kOutOfMemory;
    // Tested before StartElement, so a bad cell does not leave an opened CellContent behind.
    if (!(cell->cellWidth > 0) || !(cell->cellHeight > 0))
        return CXEKPatternUnit::kBadCell;
    if (writer->StartElement(L"CellContent") != EngineResult::kOk ||
        WriteRealAttribute(*writer, L"CellWidth", cell->cellWidth) != EngineResult::kOk ||
        WriteRealAttribute(*writer, L"CellHeight", cell->cellHeight) != EngineResult::kOk)
        return kWriteCell;
    if (const int result = cell->WriteLayers(writer, profile, version); result != EngineResult::kOk)
        return Propagate(result, kWriteCellLayers);
    return writer->EndElement(L"CellContent") == EngineResult::kOk ? EngineResult::kOk : kWriteCell;
}

void CXEKPatternUnitElement::SetWidth(double value)
{
    Pattern().width = value;
    SetModified();
    // The bounds come from width and height and have to follow the new value.
    UpdateBounds();
}

void CXEKPatternUnitElement::SetHeight(double value)
{
    Pattern().height = value;
    SetModified();
    UpdateBounds();
}

void CXEKPatternUnitElement::SetViewportOrg(double x, double y)
{
    Pattern().viewportOrg = CDoubleVector(x, y);
    SetModified();
}

void CXEKPatternUnitElement::SetXStep(double value)
{
    StoreStep(Pattern().xStep, value);
    SetModified();
}

void CXEKPatternUnitElement::SetYStep(double value)
{
    StoreStep(Pattern().yStep, value);
    SetModified();
}

void CXEKPatternUnitElement::SetReflectMethod(int32_t value)
{
    // An unknown method falls back to no reflection: 3 is kept, 4 becomes 0.
    Pattern().reflectMethod = value >= 0 && value <= kMaxReflectMethod ? value : 0;
    SetModified();
}

int CXEKPatternUnitElement::SetCellWidth(double value)
{
    // The cell is not made here; InitCell has to come first.
    if (Pattern().cellContent == nullptr)
        return kSetCellWithoutCell;
    // Where no XStep was set, this also changes the distance between the tiles, because the step
    // follows the cell's width.
    Pattern().cellContent->cellWidth = value;
    SetModified();
    return EngineResult::kOk;
}

int CXEKPatternUnitElement::SetCellHeight(double value)
{
    if (Pattern().cellContent == nullptr)
        return kSetCellWithoutCell;
    // The row distance follows in the same way while yStep is null.
    Pattern().cellContent->cellHeight = value;
    SetModified();
    return EngineResult::kOk;
}
