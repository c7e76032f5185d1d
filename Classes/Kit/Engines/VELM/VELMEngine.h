// The document engine of VELM books. It opens the package and its first
// document (with the user password when the document is protected), counts
// the pages, fetches the structure (reflow) document and makes the fixed
// strategy, and the reflow strategy when the book has a story; it chooses
// the current one from the document's reading-mode entries and the device,
// sets the default fonts, counts the pages it holds from the engine and
// answers information, cover, positions and the media under a point.
//
// Every call here that loads a page or reads its geometry takes the kit's
// render lock itself; the strategies do the same for their rendering and
// layout calls, so no caller wraps an engine or strategy call in it.
#pragma once

#include "Classes/Kit/Core/DocEngine.h"
#include "Classes/Kit/Engines/Base/DocStrategy.h"
#include "Classes/Kit/Engines/VELM/VELMDocPageData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CMKAnnSimpleTextObject;
class IXEKDoc;
class IXEKPage;
class IXEKStructureDoc;
class IXEKVELMFile;
struct XEKObjectInfo;
struct __EK_GREFELEMPOS;
struct __EK_POS;
namespace pf {
class CView;
}

// What the engine asks of the VELM reflow strategy beyond the base
// strategy: the page that holds a point of a fixed page.
class IMKVELMFlowPaging {
public:
    virtual ~IMKVELMFlowPaging() = default;
    virtual void getPageImageByPoint(CMKDocPageData* pageData, pf::CPoint point) = 0;
};

// How the engine makes its strategies (file, document, structure document
// or null, page count). Without a maker the engine makes its fixed strategy
// (CMKVELMFixed) and its reflow strategy (CMKVELMFlow); tests put doubles
// here.
struct CMKVELMStrategyMakers {
    std::function<std::shared_ptr<CMKDocFixed>(IXEKVELMFile*, IXEKDoc*, IXEKStructureDoc*, int32_t)> fixed;
    std::function<std::shared_ptr<CMKDocFlow>(IXEKVELMFile*, IXEKDoc*, IXEKStructureDoc*, int32_t)> flow;
};

// One reading-mode entry of a document: the device kind it is for (0
// phone, 1 tablet, 2 matches no device) and its reflow flag (0 fixed).
struct CMKVELMReadingMode {
    int32_t deviceKind = 2;
    int32_t reflow = 0;
};

// Where an open stopped short of the book, and the engine's code there (0
// where it gave none): the package file not made, the package not opened, a
// protected document and no password, or the document not opened (a
// password refused among them).
struct CMKVELMOpenFailure {
    enum EStep : int32_t { kNone, kNoFile, kPackage, kNeedsPassword, kDocument };
    EStep step = kNone;
    int code = 0;
};

class CMKVELMEngine : public CMKDocEngine {
public:
    static constexpr float kTabletFlowScale = 1.25f;
    static constexpr float kPhoneFlowScale = 0.85f;
    static constexpr int kAnsiCharset = 0;
    static constexpr int kGBCharset = 134;
    static constexpr int kLayoutMode = 3;
    static constexpr char16_t kDefaultAnsiFontName[] = u"DefaultAnsiFontName";
    static constexpr char16_t kDefaultGBFontName[] = u"DefaultGBKFontName";
    static constexpr char kDefaultVideoExtension[] = "mp4";

    // Replaces the strategy makers (empty members fall back to the plain
    // strategies); for every engine opened afterwards.
    static void setStrategyMakers(CMKVELMStrategyMakers makers);
    static CMKVELMStrategyMakers strategyMakers();

    // The strategy kind for a device kind (1 tablet, 0 other): fixed
    // without a reflow strategy or document; the device's default (fixed on
    // a tablet, reflow elsewhere) when the entries cannot be read (nullopt)
    // or none names the device; else the first entry naming it decides.
    static int32_t ChooseReadingStrategy(int32_t deviceKind, bool hasDocument, bool hasReflow,
                                         const std::optional<std::vector<CMKVELMReadingMode>>& entries);
    // Annotations need profile 16 and a version of two nonzero bytes.
    static bool SupportsAnnotation(int32_t version, int32_t profile);

    CMKVELMEngine();
    ~CMKVELMEngine() override;

    int32_t openBookfromPath(const std::u16string& path) override;
    int32_t openBookfromPath(const std::u16string& path, const std::optional<std::u16string>& code) override;
    // Stops the catalog threads before the package goes: they walk its
    // outline.
    bool closeBook() override;
    // Why the last open did not open the book; step kNone when it did.
    const CMKVELMOpenFailure& openFailure() const { return m_openFailure; }
    // Whether an open whose document does not open keeps the package, so
    // that what the package says of itself can be read until the close (the
    // open still answers that it failed).
    void setKeepsPackage(bool keep) { m_keepsPackage = keep; }
    // Whether an open makes the reading strategies and fetches the structure
    // document they lay out; a program that reads the pages itself goes
    // without them.
    void setMakesStrategies(bool make) { m_makesStrategies = make; }
    void getFitReadingMode();
    bool getIsAnnotation();
    void updateBookSettings() override;

    // The engine's page, counted: each getPage needs its releasePage; the
    // engine gets it once and gets it back with the last release.
    IXEKPage* getPage(int32_t page);
    void releasePage(int32_t page);
    bool isParsedPage(int32_t page) const;
    int32_t parsedPageCount(int32_t page) const;

    pf::CImage getPageImage(CMKDocPageData* pageData) override;
    pf::CSize getPageSizeToView(int32_t page, const pf::CRect& rect, int32_t fitType) override;
    std::shared_ptr<CMKDocPageData> getDocPageDatafrom(CMKDocPageData* pageData, int32_t action) override;
    bool canPageNext(CMKDocPageData* pageData) override;
    bool canPagePrevious(CMKDocPageData* pageData) override;
    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPage(CMKDocPageData* pageData) override;
    pf::CRect getPageRect(int32_t page, int32_t cropsType) override;

