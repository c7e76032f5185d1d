// The structure (reflow) document of a VELM book: the book's story as a
// list of paragraphs read in the background from its StructureRoot part,
// the sections and style table that go with it, and the companion that
// edits the sections and writes the parts back.
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Event.h"
#include "Engine/Base/Mutex.h"
#include "Engine/Base/Thread.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/IXEKStructureHost.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/IXEKReflowParagraph.h"
#include "Engine/VELM/Structure/IXEKStructureDoc.h"
#include "Engine/VELM/Structure/StructureDocElement.h"
#include "Engine/VELM/Structure/StructureDocLoader.h"

class CDrawDevice;
class CXEKDataCache;
class CXEKDoc;
class CXEKReflowPaginator;
class CXEKTextLayout;
class CXEKPageHolder;
class CXEKSaxHandler;
class CXEKSection;
class CXEKStructGroup;
class CXEKStructItem;
class CXEKStructureDoc;
class CXEKStyleTable;
class IEosStream;
class CXEKPage;
class IDrawDevice;
class IXEKHtmlHost;
class IXEKReflowParagraph;
class CDoubleRect;

class CXEKStructureDoc : public CXEKNode, public IXEKStructureDoc, public IXEKStructureHost {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKStructureDoc;
    static constexpr int kNoContent = EngineResult::Location(kFile, 1);
    static constexpr int kNoPartPath = EngineResult::Location(kFile, 2);
    static constexpr int kStartFailed = EngineResult::Location(kFile, 3);
    static constexpr int kNoPageID = EngineResult::Location(kFile, 4);
    static constexpr int kNotStory = EngineResult::Location(kFile, 5);
    static constexpr int kLoadFailed = EngineResult::Location(kFile, 6);
    static constexpr int kStyleTableName = EngineResult::Location(kFile, 7);

    int GetTypeCode() const override { return 52; }
    // A structure document that only binds a part (LoadStory), without a
    // paragraph source.
    CXEKStructureDoc();
    // The structure document of a book: mode 0 reads the story of the part,
    // mode 1 derives it from the pages.
    CXEKStructureDoc(CXEKDoc* document, int mode, const wchar_t* partPath);
    ~CXEKStructureDoc() override;
    CXEKStructureDoc(const CXEKStructureDoc&) = delete;
    CXEKStructureDoc& operator=(const CXEKStructureDoc&) = delete;

    // The companion element, made on first use; null without memory.
    virtual CXEKStructureDocElement* EnsureElement();
    CXEKElement* GetElement() override { return EnsureElement(); }
    // Mode 1: the style table and the content; mode 0: every section.
    int UnloadContent(int mode) override;
    // The companion reloads what it reads from the pages.
    void StructureChanged() override;
    // Binds the story part onto the document, which becomes its context's
    // structure document: 0; 5 for an empty part name; a location code when
    // there is no context or schema or the part cannot be read.
    int LoadStory(const wchar_t* partName);

    // Starts the paragraph source and sets up the style table.
    int Load();
    int EnsureLoaded();
    int CollectPartPaths(std::vector<CWideString>& paths) const;
    uint32_t GetParagraphCount();
    CXEKSection* GetSectionByIndex(uint32_t index);
    int FindParagraphIndex(CXEKStructItem* item, bool layOut, uint32_t* index);
    // The paragraph-level items of the loader's paragraph list, handed over
    // as the parse ends each one.
    int AddParagraph(CXEKStructItem* item);
    // Takes over a handed-over paragraph whose parent the running parse
    // drops: a reader may be laying it out. False when nobody was given it.
    bool KeepDroppedParagraph(CXEKStructItem* item);
    // The paragraphs of a structure document that only binds its part.
    const std::vector<CXEKStructItem*>& GetParagraphs() const { return m_paragraphs; }

    CXEKDoc* GetOwner() const { return m_owner; }
    int GetMode() const { return m_mode; }
    const CWideString& GetPartPath() const { return m_partPath; }
    CXEKStorySource* GetContent() const { return m_content.get(); }
    CXEKStyleTable* GetStyleTableObject() const { return m_styleTable; }
    CXEKDataCache* GetParagraphCache() const { return m_cache.get(); }

