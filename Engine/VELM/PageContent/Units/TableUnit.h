// A table unit: a grid of rows and cells, each cell with page content of
// its own, over the table's own content.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/IXEKTable.h"
#include "Engine/VELM/PageContent/XEKInterfaceObject.h"

// A table area (header, footer, first or last column) and a span: a size
// and a place in grid units.
struct XEKTableArea {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
};

struct XEKTableInfo {
    XEKTableInfo() = default;
    ~XEKTableInfo();
    XEKTableInfo(const XEKTableInfo&) = delete;
    XEKTableInfo& operator=(const XEKTableInfo&) = delete;

    XEKTableArea* header = nullptr;
    XEKTableArea* footer = nullptr;
    XEKTableArea* firstCol = nullptr;
    XEKTableArea* lastCol = nullptr;
};

struct XEKTableSpans {
    XEKTableSpans() = default;
    ~XEKTableSpans() { delete spanEx; }
    XEKTableSpans(const XEKTableSpans&) = delete;
    XEKTableSpans& operator=(const XEKTableSpans&) = delete;

    struct Span {
        int32_t width = 0;
        int32_t height = 0;
    };
    Span span;
    std::vector<XEKTableArea>* spanEx = nullptr;
};

// The offsets of a table's grid columns and rows, computed from the
// tracks' relative weights.
class CXEKTableGrid {
public:
    // A grid of more tracks than this is refused as one that cannot be
    // allocated: no table has that many, and a hostile count would ask for
    // gigabytes.
    static constexpr int kMaxTracks = 65536;

    // Column offsets over width with the column weights, row offsets over
    // height with the row weights: 0, or 8 when the offsets cannot be held.
    int Init(double width, double height, int columns, int rows, const CBracketList* columnWeights,
             const CBracketList* rowWeights);
    // n offsets over length: track i weighs item i of the list when the
    // list has it, else 1; weights that sum to about 0 split the length
    // equally. The end of the last track is not stored.
    static void ComputeOffsets(double length, int n, const CBracketList* weights, std::vector<float>& out);
    // The translation to the column's and the row's offsets (-1: none of
    // that kind): 0, or 5 for a null output or any other index outside the
    // grid.
    int GetOffsetMatrix(int column, int row, CFloatMatrix* out) const;

    double width = 0.0;
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<float> columnOffsets;
    std::vector<float> rowOffsets;
};

class IDrawDevice;
class CXEKResourceContainer;

class CXEKTableCell final : public CXEKNode {
public:
    int GetTypeCode() const override { return 34; }
    ~CXEKTableCell() override;

    // The content's objects find their units along the container's chain.
    void PrepareContent(CXEKResourceContainer* container);
    // The content at the start of the cell's grid column; nothing without
    // a grid.
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix);
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);

    CWideString cellClass;
    int32_t startGridV = -1;
    XEKTableSpans* spans = nullptr;
    CXEKPageContent* content = nullptr;
    const CXEKTableGrid* grid = nullptr;
};

class CXEKTableRow final : public CXEKNode {
public:
    int GetTypeCode() const override { return 35; }
    ~CXEKTableRow() override;

    void AttachGrid(const CXEKTableGrid* tableGrid);
    void PrepareCells(CXEKResourceContainer* container);
    // Null out of range.
    CXEKTableCell* GetCell(int index) const;
    // Every cell, moved to the row's grid row; nothing without a grid.
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix);
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);

    int32_t rowNum = 0;
    int32_t maxHeight = 1;
    int32_t startGridH = -1;
    std::vector<CXEKTableCell*>* cell = nullptr;
    const CXEKTableGrid* grid = nullptr;
};

class CXEKTableUnit;

// The table interface of a unit: nothing but the way to its other ids.
class CXEKTableInterface final : public CXEKInterfaceObject<IXEKTable, CXEKTableUnit> {
public:
    using CXEKInterfaceObject::CXEKInterfaceObject;
};

