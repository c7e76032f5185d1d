// A page of a PDF book as the kit holds it: fetched from the document once
// and given back when its last holder lets it go, so that the page's draw,
// the annotation pass over it, its selections and its search all use the one
// fetch. It keeps what is asked of the page again and again (its box in page
// units and the height render requests start from) and draws, reads and
// searches the page.
//
// Page units are the page's text space: origin at the visible box's top-left
// corner, y upward (see PDFFixed.h).
//
// The fetch and the release take the document lock (CMKPDFDocHold)
// themselves; every other call is made by a thread that holds it. A hold
// must be let go before its book closes.
#pragma once

#include "Classes/Kit/Core/BookCropsInfo.h"
#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <string>

class IDPKDoc;
class IDPKPage;
struct DPKRenderRequest;
struct __DPK_SEARCHOPTION;
struct __DPK_SEARCHRESULT;

class CMKPDFHeldPage {
public:
    // Crop type that cuts the page to the reader's crop rectangles.
    static constexpr int32_t kCropRectangles = 2;

    // Page number (from 1) of the document; empty when it cannot be had.
    CMKPDFHeldPage(IDPKDoc* doc, int32_t number);
    ~CMKPDFHeldPage();
    CMKPDFHeldPage(const CMKPDFHeldPage&) = delete;
    CMKPDFHeldPage& operator=(const CMKPDFHeldPage&) = delete;

    explicit operator bool() const { return _page != nullptr; }
    int32_t Number() const { return _number; }
    // The engine's page, for what the hold does not answer itself.
    IDPKPage* Page() const { return _page; }

    // The media box cut to the visible box, in page units; the zero
    // rectangle when either cannot be read.
    const pf::CRect& Box() const { return _box; }
    // The box under a crop type: type 2 cuts it to the crop rectangle of
    // the page's parity (the zero rectangle when they do not meet); the
    // other types leave it whole.
    pf::CRect Rect(int32_t cropsType, const CMKBookCropsInfo& crops) const;
    // The height of the visible box (turned by the page's rotation): page
    // units start at its top edge, render requests at its bottom edge.
    double VisibleHeight() const { return _visibleHeight; }

    // Draws the request on this page, its scales in target pixels per page
    // unit; true when the drawing ran.
    bool Render(const DPKRenderRequest& request) const;
    // The page's text in content order, lines ended by line feeds; empty
    // for a page without text.
    std::wstring Text() const;
    // The hits of a search on the page (the page owns them until its next
    // search); false when the page could not be searched.
    bool Find(const __DPK_SEARCHOPTION& options, __DPK_SEARCHRESULT** hits, int* count) const;

private:
    IDPKDoc* _doc;
    int32_t _number;
    IDPKPage* _page = nullptr;
    pf::CRect _box;
    double _visibleHeight = 0;
};
