// A tiling pattern: a cell of page content repeated over the area it
// fills, with its steps and the way neighbouring cells are mirrored.
#pragma once

#include <cstdint>

#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/IXEKPattern.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/XEKInterfaceObject.h"

// The cell's content is page content (layers and custom tags) of its size.
class CXEKPatternCell final : public CXEKPageContent {
public:
    double cellWidth = 0.0;
    double cellHeight = 0.0;
};

class CXEKPatternUnit;

// The pattern interface of a unit: its values as the unit holds them.
class CXEKPatternInterface final : public CXEKInterfaceObject<IXEKPattern, CXEKPatternUnit> {
public:
    using CXEKInterfaceObject::CXEKInterfaceObject;

    double GetWidth() const override;
    double GetHeight() const override;
    void GetViewportOrg(double* x, double* y) const override;
    double GetXStep() const override;
    double GetYStep() const override;
    int32_t GetReflectMethod() const override;
    double GetCellWidth() const override;
    double GetCellHeight() const override;
    CXEKPageContent* GetCellContent() const override;
};

class CXEKPatternUnit final : public CXEKGraphicUnit {
public:
    static constexpr int kBadSize = 1080;
    static constexpr int kBadCell = 1081;
    static constexpr int kBadStep = 1082;
    // The cell is rendered once per draw into a bitmap of at most this many
    // pixels (a finer cell is rendered smaller and scaled up when tiled),
    // and a pattern of more copies than kMaxTiles is not drawn.
    static constexpr double kMaxCellPixels = 2048.0 * 2048.0;
    static constexpr double kMaxCellSide = 8192.0;
    static constexpr double kMaxTiles = 16777216.0;

    ~CXEKPatternUnit() override;
    int GetResourceKind() const override { return kXEKKindPattern; }
    CXEKElement* GetElement() override;
    // 56 the pattern interface, 44 the unit, 134 the companion's pattern
    // editor (the companion made on demand); others as the graphic unit.
    void* QueryInterface(int interfaceId) override;
    IXEKPattern* GetPatternInterface() { return &m_patternInterface; }
    // The box (0, 0, Width, Height); true.
    bool ComputeBounds(const CXEKDrawParam* drawParam, double* bounds) override;
    // The cell's page objects find their units along the container's chain.
    void ResolveResources(CXEKResourceContainer* container) override;
    // Renders the cell once at the scale of the matrix and tiles the area
    // with it. A pattern whose sizes or steps are not positive numbers draws
    // nothing.
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;
    // End hook: 5 without a collection; 1080 for a size, 1082 for a given
    // step and 1081 for a cell size that is not positive (each reported);
    // the cell's objects are resolved; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);
    // The steps used when drawing: the given ones, else the cell's size.
    double GetXStep() const;
    double GetYStep() const;

    double width = 0.0;
    double height = 0.0;
    CDoubleVector viewportOrg;
    double* xStep = nullptr;
    double* yStep = nullptr;
    int32_t reflectMethod = 0;
    CXEKPatternCell* cellContent = nullptr;

private:
    // Its address stands for the unit resolving its references in the
    // nesting guard, apart from the unit drawing.
    bool m_resolving = false;
    CXEKPatternInterface m_patternInterface{*this};
};

// The companion of a pattern unit; it is the unit's pattern editor.
class CXEKPatternUnitElement final : public CXEKGraphicUnitElement, public IXEKPatternEditor {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKPatternUnit;
    static constexpr int kWriteNoCell = EngineResult::Location(kFile, 10);
    static constexpr int kWriteSize = EngineResult::Location(kFile, 11);
    static constexpr int kWriteViewportOrg = EngineResult::Location(kFile, 12);
    static constexpr int kWriteStep = EngineResult::Location(kFile, 13);
    static constexpr int kWriteReflectMethod = EngineResult::Location(kFile, 14);
    static constexpr int kWriteCell = EngineResult::Location(kFile, 15);
    static constexpr int kWriteCellLayers = EngineResult::Location(kFile, 16);
    static constexpr int kSetCellWithoutCell = EngineResult::Location(kFile, 20);
    static constexpr int kInitCellLayer = EngineResult::Location(kFile, 21);

    using CXEKGraphicUnitElement::CXEKGraphicUnitElement;

    // 122 the graphic-unit companion, 134 the pattern editor; others as the
    // graphic-unit companion (the owner's answer).
    void* QueryInterface(int interfaceId) override;
    // Gives a new unit its cell: made when missing, with its companion and
    // a first layer, the unit marked modified. 0, 8 without memory,
    // kInitCellLayer when the layer list cannot be made, or the layer's
    // code.
    int InitCell();

    // The cell content's companion joins the context too.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // The attributes and the CellContent child; 1080 or 1081 for sizes that
    // are not positive.
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;

    void SetWidth(double value) override;
    void SetHeight(double value) override;
    void SetViewportOrg(double x, double y) override;
    void SetXStep(double value) override;
    void SetYStep(double value) override;
    // Values outside 0 to 3 are stored as 0.
    void SetReflectMethod(int32_t value) override;
    // The cell's size: its location code without a cell.
    int SetCellWidth(double value) override;
    int SetCellHeight(double value) override;

private:
    CXEKPatternUnit& Pattern() const { return *static_cast<CXEKPatternUnit*>(m_owner); }
};
