// A document as its Document part describes it: common data, page tree,
// outline, document actions, the names of its forms, structure and custom
// tag parts, and its extensions.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "Engine/Base/EngineRecords.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/IXEKPageSource.h"
#include "Engine/VELM/Document/IXEKDoc.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageArea.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/Document/TemplatePage.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/PageContent/RenderParams.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/Security/SecuritySegment.h"

class CDrawDevice;
class CFloatMatrix;
class CXEKDocElement;
class CXEKDocUpdater;
class CXEKDocEntry;
class CXEKSignatureEntry;
class IDigestHandler;
struct XEKSignatureCheck;
struct XEKVerifyParams;
class CXEKForms;
class CDoubleRect;
class CXEKPage;
class CXEKStructureDoc;
class CXEKVELMFile;
class IXEKDocInfo;
class IXEKDrawCancel;
class IEosStream;
struct XEKPageMap;
struct XEKPageSectionRecord;


struct XEKReadingMode {
    int32_t screenSize = 2;
    int32_t type = 0;
};

struct XEKPreferredReadingMode {
    XEKPreferredReadingMode() = default;
    ~XEKPreferredReadingMode() { delete readingMode; }
    XEKPreferredReadingMode(const XEKPreferredReadingMode&) = delete;
    XEKPreferredReadingMode& operator=(const XEKPreferredReadingMode&) = delete;

    int32_t defaultType = 0;
    std::vector<XEKReadingMode>* readingMode = nullptr;
};

struct XEKCommonData {
    XEKCommonData() = default;
    ~XEKCommonData();
    XEKCommonData(const XEKCommonData&) = delete;
    XEKCommonData& operator=(const XEKCommonData&) = delete;

    double defaultUnit = 0.1;
    int32_t maxUnitID = 0;
    XEKPageArea pageArea;
    std::vector<CWideString>* publicRes = nullptr;
    std::vector<CXEKTemplatePage*>* templatePage = nullptr;
    int32_t defaultCS = 0;
    XEKPreferredReadingMode* preferredReadingMode = nullptr;
};

class CXEKExtension final : public CXEKNode {
public:
    int GetTypeCode() const override { return 14; }
    // The embedded data part joins the extension's tree and context.
    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&data}); }
    CWideString partID;
    CWideString name;
    CWideString version;
    CWideString author;
    CWideString company;
    CXEKPartRef data;
};

class CXEKExtensionList final : public CXEKNode {
public:
    int GetTypeCode() const override { return 15; }
    ~CXEKExtensionList() override;

    std::vector<CXEKExtension*>* extPart = nullptr;
};

class CXEKDoc final : public CXEKNode, public IXEKDoc, public IXEKPageSource {
public:
    friend class CXEKDocElement;
    // The structure floor's keeper of the document's structure documents.
    friend class CXEKDocStory;
    // Makes a page for a slot of the cache: the page loaded to its first
    // level, or null with the status in result.
    using PageFactory = CXEKPage* (*)(CXEKDoc* doc, uint32_t index, const CWideString& path, int* result);

    static constexpr int kDefaultCacheSize = 50;
    // Use flags of a page slot.
    static constexpr uint32_t kHeldByEngine = 1;
    static constexpr uint32_t kHeldByCaller = 2;

    // A document for the binding alone: no root part, nothing loaded.
    CXEKDoc();
    // The document index-th of a package, read from its root part in the
    // context (the caller's until OwnContext).
    CXEKDoc(CXEKDocContext* context, const CWideString& rootPath, int32_t index, CXEKDocEntry* entry,
            CXEKVELMFile* file);
    // The document destroys its context with itself.
    void OwnContext() { m_ownedContext = GetContext(); }
    ~CXEKDoc() override;
    int GetTypeCode() const override { return 16; }

    // End hook of the Document root: binds what the part said (absolute
    // paths, page table, resources, forms). 0, or a location code.
    int FinishLoad();
    // Reads the root part and builds the document; a second call answers 0
    // at once.
    int Load();
    bool IsLoaded() const { return m_loaded; }
    // The context, owned when the document was made by a package.
    CXEKDocContext* OwnedContext() const { return m_ownedContext; }

