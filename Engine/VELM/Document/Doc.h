// A document as its Document part describes it: common data, page tree,
// outline, document actions, the names of its forms, structure and custom
// tag parts, and its extensions.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "Engine/Base/EngineRecords.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/PageArea.h"
#include "Engine/VELM/Document/PartRef.h"
#include "Engine/VELM/PageContent/Node.h"

class CDrawDevice;
class CFloatMatrix;
class CXEKActions;
class CXEKDocEntry;
class CXEKOutline;
class CXEKPage;
class CXEKResourcePart;
class CXEKVELMFile;
class IXEKDocInfo;
class IXEKDrawCancel;
class IEosStream;
struct XEKPageMap;
struct XEKPageSectionRecord;

// A template page of the document.
class CXEKPageItem final : public CXEKNode {
public:
    int GetTypeCode() const override { return 6; }
    int32_t id = 0;
    CWideString baseLoc;
    CWideString name;
    // 0 foreground, 1 background, which an entry without ZOrderType is.
    int32_t zOrderType = 1;
};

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
    std::vector<CXEKPageItem*>* templatePage = nullptr;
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

// The text gamma of a render request.
struct __EK_RENDERGAMMA {
    double gamma = 1.0;
};

// A render request: the page (1-based), the target kind and target of the
// drawing device, the region of the page in document units, zoom, rotation
// in degrees and the offset applied after it, the device's render flags,
// the text gamma and the animation request handed to the page.
struct __EK_RENDEROPTION {
    int32_t nPageIndex = 0;
    int32_t nDevType = 1;
    void* pDevTarget = nullptr;
    __EK_BOX rcView;
    double dScaleX = 1;
    double dScaleY = 1;
    double dRotate = 0;
    double dOffsetX = 0;
    double dOffsetY = 0;
    uint32_t nRenderFlags = 0;
    __EK_RENDERGAMMA gamma;
    void* pAnimation = nullptr;
};

// A page section as the reading kit reads it; the strings belong to the
// document and stay valid until the page map changes.
struct __EK_PAGESECTION {
    const wchar_t* Title = nullptr;
    int32_t PageSeqBegin = 0;
    int32_t PageSeqEnd = 0;
    int32_t PageNumBegin = 0;
    int32_t NumberStyle = 0;
    const wchar_t* Prefix = nullptr;
    const wchar_t* Suffix = nullptr;
};

struct __EK_READINGMODE {
    int32_t ScreenSize = 0;
    int32_t Type = 0;
};

// The document as the reading kit reaches it. Pages are taken as the kit
// does: GetPage, use or RenderPage, ReleasePage.
class IXEKDoc {
public:
    static constexpr int kInterfaceID = 32;
    virtual ~IXEKDoc() = default;
    // 0 the implementation, 32 this interface; other ids null.
    virtual void* QueryInterface(int id) = 0;

    virtual float GetUnit() const = 0;
    virtual double UnitToMM(double v) const = 0;
    virtual double UnitToInch(double v) const = 0;
    virtual double MMToUnit(double v) const = 0;
    virtual double InchToUnit(double v) const = 0;
    virtual void BoxUnitToInch(__EK_BOX* box) const = 0;
    virtual int GetAccessLevel() = 0;
    virtual IXEKDocInfo* GetDocInfo() = 0;
    virtual CXEKOutline* GetOutline() = 0;
    virtual CXEKActions* GetActions() = 0;
    virtual int GetPageArea(int type, __EK_BOX* out) = 0;
    virtual uint32_t GetPageCountValue() const = 0;
    virtual int GetPageCount(uint32_t* out) const = 0;
    virtual uint32_t GetPageIndex(int32_t pageID) const = 0;
    virtual int32_t GetPageId(uint32_t index) const = 0;
    virtual CXEKPage* GetPage(uint32_t index) = 0;
    virtual void ReleasePage(CXEKPage* page) = 0;
    virtual void ReleasePageByIndex(uint32_t index) = 0;
    virtual int SetPageCacheSize(int n) = 0;
    virtual int RenderPage(const __EK_RENDEROPTION* option, IXEKDrawCancel* cancel) = 0;
    virtual int RenderPageToTarget(const __EK_RENDEROPTION* option, void* target) = 0;
    virtual int GetTemplatePageCount() = 0;
    virtual CXEKPageItem* GetTemplatePage(uint32_t n) = 0;
    virtual CXEKPageItem* FindTemplatePage(int32_t id) = 0;
    virtual int GetPreferredReadingMode() const = 0;
    virtual int GetReadingModeCount() const = 0;
    virtual int GetReadingMode(uint32_t n, __EK_READINGMODE* out) const = 0;
    virtual int GetPageSectionCount() = 0;
    virtual int GetPageSection(uint32_t n, __EK_PAGESECTION* out) = 0;
    virtual int GetExtensionCount() const = 0;
};

