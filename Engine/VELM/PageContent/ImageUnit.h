// An image unit: its pixel and unit sizes, an optional substitute part and
// its data, a part named directly or one entry of an image file cluster.
#pragma once

#include <cstdint>

#include "Engine/VELM/Document/PartRef.h"
#include "Engine/VELM/PageContent/GraphicUnit.h"

// Image data named by its part.
class CXEKImageFile final : public CXEKNode {
public:
    int GetTypeCode() const override { return 0; }
    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&path}); }
    CXEKPartRef path;
};

// Image data as an entry of an image file cluster, in a colour space.
class CXEKImageRecord final : public CXEKNode {
public:
    int GetTypeCode() const override { return 0; }
    int32_t baseRef = 0;
    int32_t index = 0;
    int32_t colorSpace = 0;
};

// Where an image's data is: a CXEKImageFile, a CXEKImageRecord or nothing.
// One slot for both forms; a second form replaces (and destroys) the first.
struct XEKImageData {
    XEKImageData() = default;
    ~XEKImageData() { delete file; }
    XEKImageData(const XEKImageData&) = delete;
    XEKImageData& operator=(const XEKImageData&) = delete;

    CXEKNode* file = nullptr;
};

class CXEKImageUnit final : public CXEKGraphicUnit {
public:
    ~CXEKImageUnit() override;
    int GetResourceKind() const override { return kXEKKindImage; }
    // End hook: 5 without a collection; 1122 for a data part with no name,
    // 1123 for a negative pixel size; unit sizes that are not positive
    // become 1.0 (1124); then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int32_t width = 0;
    int32_t height = 0;
    double unitWidth = 1.0;
    double unitHeight = 1.0;
    CXEKPartRef* substitution = nullptr;
    XEKImageData data;
};