    // IXEKDoc.
    void* QueryInterface(int id) override;
    float GetUnit() const override;
    double UnitToMM(double v) const override { return v * GetUnit(); }
    double UnitToInch(double v) const override { return v * GetUnit() / 25.4; }
    double MMToUnit(double v) const override { return v / GetUnit(); }
    double InchToUnit(double v) const override { return v * 25.4 / GetUnit(); }
    void BoxUnitToInch(__EK_BOX* box) const override;
    void PointUnitToMM(__EK_POS* pos) const override;
    void BoxUnitToMM(__EK_BOX* box) const override;
    void PointUnitToInch(__EK_POS* pos) const override;
    void PointMMToUnit(__EK_POS* pos) const override;
    void BoxMMToUnit(__EK_BOX* box) const override;
    void PointInchToUnit(__EK_POS* pos) const override;
    void BoxInchToUnit(__EK_BOX* box) const override;
    int GetAccessLevel() override;
    int CheckPassword(const wchar_t* password) override;
    int GetSegmentIDs(const int32_t** ids, uint32_t* count) override;
    int32_t GetSegmentOfPage(uint32_t page) override;
    int GetSegmentPageRanges(int32_t segID, const XEKPageRange** ranges, int* count) override;
    int GetSegmentInfo(int32_t segID, XEKSegmentInfo** info) override;
    void FreeSegmentInfo(XEKSegmentInfo* info) override;
    int ReleaseBuffer(int type, XEKSignatureValue* value) override;
    int GetSignatureInfo(int32_t* type, XEKSignatureValue** value, int32_t* revision, CWideString* timeStamp,
                         int32_t signatureID, const wchar_t* password) override;
    int VerifySignature(int type, const XEKVerifyParams* certificate, int32_t signatureID,
                        const wchar_t* password) override;
    int GetNextSignature(int32_t after, int32_t* signatureID, int32_t* revision, int32_t* physicalSeq) override;
    IXEKDocInfo* GetDocInfo() override;
    CXEKResourceSet* GetResources() override { return m_resources; }
    CXEKResourceSetElement* GetResourceFactory() override;
    // The outline, read from the Document part on first use: the load
    // leaves it unread.
    CXEKOutline* GetOutline() override { return BoundOutline(); }
    void StopOutlineBinding() override { m_outlineStopped.store(true, std::memory_order_release); }
    CXEKActions* GetActions() override { return actions; }
    int GetFontList(XEKFontListEntry** list, int* count) override;
    void FreeFontList(XEKFontListEntry* list, int count) override;
    CWideString GetDefaultFontName(int charset) override;
    int SetDefaultFont(const wchar_t* name, int charset) override;
    int GetPageArea(int type, __EK_BOX* out) override;
    int GetPageBox(uint32_t index, int type, CDoubleRect* out) override;
    uint32_t GetPageCountValue() const override { return m_pageCount; }
    int GetPageCount(uint32_t* out) const override;
    uint32_t GetPageIndex(int32_t pageID) const override;
    int32_t GetPageId(uint32_t index) const override;
    // The page source of the document's context.
    uint32_t PageIndexOfId(int32_t pageID) const override { return GetPageIndex(pageID); }
    int32_t PageIdAt(uint32_t index) const override { return GetPageId(index); }
    uint32_t PageNumberOf(const CXEKNode* page) const override;
    CXEKPage* GetPage(uint32_t index) override;
    void ReleasePage(IXEKPage* page) override;
    void ReleasePageByIndex(uint32_t index) override { ReleaseIndex(index, 1); }
    int SetPageCacheSize(int n) override;
    int RenderPage(const __EK_RENDEROPTION* option, IXEKDrawCancel* cancel) override;
    // RenderPage of a page its caller holds (option->nPageIndex is its
    // index): the page is drawn as it is, not fetched again.
    int RenderHeldPage(CXEKPage* page, const __EK_RENDEROPTION* option, IXEKDrawCancel* cancel);
    int RenderPageToTarget(const __EK_RENDEROPTION* option, void* target) override;
    int GetTemplatePageCount() override;
    CXEKTemplatePage* GetTemplatePage(uint32_t n) override;
    CXEKTemplatePage* FindTemplatePage(int32_t id) override;
    int GetPreferredReadingMode() const override;
    int GetReadingModeCount() const override;
    int GetReadingMode(uint32_t n, __EK_READINGMODE* out) const override;
    int GetPageSectionCount() override;
    int GetPageSection(uint32_t n, __EK_PAGESECTION* out) override;
    int GetExtensionCount() const override;
    int GetExtensionData(uint32_t n, __EK_EXTENSIONDATA* out) override;
    int GetExtensionDataByID(__EK_EXTENSIONDATA* data) override;
    int ReleaseExtensionData(__EK_EXTENSIONDATA* data) override;
    CXEKForms* GetForms() override { return m_forms; }
    IXEKStructureDoc* GetStructureDoc() override;
    IXEKStructureDoc* GetBuiltStructureDoc() override;
    int SetLayoutMode(int mode) override
    {
        m_layoutMode = mode;
        return 0;
    }
    int GetLayoutMode() const override { return m_layoutMode; }