class CXEKDoc final : public CXEKNode, public IXEKDoc {
public:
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
    int GetAccessLevel() override;
    IXEKDocInfo* GetDocInfo() override;
    CXEKOutline* GetOutline() override { return outlines; }
    CXEKActions* GetActions() override { return actions; }
    int GetPageArea(int type, __EK_BOX* out) override;
    uint32_t GetPageCountValue() const override { return m_pageCount; }
    int GetPageCount(uint32_t* out) const override;
    uint32_t GetPageIndex(int32_t pageID) const override;
    int32_t GetPageId(uint32_t index) const override;
    CXEKPage* GetPage(uint32_t index) override;
    void ReleasePage(CXEKPage* page) override { ReleasePageEx(page, 1); }
    void ReleasePageByIndex(uint32_t index) override { ReleaseIndex(index, 1); }
    int SetPageCacheSize(int n) override;
    int RenderPage(const __EK_RENDEROPTION* option, IXEKDrawCancel* cancel) override;
    int RenderPageToTarget(const __EK_RENDEROPTION* option, void* target) override;
    int GetTemplatePageCount() override;
    CXEKPageItem* GetTemplatePage(uint32_t n) override;
    CXEKPageItem* FindTemplatePage(int32_t id) override;
    int GetPreferredReadingMode() const override;
    int GetReadingModeCount() const override;
    int GetReadingMode(uint32_t n, __EK_READINGMODE* out) const override;
    int GetPageSectionCount() override;
    int GetPageSection(uint32_t n, __EK_PAGESECTION* out) override;
    int GetExtensionCount() const override;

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
    // Installs the maker of cache pages (null: the page part's own loader).
    void SetPageFactory(PageFactory factory) { m_pageFactory = factory; }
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
    const std::vector<CXEKResourcePart*>& GetPublicResourceParts() const { return m_publicRes; }

    XEKCommonData* commonData = nullptr;
    XEKPageMap* pages = nullptr;
    CXEKOutline* outlines = nullptr;
    CWideString forms;
    CXEKActions* actions = nullptr;
    CWideString structureRoot;
    CWideString customTags;
    CXEKExtensionList* extension = nullptr;

private:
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
    // Under the cache mutex.
    int LoadPageLocked(uint32_t index);
    void ReleaseIndexLocked(uint32_t index, int mode);
    void TrimLocked();
    int UnloadSlotLocked(uint32_t index);
    bool SlotEvictable(const PageSlot& slot) const;
    int DrawAcquired(CXEKPage* page, CDrawDevice* device, const __EK_RENDEROPTION* option, void* extra,
                     IXEKDrawCancel* cancel);
    int RenderWith(const __EK_RENDEROPTION* option, void* extra, IXEKDrawCancel* cancel, int badIndex,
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
    std::list<uint32_t> m_recent;
    int m_cacheSize = kDefaultCacheSize;
    PageFactory m_pageFactory = nullptr;
    std::vector<CXEKResourcePart*> m_publicRes;
};
