// The kit's document engine: one object drives each open book. Each format
// derives from it (CMKVELMEngine, ...): the base fixes the codes, the
// position dictionary, the forwarding to the current strategy and to the
// annotation store, and the catalog thread; every operation a format does
// not offer answers nothing, null, NO or zero here.
#pragma once

#include "Classes/Kit/Core/BookCropsInfo.h"
#include "Classes/Kit/Core/DocPageData.h"
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/PageObject.h"
#include "Classes/Kit/Core/StringBridge.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CMKDocAnnotation;
class CMKDocCatalog;
class CMKDocFixed;
class CMKDocFlow;
class CMKDocStrategy;
class CMKAnnotationObject;
class CMKAnnotationObjects;
class CMKAnnSimpleTextObject;
namespace pf {
class CView;
}

// Document types, open results, strategy kinds and catalog states shared by
// every format.
enum : int32_t { kMKDocVELM = 0, kMKDocPDF = 1, kMKDocTXT = 2, kMKDocEPUB = 3 };
enum : int32_t { kMKOpenFailed = 0, kMKOpened = 1, kMKOpenNeedsPassword = 3 };
enum : int32_t { kMKStrategyFixed = 0, kMKStrategyReflow = 1 };
enum : int32_t { kMKCatalogNone = 0, kMKCatalogGenerating = 1, kMKCatalogGenerated = 2 };

// The scene as the engine reports to it; the catalog calls come on the
// catalog thread.
class CMKDocEngineDelegate {
public:
    virtual ~CMKDocEngineDelegate() = default;
    virtual void generatingProcess(float) {}
    virtual void completedCatalog() {}
    // Pagination of a reflowed book, on the pagination thread: the start,
    // progress 0..1, whether a list for the scale exists, and the list (or
    // one of the one-entry markers -1001, -1002, -1003).
    virtual void startingProcessPages() {}
    virtual void processingPages(float) {}
    virtual bool isPageBreakExists(float) { return false; }
    virtual void savePagesBreakInfo(const std::vector<int64_t>&) {}
};

// What a catalog reports to its engine (both optional).
class CMKDocCatalogDelegate {
public:
    virtual ~CMKDocCatalogDelegate() = default;
    virtual void generatingProcess(float) {}
    virtual void completedCatalog() {}
};

// The engine seen from its strategies.
class CMKDocStrategyDelegate {
public:
    virtual ~CMKDocStrategyDelegate() = default;
    virtual std::optional<std::u16string> getCatalogTextByNumber(int32_t page) = 0;
};

class CMKDocEngine : public CMKDocCatalogDelegate, public CMKDocStrategyDelegate {
public:
    // The string bridge (Classes/Kit/Core/StringBridge.h), reached through
    // the engine as the adapters and the scene call it.
    static wchar_t* allocWCharWithString(std::u16string_view text)
    {
        return CMKStringBridge::allocWCharWithString(text);
    }
    static void deallocWChar(wchar_t* text) { CMKStringBridge::deallocWChar(text); }
    static char* allocCharWithString(std::u16string_view text, size_t* byteLength = nullptr)
    {
        return CMKStringBridge::allocCharWithString(text, byteLength);
    }
    static void deallocChar(char* text) { CMKStringBridge::deallocChar(text); }

    // Every format engine counts its book from a successful open to its
    // close: the kit's books open now. A stop of the engines meanwhile is
    // deferred by the engines themselves until the books are destroyed.
    static void documentOpened();
    static void documentClosed();
    static int openDocumentCount();

    // The engine of a document type (kMKDocVELM ...), new, with docType
    // set; null for another type or a format whose engine is not built yet
    // (the scene reports that as its own failure).
    static std::shared_ptr<CMKDocEngine> createEngineWithType(int32_t type);

    CMKDocEngine();
    virtual ~CMKDocEngine();
    CMKDocEngine(const CMKDocEngine&) = delete;
    CMKDocEngine& operator=(const CMKDocEngine&) = delete;

