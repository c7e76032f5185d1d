#include "Classes/Kit/Engines/PDF/PDFFixed.h"

#include "Classes/Kit/Core/PDFDocHold.h"
#include "Classes/Kit/Engines/PDF/PDFSelectPage.h"
#include "Engine/PDF/PDFEngine.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int32_t kFixedCropRectangles = 2;
// "..." marks a side of a hit's context that was cut.
constexpr char16_t kFixedEllipsis[] = u"...";
constexpr int32_t kFixedEllipsisLength = 3;

struct FixedPageHold {
    FixedPageHold(IDPKDoc* doc, int32_t number)
        : doc(doc), page(doc != nullptr && number >= 1 ? doc->GetPage(number) : nullptr)
    {
    }
    ~FixedPageHold()
    {
        if (page != nullptr)
            doc->ReleasePage(page, 0);
    }
    FixedPageHold(const FixedPageHold&) = delete;
    FixedPageHold& operator=(const FixedPageHold&) = delete;
    CMKPDFDocHold serial; // taken before the page is, given back after
    IDPKDoc* doc;
    IDPKPage* page;
};

// UTF-16 units of the first count characters of wide text: offsets the
// engine gives in characters point into the platform text in units.
int32_t FixedUnitsOf(const std::wstring_view text, int32_t count)
{
    int32_t units = 0;
    for (int32_t i = 0; i < count && static_cast<size_t>(i) < text.size(); ++i)
        units += static_cast<uint32_t>(text[i]) > 0xFFFF ? 2 : 1;
    return units;
}

pf::CValue FixedHit(const __DPK_SEARCHRESULT& hit, int32_t page, const std::optional<std::u16string>& title)
{
    pf::CValue entry = pf::CValue::Dictionary();
    if (title)
        entry.Set(u"catalogInfo", pf::CValue::Text(*title));
    pf::CValue rects = pf::CValue::Array();
    for (int32_t i = 0; hit.rects != nullptr && i < hit.rectCount; ++i) {
        const DPKRect& r = hit.rects[i];
        rects.Append(pf::CValue::Rect({r.left, r.top, r.right - r.left, r.top - r.bottom}));
    }
    entry.Set(u"rects", rects);
    const std::wstring_view context = hit.text != nullptr ? std::wstring_view(hit.text) : std::wstring_view();
    const int32_t offset = std::clamp<int32_t>(hit.matchOffset, 0, static_cast<int32_t>(context.size()));
    const int32_t length = std::clamp<int32_t>(hit.matchLength, 0, static_cast<int32_t>(context.size()) - offset);
    std::u16string text = pf::FromWide(context);
    int32_t begin = FixedUnitsOf(context, offset);
    const int32_t units = FixedUnitsOf(context.substr(static_cast<size_t>(offset)), length);
    if (hit.matchOffset == CMKPDFFixed::kSearchContext) {
        text.insert(0, kFixedEllipsis);
        begin += kFixedEllipsisLength;
    }
    if (static_cast<int64_t>(context.size()) - offset - length == CMKPDFFixed::kSearchContext)
        text += kFixedEllipsis;
    entry.Set(u"contentText", pf::CValue::Text(std::move(text)));
    entry.Set(u"matchbegin", pf::CValue::Integer(begin));
    entry.Set(u"matchlength", pf::CValue::Integer(units));
    entry.Set(u"page", pf::CValue::TextUTF8(std::to_string(page)));
    return entry;
}

} // namespace

CMKPDFFixed::CMKPDFFixed(IDPKDoc* doc, int32_t pageCount) : _pdfDoc(doc) { setNTotalNumber(pageCount); }

double CMKPDFFixed::visibleHeight(IDPKPage* page)
{
    DPKRect visible;
    if (page == nullptr || page->GetBox(kDPKBoxVisibleSize, &visible) == 0)
        return 0;
    return visible.top - visible.bottom;
}

pf::CRect CMKPDFFixed::getPageBox(IDPKPage* page)
{
    DPKRect media, visible;
    if (page == nullptr || page->GetBox(kDPKBoxMediaRelative, &media) == 0 ||
        page->GetBox(kDPKBoxVisibleSize, &visible) == 0)
        return {};
    // Both boxes are given from the visible box's bottom-left corner; page
    // units start at its top-left corner.
    const double h = visible.top - visible.bottom;
    const pf::CRect crop = pf::MakeRect(visible.left, visible.bottom - h, visible.right - visible.left, h);
    const pf::CRect whole = pf::MakeRect(media.left, std::min(media.bottom, media.top) - h,
                                         std::fabs(media.right - media.left), std::fabs(media.top - media.bottom));
    const pf::CRect box = pf::Intersection(pf::Standardize(whole), crop);
    return pf::IsNull(box) ? pf::CRect() : box;
}

