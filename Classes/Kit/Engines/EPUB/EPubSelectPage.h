// Selection geometry of EPUB pages: the word under a point, the whole page
// and the text between two points, read from the laid-out VELM page through
// its distiller and its text lines. View points map to page points (the
// page's document units) through the page rectangle and the scale s, the
// smaller of the page rectangle's and the view's width and height ratios.
// One object serves one request.
#pragma once

#include "Classes/Kit/Core/PageObject.h"
#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <memory>

class IEPKBook;
class IXEKPageDistiller;
struct __EK_POS;

class CMKEPubSelectPage {
public:
    // The book is borrowed; chapters count from 1.
    CMKEPubSelectPage(IEPKBook* book, int32_t chapter) : _erkBook(book), nChapter(chapter) {}

    // The word under the view point on page `page` of the chapter (from 1);
    // null on white space, off text or when nothing is found. The out points
    // get the view points of the word's first and last character.
    std::shared_ptr<CMKPageTextObject> getWordByPointFixed(int32_t page, const pf::CRect& pageRect,
                                                           const pf::CRect& viewRect, pf::CPoint point,
                                                           pf::CPoint* start, pf::CPoint* end);
    // Everything on the page: from the top-left corner of its first line to
    // the bottom-right corner of its last.
    std::shared_ptr<CMKPageTextObject> getSelectAll(int32_t page, const pf::CRect& pageRect, const pf::CRect& viewRect,
                                                    pf::CPoint* start, pf::CPoint* end);
    // The text flowing between two view points; the out points get them
    // back as the page maps them.
    std::shared_ptr<CMKPageTextObject> hitTestByLine(int32_t page, const pf::CRect& pageRect, const pf::CRect& viewRect,
                                                     pf::CPoint fromStart, pf::CPoint fromEnd, pf::CPoint* start,
                                                     pf::CPoint* end);

    // The text and its boxes (as view rectangles) between two page points;
    // null when the distiller fails.
    static std::shared_ptr<CMKPageTextObject> getTextInfo(IXEKPageDistiller* distiller, const pf::CRect& pageRect,
                                                          float scale, const __EK_POS& start, const __EK_POS& end);

private:
    IEPKBook* _erkBook;
    int32_t nChapter;
};
