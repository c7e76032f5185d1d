/*
 * Paints the recorded cell of a tiling pattern into an offscreen layer and makes a brush from that
 * layer. SetSource and Load supply the pattern's geometry, and SetRecordedCell the items its cell
 * draws. Draw then chooses between a layer holding one period, which the brush repeats, and a
 * layer covering the whole area with every cell painted in place. Both ways leave m_layer and
 * m_cellToDevice behind for CreateBrush, which therefore has to follow Draw. A budget of item
 * draws, shared by nested patterns on the same thread, bounds the work.
 */
#include "Engine/PDF/Graphics/TilingPattern.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"
#include "Engine/Render/Image/DrawBitmap.h"
#include "Engine/Render/Image/PDFDrawBitmap.h"

namespace {

constexpr int kTilingClipIntersect = 1;
constexpr int kTilingRuleNonzero = 1;

// Item draws left to the outermost pattern being drawn on this thread and
// the patterns under way: cells within cells (a pattern whose cell paints
// with another) would otherwise multiply their grids.
thread_local int64_t g_itemDrawsLeft = 0;
// Nesting depth of Draw calls on this thread; the budget is refilled only when it is 0.
thread_local int g_patternDraws = 0;

// Counts one pattern draw for as long as it lives, so every early return in Draw lowers the depth
// again. Nested patterns spend from the budget of the outermost one.
class CPatternDrawScope {
public:
    CPatternDrawScope()
    {
        if (g_patternDraws++ == 0)
            g_itemDrawsLeft = CDPKTilingPattern::kMaxItemDraws;
    }
    ~CPatternDrawScope() { --g_patternDraws; }
    CPatternDrawScope(const CPatternDrawScope&) = delete;
    CPatternDrawScope& operator=(const CPatternDrawScope&) = delete;
};

// Device coordinates a clip path may take: beyond this the rasteriser's
// fixed point overflows.
constexpr double kMaxDeviceCoordinate = 1 << 20;

double DeviceCoordinate(double v)
{
    // Infinities and NaN become 0; a finite 3000000 becomes 1048576.
    return std::isfinite(v) ? std::clamp(v, -kMaxDeviceCoordinate, kMaxDeviceCoordinate) : 0.0;
}

// The items of a use list in order; a form's own items between its two Draw
// calls. Forms in a cell ran while the cell was recorded.
void DrawItems(const CDPKResourceUseList& list, IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& matrix,
               const DPKRect& clip, int drawFlags, void* passThrough1, void* passThrough2, int depth)
{
    // The budget is shared, so once it is spent the loops of all enclosing lists stop as well.
    for (int i = 0; i < list.Count() && g_itemDrawsLeft > 0; ++i) {
        // Charged before the item is looked at, so an entry without an object costs one too.
        --g_itemDrawsLeft;
        DPKPaintedItem item;
        list.GetAt(i, item);
        if (item.object == nullptr)
            continue;
        if (const CDPKResourceUseList* glyphs = item.object->GetBracketedItems(); glyphs != nullptr) {
            // Type 3 text: what its glyphs drew stands between its two Draw
            // calls, like a form's items.
            item.object->Draw(device, context, matrix, &clip, drawFlags, item.state, passThrough1, passThrough2);
            // Beyond the depth limit only the nested items are left out; both Draw calls are still
            // made, so they stay paired.
            if (depth < kDPKMaxNestedRuns)
                DrawItems(*glyphs, device, context, matrix, clip, drawFlags, passThrough1, passThrough2, depth + 1);
            item.object->Draw(device, context, matrix, &clip, drawFlags, item.state, passThrough1, passThrough2);
            continue;
        }
        if (item.object->GetKind() != kDPKResourceForm) {
            item.object->Draw(device, context, matrix, &clip, drawFlags, item.state, passThrough1, passThrough2);
            continue;
        }
        auto* form = static_cast<CDPKForm*>(item.object);
        const CDPKResourceUseList* inner = form->FindUseList(item.state);
        // Skipped before the opening Draw, so that no form is opened without being closed.
        if (inner == nullptr || depth >= kDPKMaxNestedRuns)
            continue;
        // A form whose opening call returns 0 gets neither its items nor a closing call.
        if (form->Draw(device, context, matrix, &clip, drawFlags, item.state, passThrough1, passThrough2) == 0)
            continue;
        DrawItems(*inner, device, context, matrix, clip, drawFlags, passThrough1, passThrough2, depth + 1);
        // Runs even when the budget ran out among the inner items, since the opening call has to
        // be matched.
        form->Draw(device, context, matrix, &clip, drawFlags, item.state, passThrough1, passThrough2);
    }
}

// A side of a layer in whole pixels: at least 1, at most the bound.
int LayerSide(double pixels, int bound)
{
    // Written as a negation so that NaN also gives 1.
    if (!(pixels > 1))
        return 1;
    // Compared before the cast, so a huge or infinite size never reaches the conversion to int.
    // Below the bound, 12.3 gives 13.
    return pixels >= bound ? bound : static_cast<int>(std::ceil(pixels));
}

} // namespace

