// A composite unit: page content of its own in a box, with an optional
// mask, thumbnail and substitute.
#pragma once

#include <cstdint>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/PartRef.h"
#include "Engine/VELM/PageContent/GraphicUnit.h"
#include "Engine/VELM/PageContent/PageContent.h"

struct XEKAlphaArray {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerChannel = 0;
    CXEKPartRef data;
};

struct XEKMaskRecord {
    XEKMaskRecord() = default;
    ~XEKMaskRecord() { delete alphaArray; }
    XEKMaskRecord(const XEKMaskRecord&) = delete;
    XEKMaskRecord& operator=(const XEKMaskRecord&) = delete;

    XEKAlphaArray* alphaArray = nullptr;
    int32_t image = 0;
};

class CXEKCompositeUnit final : public CXEKGraphicUnit {
public:
    ~CXEKCompositeUnit() override;
    int GetResourceKind() const override { return kXEKKindComposite; }
    // End hook: 5 without a collection; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    double width = 0.0;
    double height = 0.0;
    CWideString res;
    CXEKPartRef* thumbnail = nullptr;
    CXEKPartRef* substitution = nullptr;
    int32_t function = 0;
    XEKMaskRecord* mask = nullptr;
    CXEKPageContent* content = nullptr;
};