    // IXEKStructureDoc.
    void* QueryInterface(int id) override;
    int IsEmpty() override;
    int RenderPage(__EK_FLOWRENDEROPTION* option, __EK_FLOWRENDERRESULT* result) override;
    int RenderPageFrom(__EK_FLOWPAGEREQUEST* request, __EK_FLOWRENDERRESULT* result) override;
    int RenderRange(__EK_FLOWRANGEOPTION* option, int* lineCount) override;
    int GetLineIndexAt(__EK_POS* point, int* line) override;
    int GetLineBox(int line, __EK_BOX* box, __EK_FLOWPOSITION* start) override;
    int GetLineInfo(int line, __EK_BOX* box, __EK_FLOWPOSITION* start, int* count,
                    __EK_FLOWELEMINFO** elements) override;
    int FreeLineInfo(__EK_FLOWELEMINFO* elements) override;
    int GetRangeRects(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, __EK_BOX** rects, int* count) override;
    int GetRangeRectsOfKind(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, int kind, __EK_BOX** rects,
                            int* count) override;
    int FreeRects(__EK_BOX* rects) override;
    int GetPositionOfPage(int pageIndex, __EK_FLOWPOSITION* out) override;
    int GetPositionAtPoint(int pageIndex, double x, double y, __EK_FLOWPOSITION* out) override;
    int GetPositionOfNamedObject(int pageIndex, const wchar_t* name, __EK_FLOWPOSITION* out) override;
    int GetPositionOfElement(int pageIndex, __EK_GREFELEMPOS* reference, __EK_FLOWPOSITION* out) override;
    int GetPageOfPosition(__EK_FLOWPOSITION* pos, int* pageIndex, __EK_POS* point) override;
    int GetPointOfPosition(__EK_FLOWPOSITION* pos, int* pageIndex, __EK_GREFELEMPOS* reference) override;
    int GetPrevPosition(__EK_FLOWPOSITION* pos) override;
    int GetNextPosition(__EK_FLOWPOSITION* pos) override;
    int InvalidatePage(int pageIndex) override;
    int Unload() override;
    int HitTestLine(__EK_POS* from, __EK_POS* to, __EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end) override;
    int GetText(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, wchar_t** text, int* length) override;
    int FreeText(wchar_t* text) override;
    int Search(__EK_FLOWSEARCHOPTION* option, __EK_FLOWPOSITION* pos, __EK_FLOWSEARCHRESULT** hits,
               int* count) override;
    int FreeSearchResults(__EK_FLOWSEARCHRESULT* hits, int count) override;
    int GetPageHTML(int pageIndex, wchar_t** html) override;
    int ExportObjectImage(int pageIndex, int objectID, double scale, __EK_FLOWIMAGEDATA* out) override;
    int FreeHTML(wchar_t* html) override;
    int GetSectionTree(__EK_FLOWSECTIONENTRY** entries, int* count) override;
    int FreeSectionTree(__EK_FLOWSECTIONENTRY* entries) override;
    int GetSectionHTML(int sectionNumber, wchar_t** html) override;
    int FreeSectionHTML(wchar_t* html) override;
    int GetParagraphsHTML(const unsigned* from, const unsigned* to, wchar_t** html) override;
    int FreeParagraphsHTML(wchar_t* html) override;
    uint8_t GetReflowFlag() override { return m_reflowFlag; }
    int SetReflowFlag(uint8_t flag) override;
    IXEKStyleTable* GetStyleTable() override;
    int GetSectionCount() override;
    CXEKSection* GetSection(unsigned index) override;
    CXEKPieceStyle* GetElementStyle(__EK_FLOWPOSITION* pos) override;