class CXEKTableUnit final : public CXEKGraphicUnit {
public:
    // The companion's own interface id: the companion itself.
    static constexpr int kElementInterfaceId = 152;

    static constexpr int kBadSize = 1200;
    static constexpr int kBadGrid = 1201;
    static constexpr int kBadRow = 1202;
    static constexpr int kFile = EngineResult::LocationFile::kXEKTableUnit;
    static constexpr int kCheckRowFailed = EngineResult::Location(kFile, 10);

    ~CXEKTableUnit() override;
    int GetResourceKind() const override { return kXEKKindTable; }
    CXEKElement* GetElement() override;
    // 75 the table interface, 44 the unit, 152 the companion (made on
    // demand); others as the graphic unit.
    void* QueryInterface(int interfaceId) override;
    IXEKTable* GetTableInterface() { return &m_tableInterface; }
    // The box (0, 0, Width, Height); true.
    bool ComputeBounds(const CXEKDrawParam* drawParam, double* bounds) override;
    void ResolveResources(CXEKResourceContainer* container) override;
    // The content, then every row's cells, clipped to the box. A table
    // whose grid was never built (not finished loading) draws its content
    // only.
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;
    // End hook: 5 without a collection; 1200 for a size, 1201 for a grid
    // size (each reported); the grid is built (8 when it cannot be); the
    // content and every row's cells are resolved and each row checked, the
    // first failing one reported with 1202; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);
    // 0, or kCheckRowFailed when the row's MaxHeight is not in 1..GridH,
    // its StartGridH not in 0..GridH-1 or a cell's StartGridV not in
    // 0..GridV-1.
    int CheckRow(const CXEKTableRow* tableRow) const;
    const CXEKTableGrid* GetGrid() const { return m_grid.get(); }

    double width = 0.0;
    double height = 0.0;
    int32_t gridV = 0;
    int32_t gridH = 0;
    CBracketList* gridVGroup = nullptr;
    CBracketList* gridHGroup = nullptr;
    CWideString title;
    CWideString description;
    XEKTableInfo* tableInfo = nullptr;
    CXEKPageContent* content = nullptr;
    std::vector<CXEKTableRow*>* row = nullptr;

private:
    std::unique_ptr<CXEKTableGrid> m_grid;
    // Its address stands for the unit resolving its references in the
    // nesting guard, apart from the unit drawing.
    bool m_resolving = false;
    CXEKTableInterface m_tableInterface{*this};
};

class CXEKTableUnitElement final : public CXEKGraphicUnitElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKTableUnit;
    static constexpr int kNoRows = 3070;
    static constexpr int kWriteSize = EngineResult::Location(kFile, 20);
    static constexpr int kWriteGrid = EngineResult::Location(kFile, 21);
    static constexpr int kWriteGroups = EngineResult::Location(kFile, 22);
    static constexpr int kWriteTitle = EngineResult::Location(kFile, 23);
    static constexpr int kWriteTableInfo = EngineResult::Location(kFile, 24);
    static constexpr int kWriteNoContent = EngineResult::Location(kFile, 25);
    static constexpr int kWriteContent = EngineResult::Location(kFile, 26);
    static constexpr int kWriteRow = EngineResult::Location(kFile, 27);
    static constexpr int kWriteCell = EngineResult::Location(kFile, 28);
    static constexpr int kWriteCellNoContent = EngineResult::Location(kFile, 29);

    using CXEKGraphicUnitElement::CXEKGraphicUnitElement;

    // 122 the graphic-unit companion, 152 this companion; others as the
    // graphic-unit companion (the owner's answer).
    void* QueryInterface(int interfaceId) override;
    // The contents' companions (the table's and every cell's) join first.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // Stops at the first failure: 1200, 1201, 1202, 3070 or a location
    // code; what was written before stays.
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;

private:
    CXEKTableUnit& Table() const { return *static_cast<CXEKTableUnit*>(m_owner); }
};