    // GetStructureDoc and GetBuiltStructureDoc for the engine's own code,
    // which works on the structure document object.
    CXEKStructureDoc* GetStructureDocObject();
    CXEKStructureDoc* GetBuiltStructureDocObject();

    // The first extension whose PartID matches, letter case ignored; null.
    CXEKExtension* FindExtension(const wchar_t* partID);
    // The place of the entry among the extensions, or -1.
    int GetExtensionIndex(const CXEKExtension* entry) const;
    // Mode 0 the structure document of the StructureRoot part, mode 1 the
    // one built from the content; made on first request, without locking
    // (the caller holds the write lock). The document keeps one: null for
    // another mode than the one made, and for other modes.
    CXEKStructureDoc* GetStructureDocument(int mode);
    // Deletes the structure document and those it replaced (the document's
    // destructor).
    void DeleteStructureDocs();

    // The page cache. AcquirePage loads the page when needed and holds it:
    // callerFlag nonzero for the kit's hold (released by ReleasePage), 0
    // for an engine user's hold (released with mode 0). Each engine hold
    // counts, so one user's release leaves the page held by another.
    CXEKPage* AcquirePage(uint32_t index, int callerFlag);
    // Mode 1 drops one caller hold, mode 0 one engine hold; then the cache
    // is trimmed.
    void ReleaseIndex(uint32_t index, int mode);
    void ReleasePageEx(CXEKPage* page, int mode);
    // Unloads a page no one holds and no one changed: 0, or 1.
    int UnloadPage(CXEKPage* page);
    const CWideString* GetPagePath(uint32_t index) const;
    // Reads every page once into a page of its own and drops it again, so
    // the diagnostics log sees each page part; results are not kept.
    void PreloadAllPages();
    // Loaded pages in the recent list, most recent first.
    std::vector<uint32_t> GetRecentPages() const;
    bool IsPageLoaded(uint32_t index) const;
    int GetPageCacheSize() const { return m_cacheSize; }
    // The pages taken from the page cache so far: by GetPage, and by a
    // render that fetches its page itself.
    uint64_t PageAcquisitions() const { return m_pageAcquisitions.load(std::memory_order_relaxed); }
    // Installs the maker of cache pages (null: the page part's own loader).
    void SetPageFactory(PageFactory factory) { m_pageFactory = factory; }
    // Where the document's pages, and its template pages in turn, find
    // their templates: the document's template page entries.
    IXEKTemplateSource* GetTemplateSource() { return &m_templateSource; }
    // Draws page option->nPageIndex on a device not yet attached; the page
    // is held while it is drawn.
    int RenderOnDevice(CDrawDevice* device, const __EK_RENDEROPTION* option, void* extra, IXEKDrawCancel* cancel);
    // The page-to-device matrix of a request for a device of the resolution.
    static void BuildRenderMatrix(const __EK_RENDEROPTION& option, double unit, double dpiX, double dpiY,
                                  CFloatMatrix& out);
    // Writes the root part to a stream for the profile and version: 0, or
    // a status code.
    int WriteDocumentXml(IEosStream* stream, int32_t profile, int32_t version);
    // Writes the root part into the target package.
    int SaveDocumentXml(int32_t profile, int32_t version);
    const CWideString& GetRootPartPath() const { return m_rootPath; }
    const CWideString& GetDocumentFolder() const { return m_folder; }

    // The editing companion, made on the first call; null out of memory.
    CXEKElement* GetElement() override;
    CXEKDocElement* EnsureElement();
    // The document lock that readers and editors take.
    CRWLock& GetLock() const { return m_lock; }
    CXEKVELMFile* GetFile() const { return m_file; }
    CXEKDocEntry* GetEntry() const { return m_entry; }

