/*
 * Supplies shared defaults for the strategies and the fixed layout's mapping between document
 * units and view points. The fixed conversions all go through Scale, which asks for the cropped
 * page rectangle anew on each call and derives one factor from it. Going to the device subtracts
 * the page origin and divides by the factor; coming back multiplies and adds the origin again, so
 * the two directions undo each other. If Scale answers false, they return a zero point or
 * rectangle.
 */
#include "Classes/Kit/Engines/Base/DocStrategy.h"

#include <algorithm>
#include <cmath>

bool CMKDocStrategy::canPageNext(CMKDocPageData* pageData)
{
    return pageData != nullptr && pageData->nPageNumber() <= m_nTotalNumber;
}

bool CMKDocStrategy::canPagePrevious(CMKDocPageData* pageData)
{
    return pageData != nullptr && pageData->nPageNumber() > 1;
}

pf::CPoint CMKDocStrategy::logicalToDevicePoint(pf::CPoint, const pf::CRect&, int32_t) { return {}; }

pf::CRect CMKDocStrategy::logicalToDeviceRect(const pf::CRect&, const pf::CRect&, int32_t) { return {}; }

pf::CPoint CMKDocStrategy::deviceToLogicalPoint(pf::CPoint, const pf::CRect&, int32_t) { return {}; }

pf::CRect CMKDocStrategy::deviceToLogicalRect(const pf::CRect&, const pf::CRect&, int32_t) { return {}; }

std::shared_ptr<CMKPageTextObject> CMKDocStrategy::mergeTextInfo(const std::shared_ptr<CMKPageTextObject>& a,
                                                                 const std::shared_ptr<CMKPageTextObject>& b)
{
    auto merged = std::make_shared<CMKPageTextObject>();
    // The rectangle list is there but empty: no rectangles are taken over from a or b.
    merged->setTextRectArray(std::make_shared<std::vector<pf::CRect>>());
    const std::u16string* first = a != nullptr && a->strContent() != nullptr ? a->strContent().get() : nullptr;
    const std::u16string* second = b != nullptr && b->strContent() != nullptr ? b->strContent().get() : nullptr;
    // The second argument's text comes first: a with "cd" and b with "ab" give "abcd". If either
    // side is null or empty, no text is set, though the object is still returned.
    if (first != nullptr && second != nullptr && !first->empty() && !second->empty())
        merged->setStrContent(std::make_shared<std::u16string>(*second + *first));
    return merged;
}

// The factor is document units per view point. A 600 x 800 page in a 300 x 400 view gives min(2,
// 2) = 2; with the page origin at (50, 20), the document point (150, 120) maps to (50, 50) in the
// view.
bool CMKDocFixed::Scale(const pf::CRect& viewRect, int32_t page, pf::CRect* pageRect, double* factor)
{
    *pageRect = getPageRectByPageNumber(_cropsInfo.eCropsType(), page);
    const double pw = std::fabs(pageRect->size.width), ph = std::fabs(pageRect->size.height);
    const double vw = std::fabs(viewRect.size.width), vh = std::fabs(viewRect.size.height);
    // Written as negated comparisons so that a NaN size is refused along with a zero one, before
    // the divisions.
    if (!(pw > 0) || !(ph > 0) || !(vw > 0) || !(vh > 0))
        return false;
    *factor = std::min(pw / vw, ph / vh);
    return std::isfinite(*factor) && *factor > 0;
}

pf::CPoint CMKDocFixed::logicalToDevicePoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page)
{
    pf::CRect r;
    double m = 0;
    if (!Scale(viewRect, page, &r, &m))
        return {};
    return pf::MakePoint((point.x - r.origin.x) / m, (point.y - r.origin.y) / m);
}

pf::CRect CMKDocFixed::logicalToDeviceRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page)
{
    pf::CRect r;
    double m = 0;
    if (!Scale(viewRect, page, &r, &m))
        return {};
    // Only the origin is shifted by the page origin; width and height are distances, so they are
    // just scaled and keep their sign.
    return pf::MakeRect((rect.origin.x - r.origin.x) / m, (rect.origin.y - r.origin.y) / m, rect.size.width / m,
                        rect.size.height / m);
}

pf::CPoint CMKDocFixed::deviceToLogicalPoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page)
{
    pf::CRect r;
    double m = 0;
    if (!Scale(viewRect, page, &r, &m))
        return {};
    return pf::MakePoint(r.origin.x + point.x * m, r.origin.y + point.y * m);
}

pf::CRect CMKDocFixed::deviceToLogicalRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page)
{
    pf::CRect r;
    double m = 0;
    if (!Scale(viewRect, page, &r, &m))
        return {};
    return pf::MakeRect(r.origin.x + rect.origin.x * m, r.origin.y + rect.origin.y * m, rect.size.width * m,
                        rect.size.height * m);
}