pf::CRect CMKPDFFixed::getPageRectByPageNumber(int32_t cropsType, int32_t page)
{
    if (_pdfDoc == nullptr || page < 1 || page > nTotalNumber())
        return {};
    FixedPageHold hold(_pdfDoc, page);
    if (hold.page == nullptr)
        return {};
    pf::CRect box = getPageBox(hold.page);
    if (cropsType == kFixedCropRectangles) {
        const CMKBookCropsInfo& crops = cropsInfo();
        const pf::CRect& cut = crops.isParityEnabled() && page % 2 == 0 ? crops.rcCropsEven() : crops.rcCropsOdd();
        box = pf::Intersection(box, cut);
        if (pf::IsNull(box))
            box = {};
    }
    return box;
}

void CMKPDFFixed::searchingFor(const pf::CValue& search)
{
    if (_pdfDoc == nullptr)
        return;
    const pf::CValue given = search.Get(u"page");
    // A place before the first page starts at the first.
    const int64_t asked = given.IsNull() ? 1 : given.AsInteger();
    const int32_t total = nTotalNumber();
    const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(asked, 1, std::max(total, 1)));
    const auto advance = [&] {
        if (n < total) {
            search.Set(u"page", pf::CValue::Integer(n + 1));
        } else {
            search.Set(u"page", pf::CValue::Integer(n));
            search.Set(u"isEnd", pf::CValue::Boolean(true));
        }
    };
    FixedPageHold hold(_pdfDoc, n);
    if (hold.page == nullptr) {
        advance();
        return;
    }
    std::optional<std::u16string> title;
    if (docEngineDelegate() != nullptr)
        title = docEngineDelegate()->getCatalogTextByNumber(n);
    const pf::CValue word = search.Get(u"title");
    if (word.TextValue() == nullptr)
        return;
    const std::wstring pattern = pf::ToWide(*word.TextValue());
    __DPK_SEARCHOPTION options;
    options.pattern = pattern.c_str();
    options.context = kSearchContext;
    __DPK_SEARCHRESULT* hits = nullptr;
    int count = 0;
    pf::CValue results = pf::CValue::Array();
    if (!pattern.empty() && hold.page->FindText(&options, &hits, &count) == 1 && hits != nullptr) {
        for (int i = 0; i < count; ++i)
            results.Append(FixedHit(hits[i], n, title));
    }
    advance();
    search.Set(u"searchResultsArray", results);
}

bool CMKPDFFixed::Factor(int32_t page, const pf::CRect& viewRect, pf::CRect* pageRect, double* m)
{
    *pageRect = getPageRectByPageNumber(cropsInfo().eCropsType(), page);
    const double pw = pageRect->size.width, ph = pageRect->size.height;
    const double vw = viewRect.size.width, vh = viewRect.size.height;
    if (!(pw > 0) || !(ph > 0) || !(vw > 0) || !(vh > 0))
        return false;
    *m = std::min(pw / vw, ph / vh);
    return std::isfinite(*m) && *m > 0;
}

pf::CPoint CMKPDFFixed::logicalToDevicePoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page)
{
    pf::CRect r;
    double m = 0;
    if (!Factor(page, viewRect, &r, &m))
        return {};
    return CMKPDFPageToView(point.x, point.y, r, m);
}

pf::CRect CMKPDFFixed::logicalToDeviceRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page)
{
    pf::CRect r;
    double m = 0;
    if (!Factor(page, viewRect, &r, &m))
        return {};
    const pf::CPoint origin = CMKPDFPageToView(rect.origin.x, rect.origin.y, r, m);
    return pf::MakeRect(origin.x, origin.y, rect.size.width / m, rect.size.height / m);
}

pf::CPoint CMKPDFFixed::deviceToLogicalPoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page)
{
    pf::CRect r;
    double m = 0;
    if (!Factor(page, viewRect, &r, &m))
        return {};
    return pf::MakePoint(r.origin.x + point.x * m, static_cast<double>(r.origin.y) + r.size.height - point.y * m);
}