void CDPKTilingPattern::UseListDeleter::operator()(CDPKResourceUseList* list) const
{
    list->ReleaseAll();
    delete list;
}

CDPKTilingPattern::CDPKTilingPattern() = default;

CDPKTilingPattern::~CDPKTilingPattern() = default;

void CDPKTilingPattern::SetSource(const CDPKValue& stream, const CDPKValue& reference)
{
    // The stream and its reference are stored together or not at all.
    if (!stream.IsStream() || !reference.IsRef())
        return;
    m_source = stream;
    m_reference = reference;
}

// Fails only without a dictionary or when PatternType is not 1. A missing or mistyped PaintType,
// TilingType or step gets a default, while a BBox or Matrix of the wrong length leaves the member
// as it was.
bool CDPKTilingPattern::Load()
{
    CDPKValue dictValue;
    DPKStreamDict(dictValue, m_source);
    const CDPKDict* dict = dictValue.GetDict();
    if (dict == nullptr)
        return false;
    CDPKValue value;
    dict->Get(value, DPKNames::PatternType);
    if (!value.IsNumber() || value.GetNumber() != 1)
        return false;
    m_patternType = 1;
    dict->Get(value, DPKNames::PaintType);
    m_paintType = value.IsInteger() ? value.GetInteger() : kColored;
    dict->Get(value, DPKNames::TilingType);
    m_tilingType = value.IsInteger() ? value.GetInteger() : 1;
    dict->Get(value, DPKNames::BBox);
    if (const CDPKArray* box = value.GetArray(); box != nullptr && box->GetCount() == 4)
        for (int i = 0; i < 4; ++i)
            m_bbox[i] = box->GetNumberAt(i);
    dict->Get(value, DPKNames::XStep);
    m_xStep = value.IsNumber() ? value.GetNumber() : 1;
    dict->Get(value, DPKNames::YStep);
    m_yStep = value.IsNumber() ? value.GetNumber() : 1;
    dict->Get(value, DPKNames::Resources);
    if (value.IsDict())
        m_resourcesValue = value;
    dict->Get(value, DPKNames::Matrix);
    if (const CDPKArray* matrix = value.GetArray(); matrix != nullptr && matrix->GetCount() == 6)
        m_matrix = DPKMatrix{matrix->GetNumberAt(0), matrix->GetNumberAt(1), matrix->GetNumberAt(2),
                             matrix->GetNumberAt(3), matrix->GetNumberAt(4), matrix->GetNumberAt(5)};
    return true;
}

// Gives null until a Draw has produced a layer. The layer stays owned by the pattern; the device
// only gets a pointer to it.
CDrawBrush* CDPKTilingPattern::CreateBrush(IPDFDrawDevice* device) const
{
    if (device == nullptr || m_layer == nullptr)
        return nullptr;
    CFloatMatrix toDevice;
    toDevice.a = static_cast<float>(m_cellToDevice.a);
    toDevice.b = static_cast<float>(m_cellToDevice.b);
    toDevice.c = static_cast<float>(m_cellToDevice.c);
    toDevice.d = static_cast<float>(m_cellToDevice.d);
    toDevice.e = static_cast<float>(m_cellToDevice.e);
    toDevice.f = static_cast<float>(m_cellToDevice.f);
    return device->CreatePatternBrush(m_layer.get(), m_tilingType, &toDevice);
}

// Takes ownership of the list; a cell set earlier goes through UseListDeleter.
void CDPKTilingPattern::SetRecordedCell(CDPKResourceUseList* list) { m_cell.reset(list); }