    // ---- Object images and the HTML of paragraphs, sections and pages;
    // their locations lie apart from the document's others, from 5101 on.
    static constexpr int kObjectNoPage = EngineResult::Location(kFile, 5101);
    static constexpr int kObjectEmptyBox = EngineResult::Location(kFile, 5102);
    static constexpr int kObjectDevice = EngineResult::Location(kFile, 5103);
    static constexpr int kObjectAttach = EngineResult::Location(kFile, 5104);
    static constexpr int kObjectDetach = EngineResult::Location(kFile, 5105);
    static constexpr int kObjectEncode = EngineResult::Location(kFile, 5106);
    static constexpr int kObjectNoDevice = EngineResult::Location(kFile, 5107);
    static constexpr int kHtmlEmpty = EngineResult::Location(kFile, 5201);
    static constexpr int kHtmlSection = EngineResult::Location(kFile, 5202);
    static constexpr int kHtmlParagraphs = EngineResult::Location(kFile, 5203);
    static constexpr int kHtmlNoContent = EngineResult::Location(kFile, 5204);
    static constexpr int kHtmlNoPageID = EngineResult::Location(kFile, 5205);
    static constexpr int kHtmlPastStory = EngineResult::Location(kFile, 5206);
    static constexpr int kHtmlPage = EngineResult::Location(kFile, 5207);
    static constexpr int kHtmlPageEmpty = EngineResult::Location(kFile, 5208);
    static constexpr int kVisitNotStory = EngineResult::Location(kFile, 5209);
    static constexpr int kVisitNoSections = EngineResult::Location(kFile, 5210);
    static constexpr int kVisitNoSection = EngineResult::Location(kFile, 5211);
    // Object images never grow beyond this many pixels (128 MiB of pixels).
    static constexpr int64_t kMaxObjectImagePixels = int64_t(1) << 25;

    // Draws the page object with the ID (else the page block with it) from
    // the source box into the destination on the device, turned by 90, 180
    // or 270 degrees (any other angle: none). 0; 1 when the page is null or
    // has neither; 5 for a source box without width or height.
    static int DrawObject(CXEKPage* page, int32_t objectID, IDrawDevice* device, const CDoubleRect& source, double x,
                          double y, double width, double height, int rotation);
    // The page object (or a block reflowed as one) drawn on white at unitSize
    // * scale * 96 / 25.4 pixels per document unit and encoded as a baseline
    // JPEG of quality 80; the record owns the bytes (malloc'd). 1 without
    // the page or the object, 8 beyond kMaxObjectImagePixels, a location
    // code for an empty box, a bad unit size or scale and failed drawing or
    // encoding (the record then has no data).
    static int ExportObjectImage(CXEKPage* page, int32_t objectID, double unitSize, double scale,
                                 __EK_FLOWIMAGEDATA* out);
    // Frees the bytes with free() and clears size, data and type.
    static void FreeImageData(__EK_FLOWIMAGEDATA* record);

    // Paragraphs [from, to) as HTML into out, one "<p>" per paragraph with
    // the host's anchors before their items. 0, or kHtmlEmpty when
    // paragraphs with items wrote nothing at all.
    int WriteParagraphsHTML(CXEKPageHolder* pages, uint32_t from, uint32_t to, CWideString& out, IXEKHtmlHost* host);
    int GetParagraphsHTML(uint32_t from, uint32_t to, CWideString& out, IXEKHtmlHost* host);
    // The paragraphs of the section-tree entry with the number (depth
    // first, from 0); 1 in mode 1 and for a number no section has.
    int GetSectionHTML(int number, CWideString& out, IXEKHtmlHost* host);
    // The paragraphs that start on the fixed page with the index (from 1).
    int GetPageHTML(int pageIndex, CWideString& out);
    // The IDs the loaded paragraphs of a section entry or of [from, to)
    // carry; neither loads a paragraph.
    int VisitSectionParagraphs(int number, std::set<int32_t>& ids);
    int VisitParagraphRange(uint32_t from, uint32_t to, std::set<int32_t>& ids);

private:
    // The fixed page of the element at the position (the story's last one
    // for a position past it) with, for point, the point of the last element
    // of the paragraphs up to it that have items, or, for reference, the
    // page character of the element itself.
    int FixedPageOfPosition(const __EK_FLOWPOSITION* pos, int* pageIndex, __EK_POS* point,
                            __EK_GREFELEMPOS* reference);
    // The page ID and the page (through the holder) of a fixed page index:
    // 5 out of range, location codes without its ID, content or page.
    int FixedPage(CXEKPageHolder& pages, int pageIndex, int32_t* pageID, CXEKPage** page);
    // The paragraph at the index with its reflow items made (loading the
    // story as far as it); null past the story's end.
    IXEKReflowParagraph* LayOutParagraphForHtml(CXEKPageHolder* pages, uint32_t index);
    // The paragraph range [from, to) of a section-tree entry: 1 when found.
    int FindSectionRange(int number, uint32_t* from, uint32_t* to);

public:
    // Bound from the story part: the style table's path and the sections.
    CWideString styles;
    std::vector<CXEKSection*>* story = nullptr;