    // Editing the page list (DocPageList.cpp). The page in slot index when
    // one is loaded, without loading or holding it; null otherwise.
    CXEKPage* GetLoadedPage(uint32_t index) const;
    // Every loaded page drops what it derived from the story (its story
    // link table goes stale); the structure document calls it when the
    // story's shape changes.
    void DropPageContents();
    // A page object for index read to level 2 that no slot holds: the
    // caller's to destroy. Null with the status in result.
    CXEKPage* LoadDetachedPage(uint32_t index, int* result);
    // Path list and page table sized for the page count (a document made
    // empty): 0 or 8.
    int InitEmptyPageTable();
    // The public resource set, made empty when the document has none.
    CXEKResourceSet* MakeResources();
    // A new page, held by no one, with its part path at index
    // (count + 1 appends): later slots, loaded pages and the recent list
    // move up by one. 0, 5 or 8.
    int InsertPageSlot(uint32_t index, CXEKPage* page, const CWideString& path);
    // Slot index leaves the page list: later slots move down by one; the
    // page it held (null when none) is the caller's.
    CXEKPage* ErasePageSlot(uint32_t index);

    // Signatures. The parts a signature covers: the root part, forms,
    // structure root, custom tags, public resources, extension data, the
    // templates' and every page's parts (pages not loaded are read for
    // their head only). Appended to paths: 0 or a location code.
    int CollectPartPaths(std::vector<CWideString>& paths);
    // The digest of the prefix's UTF-8 followed by the digest of each part's
    // stored bytes, parts in sorted order and each once: 0, 5, or a location
    // code.
    int ComputeDocumentDigest(IDigestHandler* handler, uint8_t* out, int size, const CWideString& prefix);
    // The highest revision of the document's track (0 without one).
    int GetLatestRevision(int32_t* out);
    // The revision the package's newest section saved (0 when unknown).
    int GetCurrentRevision(int32_t* out);
    int GetPhysicalSeqOfRevision(int32_t revision, int32_t* out);
    // Finds the signature and the document as its revision saved it.
    int PrepareSignatureCheck(int32_t signatureID, const wchar_t* password, XEKSignatureCheck& state);
    // The stored signature checked against this document's digest.
    int VerifyEntry(const CXEKSignatureEntry& entry, const XEKVerifyParams& certificate);
    int GetSignatureValue(const CXEKSignatureEntry& entry, XEKSignatureValue** out);

    // The outline as the Document part has it, bound now if the load left
    // it unread; null when the part has none.
    CXEKOutline* BoundOutline();
    // An outline the load left unread is not read any more: the caller
    // replaces or drops it.
    void ForgetUnboundOutline();
    bool IsOutlineBound() const { return !m_outlineUnbound.load(std::memory_order_acquire); }
    // The page list as the Document part has it, bound now if the load only
    // counted it. Whatever reads the page tree, the page paths or the page
    // IDs calls this first; the page sections are bound by the load.
    void EnsurePageList() const;
    bool IsPageListBound() const { return !m_pageListUnbound.load(std::memory_order_acquire); }

    XEKCommonData* commonData = nullptr;
    XEKPageMap* pages = nullptr;
    // Read through BoundOutline, once the document is loaded.
    CXEKOutline* outlines = nullptr;
    CWideString forms;
    CXEKActions* actions = nullptr;
    CWideString structureRoot;
    CWideString customTags;
    CXEKExtensionList* extension = nullptr;

private:
    // The template page entries as pages draw them: looked up in list order
    // and loaded under a mutex of their own, never under the document's
    // lock, which the caller of a drawing page already holds.
    class CTemplateSource final : public IXEKTemplateSource {
    public:
        explicit CTemplateSource(CXEKDoc& doc) : m_doc(doc) {}
        // Found entries answer true even when their part failed to load
        // (page null): the page keeps the ID for its writer.
        bool FindTemplatePage(int32_t id, XEKTemplateRef* out) override;
        // The entry, loaded once; its page finds its own templates here.
        CXEKTemplatePage* Load(CXEKTemplatePage* entry);
        CXEKTemplatePage* Find(int32_t id);

    private:
        CXEKDoc& m_doc;
        std::mutex m_mutex;
    };

