// A colour space resource: its type, depth, an optional ICC profile part and
// an optional palette of indexed colours.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/VELM/Document/PartRef.h"
#include "Engine/VELM/PageContent/IdObject.h"

class CXEKColorSpace;

struct XEKPalette {
    XEKPalette() = default;
    ~XEKPalette();
    XEKPalette(const XEKPalette&) = delete;
    XEKPalette& operator=(const XEKPalette&) = delete;
    // End hook: reports an empty palette (1040) and a count that differs
    // from the colours given (1041); both are warnings.
    int FinishLoad(CXEKColorSpace* space);

    int32_t count = 0;
    std::vector<CColorValue*>* cv = nullptr;
};

class CXEKColorSpace final : public CXEKIdObject {
public:
    ~CXEKColorSpace() override;
    int GetResourceKind() const override { return kXEKKindColorSpace; }
    // End hook: a depth of 0 becomes 8 (1211); 1, 8, 24 and 32 are taken,
    // any other depth fails with 1210; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int32_t type = 0;
    int32_t bitsPerComponent = 8;
    CXEKPartRef* profile = nullptr;
    XEKPalette palette;
};