// Needs a recorded cell, which Draw checks before it chooses a way to paint.
void CDPKTilingPattern::DrawCell(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& matrix,
                                 const DPKRect& clip, int drawFlags, void* passThrough1, void* passThrough2)
{
    DrawItems(*m_cell, device, context, matrix, clip, drawFlags, passThrough1, passThrough2, 0);
}

// Returns 0 when the device, the state, the cell or the clip bounds are missing. Otherwise it
// returns 1, also when the area or the cell is degenerate and nothing is painted.
int CDPKTilingPattern::Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                            const DPKRect* clip, int drawFlags, CDPKGState* state, void* passThrough1,
                            void* passThrough2)
{
    if (device == nullptr || state == nullptr || m_cell == nullptr)
        return 0;
    CPatternDrawScope scope;
    if (g_itemDrawsLeft <= 0)
        return 1;
    DPKMatrix m1;
    DPKMatrix m2;
    DPKMultiplyMatrix(m_matrix, state->ctm, m1);
    // m2 takes pattern space to the device: the pattern's own matrix first, then the state's
    // matrix, then the object's.
    DPKMultiplyMatrix(m1, objectMatrix, m2);

    CDoubleRect area;
    if (clip != nullptr) {
        area = CDoubleRect(clip->left, clip->top, clip->right, clip->bottom);
    } else if (!device->GetClipBounds(context, &area)) {
        return 0;
    }
    area.Normalize();
    const double areaWidth = area.right - area.left;
    const double areaHeight = area.bottom - area.top;
    // The negated test also rejects NaN, and the product catches sides that are finite but
    // overflow when multiplied.
    if (!(areaWidth > 0 && areaHeight > 0) || !std::isfinite(areaWidth * areaHeight))
        return 1;

    double scaleX = 0, rotation = 0, skew = 0, scaleY = 0, e = 0, f = 0;
    DPKDecomposeMatrix(m2, scaleX, rotation, skew, scaleY, e, f);
    // A mirrored matrix has negative scales; the layer sizes below need their magnitudes.
    const double sx = std::fabs(scaleX);
    const double sy = std::fabs(scaleY);
    if (!(sx > 0 && sy > 0) || !std::isfinite(sx) || !std::isfinite(sy))
        return 1;
    const double stepX = std::fabs(m_xStep);
    const double stepY = std::fabs(m_yStep);
    // A step wider than the box adds the gap to the cell: a box 10 wide with a step of 12 gives
    // 12.
    const double cellWidth = std::max(std::fabs(m_bbox[2] - m_bbox[0]), stepX);
    const double cellHeight = std::max(std::fabs(m_bbox[3] - m_bbox[1]), stepY);
    if (!std::isfinite(cellWidth) || !std::isfinite(cellHeight))
        return 1;
    const double width = std::ceil(cellWidth * sx);
    const double height = std::ceil(cellHeight * sy);
    const bool steps = stepX > 0 && stepY > 0 && std::isfinite(stepX) && std::isfinite(stepY);
    // One repeated cell is used when it has no more pixels than the area. A cell of 12 by 12 at
    // scale 2.5 is 30 by 30, or 900 pixels, well below the 20000 of a 200 by 100 area. A zero step
    // has no period to repeat and goes to DrawLargeCells.
    if (steps && width * height <= areaWidth * areaHeight) {
        DrawSmallCell(device, context, m2, cellWidth, cellHeight, LayerSide(width, kMaxLayerSide),
                      LayerSide(height, kMaxLayerSide), drawFlags, passThrough1, passThrough2);
        return 1;
    }
    DPKRect areaRect{area.left, area.top, area.right, area.bottom};
    DrawLargeCells(device, context, m2, areaRect, drawFlags, passThrough1, passThrough2);
    return 1;
}

