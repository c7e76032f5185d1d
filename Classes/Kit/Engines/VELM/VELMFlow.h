// The reflow strategy of VELM books: the text of the book's structure
// document laid out to the reading view inside the reader's margins, at the
// reader's zoom, spacing, colours and hyphenation. A reflow page is whatever
// the layout fits from a start position down; its page data keeps its first
// position and the one just after its last element, and pages are laid out
// forwards from a start or backwards so that they end where another begins.
// Reflow pages are numbered by the fixed page that holds their first
// element, so several share a number.
//
// The structure document answers geometry (lines, boxes, hits, text) about
// the page it laid out last, so every selection and annotation question lays
// its page out again first, and asks under the same hold of the render lock:
// a render on the drawing queue slipping in between would answer for another
// page. Every call takes the lock itself (skipped when the calling thread
// holds it already).
#pragma once

#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Engines/Base/DocStrategy.h"
#include "Classes/Kit/Engines/VELM/VELMDocPageData.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Classes/Kit/Engines/VELM/VELMFlowOption.h"
#include "Engine/VELM/VELMEngine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CMKAnnSimpleTextObject;
class CMKVELMFlowPage;
class IXEKDoc;
class IXEKStructureDoc;
class IXEKVELMFile;

class CMKVELMFlow : public CMKDocFlow, public IMKVELMFlowPaging {
public:
    static constexpr int kBitmapTarget = kMKVELMFlowBitmapTarget;
    static constexpr int kDefaultDpi = 96;
    static constexpr unsigned kRenderFlags = kMKVELMFlowRenderFlags;
    static constexpr double kTextGamma = kMKVELMFlowTextGamma;
    static constexpr float kMinScale = 0.5f;
    static constexpr float kMaxScale = 5.0f;
    static constexpr double kFontSizeLimit = 50.0;
    // A spacing of this value keeps the book's own; above kSpacingReset
    // (other than this) the styles are rebuilt from the book first.
    static constexpr float kBookSpacing = 100.0f;
    static constexpr float kSpacingReset = 50.0f;
    static constexpr int kAllAttributes = -1;
    // Every attribute of the book's styles but their text colour.
    static constexpr int kAllButColour = -17;
    static constexpr int kSearchContext = 20;
    enum { kDirectionBackward = 1, kDirectionForward = 2 };

    // The three interfaces are borrowed from the engine, which keeps them
    // until it closes the book.
    CMKVELMFlow(IXEKVELMFile* file, IXEKDoc* doc, IXEKStructureDoc* structDoc, int32_t totalPageNumber);

    // The request every layout of a reflow page starts from
    // (MKVELMFlowRenderOption).
    static __EK_FLOWRENDEROPTION MakeRenderOption(void* target, int dpi, const __EK_BOX& paint, double scale,
                                                  bool textGamma);
    // The option's resolution, paint box and scale from the kit: the scale
    // clamped into [0.5, 5.0], kept and published to the kit's settings.
    void setBaseReflowRenderOption(__EK_FLOWRENDEROPTION* option, const __EK_BOX& paint, bool textGamma);
    // The reader's reflow settings written into the book's style table.
    void applyReflowProperty();
    // The hyphenation code of the table for the setting's language;
    // nullopt leaves the table's language.
    static std::optional<int> HyphenationOf(int32_t language);

    // The page at the page data's start drawn into a new buffer of the
    // page's pixel size; empty when the buffer cannot be made (a size past
    // what an image may hold) or the layout fails.
    CMKPageBuffer getPageImageBytes(CMKDocPageData* pageData);
    pf::CImage getPageImage(CMKDocPageData* pageData) override;
    // 0 the page before, 1 the page after, 2 the page at the data's own
    // start, 3 the page where the data's fixed page begins.
    std::shared_ptr<CMKDocPageData> getDocPageDatafrom(CMKDocPageData* pageData, int32_t action) override;
    void getPageImageByPoint(CMKDocPageData* pageData, pf::CPoint point) override;
    // Lays the page out again (no pixels) so that the structure document's
    // answers are about it; false for other page data or a failed layout.
    bool reRenderBeforeSelect(const CMKDocPageData* pageData);
    bool switchStrategy(CMKDocPageData* pageData) override;
    bool canPageNext(CMKDocPageData* pageData) override;
    bool canPagePrevious(CMKDocPageData* pageData) override;
    pf::CSize getPageSizeToView(int32_t page, const pf::CRect& rect, int32_t fitType) override;
    // The fixed page that holds the position; -1 when none does.
    int32_t getPageNumberFromReflowPos(const __EK_FLOWPOSITION& position);

