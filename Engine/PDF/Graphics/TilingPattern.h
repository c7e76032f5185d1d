// CDPKTilingPattern: a tiling pattern (PatternType 1), which paints an area
// by repeating a cell of page content. The cell is run once through a
// nested content interpreter and its painted items kept; Draw renders them
// into a cell layer, from which path filling makes the device's pattern
// brush. A cell larger than the area to paint is tiled straight into a layer
// of the area's size instead.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDrawBitmap;
class CDrawBrush;

class CDPKTilingPattern final : public CDPKPattern {
public:
    // Paint types.
    static constexpr int kColored = 1;
    static constexpr int kUncolored = 2;
    // A grid of more cells than this is not tiled cell by cell: one cell of
    // the steps' size is repeated by the device's pattern brush.
    static constexpr int64_t kMaxCells = 4096;
    // Neither side of a cell layer is made longer than this.
    static constexpr int kMaxLayerSide = 8192;
    // Items a pattern draws for its cells, with the patterns and forms
    // within them; past it further items are left out.
    static constexpr int64_t kMaxItemDraws = int64_t(1) << 16;

    CDPKTilingPattern();
    ~CDPKTilingPattern() override;

    int GetKind() const override { return kDPKResourceTilingPattern; }
    // Renders the cell layer for the area clip (device space; the device's
    // clip when null) under the state's CTM and the matrix.
    int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
             int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2) override;

    // Keeps the pattern stream and its reference; nothing unless stream is a
    // stream and reference an indirect reference.
    void SetSource(const CDPKValue& stream, const CDPKValue& reference);
    // Reads the dictionary; false when it is none or PatternType is not 1.
    bool Load();
    // Runs the cell once for the state (its CTM taken as the identity) and
    // appends its painted items to list. False without a stream, a state or
    // resources, and while the same cell already runs on this thread (a
    // pattern that paints with itself). Defined beside the content
    // interpreter it runs (Content/NestedRuns.cpp).
    bool Record(CDPKResourceUseList* list, CDPKGState* state, const CDPKValue* collector = nullptr);

    // The cell's items; the pattern takes the list over.
    void SetRecordedCell(CDPKResourceUseList* list);
    CDPKResourceUseList* GetRecordedCell() const { return m_cell.get(); }
    // Hands the cell's items over to the caller (who releases and deletes
    // them); null when there are none.
    CDPKResourceUseList* DetachRecordedCell() { return m_cell.release(); }

    int GetPaintType() const { return m_paintType; }
    int GetTilingType() const { return m_tilingType; }
    // x0 y0 x1 y1 as written.
    const double* GetPatternBBox() const { return m_bbox; }
    double GetXStep() const { return m_xStep; }
    double GetYStep() const { return m_yStep; }
    const DPKMatrix& GetMatrix() const { return m_matrix; }
    const CDPKValue& GetSource() const { return m_source; }
    // The last Draw's layer and the matrix from its pixels to the device;
    // null before a Draw or when the layer could not be made.
    CDrawBitmap* GetCellLayer() const { return m_layer.get(); }
    const DPKMatrix& GetCellToDevice() const { return m_cellToDevice; }
    double GetLayerOriginX() const { return m_layerOriginX; }
    double GetLayerOriginY() const { return m_layerOriginY; }
    // The device brush that repeats the cell layer over the device; null
    // before the layer was rendered. The caller deletes it.
    CDrawBrush* CreateBrush(IPDFDrawDevice* device) const;

private:
    struct UseListDeleter {
        void operator()(CDPKResourceUseList* list) const;
    };

    // Every item of the cell drawn with the matrix and clip rectangle.
    void DrawCell(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& matrix, const DPKRect& clip,
                  int drawFlags, void* passThrough1, void* passThrough2);
    // One cell of w x h pixels, scaled by sx, sy from pattern space, repeated
    // by the brush.
    void DrawSmallCell(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& m2, double sx, double sy,
                       int width, int height, int drawFlags, void* passThrough1, void* passThrough2);
    // Every cell over the area, straight into a layer of the area's size.
    void DrawLargeCells(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& m2, const DPKRect& area,
                        int drawFlags, void* passThrough1, void* passThrough2);

    CDPKValue m_source;
    CDPKValue m_reference;
    int32_t m_patternType = 0;
    int32_t m_paintType = kColored;
    int32_t m_tilingType = 1;
    double m_bbox[4] = {0, 0, 1, 1};
    double m_xStep = 1;
    double m_yStep = 1;
    DPKMatrix m_matrix;
    CDPKValue m_resourcesValue;
    std::unique_ptr<CDrawBitmap> m_layer;
    DPKMatrix m_cellToDevice;
    double m_layerOriginX = 0;
    double m_layerOriginY = 0;
    std::unique_ptr<CDPKResourceUseList, UseListDeleter> m_cell;
};
