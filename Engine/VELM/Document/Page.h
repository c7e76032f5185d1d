// One page of a document as its page part describes it: templates, its own
// page area, the names of its resource parts, its content, actions and
// animation time line. The page loads in levels (1 part parsed, 2 resources
// bound, 3 every object prepared by a first drawing), draws itself between
// its background and foreground templates, and answers hit tests and
// object lookups.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <mutex>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Document/IXEKPage.h"
#include "Engine/VELM/Document/PageArea.h"
#include "Engine/VELM/Document/PageSearch.h"
#include "Engine/VELM/Document/TextFragment.h"
#include "Engine/VELM/Interactive/IXEKAnimatedPage.h"
#include "Engine/VELM/PageContent/Node.h"

class CFloatMatrix;
class CXEKActions;
class CXEKDoc;
class CXEKObjectStateTable;
class CXEKPage;
class CXEKPageAnimation;
class CXEKPageContent;
class CXEKPageBlock;
class CXEKImageUnitEnumerator;
class CXEKPageDistiller;
class CXEKPageElement;
class CXEKPageStoryLink;
class CXEKPageObject;
class CXEKPageObjectEnumerator;
class CXEKPageObjectIterator;
class CXEKPathUnitEnumerator;
class CXEKResourceSet;
class CXEKTextUnitEnumerator;
class IDrawDevice;
class IXEKDrawCancel;
struct XEKImageUnitInfo;
struct XEKPathUnitInfo;
struct XEKTextRunInfo;
struct XEKTextUnitInfo;

// A template page as a page resolves it: its ID, its layering (1 drawn
// before the page's content, 0 after it) and its page object.
struct XEKTemplateRef {
    int32_t id = 0;
    int32_t zOrderType = 1;
    CXEKPage* page = nullptr;
};

// Where pages find their template pages by ID: the document's template list.
class IXEKTemplateSource {
public:
    virtual ~IXEKTemplateSource() = default;
    // The template with the ID, loaded; false when there is none.
    virtual bool FindTemplatePage(int32_t id, XEKTemplateRef* out) = 0;
};

class CXEKPage : public CXEKNode, public IXEKPage, public IXEKAnimatedPage {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKPage;
    // The part could not be parsed: the page stays at its level.
    static constexpr int kParseFailed = EngineResult::Location(kFile, 227);
    static constexpr int kDocumentBox = EngineResult::Location(kFile, 191);
    static constexpr int kNoContent = EngineResult::Location(kFile, 801);
    static constexpr int kLoadResources = EngineResult::Location(kFile, 817);
    // LoadContent on a page that holds its head only.
    static constexpr int kHeadOnly = EngineResult::Location(kFile, 12);
    // Templates of templates are followed this deep, so a template list
    // that names its own page ends.
    static constexpr int kMaxTemplateDepth = 8;
    static constexpr int kDistillerInterfaceId = 160;
    static constexpr int kPageInterfaceId = 53;
    static constexpr int kPageEditInterfaceId = 131;
    static constexpr int kStoryLinkInterfaceId = 161;

    CXEKPage();
    // Page index of the document, read from the part at path.
    CXEKPage(CXEKDoc* doc, uint32_t index, const wchar_t* path);
    ~CXEKPage() override;
    CXEKPage(const CXEKPage&) = delete;
    CXEKPage& operator=(const CXEKPage&) = delete;
    int GetTypeCode() const override { return 23; }
    int GetType() const override { return 3; }
    // The editing companion, made on the first call; null without memory.
    CXEKElement* GetElement() override;
    CXEKPageElement* EnsureElement();

    // IXEKPage.
    uint32_t GetPageIndex() const override { return m_index; }
    int32_t GetPageId() const override;
    float GetUnit() const override;
    int Render(__EK_RENDEROPTION* option, IXEKDrawCancel* cancel) override;
    // The page moved in its document's page list.
    void SetPageIndex(uint32_t index) { m_index = index; }
    // Box type 0 physical, 1 application, 2 content, 3 bleed, in document
    // units: the page's own box, else its physical box; else the first
    // template page with a box of its own; else the document's page area.
    // Types above 3 skip the page's own boxes.
    int GetPageBox(int type, CDoubleRect* out) override;
    // Whether the page has any box of its own.
    bool HasOwnBox() const;
    // Brings the page to level 2, then draws the background templates, the
    // content layer by layer and the foreground templates through the
    // matrix; the cancel object is asked before each layer, block and
    // object. Without a device every object is only prepared.
    virtual int Draw(IDrawDevice* device, const CFloatMatrix& matrix, void* animation, IXEKDrawCancel* cancel);
    // Changes not yet saved, beside the companion's modified state.
    uint32_t unsavedChanges = 0;

    void SetPath(const wchar_t* path) { m_path = path != nullptr ? path : L""; }
    const CWideString& GetPath() const { return m_path; }
    // Loads the page up to the level: 0, or a status code (a location
    // code when the part fails to parse; the level then stays).
    int LoadContent(int level = 1);
    // LoadContent for levels 1 and 2; level 3 draws once without a device.
    int EnsureLevel(int level);
    int GetLevel() const { return m_level; }
    // Reads only the page's head (template IDs, boxes, resource paths), for
    // a page wanted for its boxes alone: its content is neither read nor
    // made. 0, or a location code when the part fails to parse. A page so
    // read is not brought to a level afterwards: load its part anew.
    int LoadHead();