// Paints one cell into a layer of width by height pixels and sets m_cellToDevice so that the brush
// puts it back at its true size and angle.
void CDPKTilingPattern::DrawSmallCell(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& m2,
                                      double cellWidth, double cellHeight, int width, int height, int drawFlags,
                                      void* passThrough1, void* passThrough2)
{
    // Rounds the width up to a multiple of 8, 30 to 32 for example. This has to come before the
    // scale is computed, which then absorbs the extra pixels.
    if (passThrough1 != nullptr)
        width = std::min(kMaxLayerSide, (width + 7) / 8 * 8);
    // The scale that makes the layer hold exactly one period of the tiling:
    // the brush then repeats it without a seam.
    const double sx = width / cellWidth;
    const double sy = height / cellHeight;
    const double left = std::min(m_bbox[0], m_bbox[2]);
    const double bottom = std::min(m_bbox[1], m_bbox[3]);
    // Moves the box's lower left corner to the layer's origin. With a box from 5 to 15, a cell
    // width of 12 and 30 pixels, x becomes 2.5x - 12.5: the box covers 0 to 25 and the last 5
    // pixels are the gap.
    const DPKMatrix s{sx, 0, 0, sy, -left * sx, -bottom * sy};
    DPKMatrix inverse;
    if (DPKInvertMatrix(s, inverse) == 0)
        return;
    // Layer pixels go back to pattern space and from there to the device, so the rounding of the
    // layer size cancels out.
    DPKMultiplyMatrix(inverse, m2, m_cellToDevice);
    m_layerOriginX = m_layerOriginY = 0;
    m_layer.reset(device->BeginLayer(width, height));
    // No layer was begun, so EndLayer must not be called.
    if (m_layer == nullptr)
        return;
    const DPKRect box{0, std::fabs(m_bbox[3] - m_bbox[1]) * sy, std::fabs(m_bbox[2] - m_bbox[0]) * sx, 0};
    const CDoubleRect boxRect(box.left, box.bottom, box.right, box.top);
    // Set before SaveCanvas, so the restore after the cell undoes only what the items changed and
    // this clip holds for the whole layer.
    device->ClipRect(context, &boxRect, kTilingClipIntersect);
    device->SaveCanvas(context);
    DrawCell(device, context, s, DPKRect{0, 0, double(width), double(height)}, drawFlags, passThrough1, passThrough2);
    device->RestoreCanvas(context);
    device->EndLayer();
}