    // Opening and closing: kMKOpenFailed, kMKOpened or kMKOpenNeedsPassword.
    virtual int32_t openBookfromPath(const std::u16string& path);
    virtual int32_t openBookfromPath(const std::u16string& path, const std::optional<std::u16string>& code);
    virtual bool closeBook();

    // Book information and pictures.
    virtual void getDocInfo(const pf::CValue& dictionary) { (void)dictionary; }
    virtual pf::CImage getCover() { return {}; }
    virtual std::optional<pf::CData> getExtentionData() { return std::nullopt; }
    virtual pf::CImage getPageImage(CMKDocPageData* pageData);
    // The page's pixels at the given size, 32-bit ARGB rows of width x 4
    // bytes, for a picture made without a view (a book's cover); formats
    // that render none answer an empty buffer.
    virtual CMKPageBuffer getPageImageBytes(CMKDocPageData* pageData, int32_t width, int32_t height)
    {
        (void)pageData;
        (void)width;
        (void)height;
        return {};
    }
    virtual pf::CSize getPageSizeToView(int32_t page, const pf::CRect& rect, int32_t fitType);
    virtual std::shared_ptr<CMKDocPageData> getDocPageDatafrom(CMKDocPageData* pageData, int32_t action);
    virtual bool canPageNext(CMKDocPageData* pageData);
    virtual bool canPagePrevious(CMKDocPageData* pageData);
    virtual pf::CRect getPageRect(int32_t page, int32_t cropsType);

    // Objects under a point of a page view.
    virtual pf::CValue hitTestObject(CMKDocPageData* pageData, pf::CPoint point);
    virtual std::optional<std::string> createVideoDataFile(CMKDocPageData* pageData, pf::CPoint point);
    virtual pf::CRect hitTestObjectBox(CMKDocPageData* pageData, pf::CPoint point);
    virtual std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPageNumber(int32_t page, const pf::CRect& rect);
    // The pages getAnnObjectsfromPageNumber may find something on: what the
    // annotation store names.
    virtual std::vector<int32_t> getAnnotatedPageNumbers();
    virtual int64_t getReflowParaIndex(CMKDocPageData* pageData);
    virtual int64_t getReflowElemIndex(CMKDocPageData* pageData);