    // One engine call per request through the shared search dictionary.
    void searchingFor(const pf::CValue& search) override;
    pf::CValue getRectsfromPosition(const pf::CValue& position) override;

    // Text selection (view points of the page).
    std::shared_ptr<CMKPageTextObject> hitTestByLine(CMKDocPageData* pageData, pf::CPoint start,
                                                     pf::CPoint end) override;
    std::shared_ptr<CMKPageTextObject> selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint end) override;
    std::shared_ptr<CMKPageTextObject> selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint start) override;
    std::shared_ptr<CMKPageTextObject> getWordByPoint(CMKDocPageData* pageData, pf::CPoint point, pf::CPoint* start,
                                                      pf::CPoint* end, bool selectAll) override;

    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPage(CMKDocPageData* pageData) override;
    // The box of the annotation's character on the page (view points);
    // false when the page does not show it.
    bool getRectfromAnn(const CMKAnnSimpleTextObject* annotation, CMKDocPageData* pageData, pf::CRect* rect);

    IXEKStructureDoc* structDoc() const { return _pStructDoc; }

private:
    // One layout's request: where it starts, which way it runs, where the
    // start is anchored, and the pixels when the page is drawn. The
    // selection's file lays pages out too.
    struct Layout {
        enum EAnchor { kTop, kBottom, kThird, kZero };
        __EK_FLOWPOSITION start{};
        int direction = kDirectionForward;
        EAnchor anchor = kTop;
        uint8_t* pixels = nullptr;
    };
    CMKVELMEngine* Engine() const;
    // The structure document, fetched once when the engine gave none; null
    // for an empty one.
    IXEKStructureDoc* Story();
    // Prepares and runs one layout of a page of the data's size.
    int RunLayout(const CMKDocPageData* pageData, Layout& layout, __EK_FLOWRENDERRESULT* result);
    // What the page breaks depend on: the page's size and the reader's
    // settings that lay text out.
    std::vector<double> BreakKey(const CMKDocPageData* pageData) const;
    // The start of the page before the one starting at start, as a turn
    // forward made it; false when none is known under the key.
    bool StartBefore(const std::vector<double>& key, const CMKFlowPosition& start, CMKFlowPosition* before) const;
    void NoteStartBefore(const std::vector<double>& key, const CMKFlowPosition& start, const CMKFlowPosition& before);
    void FindPageNumber(CMKVELMDocPageData* pageData);
    static void TakeResult(CMKVELMDocPageData* pageData, const __EK_FLOWRENDERRESULT& result, bool keepStart);
    // The page's line copy after laying it out again; null when that fails.
    std::unique_ptr<CMKVELMFlowPage> FlowPageOf(CMKVELMDocPageData* pageData, bool docEnd);
    // Text, boxes and references of the range [start, end), the reference
    // ending at refEnd; strictRects: null when the boxes cannot be had.
    std::shared_ptr<CMKPageTextObject> TextObjectOf(__EK_FLOWPOSITION start, __EK_FLOWPOSITION end,
                                                    const __EK_FLOWPOSITION& refEnd, bool strictRects);
    std::shared_ptr<CMKRefPosObject> RefPosOf(const __EK_FLOWPOSITION& position);
    // The last element of the page when a hit ran past the book's text.
    bool EndOfText(CMKVELMDocPageData* pageData, __EK_FLOWPOSITION* position);

    // The page starts the turns made, each with the start of the page
    // before it, under the key they were made with: turning back lands
    // where turning forward did.
    std::vector<double> m_breakKey;
    std::map<std::pair<uint32_t, uint32_t>, CMKFlowPosition> m_startBefore;

    IXEKVELMFile* _pXEKFile = nullptr;
    IXEKDoc* _pXEKDoc = nullptr;
    IXEKStructureDoc* _pStructDoc = nullptr;
};