    // ---- Reflow pages: page layout, line queries, positions, text, search,
    // drawing and the background paginator (ReflowPage.cpp,
    // StructureDocQuery.cpp, ReflowPaginator.cpp).
    static constexpr int kNoPageContent = EngineResult::Location(kFile, 201);
    static constexpr int kNoTextLayout = EngineResult::Location(kFile, 202);
    static constexpr int kLayoutFailed = EngineResult::Location(kFile, 203);
    static constexpr int kBadScale = EngineResult::Location(kFile, 204);
    static constexpr int kNoTarget = EngineResult::Location(kFile, 205);
    static constexpr int kDeviceFailed = EngineResult::Location(kFile, 206);
    static constexpr int kAttachFailed = EngineResult::Location(kFile, 207);
    static constexpr int kNoLines = EngineResult::Location(kFile, 208);
    static constexpr int kNoRange = EngineResult::Location(kFile, 209);
    static constexpr int kNoParagraph = EngineResult::Location(kFile, 210);
    static constexpr int kPastTheStory = EngineResult::Location(kFile, 211);
    static constexpr int kNotOnPage = EngineResult::Location(kFile, 212);
    static constexpr int kNoPageIndex = EngineResult::Location(kFile, 213);
    static constexpr int kNoElements = EngineResult::Location(kFile, 214);
    static constexpr int kNoStoryBegin = EngineResult::Location(kFile, 215);
    static constexpr int kNoNamedObject = EngineResult::Location(kFile, 216);
    static constexpr int kNoReferencedObject = EngineResult::Location(kFile, 217);
    static constexpr int kNoPage = EngineResult::Location(kFile, 218);

    // The page last laid out (or the range last drawn): what the line
    // queries read.
    struct XEKReflowPageState {
        int32_t firstLine = 0;
        int32_t lineCount = 0;
        uint32_t startParagraph = 0;
        uint32_t startOffset = 0;
        double crossOrigin = 0;
        double shift = 0;
        int64_t pageElements = 0;
        int64_t itemElements = 0;
        // The paragraphs whose items the page holds.
        uint32_t lastParagraph = 0;
        bool holdsItems = false;
    };

