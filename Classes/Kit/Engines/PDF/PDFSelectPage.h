// Selection geometry of PDF pages: the word under a point, the whole page
// and the text between two points, through the page's text interfaces.
// Points arrive in page units (the page's text space: origin at the visible
// box's top-left corner, y upward) and leave as view points, where y grows
// downward; s is the page units per view point. The page is one the caller
// holds, under the document lock.
#pragma once

#include "Classes/Kit/Core/PageObject.h"
#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMKPDFHeldPage;
class IDPKPage;
struct __DPK_IRECT;

class CMKPDFSelectPage {
public:
    // The word under the page point; null on white space, off text or when
    // nothing is found. The out points get the view points of the word's
    // first and last character.
    static std::shared_ptr<CMKPageTextObject> getWordByPointFixed(const CMKPDFHeldPage& page, const pf::CRect& pageRect,
                                                                  const pf::CRect& viewRect, double scale,
                                                                  pf::CPoint point, pf::CPoint* start, pf::CPoint* end);
    // Everything on the page; the point is not used.
    static std::shared_ptr<CMKPageTextObject> getSelectAll(const CMKPDFHeldPage& page, const pf::CRect& pageRect,
                                                           const pf::CRect& viewRect, double scale, pf::CPoint point,
                                                           pf::CPoint* start, pf::CPoint* end);
    // The text flowing from *start to *end (page units in, view points out:
    // both are overwritten once the page is there, found or not).
    static std::shared_ptr<CMKPageTextObject> hitTestByLine(const CMKPDFHeldPage& page, const pf::CRect& pageRect,
                                                            const pf::CRect& viewRect, double scale, pf::CPoint* start,
                                                            pf::CPoint* end);

    // The overlap of the closed intervals [a1, a2] and [b1, b2] counted
    // with both ends (so touching ends overlap by 1); 0 when apart.
    static float intersectline(float a1, float a2, float b1, float b2);

private:
    static std::shared_ptr<CMKPageTextObject> Select(IDPKPage* page, int x1, int y1, int x2, int y2, int mode,
                                                     const pf::CRect& pageRect, double scale);
    // The page's character cells on the line of the hit rectangle, with
    // word gaps marked; the best scoring cell's index in *hit.
    static std::vector<FixedTextInfo> LineCells(IDPKPage* page, const __DPK_IRECT& hitRect, size_t* hit);
};

// The view point of a page point of a PDF page.
pf::CPoint CMKPDFPageToView(double x, double y, const pf::CRect& pageRect, double scale);