    // Templates: the IDs (own or inherited from the page set), resolved in
    // order through the source; IDs without a template are dropped, those
    // of a template whose part failed to load stay but draw nothing.
    void SetTemplateIds(const std::vector<int>* ids, uint8_t inherited);
    void SetTemplateSource(IXEKTemplateSource* source) { m_templateSource = source; }
    void ResolveTemplates();
    bool TemplatesInherited() const { return m_templatesInherited != 0; }
    uint32_t GetChildCount() const { return templateIDs != nullptr ? static_cast<uint32_t>(templateIDs->size()) : 0; }
    CXEKPage* GetChild(uint32_t n) const;

    // The resources after level 2 (null when the level fails).
    CXEKResourceSet* GetResourceSet();
    // Binds every layer's objects and the actions to the resource set
    // (level 2 does it; so do changes of the resources).
    void BindContent();
    // Level 3, then the content; null when the level fails.
    CXEKPageContent* GetContent();

    // Level 3, then a new iterator over the content's objects of the unit
    // kind (0 every kind), in run mode when asked; an empty iterator when the
    // level fails or there is no content, so callers always have one to free.
    CXEKPageObjectIterator* CreateObjectIterator(int kind, bool runMode = false);
    CXEKPageObjectIterator* CreateObjectIteratorAll() { return CreateObjectIterator(0); }

    // The page's plain text: mode 1 in content order, mode 2 in layout order
    // inside the physical box (5 for other modes; 8 when memory runs out).
    // Option 0 joins words broken by a line-end hyphen and writes no line
    // breaks; any other option ends every line with "\n" and joins nothing.
    // out gets a buffer the page keeps until the next GetText or
    // FreeTextRecords, length the text length with its terminator.
    int GetText(wchar_t** out, int* length, int option, int mode) override;
    // The text in content order and in layout order inside rect, with the
    // fragments by line or row when lines is given. 0, or 8.
    int CollectLines(std::wstring& out, int option, XEKFragmentLines* lines);
    int CollectTextInRect(std::wstring& out, const CDoubleRect* rect, int option, XEKFragmentLines* rows);
    // Every hit of the keyword(s) in the content-order text: XEKSearchResult
    // kFound with the page's hit array, kNone, or kFailed.
    int Search(const XEKSearchOptions* options, XEKSearchHit** hits, uint32_t* count) override;
    // Frees the text buffer and the hits the page handed out.
    void FreeTextRecords();

    // The object with the ID whose unit is resolved; null for 0 or below.
    CXEKPageObject* GetObjectById(int32_t id) override;
    // The animation of the page reads its content.
    const CXEKPageContent* GetAnimatedContent() const override { return content; }
    // The first page object whose anchor name is the name, with the block
    // that holds it in block (null when the object sits in no block); null
    // for a null or empty name or when no object is so named.
    CXEKPageObject* FindObjectByName(const wchar_t* name, CXEKPageBlock** block);
    void ClearObjectMap();
    // The story changed around the page: its story link table, when it has
    // one, is rebuilt from the story and the content at its next use.
    void DropContent();
    // The topmost object hit by the page point below stop (all objects
    // when stop is not on the page); annotatedOnly skips objects whose unit
    // has no annotation.
    CXEKPageObject* HitTestBelow(double x, double y, const CXEKPageObject* stop, bool annotatedOnly);
    CXEKPageObject* HitTest(double x, double y, bool annotatedOnly) { return HitTestBelow(x, y, nullptr, annotatedOnly); }
    // 1 with out filled when an object lies under the point, else 0.
    int GetObjectInfoAt(double x, double y, XEKObjectInfo* out) override;
    void* QueryObjectUnit(int32_t objectId, int interfaceId) override;
    // The reading kit's object and line records (PageKitRecords.cpp).
    int GetObjectInfos(int kind, XEKObjectInfo** out, uint32_t* count) override;
    void FreeObjectInfos(XEKObjectInfo* infos) override;
    int GetTextLines(int32_t objectId, XEKTextLines* out) override;
    void FreeTextLines(XEKTextLines* lines) override;
    int GetObjectState(int32_t objectId) override;
    // Mode 0 objects inside the rectangle, 1 objects touching it, other
    // modes all objects; a new[] array for ReleaseBuffer, null when none.
    int GetObjectsInRect(const CDoubleRect& rect, int mode, uint32_t* count, CXEKPageObject*** array);
    void ReleaseBuffer(void* buffer) { delete[] static_cast<CXEKPageObject**>(buffer); }
    // 5 when both flags are 0.
    int SetObjectState(CXEKPageObject* object, int hide, int hideWhenPrinting);
    int ShowObject(CXEKPageObject* object) { return SetObjectState(object, 1, 1); }
    void ClearObjectStates();

