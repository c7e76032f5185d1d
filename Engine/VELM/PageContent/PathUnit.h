// A path unit: its list of path operations, owned, in document order, or
// the same path as abbreviated data text. Region areas of actions are paths
// of their own kind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/PageContent/GraphicUnit.h"
#include "Engine/VELM/PageContent/PathOps.h"

class CXEKPathUnit : public CXEKGraphicUnit {
public:
    ~CXEKPathUnit() override;
    int GetResourceKind() const override { return kXEKKindPath; }

    // Keeps a narrow copy of the abbreviated path data text.
    void SetAbbreviatedDataText(const wchar_t* text);
    // Checks the operation list: 0 when it starts with a start point and
    // every later operation is a segment; 1 otherwise.
    int FinishOperations();
    // End hook of a path resource: 5 without a collection. Abbreviated data
    // wins over the operations, which are dropped; without it the path
    // needs operations (1060) that open with a start point, a rectangle or
    // an ellipse (1061). Then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    bool stroke = true;
    bool fill = false;
    int32_t rule = 1;

    std::vector<CXEKPathOp*>* operations = nullptr;
    std::string abbreviatedData;
};