    // Positions (the dictionary keys are the kit's position keys).
    virtual bool getPosfromPercent(float fraction, const pf::CValue& position);
    virtual bool getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position);
    virtual void gotoPosition(CMKDocPageData* pageData, const pf::CValue& position);
    virtual void getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position);

    // Catalog titles and the catalog thread.
    virtual std::optional<std::u16string> getBookMarkContentfromPage(CMKDocPageData* pageData);
    std::optional<std::u16string> getCatalogTextByPercent(float fraction);
    std::optional<std::u16string> getCatalogTextByNumber(int32_t page) override;
    pf::CValue getOutline();
    virtual void createDocCatalog() {}
    virtual void deleteCatalog() {}
    virtual void cancelGenerateOutline() {}
    std::shared_ptr<CMKDocCatalog> getDocCatalog() const;
    // Starts a catalog thread; a close waits for every one it started.
    void performOutlineInBackground();
    void getOutlineInBackground();
    void generatingProcess(float fraction) override;
    void completedCatalog() override;

    virtual void cleanCacheData() {}
    virtual void updateBookSettings() {}
    virtual void getPagesBreak(const pf::CValue& pages) { (void)pages; }
    virtual void cancelProcessPagesBreak() {}

    // Strategies.
    bool switchStrategy(CMKDocPageData* pageData);
    bool hasFixedStrategy() const { return _fixed != nullptr; }
    bool hasReflowStrategy() const { return _flow != nullptr; }
    void setCurrentStrategy(int32_t kind);
    int32_t getCurrentStrategy() const;
    void setCurrentPageScale(float scale);
    void setStrategyScale(float scale);
    void setFlowScale(float scale);
    void setFixedScale(float scale);
    void setCropsInfo(CMKBookCropsInfo* info) { _cropsInfo = info; }
    CMKBookCropsInfo* cropsInfo() const { return _cropsInfo; }

    // Passed to the current strategy.
    std::shared_ptr<CMKPageTextObject> mergeTextInfoWith(const std::shared_ptr<CMKPageTextObject>& a,
                                                         const std::shared_ptr<CMKPageTextObject>& b);
    virtual std::shared_ptr<CMKPageTextObject> mergeTextInfo(const std::shared_ptr<CMKPageTextObject>& a,
                                                             const std::shared_ptr<CMKPageTextObject>& b);
    virtual std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPage(CMKDocPageData* pageData);
    // Text selection and search-hit rectangles (null or none without a
    // current strategy).
    std::shared_ptr<CMKPageTextObject> hitTestByLine(CMKDocPageData* pageData, pf::CPoint start, pf::CPoint end);
    std::shared_ptr<CMKPageTextObject> selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint end);
    std::shared_ptr<CMKPageTextObject> selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint start);
    std::shared_ptr<CMKPageTextObject> getWordByPoint(CMKDocPageData* pageData, pf::CPoint point, pf::CPoint* start,
                                                      pf::CPoint* end, bool selectAll);
    pf::CValue getRectsfromPosition(const pf::CValue& position);
    void searchingFor(const pf::CValue& search);
    virtual void stopSearching() {}
    pf::CPoint logicalToDevicePoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page);
    pf::CRect logicalToDeviceRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page);
    pf::CPoint deviceToLogicalPoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page);
    pf::CRect deviceToLogicalRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page);
    // The descriptor's dDocZoomScale for its page at its rectangle, by the
    // fixed strategy; nothing under reflow.
    void setDocZoomScale(CMKDocPageData* pageData);

    // Annotation geometry from text references, for the formats that keep
    // annotations by reference (null or NO here): the rectangles of a
    // reference on the page shown, in toView when both views are given;
    // a note's page and point at its reflow position; the box of a note's
    // character on a reflow page.
    virtual std::shared_ptr<std::vector<pf::CRect>> getRectsfromRefContent(const CMKRefContentObject* reference,
                                                                           const pf::CView* pageView,
                                                                           CMKDocPageData* pageData,
                                                                           const pf::CView* toView)
    {
        (void)reference;
        (void)pageView;
        (void)pageData;
        (void)toView;
        return nullptr;
    }
    virtual bool getPointfromAnn(const CMKAnnSimpleTextObject* annotation, CMKDocPageData* pageData, int32_t* page,
                                 pf::CPoint* point)
    {
        (void)annotation;
        (void)pageData;
        (void)page;
        (void)point;
        return false;
    }
    virtual bool getRectfromAnn(const CMKAnnSimpleTextObject* annotation, CMKDocPageData* pageData, pf::CRect* rect)
    {
        (void)annotation;
        (void)pageData;
        (void)rect;
        return false;
    }

    // Passed to the annotation store.
    void loadAnnotation();
    int saveAnnotation();
    void updateAnnObject(const std::shared_ptr<CMKAnnotationObject>& object);
    virtual std::shared_ptr<CMKPageTextObject>
    getContentTextforAnnObject(const std::shared_ptr<CMKAnnotationObject>& object);
    int addAnnot(const std::shared_ptr<CMKAnnotationObject>& object);
    int deleteAnnot(const std::shared_ptr<CMKAnnotationObject>& object);
    pf::CValue getBookMark() const;
    int updateBookMark(const pf::CValue& array);
    int addBookMark(const pf::CValue& dictionary);
    int updateBookMarkTitle(const std::u16string& title, size_t index);
    int deleteBookMark(size_t index);
    // In fixed layout a VELM book keeps its bookmarks by page alone.
    bool hasBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex) const;
    int deleteBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex);
    CMKDocAnnotation* annotation() const { return _annotation.get(); }

    // Plain properties.
    int32_t docType() const { return _docType; }
    void setDocType(int32_t v) { _docType = v; }
    const std::optional<std::u16string>& filePath() const { return _filePath; }
    const std::optional<std::u16string>& passCode() const { return _passCode; }
    int32_t eGenerateOutLine() const { return m_eGenerateOutLine.load(); }
    void setEGenerateOutLine(int32_t v) { m_eGenerateOutLine.store(v); }
    int32_t eGeneratePageBreak() const { return m_eGeneratePageBreak.load(); }
    void setEGeneratePageBreak(int32_t v) { m_eGeneratePageBreak.store(v); }
    CMKDocEngineDelegate* delegate() const { return m_delegate.load(); }
    void setDelegate(CMKDocEngineDelegate* v) { m_delegate.store(v); }
    bool enableAnnotation() const { return m_enableAnnotation; }
    void setEnableAnnotation(bool v) { m_enableAnnotation = v; }
    bool isPreOpenBook() const { return m_isPreOpenBook; }
    void setIsPreOpenBook(bool v) { m_isPreOpenBook = v; }
    const pf::CValue& scaleArray() const { return _scaleArray; }
    void setScaleArray(pf::CValue v) { _scaleArray = std::move(v); }
    uint32_t totalPageNumber() const { return _nTotalPageNumber; }
    CMKDocStrategy* currentStrategy() const { return _currentStrategy; }
    CMKDocFixed* fixedStrategy() const { return _fixed.get(); }
    CMKDocFlow* flowStrategy() const { return _flow.get(); }

    float firstLineIndent = 0, paraSpace = 0, lineSpace = 0;
    int32_t textAlign = 0, nHyphenationLanguage = 0, blanklineStrategy = 0;
    std::u16string defaultAnsiFontFileName, defaultGBFontFileName, defaultAnsiFontFilePath, defaultGBFontFilePath;

