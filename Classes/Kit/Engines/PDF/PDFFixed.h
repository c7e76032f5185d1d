// The fixed-layout strategy of PDF books, their only one: a page's
// rectangle in page units (the media box cut to the visible box, and
// optionally to the reader's crop rectangles), the conversions between page
// units and the view, the search of one page per call, and the text
// selections handed to the PDF selection geometry.
//
// Page units are the page's text space: origin at the visible box's top-left
// corner, y upward, so an upright page spans y from -height to 0. View
// points grow downward from the page rectangle's top-left corner, and one
// factor m, the smaller of page width over view width and page height over
// view height, turns view points into page units. A page or view without
// area has no factor: conversions then answer zero and selections null.
#pragma once

#include "Classes/Kit/Engines/Base/DocStrategy.h"

#include <cstdint>
#include <memory>

class IDPKDoc;
class IDPKPage;

class CMKPDFFixed : public CMKDocFixed {
public:
    // Characters of context on each side of a search hit.
    static constexpr int kSearchContext = 20;

    // The document is borrowed from the engine.
    CMKPDFFixed(IDPKDoc* doc, int32_t pageCount);

    pf::CRect getPageRectByPageNumber(int32_t cropsType, int32_t page) override;
    // The media box cut to the visible box, in page units; the zero
    // rectangle when either cannot be read.
    static pf::CRect getPageBox(IDPKPage* page);
    // The height of the page's visible box (turned by its rotation): page
    // units go from the box's top edge, render requests from its bottom.
    static double visibleHeight(IDPKPage* page);

    // One page per call; see the kit's search dictionary.
    void searchingFor(const pf::CValue& search) override;

    // Selections on the page of the descriptor; points in view points.
    std::shared_ptr<CMKPageTextObject> hitTestByLine(CMKDocPageData* pageData, pf::CPoint* start, pf::CPoint* end);
    std::shared_ptr<CMKPageTextObject> selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint* end);
    std::shared_ptr<CMKPageTextObject> selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint* start);
    using CMKDocStrategy::hitTestByLine;
    using CMKDocStrategy::selectTextFromPageStart;
    using CMKDocStrategy::selectTextToPageEnd;
    std::shared_ptr<CMKPageTextObject> getWordByPoint(CMKDocPageData* pageData, pf::CPoint point, pf::CPoint* start,
                                                      pf::CPoint* end, bool isSelectAll) override;

    pf::CPoint logicalToDevicePoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page) override;
    pf::CRect logicalToDeviceRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page) override;
    pf::CPoint deviceToLogicalPoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page) override;
    pf::CRect deviceToLogicalRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page) override;

    // The descriptor's zoom becomes view points per page unit; unchanged
    // for a page or view without area.
    void setDocZoomScale(CMKDocPageData* pageData) override;
    using CMKDocStrategy::setDocZoomScale;

    IDPKDoc* pdfDoc() const { return _pdfDoc; }

private:
    // The page rectangle of the page under the current crop type and the
    // factor for the view; false when there is none.
    bool Factor(int32_t page, const pf::CRect& viewRect, pf::CRect* pageRect, double* m);
    // Line selection between two page points.
    std::shared_ptr<CMKPageTextObject> LineBetween(CMKDocPageData* pageData, const pf::CRect& pageRect, double m,
                                                   pf::CPoint from, pf::CPoint to, pf::CPoint* start, pf::CPoint* end);

    IDPKDoc* _pdfDoc;
};