    // Lays the page of the option out and draws it on the device (null with
    // measure only).
    int LayoutPage(CXEKPageHolder* pages, CDrawDevice* device, const __EK_FLOWRENDEROPTION& option,
                   __EK_FLOWRENDERRESULT* result);
    // The items of paragraphs first..last into items; before gets the
    // elements of those paragraphs ahead of the start position. The total
    // length of the items.
    int64_t CollectItems(CXEKPageHolder* pages, uint32_t first, uint32_t last, XEKHtmlItemList& items,
                         const __EK_FLOWPOSITION* start, int64_t* before);
    void EstimateRange(CXEKPageHolder* pages, uint32_t* first, uint32_t startElement, double fraction, uint32_t* last);
    // The paragraph after `after` where count more elements end; the last
    // existing one (with stopped set) when the story ends first.
    uint32_t FindParagraphForElements(CXEKPageHolder* pages, uint32_t after, int64_t count, bool* stopped);
    int PositionOfOffset(CXEKPageHolder* pages, uint32_t first, int64_t offset, __EK_FLOWPOSITION* out);
    bool IsAtEnd(CXEKPageHolder* pages, const __EK_FLOWPOSITION& position);
    int GetLineElements(int line, std::vector<__EK_FLOWELEMINFO>& out);
    // The paragraph with its items built, through the paragraph cache; null
    // past the story or without content.
    IXEKReflowParagraph* GetLaidOutParagraph(CXEKPageHolder* pages, uint32_t index);
    bool EnsureTextLayout();
    CXEKTextLayout* GetTextLayout() const { return m_textLayout.get(); }
    const XEKReflowPageState& GetPageState() const { return m_page; }
    // The paginator handed out for interface 162, made on first use.
    CXEKReflowPaginator* EnsurePaginator();
    // The writing mode of the style table: 0 horizontal, 1 vertical.
    int GetWritingMode() const;

private:
    friend class CXEKReflowPaginator;
    // A laid-out paragraph in the paragraph cache: dropping it from the
    // cache frees its items, unless a page or an operation still reads them.
    class ReflowCacheEntry final : public IXEKCacheEntry {
    public:
        ReflowCacheEntry(CXEKStructureDoc* owner, uint32_t index) : m_owner(owner), m_index(index) {}
        uint32_t GetCacheSize() const override { return size; }
        void ReleaseData() override
        {
            if (paragraph != nullptr && !m_owner->IsPinned(m_index))
                paragraph->FreeItems();
        }

        IXEKReflowParagraph* paragraph = nullptr;
        uint32_t size = 0;

    private:
        CXEKStructureDoc* m_owner;
        uint32_t m_index;
    };
    // Keeps the items of paragraphs first..last while an operation reads
    // them: the cache may trim others but not these.
    void PinParagraphs(uint32_t first, uint32_t last);
    void UnpinToPage();
    bool IsPinned(uint32_t index) const { return m_pinned && index >= m_pinFirst && index <= m_pinLast; }
    // Forgets the page's items and the layout's lines (before the items
    // may go).
    void ForgetPage();
    // Lays paragraphs first..last out from the start position (before gets
    // the elements ahead of it); the page forgets its items on failure.
    int LayOutRange(CXEKPageHolder* pages, uint32_t first, uint32_t last, const __EK_FLOWPOSITION& start,
                    double startCoordinate, int64_t* before);
    int DrawLines(CXEKPageHolder* pages, CDrawDevice* device, int targetKind, void* target, unsigned flags,
                  double gamma, int32_t first, int32_t last);
    std::unique_ptr<CXEKTextLayout> m_textLayout;
    std::unique_ptr<CXEKReflowPaginator> m_paginator;
    XEKHtmlItemList m_pageItems;
    XEKReflowPageState m_page;
    std::vector<std::unique_ptr<ReflowCacheEntry>> m_cacheEntries;
    bool m_pinned = false;
    uint32_t m_pinFirst = 0;
    uint32_t m_pinLast = 0;
    // ---- end of the reflow pages

private:
    friend class CXEKStructureDocElement;
    std::vector<CXEKStructItem*> m_paragraphs;
    friend class CXEKStoryLoader;

    // Replaces the style table (owned) and makes it the context's current
    // one.
    void InstallStyleTable(CXEKStyleTable* table);

    CXEKDoc* m_owner = nullptr;
    CWideString m_partPath;
    int m_mode = 0;
    CXEKStyleTable* m_styleTable = nullptr;
    std::unique_ptr<CXEKStorySource> m_content;
    std::unique_ptr<CXEKDataCache> m_cache;
    uint8_t m_reflowFlag = 1;
};

// Binds the pages every item needs before a layout or a drawing takes the
// font cache's lock.
void XEKPreloadItems(CXEKPageHolder* pages, const XEKHtmlItemList& items);

// The paragraph-level items of a section, in document order; the story
// bounds its depth, so the walk's recursion is bounded too.
void XEKCollectSectionItems(const CXEKSection& section, std::vector<CXEKStructItem*>& out);
void XEKCollectGroupItems(const CXEKStructGroup& group, std::vector<CXEKStructItem*>& out);
