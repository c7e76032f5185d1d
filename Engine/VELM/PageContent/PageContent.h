// The content of a page (and of a pattern cell): layers of page blocks,
// page blocks holding page objects and further blocks to any depth, and the
// clip areas of page objects.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/LayerType.h"
#include "Engine/VELM/PageContent/Node.h"

struct XEKCustomTag {
    int32_t id = 0;
};

// One clip of a page object: the unit drawn as the clip, its draw
// parameters and matrix.
struct XEKClipArea {
    CFloatMatrix ctm;
    int32_t drawParam = 0;
    int32_t pageObject = 0;
    int32_t reserved[2] = {0, 0};
};

class CXEKPageAreaList final : public CXEKNode {
public:
    ~CXEKPageAreaList() override;
    int GetTypeCode() const override { return 9; }

    std::vector<XEKClipArea>* area = nullptr;
};

class CXEKPageObject final : public CXEKNode {
public:
    ~CXEKPageObject() override;
    int GetTypeCode() const override { return 6; }
    // End hook; what a page object completes is the drawing side's.
    int FinishLoad() { return 0; }

    int32_t id = 0;
    int32_t baseRef = 0;
    CFloatMatrix ctm;
    int32_t drawParam = 0;
    CWideString* anchorName = nullptr;
    std::vector<CXEKPageAreaList*>* clips = nullptr;
};

class CXEKPageBlock final : public CXEKNode {
public:
    ~CXEKPageBlock() override;
    int GetTypeCode() const override { return 6; }

    int32_t id = 0;
    CDoubleRect boundary;
    int32_t flag = 0;
    int32_t layout = 2;
    CWideString* anchorName = nullptr;
    std::vector<XEKCustomTag*>* customTag = nullptr;
    // Page objects and nested blocks, in document order.
    std::vector<CXEKNode*>* items = nullptr;
};

class CXEKLayer final : public CXEKNode {
public:
    ~CXEKLayer() override;
    int GetTypeCode() const override { return 17; }

    XEKLayerType type;
    int32_t drawParam = 0;
    int32_t layout = 2;
    std::vector<XEKCustomTag*>* customTag = nullptr;
    std::vector<CXEKPageBlock*>* pageBlock = nullptr;
};

class CXEKPageContent : public CXEKNode {
public:
    ~CXEKPageContent() override;
    int GetTypeCode() const override { return 10; }
    // End hook of the content: nothing to complete.
    int FinishLoad() { return 0; }

    std::vector<XEKCustomTag*>* customTag = nullptr;
    std::vector<CXEKLayer*>* layer = nullptr;
};
