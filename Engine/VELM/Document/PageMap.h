// The page tree of a document: the top page set with its pages and nested
// sets, the page sections that number them, and the flat page table built
// from the tree once the Pages element is read.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKPageRef final : public CXEKNode {
public:
    int GetTypeCode() const override { return 0; }
    int32_t id = 0;
    CWideString baseLoc;
};

class CXEKPageSet final : public CXEKNode {
public:
    int GetTypeCode() const override { return 0; }
    ~CXEKPageSet() override;
    // End hook: the count becomes the pages below the set, a page counting
    // 1 and a nested set its own count. Always 0.
    int CountPages();

    int32_t count = 0;
    std::vector<int>* templateIDs = nullptr;
    // Pages and nested sets, in document order.
    std::vector<CXEKNode*>* entries = nullptr;
};

struct XEKPageSectionRecord {
    CWideString title;
    int32_t pageSeqBegin = 1;
    int32_t pageSeqEnd = 1;
    int32_t pageNumBegin = 1;
    int32_t numberStyle = 0;
    CWideString prefix;
    CWideString suffix;
};

struct XEKPageSections {
    XEKPageSections() = default;
    ~XEKPageSections() { delete pageSection; }
    XEKPageSections(const XEKPageSections&) = delete;
    XEKPageSections& operator=(const XEKPageSections&) = delete;

    std::vector<XEKPageSectionRecord>* pageSection = nullptr;
};

struct XEKPageMap {
    XEKPageMap() = default;
    ~XEKPageMap();
    XEKPageMap(const XEKPageMap&) = delete;
    XEKPageMap& operator=(const XEKPageMap&) = delete;
    // Fills the page table from the page-set tree. Always 0.
    int Build();

    XEKPageSections* pageSections = nullptr;
    CXEKPageSet* pageSet = nullptr;
    // Every page in document order, then a null entry; the pages belong to
    // the tree.
    std::vector<CXEKPageRef*> pageTable;
};

// End hook of Pages: fills the page table from the page-set tree. Always 0.
int XEKPageMapBuild(XEKPageMap* map);
