/*
 * Pure arithmetic for the bookshelf, without state: callers pass the device kind and orientation
 * each time. A cover's size comes from coverSize and is then handed to bodyFrame, which centres it
 * in its column and stands it on the shelf.
 */
#include "Classes/BookManager/BookShelfLayout.h"

#include <cmath>

namespace BookShelfLayout {

namespace {
// Rounds up in whole numbers: 10 books at 3 a shelf give 12 / 3 = 4.
int CeilDiv(int n, int k) { return (n + k - 1) / k; }
} // namespace

// The minimum meets the formula without a jump: on a phone 8 books give 5 rows, 9 give 3 + 2 = 5
// and 10 give 6. A negative count is treated as 0.
int numberOfRows(int books, bool tablet, bool landscape)
{
    const int n = books < 0 ? 0 : books;
    if (!tablet) {
        return n < 9 ? 5 : CeilDiv(n, 3) + 2;
    }
    if (!landscape) {
        return n < 16 ? 7 : CeilDiv(n, 4) + 3;
    }
    return n < 15 ? 7 : CeilDiv(n, 5) + 4;
}

int booksPerRow(bool tablet, bool landscape)
{
    if (landscape) {
        return 5;
    }
    return tablet ? 4 : 3;
}

pf::CSize coverSize(pf::CSize picture, bool tablet)
{
    const double maxW = tablet ? kTabletCoverWidth : kPhoneCoverWidth;
    const double maxH = tablet ? kTabletCoverHeight : kPhoneCoverHeight;
    const double w0 = picture.width, h0 = picture.height;
    // The rule divides by a side: a cover that could not be read (or reads
    // as nothing) takes the slot.
    if (!(w0 > 0) || !(h0 > 0) || !std::isfinite(w0) || !std::isfinite(h0)) {
        return pf::MakeSize(maxW, maxH);
    }
    if (h0 > w0) {
        // A 300 x 400 picture on a tablet becomes 300 * 160 / 400 = 120 wide and 160 high.
        return pf::MakeSize(w0 * maxH / h0, maxH);
    }
    return pf::MakeSize(maxW, h0 * maxW / w0);
}

pf::CRect bodyFrame(int column, pf::CSize size, bool tablet, bool landscape)
{
    const double w = size.width, h = size.height;
    double x = 0, y = 0;
    if (landscape) {
        x = (185 - w) / 2 + column * 185 + 52;
        y = 198 - h;
    } else if (tablet) {
        x = (166 - w) / 2 + column * 166 + 52;
        y = 198 - h;
    } else {
        x = (66 - w) / 2 + column * 92 + 30;
        y = 106 - h;
    }
    // A 120 x 160 cover in column 1 of an upright tablet gets x = 23 + 166 + 52 = 241 and y = 198
    // - 160 = 38.
    return pf::MakeRect(std::trunc(x), std::trunc(y), w, h);
}

pf::CEdgeInsets contentInsets(bool tablet, bool landscape, double screenHeight)
{
    if (tablet) {
        return pf::CEdgeInsets{-389, 0, landscape ? -800.0f : -544.0f, 0};
    }
    return pf::CEdgeInsets{-401, 0, std::fabs(screenHeight - 568) < 1e-6 ? -32.0f : -120.0f, 0};
}

pf::CPoint firstContentOffset(bool tablet) { return pf::MakePoint(0, tablet ? 532 : 500); }

} // namespace BookShelfLayout