pf::CRect CMKPDFFixed::deviceToLogicalRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page)
{
    pf::CRect r;
    double m = 0;
    if (!Factor(page, viewRect, &r, &m))
        return {};
    return pf::MakeRect(r.origin.x + rect.origin.x * m, r.origin.y + rect.origin.y * m, rect.size.width * m,
                        rect.size.height * m);
}

void CMKPDFFixed::setDocZoomScale(CMKDocPageData* pageData)
{
    if (_pdfDoc == nullptr || pageData == nullptr)
        return;
    pf::CRect r;
    double m = 0;
    if (Factor(pageData->nPageNumber(), pageData->rcPage(), &r, &m))
        pageData->setDDocZoomScale(static_cast<float>(1 / m));
}

std::shared_ptr<CMKPageTextObject> CMKPDFFixed::LineBetween(CMKDocPageData* pageData, const pf::CRect& pageRect,
                                                            double m, pf::CPoint from, pf::CPoint to, pf::CPoint* start,
                                                            pf::CPoint* end)
{
    CMKPDFSelectPage select(_pdfDoc);
    auto result = select.hitTestByLine(pageData->nPageNumber(), pageRect, pageData->rcPage(), m, &from, &to);
    if (start != nullptr)
        *start = from;
    if (end != nullptr)
        *end = to;
    return result;
}

std::shared_ptr<CMKPageTextObject> CMKPDFFixed::hitTestByLine(CMKDocPageData* pageData, pf::CPoint* start,
                                                              pf::CPoint* end)
{
    pf::CRect r;
    double m = 0;
    if (_pdfDoc == nullptr || pageData == nullptr || start == nullptr || end == nullptr ||
        !Factor(pageData->nPageNumber(), pageData->rcPage(), &r, &m))
        return nullptr;
    return LineBetween(pageData, r, m, deviceToLogicalPoint(*start, pageData->rcPage(), pageData->nPageNumber()),
                       deviceToLogicalPoint(*end, pageData->rcPage(), pageData->nPageNumber()), start, end);
}

std::shared_ptr<CMKPageTextObject> CMKPDFFixed::selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint* end)
{
    pf::CRect r;
    double m = 0;
    if (_pdfDoc == nullptr || pageData == nullptr || end == nullptr ||
        !Factor(pageData->nPageNumber(), pageData->rcPage(), &r, &m))
        return nullptr;
    const pf::CPoint corner = pf::MakePoint(r.origin.x, static_cast<double>(r.origin.y) + r.size.height);
    return LineBetween(pageData, r, m, corner, deviceToLogicalPoint(*end, pageData->rcPage(), pageData->nPageNumber()),
                       nullptr, end);
}

std::shared_ptr<CMKPageTextObject> CMKPDFFixed::selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint* start)
{
    pf::CRect r;
    double m = 0;
    if (_pdfDoc == nullptr || pageData == nullptr || start == nullptr ||
        !Factor(pageData->nPageNumber(), pageData->rcPage(), &r, &m))
        return nullptr;
    const pf::CPoint corner = pf::MakePoint(static_cast<double>(r.origin.x) + r.size.width, r.origin.y);
    return LineBetween(pageData, r, m, deviceToLogicalPoint(*start, pageData->rcPage(), pageData->nPageNumber()),
                       corner, start, nullptr);
}

std::shared_ptr<CMKPageTextObject> CMKPDFFixed::getWordByPoint(CMKDocPageData* pageData, pf::CPoint point,
                                                               pf::CPoint* start, pf::CPoint* end, bool isSelectAll)
{
    pf::CRect r;
    double m = 0;
    if (_pdfDoc == nullptr || pageData == nullptr || !Factor(pageData->nPageNumber(), pageData->rcPage(), &r, &m))
        return nullptr;
    const pf::CPoint at = deviceToLogicalPoint(point, pageData->rcPage(), pageData->nPageNumber());
    CMKPDFSelectPage select(_pdfDoc);
    if (isSelectAll)
        return select.getSelectAll(pageData->nPageNumber(), r, pageData->rcPage(), m, at, start, end);
    return select.getWordByPointFixed(pageData->nPageNumber(), r, pageData->rcPage(), m, at, start, end);
}