    // The page's reader-writer lock, which the page's companions take
    // before their own.
    CRWLock& GetLock() { return m_lock; }
    // 0 and 53 the page, 160 its distiller (made on the first request and
    // kept until FreeRecords), 131 the editing interface of its companion,
    // 161 its story link table (made on the first request, kept with the
    // page); null for any other ID.
    void* QueryInterface(int interfaceId) override;
    // The story link table when one was asked for, else null.
    CXEKPageStoryLink* GetStoryLink() const { return m_storyLink; }

    // Record lists of the page's text units, their runs, path units and
    // image units: the list replaces the page's previous one of its kind and
    // stays valid until the next call, FreeRecords or the page's end. 0;
    // XEKPageRecordCodes::kNoTextUnits (and the others) with null when there is none, and 8.
    int GetTextObjects(XEKTextUnitInfo** out);
    int GetTextRuns(XEKTextRunInfo** out);
    int GetPathObjects(XEKPathUnitInfo** out);
    int GetImageObjects(XEKImageUnitInfo** out);
    // Enumerators always come back (over nothing when the page has no
    // content) unless memory runs out; Release deletes them, null is
    // nothing.
    CXEKTextUnitEnumerator* EnumerateTextUnits();
    void ReleaseTextUnitEnumerator(CXEKTextUnitEnumerator* enumerator);
    CXEKPathUnitEnumerator* EnumeratePathUnits();
    void ReleasePathUnitEnumerator(CXEKPathUnitEnumerator* enumerator);
    CXEKImageUnitEnumerator* EnumerateImageUnits();
    void ReleaseImageUnitEnumerator(CXEKImageUnitEnumerator* enumerator);
    CXEKPageObjectEnumerator* EnumerateObjects(int kind);
    CXEKPageObjectEnumerator* EnumerateAnnotatedObjects();
    CXEKPageObjectEnumerator* EnumerateObjectsWithCustomData();
    void ReleaseObjectEnumerator(CXEKPageObjectEnumerator* enumerator);
    // Frees the record lists with what their records own and releases the
    // distiller. 0.
    int FreeRecords() override;

    std::vector<int>* templateIDs = nullptr;
    XEKPageArea area;
    std::vector<CWideString>* pageRes = nullptr;
    CXEKPageContent* content = nullptr;
    CXEKActions* actions = nullptr;
    CXEKPageAnimation* timeLine = nullptr;
    // The page's 1-based place in its document: what security segments
    // count in their page ranges (0 while unknown).
    int32_t pageNumber = 0;

private:
    // The companion edits the page's template lists, level, resources and
    // object map.
    friend class CXEKPageElement;

    int GetPageBoxAt(int type, CDoubleRect* out, int depth);
    // Parses the page part into the page, whole or its head only.
    int ParseOwnPart(bool headOnly);
    int LoadResources();
    // The security segment the page's parts are enciphered under; 0 when
    // the document is not protected.
    int32_t SegmentOfPage() const;
    void DrawTemplates(IDrawDevice* device, const CFloatMatrix& matrix, void* animation, IXEKDrawCancel* cancel,
                       int32_t zOrderType);
    // Calls visit on every object with a resolved unit, in drawing order.
    template <class Visit>
    void ForEachResolvedObject(Visit visit);

    CWideString m_path;
    uint32_t m_index = 0;
    // How far the page is loaded. A page is loaded under the document's page
    // cache; readers drawing it on several threads at once only raise it to
    // "drawn", and read it to know there is nothing left to load.
    std::atomic<int> m_level{0};
    // LoadHead read the part: the page holds its head only.
    bool m_headLoaded = false;
    CRWLock m_lock;
    uint8_t m_templatesInherited = 0;
    std::vector<XEKTemplateRef> m_templates;
    // Drawing resolves the templates lazily under the document's read lock,
    // so threads drawing one page at once take turns here.
    std::mutex m_templateMutex;
    IXEKTemplateSource* m_templateSource = nullptr;
    CXEKResourceSet* m_resources = nullptr;
    // While a copy is read: the texts its page part and resource parts are
    // read from instead of the package.
    const XEKPartTexts* m_partTexts = nullptr;
    CXEKObjectStateTable* m_objectStates = nullptr;
    std::map<int32_t, CXEKPageObject*>* m_objectMap = nullptr;
    // What the record operations handed out last; owned.
    XEKTextUnitInfo* m_textRecords = nullptr;
    XEKTextRunInfo* m_runRecords = nullptr;
    XEKPathUnitInfo* m_pathRecords = nullptr;
    XEKImageUnitInfo* m_imageRecords = nullptr;
    CXEKPageDistiller* m_distiller = nullptr;
    CXEKPageStoryLink* m_storyLink = nullptr;
    // What GetText and Search handed out.
    std::unique_ptr<wchar_t[]> m_textBuffer;
    std::vector<XEKSearchHit> m_hits;
    std::vector<std::unique_ptr<XEKTextBox[]>> m_hitBoxes;
    std::vector<std::unique_ptr<wchar_t[]>> m_hitContexts;
};
