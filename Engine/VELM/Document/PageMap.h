// The page tree of a document: the top page set with its pages and nested
// sets, the page sections that number them, and the flat page list built
// from the tree once the Pages element is read. Page n of the list is the
// n-th page of the tree in document order; index 0 is never a page.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

class CXMLWriter;

class CXEKPageRef final : public CXEKNode {
public:
    int GetTypeCode() const override { return 0; }
    int GetKind() const { return 0; }
    // The Page element's attributes: 5 without a writer; a location code
    // for a page without ID or part path.
    int Write(CXMLWriter* writer) const;

    int32_t id = 0;
    CWideString baseLoc;
    // Position in the page list, set when the paths are resolved or the
    // page is inserted.
    int32_t index = 0;
    // The template IDs the page inherits from its set or an enclosing one;
    // belongs to that set.
    const std::vector<int>* templates = nullptr;
};

class CXEKPageSet final : public CXEKNode {
public:
    int GetTypeCode() const override { return 0; }
    ~CXEKPageSet() override;
    int GetKind() const { return 1; }
    // End hook: the count becomes the pages below the set, a page counting
    // 1 and a nested set its own count, whatever the Count attribute said.
    // Always 0.
    int CountPages();
    // Puts the reference at the 1-based position n among the pages below
    // the set: 0, 1 when n lies beyond count + 1, 8 without memory. Every
    // set on the way counts one page more.
    int InsertRef(int32_t n, CXEKPageRef* ref, const std::vector<int>* inherited);
    // The set's attributes and children for the version.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) const;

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

// The page sections of a document, in document order.
struct XEKPageSections {
    XEKPageSections() = default;
    ~XEKPageSections() { delete pageSection; }
    XEKPageSections(const XEKPageSections&) = delete;
    XEKPageSections& operator=(const XEKPageSections&) = delete;

    static int Count(const XEKPageSections* table);
    static const XEKPageSectionRecord* Get(const XEKPageSections* table, int n);
    // A copy of the record at the position (appended beyond the end): 0, or
    // 8 when the list cannot be made.
    static int Insert(XEKPageSections*& table, int position, const XEKPageSectionRecord& record);
    // 5 without a list or for an index out of range.
    static int Remove(XEKPageSections* table, int n);
    // 1 without a list, 5 for an index out of range or equal indexes.
    static int Move(XEKPageSections* table, int from, int to);
    // The PageSections element's content for the version.
    static int Write(const XEKPageSections* table, CXMLWriter* writer, int32_t profile, int32_t version);

    std::vector<XEKPageSectionRecord>* pageSection = nullptr;
};

// Destroys the table and clears the pointer.
void XEKDeletePageTable(XEKPageSections*& table);

struct XEKPageMap {
    XEKPageMap() = default;
    ~XEKPageMap();
    XEKPageMap(const XEKPageMap&) = delete;
    XEKPageMap& operator=(const XEKPageMap&) = delete;

    // Fills the page list and the ID index from the page-set tree. Always 0.
    int Build();
    // An empty top set when there is none, then Build: 0 or 8.
    int EnsureRoot();
    // Every page's part path made absolute against the folder (left as read
    // without one) and copied to paths[index]; each page learns its index
    // and inherited templates.
    // 1 when the tree holds more pages than paths has room for.
    int ResolvePagePaths(std::vector<CWideString>& paths, const CWideString& folder);
    // 0 when the index is not a page.
    int32_t GetPageId(uint32_t index) const;
    // 0 when no page has the ID.
    uint32_t GetPageIndex(int32_t id) const;
    const std::vector<int>* GetInheritedTemplates(uint32_t index) const;
    uint32_t GetPageCount() const { return pageCount; }
    // The list cut to its first count pages; the tree keeps the rest.
    void KeepFirst(uint32_t count);
    // A new page at the index (count + 1 appends): 0, 1 beyond that, 8.
    int InsertPage(uint32_t index, int32_t id, const CWideString& baseLoc);
    // 1 when the index is not a page.
    int RemovePage(uint32_t index);
    // The Pages element's content.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) const;

    XEKPageSections* pageSections = nullptr;
    CXEKPageSet* pageSet = nullptr;
    // Entry 0 is null, entry n is page n; the pages belong to the tree.
    std::vector<CXEKPageRef*> pageTable;
    std::map<int32_t, CXEKPageRef*> idIndex;
    uint32_t pageCount = 0;

private:
    void Renumber(size_t from);
};

// End hook of Pages: fills the page list from the page-set tree. Always 0.
int XEKPageMapBuild(XEKPageMap* map);
