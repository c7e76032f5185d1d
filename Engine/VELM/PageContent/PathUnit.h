// A path: its list of path operations, owned, in document order. Region
// areas of actions are paths of their own kind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/PageContent/PathOps.h"

class CXEKPathUnit : public CXEKNode {
public:
    ~CXEKPathUnit() override;
    int GetTypeCode() const override { return 14; }

    // Keeps a narrow copy of the abbreviated path data text.
    void SetAbbreviatedDataText(const wchar_t* text);
    // Checks the operation list: 0 when it starts with a start point and
    // every later operation is a segment; 1 otherwise.
    int FinishOperations();

    std::vector<CXEKPathOp*>* operations = nullptr;
    std::string abbreviatedData;
};
