// The fixed-layout strategy of VELM books: the book shown in its own page
// layout. It renders a page, or the visible part of a zoomed page, into a
// fresh page buffer at the kit's resolution and paints the placeholder
// pictures of the page's videos over it; computes the cropped page
// rectangle, the size of a page fitted into a view and the zoom a render
// uses; steps between page descriptors; searches one page per call; turns
// the current page into the reflow position where reflow continues; and
// turns touches on a page into text selections.
//
// Pages are always taken through the owning engine (getPage/releasePage)
// and given back before a call returns. Every call that renders or reads
// page geometry holds the kit's render lock itself (a call made while the
// calling thread holds it already goes on under that hold).
#pragma once

#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Engines/Base/DocStrategy.h"
#include "Classes/Kit/Engines/VELM/VELMDocPageData.h"
#include "Engine/VELM/VELMEngine.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMKVELMEngine;
class IXEKDoc;
class IXEKPage;
class IXEKStructureDoc;
class IXEKVELMFile;
struct __EK_FLOWRENDEROPTION;
struct FixedTextInfo;

class CMKVELMFixed : public CMKDocFixed {
public:
    // Constants of the render request, the search and the mode switch.
    static constexpr int kRenderFlags = 14;
    static constexpr int kVideoKind = 18;
    static constexpr int kSearchContext = 20;
    static constexpr float kMinReflowScale = 0.5f;
    static constexpr float kMaxReflowScale = 5.0f;
    static constexpr double kReflowTextGamma = 1.5;

    // The three interfaces are borrowed: the engine keeps them until it
    // closes the book.
    CMKVELMFixed(IXEKVELMFile* file, IXEKDoc* doc, IXEKStructureDoc* structDoc, int32_t totalPageNumber);

    // The cropped page rectangle (left, top, width, height) in document
    // units; the zero rectangle without a document or page.
    pf::CRect getPageRectByPageNumber(int32_t cropsType, int32_t page) override;

    // The page, or the part of it the descriptor names, rendered into a new
    // page buffer; the zoom used is written into the descriptor. Empty for
    // a part of no area, a page below 1, a page that cannot be had, a page
    // whose cropped box has no area, a buffer too large to make, or a
    // failed render.
    CMKPageBuffer getPageImageBytes(CMKDocPageData* pageData);
    // The render as an image that takes the buffer over; empty for a
    // descriptor that asks for tiles (nClipType), which this strategy does
    // not make.
    pf::CImage getPageImage(CMKDocPageData* pageData) override;
    // Action 2 the descriptor itself (null here: the caller keeps its own),
    // 1 the next page, 0 the previous one; null past either end.
    std::shared_ptr<CMKDocPageData> getDocPageDatafrom(CMKDocPageData* pageData, int32_t action) override;
    pf::CSize getPageSizeToView(int32_t page, const pf::CRect& rect, int32_t fitType) override;
    // The zoom a render of the descriptor would use, written into it.
    void setDocZoomScale(CMKDocPageData* pageData) override;
    using CMKDocStrategy::setDocZoomScale;
    // One page per call: "page" advances or "isEnd" is set even when the
    // page cannot be had.
    void searchingFor(const pf::CValue& search) override;
    // Lays out the reflow page that begins where the descriptor's fixed
    // page begins; false without a structure document.
    bool switchStrategy(CMKDocPageData* pageData) override;
    void setBaseReflowRenderOption(__EK_FLOWRENDEROPTION* option, const __EK_BOX& paint, bool textGamma);

    // Text selection on a page (view points of the page's view).
    std::shared_ptr<CMKPageTextObject> hitTestByLine(CMKDocPageData* pageData, pf::CPoint start,
                                                     pf::CPoint end) override;
    std::shared_ptr<CMKPageTextObject> selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint end) override;
    std::shared_ptr<CMKPageTextObject> selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint start) override;
    std::shared_ptr<CMKPageTextObject> getSelectAllPageTextInfo(CMKDocPageData* pageData, __EK_POS* docStart,
                                                                __EK_POS* docEnd);
    std::shared_ptr<CMKPageTextObject> getWordByPoint(CMKDocPageData* pageData, pf::CPoint point, pf::CPoint* start,
                                                      pf::CPoint* end, bool selectAll) override;

    // The word under a point of a page held by the caller.
    struct WordHit {
        pf::CPoint viewStart, viewEnd;
        __EK_POS docStart{}, docEnd{};
        __EK_GREFELEMPOS startPos{}, endPos{};
    };
    bool getWordByPointFixed(int32_t pageNumber, IXEKPage* page, const pf::CRect& pageRect, const pf::CRect& viewRect,
                             pf::CPoint point, WordHit* out);
    // The overlap of [a1, a2] and [b1, b2] counted inclusively; 0 apart.
    static float intersectline(float a1, float a2, float b1, float b2);
    // The index of the hit character's word bounds in the collected
    // characters: the word around hit, by the character classes of word
    // selection. first and last are indexes into chars.
    static void WordAround(const std::vector<FixedTextInfo>& chars, size_t hit, bool hitIsWord, size_t* first,
                           size_t* last);
    // The characters (with tab separators) of the lines crossing the
    // height y, split where the gaps are unusually wide.
    struct LineChars {
        double box[4];
        const wchar_t* text;
        int32_t length;
        const double* rightEdges;
    };
    static std::vector<FixedTextInfo> CollectWordChars(const std::vector<LineChars>& lines, double y);

    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPage(CMKDocPageData* pageData) override;

    IXEKVELMFile* xekFile() const { return _pXEKFile; }
    IXEKDoc* xekDoc() const { return _pXEKDoc; }
    IXEKStructureDoc* structDoc() const { return _pStructDoc; }

private:
    CMKVELMEngine* Engine() const;
    // The cropped box of a page held by the caller; false without one.
    bool CroppedBox(IXEKPage* page, int32_t number, int32_t cropsType, __EK_BOX* out);
    // The page's pixel size at the kit's resolution, from its cropped box.
    bool PixelSize(const __EK_BOX& box, double* width, double* height);
    // The zoom of a render into the descriptor's rectangle at screen scale s.
    static double ZoomOf(const CMKDocPageData& pageData, double s, double width, double height);
    void DrawVideoPlaceholders(IXEKPage* page, CMKDocPageData* pageData, const __EK_BOX& box, const __EK_BOX& area,
                               CMKPageBuffer& buffer, double s);
    void SearchPage(IXEKPage* page, int32_t number, const std::u16string& keyword, pf::CValue& hits);
    // The view factor of the page rectangle in a view; false when either
    // has no size.
    static bool ViewFactor(const pf::CRect& pageRect, const pf::CRect& viewRect, double* factor);
    std::shared_ptr<CMKPageTextObject> SelectToPoint(CMKDocPageData* pageData, pf::CPoint point, bool fromStart);

    IXEKVELMFile* _pXEKFile = nullptr;
    IXEKDoc* _pXEKDoc = nullptr;
    IXEKStructureDoc* _pStructDoc = nullptr;
};
