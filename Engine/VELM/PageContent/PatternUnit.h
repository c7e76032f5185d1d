// A tiling pattern: a cell of page content repeated over the area it
// fills, with its steps and the way neighbouring cells are mirrored.
#pragma once

#include <cstdint>

#include "Engine/Base/DoubleVector.h"
#include "Engine/VELM/PageContent/GraphicUnit.h"
#include "Engine/VELM/PageContent/PageContent.h"

// The cell's content is page content (layers and custom tags) of its size.
class CXEKPatternCell final : public CXEKPageContent {
public:
    double cellWidth = 0.0;
    double cellHeight = 0.0;
};

class CXEKPatternUnit final : public CXEKGraphicUnit {
public:
    ~CXEKPatternUnit() override;
    int GetResourceKind() const override { return kXEKKindPattern; }
    // End hook: 5 without a collection; 1080 for a size, 1081 for a cell
    // size and 1082 for a given step that is not positive; then the ID is
    // registered.
    int FinishLoad(CXEKResourceCluster* collection);

    double width = 0.0;
    double height = 0.0;
    CDoubleVector viewportOrg;
    double* xStep = nullptr;
    double* yStep = nullptr;
    int32_t reflectMethod = 0;
    CXEKPatternCell* cellContent = nullptr;
};