// Paints each cell that the grid places over the area into one layer lying at the area's position
// on the device. Falls back to DrawSmallCell when that would take too many cells or item draws.
void CDPKTilingPattern::DrawLargeCells(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& m2,
                                       const DPKRect& area, int drawFlags, void* passThrough1, void* passThrough2)
{
    const double stepX = std::fabs(m_xStep);
    const double stepY = std::fabs(m_yStep);
    const double bx = std::min(m_bbox[0], m_bbox[2]);
    const double by = std::min(m_bbox[1], m_bbox[3]);
    const double boxWidth = std::fabs(m_bbox[2] - m_bbox[0]);
    const double boxHeight = std::fabs(m_bbox[3] - m_bbox[1]);

    // The cells over the area: the area in pattern space, divided by the
    // steps. A zero step paints the one cell of that row or column.
    DPKMatrix toPattern;
    if (DPKInvertMatrix(m2, toPattern) == 0)
        return;
    DPKRect patternArea;
    // The grid is regular only in pattern space, so the area is taken there; under rotation its
    // bounding box may take in cells that miss the area.
    DPKTransformRect(toPattern, area, patternArea);
    const double xmin = std::min(patternArea.left, patternArea.right);
    const double xmax = std::max(patternArea.left, patternArea.right);
    const double ymin = std::min(patternArea.top, patternArea.bottom);
    const double ymax = std::max(patternArea.top, patternArea.bottom);
    auto range = [](double lo, double hi, double origin, double step, double& first, double& last) {
        // A step that is not above 0 would break the division, so that direction keeps the single
        // index 0.
        if (!(step > 0)) {
            first = last = 0;
            return;
        }
        // Cell i starts at origin + i * step. An area from 25 to 70 with origin 5 and step 12
        // gives the cells 1 to 5. Indexes left of the origin are negative, which floor rounds the
        // right way.
        first = std::floor((lo - origin) / step);
        last = std::floor((hi - origin) / step);
    };
    double firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    range(xmin, xmax, bx, stepX, firstColumn, lastColumn);
    range(ymin, ymax, by, stepY, firstRow, lastRow);
    // Counted in double, since a tiny step can give more cells than an integer holds.
    const double cells = (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1);
    // An empty cell counts as one draw, because each place still costs a path and a clip. 20 cells
    // of 30 items make 600 draws.
    const double draws = cells * std::max(1, m_cell->Count());
    if (!std::isfinite(draws) || cells > kMaxCells || draws > double(g_itemDrawsLeft)) {
        // Cells far smaller than their boxes: one period of the steps, which
        // the brush repeats (what each cell draws beyond its step is cut).
        double scaleX = 0, rotation = 0, skew = 0, scaleY = 0, e = 0, f = 0;
        DPKDecomposeMatrix(m2, scaleX, rotation, skew, scaleY, e, f);
        // The steps stand in for the cell size here, so the layer is one step wide and high even
        // where the box is larger.
        DrawSmallCell(device, context, m2, stepX, stepY, LayerSide(stepX * std::fabs(scaleX), kMaxLayerSide),
                      LayerSide(stepY * std::fabs(scaleY), kMaxLayerSide), drawFlags, passThrough1, passThrough2);
        return;
    }

    // The layer covers the area at its own place on the device.
    m_layerOriginX = std::floor(area.left);
    // Takes the smaller y whichever way round the area has its top and bottom.
    m_layerOriginY = std::floor(std::min(area.top, area.bottom));
    // Rounds outwards so that partly covered pixels are included: 10.4 to 50.2 gives origin 10 and
    // width 41.
    int width = LayerSide(std::ceil(area.right) - m_layerOriginX, kMaxLayerSide);
    const int height = LayerSide(std::ceil(std::max(area.top, area.bottom)) - m_layerOriginY, kMaxLayerSide);
    // The extra columns only widen the layer to the right; the scale stays 1.
    if (passThrough1 != nullptr)
        width = std::min(kMaxLayerSide, (width + 7) / 8 * 8);
    // One layer pixel is one device pixel, so the brush needs only the shift to the layer's
    // origin.
    m_cellToDevice = DPKMatrix{1, 0, 0, 1, m_layerOriginX, m_layerOriginY};
    m_layer.reset(device->BeginLayer(width, height));
    if (m_layer == nullptr)
        return;
    // Lets the cells be drawn with their device coordinates although the layer starts at 0, 0.
    device->TranslateLayer(context, -static_cast<int>(m_layerOriginX), -static_cast<int>(m_layerOriginY));
    // Gives the first pass of the loop a saved state to restore.
    device->SaveCanvas(context);
    std::unique_ptr<CDrawPath> path(device->CreatePath(nullptr));
    const DPKRect layerRect{m_layerOriginX, m_layerOriginY, m_layerOriginX + width, m_layerOriginY + height};
    // Without a path no cell could be clipped, so none is drawn, but the layer is still ended
    // below.
    for (double row = firstRow; path != nullptr && row <= lastRow; ++row) {
        for (double column = firstColumn; column <= lastColumn; ++column) {
            // The shift applies in pattern space, before m2, so the grid turns and skews with the
            // pattern.
            const DPKMatrix shift{1, 0, 0, 1, column * stepX, row * stepY};
            DPKMatrix t;
            DPKMultiplyMatrix(shift, m2, t);
            // The cell's box on the device, as the clip of this cell.
            double x[4], y[4];
            // The corners are transformed one by one because a rotated or skewed box is no upright
            // rectangle on the device, so it needs a path as its clip.
            DPKTransformPoint(bx, by, x[0], y[0], t);
            DPKTransformPoint(bx + boxWidth, by, x[1], y[1], t);
            DPKTransformPoint(bx + boxWidth, by + boxHeight, x[2], y[2], t);
            DPKTransformPoint(bx, by + boxHeight, x[3], y[3], t);
            for (int k = 0; k < 4; ++k) {
                x[k] = DeviceCoordinate(x[k]);
                y[k] = DeviceCoordinate(y[k]);
            }
            path->Reset();
            path->AddLine(x[0], y[0], x[1], y[1]);
            path->AddLine(x[1], y[1], x[2], y[2]);
            path->AddLine(x[2], y[2], x[3], y[3]);
            path->Close();
            // Drops the previous cell's clip. Clips intersect, so without this the second cell
            // would be cut to its overlap with the first.
            device->RestoreCanvas(context);
            device->SaveCanvas(context);
            device->ClipPath(context, path.get(), kTilingClipIntersect, kTilingRuleNonzero);
            // Once the item budget is spent this paints nothing more, and the remaining cells only
            // run through their clips.
            DrawCell(device, context, t, layerRect, drawFlags, passThrough1, passThrough2);
        }
    }
    // Matches the last SaveCanvas, so the canvas is back to its state before the grid when the
    // layer ends.
    device->RestoreCanvas(context);
    device->EndLayer();
}