protected:
    // The common open steps without the open count: the strategies' delegates,
    // the path and code kept, a plain store when the format made none, its
    // annotations and bookmarks loaded. Answers kMKOpened.
    int32_t commonOpenSteps(const std::u16string& path, const std::optional<std::u16string>& code);
    // Counts the book as open once; closeBook uncounts it.
    void countOpenDocument();
    // Raises the catalog's stop flag, waits (0.1 s steps on the process
    // clock) for every catalog thread to end, then drops the catalog.
    void stopCatalogThreads();
    void setCatalog(std::shared_ptr<CMKDocCatalog> catalog);

    int32_t _docType = 0;
    std::optional<std::u16string> _filePath;
    std::optional<std::u16string> _passCode;
    std::shared_ptr<CMKDocFixed> _fixed;
    std::shared_ptr<CMKDocFlow> _flow;
    CMKDocStrategy* _currentStrategy = nullptr;
    uint32_t _nTotalPageNumber = 0;
    CMKBookCropsInfo* _cropsInfo = nullptr;
    std::unique_ptr<CMKDocAnnotation> _annotation;
    pf::CValue _scaleArray;

private:
    std::atomic<int32_t> m_eGenerateOutLine{0};
    std::atomic<int32_t> m_eGeneratePageBreak{0};
    // Read by the catalog thread as it reports; the scene clears it on the
    // main thread before the close waits for that thread.
    std::atomic<CMKDocEngineDelegate*> m_delegate{nullptr};
    bool m_enableAnnotation = false;
    bool m_isPreOpenBook = false;
    bool m_counted = false;

    // The catalog is made on a catalog thread and read on the main thread.
    mutable std::mutex m_catalogGuard;
    std::shared_ptr<CMKDocCatalog> _catalog;
    // One build at a time; threads asked for at once run one after another.
    std::mutex m_catalogBuild;
    // Catalog threads started and not yet ended, and a close under way.
    std::atomic<int> m_catalogThreads{0};
    std::mutex m_catalogEnded;
    std::condition_variable m_catalogEndedSignal;
    std::atomic<bool> m_closingCatalog{false};
    // A catalog thread's request, shared with the thread: a close that
    // comes before the thread begins takes the request back, and the
    // thread, when it runs, touches nothing of the engine.
    struct CatalogRequest {
        std::atomic<int> state{0}; // 0 waiting, 1 taken by its thread, 2 taken back
    };
    std::mutex m_catalogRequestsGuard;
    std::vector<std::shared_ptr<CatalogRequest>> m_catalogRequests;
};