    bool getPosfromPercent(float fraction, const pf::CValue& position) override;
    bool getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position) override;
    void gotoPosition(CMKDocPageData* pageData, const pf::CValue& position) override;

    std::optional<pf::CData> getExtentionData() override { return std::nullopt; }
    void createDocCatalog() override;
    pf::CImage getCover() override;
    // The cover's encoded bytes; empty without one.
    pf::CData getCoverData();
    void getDocInfo(const pf::CValue& dictionary) override;

    pf::CRect hitTestObjectBox(CMKDocPageData* pageData, pf::CPoint point) override;
    pf::CValue hitTestObject(CMKDocPageData* pageData, pf::CPoint point) override;
    std::optional<std::string> createVideoDataFile(CMKDocPageData* pageData, pf::CPoint point) override;
    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPageNumber(int32_t page, const pf::CRect& rect) override;
    int64_t getReflowParaIndex(CMKDocPageData* pageData) override;
    int64_t getReflowElemIndex(CMKDocPageData* pageData) override;

    // Text references: a range of a fixed page as text, rectangles and
    // positions in both layouts, and the geometry of annotations. Every
    // object ID, line and character index, which may come from stored
    // annotations, is checked against the page before use.
    std::shared_ptr<CMKPageTextObject> getTextInfofromElemPos(const __EK_GREFELEMPOS& start,
                                                              const __EK_GREFELEMPOS& end, int32_t page, float scale,
                                                              const __EK_POS& startPoint, const __EK_POS& endPoint,
                                                              const pf::CRect& rcOriginal, bool isAll);
    // The character's index within its text object (0 on any failure).
    uint32_t getRefElemObjIndex(const __EK_GREFELEMPOS& position, int32_t page);
    // The first's text followed by the second's, from the first's start
    // to the second's end.
    std::shared_ptr<CMKPageTextObject> mergeTextInfo(const std::shared_ptr<CMKPageTextObject>& first,
                                                     const std::shared_ptr<CMKPageTextObject>& second) override;
    // The centre of the referenced character in document units; the zero
    // point when it cannot be found.
    __EK_POS getPosfromRefPosObject(const CMKRefPosObject* position);
    // The top-left corner of the character at the annotation's reflow
    // position, and its page.
    bool getPointfromAnn(const CMKAnnSimpleTextObject* annotation, CMKDocPageData* pageData, int32_t* page,
                         pf::CPoint* point) override;
    std::shared_ptr<CMKPageTextObject> getContentOfAnnObject(const std::shared_ptr<CMKAnnotationObject>& object);
    std::shared_ptr<CMKPageTextObject>
    getContentTextforAnnObject(const std::shared_ptr<CMKAnnotationObject>& object) override;
    // The rectangles covering a reference on the page shown, in the target
    // view's coordinates when both views are given; null when they cannot
    // be had.
    std::shared_ptr<std::vector<pf::CRect>> getRectsfromRefContent(const CMKRefContentObject* reference,
                                                                   const pf::CView* pageView, CMKDocPageData* pageData,
                                                                   const pf::CView* toView) override;
    // The box of the annotation's character on a reflow page, whichever
    // strategy is current; false without the reflow strategy.
    bool getRectfromAnn(const CMKAnnSimpleTextObject* annotation, CMKDocPageData* pageData, pf::CRect* rect) override;

    IXEKVELMFile* xekFile() const { return _pXEKFile; }
    IXEKDoc* xekDoc() const { return _pXEKDoc; }
    IXEKStructureDoc* structDoc() const { return _pStructDoc; }
    int32_t totalNumber() const { return _nTotalNumber; }

private:
    // Runs fn with the page under the point (document units) or answers
    // the empty value: the page acquired and released around it, under the
    // render lock.
    template <class T>
    T WithObjectAt(CMKDocPageData* pageData, pf::CPoint point, T empty,
                   const std::function<T(IXEKPage*, const XEKObjectInfo&)>& fn);
    // Puts the default font of a charset: the built-in name when the path
    // is empty, else the font registered under the given name first.
    void ApplyDefaultFont(const std::u16string& name, const std::u16string& path, const char16_t* builtIn, int charset);
    bool FixedIsCurrent() const;
    bool HasStory() const;
    // The text between two points of a page (GetTextInfo with the option
    // after the outputs given): false when the page, its distiller or the
    // text cannot be had.
    bool PageTextBetween(int32_t page, const __EK_POS& from, const __EK_POS& to, int lineBreaks, std::u16string* text,
                         std::vector<pf::CRect>* boxes);
    pf::CRect FixedPageRect(int32_t page);
    // The structure document, and the strategies of the open document.
    void MakeStrategies();
    std::shared_ptr<std::vector<pf::CRect>> FlowRectsOf(const CMKRefContentObject& reference,
                                                        const CMKVELMDocPageData& pageData);

    IXEKVELMFile* _pXEKFile = nullptr;
    IXEKDoc* _pXEKDoc = nullptr;
    IXEKStructureDoc* _pStructDoc = nullptr;
    int32_t _nTotalNumber = 1;
    CMKVELMOpenFailure m_openFailure;
    bool m_keepsPackage = false;
    bool m_makesStrategies = true;
    struct Held {
        IXEKPage* page = nullptr;
        int32_t count = 0;
    };
    mutable std::mutex m_pagesGuard;
    std::map<int32_t, Held> _parsedPageDir;
};
