// A table unit: a grid of rows and cells, each cell with page content of
// its own, over the table's own content.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/GraphicUnit.h"
#include "Engine/VELM/PageContent/PageContent.h"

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

class CXEKTableCell final : public CXEKNode {
public:
    int GetTypeCode() const override { return 34; }
    ~CXEKTableCell() override;

    CWideString cellClass;
    int32_t startGridV = 0;
    XEKTableSpans* spans = nullptr;
    CXEKPageContent* content = nullptr;
};

class CXEKTableRow final : public CXEKNode {
public:
    int GetTypeCode() const override { return 35; }
    ~CXEKTableRow() override;

    int32_t rowNum = 0;
    int32_t maxHeight = 0;
    int32_t startGridH = 0;
    std::vector<CXEKTableCell*>* cell = nullptr;
};

class CXEKTableUnit final : public CXEKGraphicUnit {
public:
    ~CXEKTableUnit() override;
    int GetResourceKind() const override { return kXEKKindTable; }
    // End hook: 5 without a collection; 1201 when the grid has no columns
    // or no rows; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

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
};
