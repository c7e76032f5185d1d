// DPKCatalogState: what the document reads of the file's catalog at open,
// and its page table. Pages are made on first use: the open reads only the
// catalog and the root of the page tree, whose kids are read as far as the
// pages asked for (which gives each page its index and object number); a
// page object is made when it is first asked for, through the linearization
// hints or the page tree, and then stays in the table. Two
// box caches keep each made page's visible size and MediaBox for the
// destination code.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Engine/PDF/Action/IDPKDestinationSource.h"
#include "Engine/PDF/Document/PageTreeNode.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKDoc;
class CDPKNameTreeRoot;
class CDPKOutline;
class CDPKPage;
class CDPKParser;
class CDPKResourceCache;

// What the file parser found of a linearized file: its page count (0 when
// the file is not linearized) and, from the hint table, the object number of
// each page's dictionary (0 where unknown).
struct DPKLinearizationHints {
    int pageCount = 0;
    std::vector<int> pageObjects;
};

class DPKCatalogState final : public IDPKDestinationSource {
public:
    DPKCatalogState();
    ~DPKCatalogState();
    DPKCatalogState(const DPKCatalogState&) = delete;
    DPKCatalogState& operator=(const DPKCatalogState&) = delete;

    // Reads the catalog root (the trailer's Root, loaded by the caller) with
    // its page count and page tree. objectLimit is the number of objects the
    // cross-reference declares: no page count above it is believed. hints
    // may be null. 1 read, 0 failed (no Catalog, no usable page count).
    int ReadCatalog(CDPKParser* parser, const CDPKValue& root, const DPKLinearizationHints* hints, int objectLimit,
                    CDPKResourceCache* resources);
    // Releases every page and clears what the catalog gave.
    void ResetCatalog();
    // The document pages report to when they are destroyed; may be null.
    void SetDocument(CDPKDoc* document) { m_document = document; }
    CDPKDoc* Document() const { return m_document; }

    // The page of a 0-based index, made when needed; the table keeps its
    // reference. Null out of range or when the page cannot be found.
    CDPKPage* PageAt(int index);
    // Makes the page of index from its dictionary under parent, stores it and
    // caches its boxes. 1 made, 0 index out of range.
    int BuildPageList(CDPKParser* parser, const CDPKValue& pageDictionary, CDPKPageTreeNode* parent, int index);
    // The page of index after trying the linearization hints, or null.
    CDPKPage* LoadPageFromHints(int index);
    // The page of index if it was made, else null.
    CDPKPage* PeekPage(int index) const;
    // The page of index is being destroyed: its slot becomes empty.
    void ClearPageSlot(int index, const CDPKPage* page);
    // A page being destroyed leaves the document's page-use list.
    void ForgetPage(CDPKPage* page);
    // The first call for a Pages object or a Kids array of the tree answers
    // true, every later one false: each serves one node only.
    bool ClaimTreeObject(const CDPKValue& object);
    // Keeps the first index recorded for an object number.
    void RegisterPageNumber(int number, int index);
    // The 0-based index of the page whose dictionary is object number, or -1.
    // The first call on a document whose map is empty makes every page.
    int PageIndexOf(int number) override;
    // The rectangles cached when the page of index was made (kinds 0 and 1
    // of CDPKPage::GetBox); null out of range or when there is no page.
    const DPKRect* GetCachedMediaBox(int index) override;
    const DPKRect* GetCachedVisibleBox(int index) override;
    // The Rotate of the page of index if it was made, else 0.
    int MadePageRotation(int index) const override;
    // The destination named name in the catalog's Dests dictionary, else in
    // the Names/Dests name tree; the null value when neither has it.
    CDPKValue FindNamedDestination(const char* name) const override;
    // The outline made from the catalog's Outlines, or null.
    CDPKOutline* GetOutlineRoot() const { return m_outline; }
    const CDPKNameTreeRoot* DestsNameTree() const { return m_destsTree.get(); }

    bool IsLoaded() const { return m_loaded; }
    int PageCount() const { return m_pageCount; }
    // Largest page count or Count a node may claim.
    int PageLimit() const { return m_pageLimit; }
    // The pages counted in a tree whose root Count could not be believed;
    // -1 when the Count stood.
    int CountedPages() const { return m_countedPages; }
    const CDPKValue& Root() const { return m_root; }
    const CDPKValue& Dests() const { return m_dests; }
    // Null until a catalog with a Pages dictionary is read.
    CDPKPageTreeNode* TreeRoot() const { return m_treeRoot.get(); }
    CDPKResourceCache* Resources() const { return m_resources; }

private:
    // The leaves of the page tree under root, at most the page limit.
    int CountPages(const CDPKValue& root) const;
    bool IndexInRange(int index) const { return index >= 0 && index < m_pageCount; }
    // The page of index: its slot, else the hints, else the page tree.
    CDPKPage* FindPage(int index);
    void FreeBoxCaches();

    std::map<int, int> m_pageNumbers; // page object number -> index
    // Pages objects and Kids arrays the tree has used: indirect ones by
    // number and generation, direct ones by address.
    std::set<std::pair<int, int>> m_claimedObjects;
    std::set<const void*> m_claimedDirect;
    CDPKParser* m_parser = nullptr;   // not owned
    bool m_loaded = false;
    CDPKValue m_root;
    CDPKValue m_dests;
    std::unique_ptr<CDPKNameTreeRoot> m_destsTree;
    CDPKOutline* m_outline = nullptr; // one reference
    std::vector<CDPKPage*> m_pageTable; // one reference each
    int m_pageCount = 0;
    int m_pageLimit = 0;
    int m_countedPages = -1;
    std::unique_ptr<CDPKPageTreeNode> m_treeRoot;
    // The parent of pages made from the hints: a node without a dictionary.
    std::unique_ptr<CDPKPageTreeNode> m_hintParent;
    DPKLinearizationHints m_hints;
    CDPKResourceCache* m_resources = nullptr; // not owned
    CDPKDoc* m_document = nullptr;            // not owned
    std::vector<std::unique_ptr<DPKRect>> m_mediaBoxes;
    std::vector<std::unique_ptr<DPKRect>> m_visibleBoxes;
};
