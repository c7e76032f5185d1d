// CDPKPage: one page of an open PDF document. The document makes it the
// first time the page is needed and keeps one reference in its page table.
// The page reads its dictionary lazily: the inheritable attributes and boxes
// first (EnsureAttributes), the content and resources when interpretation
// first needs them (Load). Its lock serialises every interpretation run and
// the release of what a run made.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include <vector>

#include "Engine/Base/Mutex.h"
#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/RenderTarget.h"
#include "Engine/PDF/Core/PageRenderCache.h"
#include "Engine/PDF/Document/IDPKPage.h"
#include "Engine/PDF/Document/PageAttributes.h"
#include "Engine/PDF/Document/PageOptionalContent.h"
#include "Engine/PDF/Document/PageTreeEntry.h"
#include "Engine/PDF/Document/TextPage.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/PDF/Object/RefHolder.h"
#include "Engine/PDF/Render/RenderCache.h"

class CDPKAction;
class CDPKAnnotation;
class CDPKAnnotList;
class CDPKDoc;
class CDPKDisplayList;
class CDPKGraphicsList;
class CDPKGState;
class CDPKTextList;
class CDPKPageTreeNode;
class CDPKParser;
class CDPKResourceCache;
class DPKCatalogState;

class CDPKPage final : public CDPKPageTreeEntry,
                       public CDPKRefHolder,
                       public IDPKPage,
                       public IDPKContentPage,
                       public IDPKRenderCachePage {
public:
    // Count 0: the caller adds its reference.
    CDPKPage(CDPKParser* parser, const CDPKValue& dictionary, CDPKPageTreeNode* parent, int index,
             CDPKResourceCache* resources, DPKCatalogState* document);
    ~CDPKPage() override;

    int GetKind() const override { return kDPKTreeEntryPage; }

    void* GetInterface(int id) override;
    int GetBox(int kind, DPKRect* rectangle) override;
    int GetStateWord() override { return m_stateWord; }
    int GetRotation() override;
    double GetUserScale() override;
    int ScaleLength(double* values) override;
    int ScalePoint(double* values) override;
    int ScaleRect(double* values) override;
    int ScaleLengthMM(double* values) override;
    int ScalePointMM(double* values) override;
    int ScaleRectMM(double* values) override;
    int UnscaleLength(double* values) override;
    int UnscalePoint(double* values) override;
    int UnscaleRect(double* values) override;
    int UnscaleLengthMM(double* values) override;
    int UnscalePointMM(double* values) override;
    int UnscaleRectMM(double* values) override;
    int GetLinks(__DPK_LINKINFO** records, int* count) override;
    int FreeLinks(__DPK_LINKINFO* records, int count) override;
    IDPKAnnotList* GetAnnotList() override;
    IDPKAnnotList* CreateAnnotList() override;
    void RemoveAnnotList() override;
    // The save asks every page to queue what changed: the list's own
    // changes, then the page dictionary when the page changed.
    void QueueChanges();
    // The annotations in list order, for the text page's link hit tests;
    // nothing written when the page has no list.
    void GetAnnotArray(const std::vector<std::unique_ptr<CDPKAnnotation>>** annotations) const;
    // The first link whose Rect holds (x, y) in default user space: its
    // rectangle, and its action (null when it has none). Null when no link
    // is hit.
    CDPKAnnotation* HitTestLink(double x, double y, DPKRect* rectangle, CDPKAction** action);
    CDPKAnnotList* AnnotList() const { return m_annotList.get(); }
    // After the page's content went into the render cache: one batch
    // "AnnotContent" per annotation with an appearance, in list order, its
    // appearance drawn under the page's first state (its base matrix,
    // DeviceGray, every default); the batch is
    // invisible for an annotation hidden by SetVisible or by its Hidden or
    // NoView flag. Called under the page's lock.
    void RenderAnnotContent();
    // That first state, made from the page's state; null without memory.
    CDPKGState* FreshAnnotState(const CDPKGState* pageState);
    // Sets the visibility of the render cache's batches again, under the
    // page's lock: optional-content sections from their groups' states,
    // annotation batches from their annotations (hidden by SetVisible or
    // their flags, or gone from the list). A page drawn from its cache
    // without a new interpretation shows the current visibility so.
    void RefreshVisibility();
    // The document whose save queue the page's changes go to; null for a
    // page without one.
    CDPKDoc* OwnerDocument() const;
    int GetImages(DPKImageRecord* records, int* count) override;
    IDPKEnumerator* CreateCacheEnumerator() override;
    void ReleaseObject(IDPKEnumerator* object) override;
    int ReleaseCaches() override;
    // At 0 the page leaves the document's table and page-use list and is
    // deleted.
    int Release() override;
    CDPKTextPage* GetTextAnalysis() override;
    int GetTextSpan(const wchar_t** text, int* length, int lineFeeds, int kind) override;
    int SelectText(int x1, int y1, int x2, int y2, int mode, int reserved, __DPK_IRECT** rects, int* count,
                   const wchar_t** text, int* length) override;
    int FindText(const __DPK_SEARCHOPTION* options, __DPK_SEARCHRESULT** results, int* count) override;
    // The text page, built by a text run on first call; null when the page
    // cannot be loaded or the run fails.
    CDPKTextPage* GetTextPage();

    int AddRef() { return ++m_refCount; }
    int GetRefCount() const { return m_refCount; }
    // Builds the attribute record from the parent node's record on first
    // call; 1.
    int EnsureAttributes();
    // Makes the page ready for interpretation: a Page dictionary with
    // Contents (a stream or an array) and Resources (its own or inherited),
    // or without Contents at all: a blank page, interpreted as empty
    // content, with or without Resources. 1 or 0; once it has succeeded it
    // answers 1 at once.
    int Load();
    // Kind 0: the MediaBox as stored; kind 1: the visible box, turned for
    // Rotate 90 and 270. Nothing without attributes.
    void GetOrientedBox(int kind, DPKRect* rectangle) const;
    // The dictionary's object number and generation; -1 and 0 for a direct
    // dictionary.
    void GetObjectRef(int* number, int* generation) const;

    // What the content interpreter asks of the page.
    CDPKParser* GetParser() override { return m_parser; }
    void GetContents(CDPKValue& out) override { out = m_contents; }
    void GetResources(CDPKValue& out) override { out = m_resources; }
    CDPKResourceCache* GetResourceCache() override { return m_sharedResources; }
    void GetRenderBox(DPKRect& box) override { GetOrientedBox(1, &box); }
    // The render cache, made again when it was released, its group flag
    // from the page's; null when it cannot be made.
    CDPKRenderCache* GetRenderCache() override;

    // Interprets the page under its lock: mode 0 into the render cache
    // (only the first time until ReleaseCaches; later calls refresh the
    // visibility of the batches and flatten the cache), mode 1 for the text.
    // The run's result, or 0.
    int Interpret(int mode);
    // Records the page in the recording mode under its lock into a new
    // display list and graphics list (the earlier ones are dropped); the
    // run's result, 0 when the page cannot be loaded.
    int RecordDisplayList();
    // What the last recording made; null before one.
    const CDPKDisplayList* DisplayList() const { return m_displayList.get(); }
    const CDPKGraphicsList* GraphicsList() const { return m_graphicsList.get(); }
    // The lists (PageLists.cpp). Each run holds the page lock. The
    // graphics list: emptied (or made) and filled by a graphics run. The
    // text list: made when missing; a list that holds runs is kept (1),
    // else filled by a marked-content text run. Both give the run's result,
    // 0 (and the page marked interpreted) when the page cannot be loaded.
    int BuildGraphicsList();
    int BuildTextList();
    int GetTextList(const DPKTextRun** first, int mode) override;
    int GetGraphicsList(const DPKGraphicsPath** first) override;
    int BuildDisplayList(DPKDisplayItemsCell** items, DPKDisplayFontsCell** fonts, DPKDisplayImagesCell** images,
                         DPKRect** boxes) override;
    int FreeDisplayList(DPKDisplayItemsCell** items, DPKDisplayFontsCell** fonts, DPKDisplayImagesCell** images,
                        DPKRect** boxes) override;
    const CDPKTextList* TextList() const { return m_textList.get(); }
    // Runs the content in the font mode under the page lock, so that the
    // resources list the fonts it selects; the run's result, 0 (and the
    // page marked interpreted) when the page cannot be loaded.
    int CollectFonts();
    // Reads the optional-content properties of the page's own Resources.
    void ReadOptionalContent();
    void FreeOptionalContent() { m_ocEntries.clear(); }
    const std::vector<CDPKPageOCEntry>& OptionalContentEntries() const { return m_ocEntries; }
    bool IsContentInterpreted() const { return m_contentInterpreted != 0; }
    CDPKContentInterpreter& Interpreter() { return m_interpreter; }
    double UserUnitValue() const { return UserUnit(); }

    int Index() const { return m_index; }
    const CDPKValue& Dictionary() const { return m_dictionary; }
    CDPKPageTreeNode* ParentNode() const { return m_parent; }
    const CDPKPageAttributes* Attributes() const { return m_attributes.get(); }
    const CDPKValue& Contents() const { return m_contents; }
    const CDPKValue& Resources() const { return m_resources; }
    bool NeedsGroup() const { return m_needsGroup != 0; }
    bool IsContentLoaded() const { return m_contentLoaded != 0; }
    MutexHandle Lock() const { return m_lock; }
    CDPKParser* Parser() const { return m_parser; }
    CDPKResourceCache* SharedResources() const { return m_sharedResources; }

private:
    double UserUnit() const { return m_attributes != nullptr ? m_attributes->UserUnit() : 1.0; }
    // Sets the visibility of the render cache's section batches from the
    // optional-content entries.
    void ApplyOptionalContent();
    // Sets the visibility of the render cache's annotation batches from
    // the annotations they were drawn for.
    void ApplyAnnotVisibility();
    // Records the appearance of every annotation that is shown (neither
    // hidden by SetVisible nor flagged Hidden or NoView) into the display
    // list and the graphics list, after the page's own content. Under the
    // page lock.
    void RecordAnnotContent();

    int m_refCount = 0;
    CDPKParser* m_parser;             // not owned
    CDPKValue m_dictionary;
    CDPKPageTreeNode* m_parent;       // not owned
    int m_index;
    uint8_t m_attributesReady = 0;
    uint8_t m_contentLoaded = 0;
    CDPKResourceCache* m_sharedResources; // not owned
    std::unique_ptr<CDPKPageAttributes> m_attributes;
    std::unique_ptr<CDPKAnnotList> m_annotList;
    CDPKValue m_annots;
    CDPKValue m_contents;
    CDPKValue m_resources;
    CDPKContentInterpreter m_interpreter;
    MutexHandle m_lock;
    std::unique_ptr<CDPKRenderCache> m_renderCache;
    std::unique_ptr<CDPKDisplayList> m_displayList;
    std::unique_ptr<CDPKGraphicsList> m_graphicsList;
    std::unique_ptr<CDPKTextList> m_textList;
    int m_textListMode = 0;
    std::vector<CDPKPageOCEntry> m_ocEntries;
    uint8_t m_contentInterpreted = 0;
    uint8_t m_needsGroup = 0;
    int m_stateWord = 0;
    DPKCatalogState* m_document; // not owned
    // Page text and what the text queries handed out last.
    std::unique_ptr<CDPKTextPage> m_textPage;
    CWideString m_textBuffer;
    std::vector<__DPK_IRECT> m_rectBuffer;
    std::vector<__DPK_SEARCHRESULT> m_searchResults;
    std::vector<std::vector<DPKRect>> m_searchRects;
    std::vector<CWideString> m_searchTexts;
};
