// The fixed-layout strategy of PDF books, their only one: a page's
// rectangle in page units (the media box cut to the visible box, and
// optionally to the reader's crop rectangles), the conversions between page
// units and the view, the search of one page per call, and the text
// selections handed to the PDF selection geometry. It keeps the pages the kit
// last worked on held, so that a page's draw, its annotation pass, its
// selections and its search fetch it once.
//
// Page units are the page's text space: origin at the visible box's top-left
// corner, y upward, so an upright page spans y from -height to 0. View
// points grow downward from the page rectangle's top-left corner, and one
// factor m, the smaller of page width over view width and page height over
// view height, turns view points into page units. A page or view without
// area has no factor: conversions then answer zero and selections null.
#pragma once

#include "Classes/Kit/Core/PDFHeldPage.h"
#include "Classes/Kit/Engines/Base/DocStrategy.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IDPKDoc;

class CMKPDFFixed : public CMKDocFixed {
public:
    // Characters of context on each side of a search hit.
    static constexpr int kSearchContext = 20;

    // The document is borrowed from the engine.
    CMKPDFFixed(IDPKDoc* doc, int32_t pageCount);

    pf::CRect getPageRectByPageNumber(int32_t cropsType, int32_t page) override;

    // The pages kept held: the page shown and the two a reading view lays
    // out beside it, so that the annotation passes that follow a draw and
    // its neighbours' layout find the draw's fetch.
    static constexpr size_t kHeldPages = 3;

    // The page held: a page kept held when it has this number (it becomes
    // the one used last), else the page fetched now, which takes the place
    // of the page used longest ago; keep false leaves the pages kept as they
    // are (a search walking the book). Null for a page outside the book or
    // one that cannot be had.
    std::shared_ptr<const CMKPDFHeldPage> holdPage(int32_t page, bool keep = true);
    // Lets the pages kept held go: before the document closes.
    void releaseHeldPage();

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
    // The page rectangle of the held page under the current crop type and
    // the factor for the view; false when there is none.
    bool Factor(const CMKPDFHeldPage& page, const pf::CRect& viewRect, pf::CRect* pageRect, double* m) const;
    bool Factor(int32_t page, const pf::CRect& viewRect, pf::CRect* pageRect, double* m);
    // Line selection between two page points.
    std::shared_ptr<CMKPageTextObject> LineBetween(const CMKPDFHeldPage& page, CMKDocPageData* pageData,
                                                   const pf::CRect& pageRect, double m, pf::CPoint from, pf::CPoint to,
                                                   pf::CPoint* start, pf::CPoint* end);

    IDPKDoc* _pdfDoc;
    // Used last first; read and changed under the document lock.
    std::vector<std::shared_ptr<const CMKPDFHeldPage>> _held;
};
