// A drawing parameter set: line and colour settings a page object draws
// with, each optional and made only when written, so "unset" and "zero"
// differ; Relative names a base set whose settings fill the gaps.
#pragma once

#include <cstdint>

#include "Engine/Base/BracketList.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/PageContent/IdObject.h"

class CXEKDrawParam final : public CXEKIdObject {
public:
    ~CXEKDrawParam() override;
    int GetResourceKind() const override { return kXEKKindDrawParam; }
    // End hook: 1 without a collection; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int32_t relative = 0;
    int32_t* colorSpace = nullptr;
    XEKColorEntry* fillColor = nullptr;
    XEKColorEntry* strokeColor = nullptr;
    double* width = nullptr;
    int32_t* join = nullptr;
    BracketNumberArray* dash = nullptr;
    int32_t* cap = nullptr;
    double* miterLimit = nullptr;
};