    struct PageSlot {
        CXEKPage* page = nullptr;
        // Holds of the kit's callers and of engine users, each counted: one
        // holder's release never frees the page under another.
        uint32_t callerHolds = 0;
        uint32_t engineHolds = 0;
        bool inRecent = false;
        std::list<uint32_t>::iterator recent;
    };

    int InitPageTable();
    // Reads one child of the Document part's root (the others skipped
    // unread, and skipped's content left out of the part) onto object with
    // the schema; a raised stop ends the reading with 1.
    int ReadRootChild(const CXEKElementDesc* schema, void* object, const wchar_t* child, const char* skipped,
                      const std::atomic<bool>* stop);
    // Binds the outline from the Document part onto this loaded document.
    int BindOutline();
    // Binds the page list from the Document part into the page map the
    // load made. counted: the load counted the pages, and that count stays
    // the document's; else the list read sets the count, paths and table.
    // A counted list is bound from page loads that hold the cache mutex, so
    // that binding never takes it; only the load's own binding (no other
    // thread has the document yet) resizes the table under it.
    int BindPageList(bool counted);
    // The load read the page set's content in plain form and counted it:
    // the count stands for the list until the list is read.
    int DeferPageList(uint32_t count);
    // Under the cache mutex.
    int LoadPageLocked(uint32_t index);
    void ReleaseIndexLocked(uint32_t index, int mode);
    void TrimLocked();
    int UnloadSlotLocked(uint32_t index);
    bool SlotEvictable(const PageSlot& slot) const;
    int DrawAcquired(CXEKPage* page, CDrawDevice* device, const __EK_RENDEROPTION* option, void* extra,
                     IXEKDrawCancel* cancel);
    int FillExtensionData(CXEKExtension* entry, __EK_EXTENSIONDATA* out, int readFailed);
    // held: the page drawn, else the request's page fetched for the drawing.
    int RenderWith(CXEKPage* held, const __EK_RENDEROPTION* option, void* extra, IXEKDrawCancel* cancel, int badIndex,
                   int noTarget, int badScale, int deviceFailed, int drawFailed);

    CXEKDocContext* m_ownedContext = nullptr;
    CXEKVELMFile* m_file = nullptr;
    CXEKDocEntry* m_entry = nullptr;
    mutable CRWLock m_lock;
    CWideString m_folder;
    CWideString m_rootPath;
    int32_t m_index = 0;
    uint32_t m_pageCount = 0;
    bool m_loaded = false;
    std::vector<CWideString> m_pagePaths;
    // Table, recent list and slot loading change under this mutex: pages
    // are acquired under the read lock too (rendering, page holders).
    mutable std::mutex m_cacheMutex;
    std::vector<PageSlot> m_pageTable;
    std::atomic<uint64_t> m_pageAcquisitions{0};
    std::list<uint32_t> m_recent;
    int m_cacheSize = kDefaultCacheSize;
    PageFactory m_pageFactory = nullptr;
    CXEKResourceSet* m_resources = nullptr;
    CXEKForms* m_forms = nullptr;
    // The layout mode the reader asked for; pages are laid out in mode 3.
    int m_layoutMode = 3;
    CTemplateSource m_templateSource{*this};
    // Read without the lock once made.
    std::atomic<CXEKStructureDoc*> m_structureDoc{nullptr};
    // Structure documents derived from the pages that a story replaced:
    // callers (and readers on other threads) may still hold them, so they
    // stay until the document goes.
    std::vector<CXEKStructureDoc*> m_replacedStructureDocs;
    // The updater (interface 159), made on first request and kept.
    std::unique_ptr<CXEKDocUpdater> m_updater;
    std::once_flag m_updaterOnce;
    // Set by a load that skipped the outline; cleared under the mutex once
    // it is bound or forgotten, after which outlines is read freely.
    std::atomic<bool> m_outlineUnbound{false};
    std::mutex m_outlineMutex;
    // Raised once before the document goes: the outline is not read on.
    std::atomic<bool> m_outlineStopped{false};
    // Set by a load that only counted the page list; cleared under the
    // mutex once it is bound, after which the page map is read freely.
    std::atomic<bool> m_pageListUnbound{false};
    std::mutex m_pageListMutex;
    // The package reads one part on one thread at a time: the outline and
    // the page list read later come from the same Document part, taken
    // under this mutex (inside either mutex above, never the other way).
    std::mutex m_rootPartMutex;
};
