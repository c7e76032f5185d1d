/*
 * Ties a PDF page's own coordinates to the view and runs search and text selection on top of that
 * link. Conversions and selections fetch the page through holdPage, let Factor derive its
 * rectangle and the scale m, then work from those two values. Selections turn view points into
 * page points, hand them to CMKPDFSelectPage and return adjusted ends to the caller. Search walks
 * the book one page per call, keeping its place in the caller's dictionary. The short list of held
 * pages is the shared state, guarded by CMKPDFDocHold, and it has to be emptied before the
 * document closes.
 */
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

// "..." marks a side of a hit's context that was cut.
constexpr char16_t kFixedEllipsis[] = u"...";
// Must equal the length of kFixedEllipsis, because FixedHit moves the match start by this amount
// when it puts the dots in front.
constexpr int32_t kFixedEllipsisLength = 3;

// UTF-16 units of the first count characters of wide text: offsets the
// engine gives in characters point into the platform text in units.
int32_t FixedUnitsOf(const std::wstring_view text, int32_t count)
{
    // Where wchar_t has 32 bits, a character above 0xFFFF takes two UTF-16 units: for 'a', an
    // emoji and 'b', a count of 2 gives 3 units. A count past the end stops at the end.
    int32_t units = 0;
    for (int32_t i = 0; i < count && static_cast<size_t>(i) < text.size(); ++i)
        units += static_cast<uint32_t>(text[i]) > 0xFFFF ? 2 : 1;
    return units;
}

// A view point of the page as page units, for the page rectangle r and the
// factor m.
pf::CPoint FixedViewToPage(pf::CPoint point, const pf::CRect& r, double m)
{
    // The y axis flips here: the page's top edge is origin.y + height. With r at (0, -800) sized
    // 600 x 800 and m = 2, view point (10, 20) becomes (20, -40).
    return pf::MakePoint(r.origin.x + point.x * m, static_cast<double>(r.origin.y) + r.size.height - point.y * m);
}

pf::CValue FixedHit(const __DPK_SEARCHRESULT& hit, int32_t page, const std::optional<std::u16string>& title)
{
    pf::CValue entry = pf::CValue::Dictionary();
    if (title)
        entry.Set(u"catalogInfo", pf::CValue::Text(*title));
    pf::CValue rects = pf::CValue::Array();
    for (int32_t i = 0; hit.rects != nullptr && i < hit.rectCount; ++i) {
        const DPKRect& r = hit.rects[i];
        // The origin is the top edge and the height runs down from it, so top -100 and bottom -112
        // give y -100 and height 12. logicalToDeviceRect expects this form.
        rects.Append(pf::CValue::Rect({r.left, r.top, r.right - r.left, r.top - r.bottom}));
    }
    entry.Set(u"rects", rects);
    const std::wstring_view context = hit.text != nullptr ? std::wstring_view(hit.text) : std::wstring_view();
    // The offset is clamped first because the room left for the length depends on it; together
    // they keep substr below within the text. With 30 characters, offset 25 and length 10 become
    // 25 and 5.
    const int32_t offset = std::clamp<int32_t>(hit.matchOffset, 0, static_cast<int32_t>(context.size()));
    const int32_t length = std::clamp<int32_t>(hit.matchLength, 0, static_cast<int32_t>(context.size()) - offset);
    std::u16string text = pf::FromWide(context);
    int32_t begin = FixedUnitsOf(context, offset);
    const int32_t units = FixedUnitsOf(context.substr(static_cast<size_t>(offset)), length);
    // A full 20 characters before the match is taken to mean that the text was cut there; fewer
    // means it began within reach. The dots then shift the match start, for example from 20 to 23.
    if (hit.matchOffset == CMKPDFFixed::kSearchContext) {
        text.insert(0, kFixedEllipsis);
        begin += kFixedEllipsisLength;
    }
    // The same test for the tail: 45 characters with offset 20 and length 5 leave 20, so dots
    // follow. They stand after the match and move no offset.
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

std::shared_ptr<const CMKPDFHeldPage> CMKPDFFixed::holdPage(int32_t page, bool keep)
{
    if (_pdfDoc == nullptr || page < 1 || page > nTotalNumber())
        return nullptr;
    // Selections and search already hold this when they call here, so it has to nest on one
    // thread.
    const CMKPDFDocHold serial;
    const auto at =
        std::find_if(_held.begin(), _held.end(), [page](const auto& held) { return held->Number() == page; });
    if (at != _held.end() && !keep)
        return *at;
    if (at != _held.end()) {
        // Moves the found page to the front and keeps the order of the rest: a, b, c with c asked
        // for becomes c, a, b.
        std::rotate(_held.begin(), at, at + 1);
        return _held.front();
    }
    auto held = std::make_shared<const CMKPDFHeldPage>(_pdfDoc, page);
    // A failed fetch is not stored, so a later call tries again and no kept page is lost to it.
    if (!*held)
        return nullptr;
    if (keep) {
        // Dropping the last entry releases only this list's share; a caller still holding that
        // page keeps it alive.
        if (_held.size() == kHeldPages)
            _held.pop_back();
        _held.insert(_held.begin(), held);
    }
    return held;
}

void CMKPDFFixed::releaseHeldPage()
{
    const CMKPDFDocHold serial;
    _held.clear();
}

pf::CRect CMKPDFFixed::getPageRectByPageNumber(int32_t cropsType, int32_t page)
{
    const std::shared_ptr<const CMKPDFHeldPage> held = holdPage(page);
    return held != nullptr ? held->Rect(cropsType, cropsInfo()) : pf::CRect();
}

// The dictionary is both input and output: page and title are read, then page is moved on and the
// hits are stored in searchResultsArray. On the last page, page stays and isEnd is set.
void CMKPDFFixed::searchingFor(const pf::CValue& search)
{
    if (_pdfDoc == nullptr)
        return;
    const pf::CValue given = search.Get(u"page");
    // A place before the first page starts at the first.
    const int64_t asked = given.IsNull() ? 1 : given.AsInteger();
    const int32_t total = nTotalNumber();
    // The inner max keeps the clamp's bounds in order when the book has no pages. In a book of 10,
    // a request for page 12 searches page 10 and ends.
    const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(asked, 1, std::max(total, 1)));
    const auto advance = [&] {
        if (n < total) {
            search.Set(u"page", pf::CValue::Integer(n + 1));
        } else {
            search.Set(u"page", pf::CValue::Integer(n));
            search.Set(u"isEnd", pf::CValue::Boolean(true));
        }
    };
    const CMKPDFDocHold serial;
    const std::shared_ptr<const CMKPDFHeldPage> held = holdPage(n, false);
    if (held == nullptr) {
        // A page that cannot be had is stepped over, so the walk still reaches the end of the
        // book.
        advance();
        return;
    }
    std::optional<std::u16string> title;
    if (docEngineDelegate() != nullptr)
        title = docEngineDelegate()->getCatalogTextByNumber(n);
    const pf::CValue word = search.Get(u"title");
    if (word.TextValue() == nullptr)
        return;
    // Has to outlive the Find call, since options.pattern points into its buffer.
    const std::wstring pattern = pf::ToWide(*word.TextValue());
    __DPK_SEARCHOPTION options;
    options.pattern = pattern.c_str();
    options.context = kSearchContext;
    __DPK_SEARCHRESULT* hits = nullptr;
    int count = 0;
    pf::CValue results = pf::CValue::Array();
    // An empty pattern never reaches Find; it yields an empty result array and the walk still
    // advances.
    if (!pattern.empty() && held->Find(options, &hits, &count) && hits != nullptr) {
        for (int i = 0; i < count; ++i)
            results.Append(FixedHit(hits[i], n, title));
    }
    advance();
    search.Set(u"searchResultsArray", results);
}

bool CMKPDFFixed::Factor(const CMKPDFHeldPage& page, const pf::CRect& viewRect, pf::CRect* pageRect, double* m) const
{
    *pageRect = page.Rect(cropsInfo().eCropsType(), cropsInfo());
    const double pw = pageRect->size.width, ph = pageRect->size.height;
    const double vw = viewRect.size.width, vh = viewRect.size.height;
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes,
    // before the divisions below. A 600 x 800 page in a 300 x 200 view gives ratios 2 and 4, so m
    // is 2.
    if (!(pw > 0) || !(ph > 0) || !(vw > 0) || !(vh > 0))
        return false;
    *m = std::min(pw / vw, ph / vh);
    // Callers divide by m, so a ratio that overflowed or sank to zero must not get through.
    return std::isfinite(*m) && *m > 0;
}

bool CMKPDFFixed::Factor(int32_t page, const pf::CRect& viewRect, pf::CRect* pageRect, double* m)
{
    const std::shared_ptr<const CMKPDFHeldPage> held = holdPage(page);
    *pageRect = {};
    return held != nullptr && Factor(*held, viewRect, pageRect, m);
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
    // Only the origin goes through the axis flip; the sizes are just scaled, so the rectangle's
    // origin must be its top-left corner. With m = 2, 100 x 12 becomes 50 x 6.
    return pf::MakeRect(origin.x, origin.y, rect.size.width / m, rect.size.height / m);
}

pf::CPoint CMKPDFFixed::deviceToLogicalPoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page)
{
    pf::CRect r;
    double m = 0;
    if (!Factor(page, viewRect, &r, &m))
        return {};
    return FixedViewToPage(point, r, m);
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
    // m is page units per view point and the zoom is its inverse: m = 2 stores 0.5.
    if (Factor(pageData->nPageNumber(), pageData->rcPage(), &r, &m))
        pageData->setDDocZoomScale(static_cast<float>(1 / m));
}

std::shared_ptr<CMKPageTextObject> CMKPDFFixed::LineBetween(const CMKPDFHeldPage& page, CMKDocPageData* pageData,
                                                            const pf::CRect& pageRect, double m, pf::CPoint from,
                                                            pf::CPoint to, pf::CPoint* start, pf::CPoint* end)
{
    // from and to are local copies that the hit test may change. The changed values are handed out
    // even when the result is null; a null start or end marks a side the caller does not want
    // back.
    auto result = CMKPDFSelectPage::hitTestByLine(page, pageRect, pageData->rcPage(), m, &from, &to);
    if (start != nullptr)
        *start = from;
    if (end != nullptr)
        *end = to;
    return result;
}

std::shared_ptr<CMKPageTextObject> CMKPDFFixed::hitTestByLine(CMKDocPageData* pageData, pf::CPoint* start,
                                                              pf::CPoint* end)
{
    if (_pdfDoc == nullptr || pageData == nullptr || start == nullptr || end == nullptr)
        return nullptr;
    const CMKPDFDocHold serial;
    const std::shared_ptr<const CMKPDFHeldPage> held = holdPage(pageData->nPageNumber());
    pf::CRect r;
    double m = 0;
    if (held == nullptr || !Factor(*held, pageData->rcPage(), &r, &m))
        return nullptr;
    return LineBetween(*held, pageData, r, m, FixedViewToPage(*start, r, m), FixedViewToPage(*end, r, m), start, end);
}

std::shared_ptr<CMKPageTextObject> CMKPDFFixed::selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint* end)
{
    if (_pdfDoc == nullptr || pageData == nullptr || end == nullptr)
        return nullptr;
    const CMKPDFDocHold serial;
    const std::shared_ptr<const CMKPDFHeldPage> held = holdPage(pageData->nPageNumber());
    pf::CRect r;
    double m = 0;
    if (held == nullptr || !Factor(*held, pageData->rcPage(), &r, &m))
        return nullptr;
    // The top-left corner in page units, the same point that view point (0, 0) converts to.
    const pf::CPoint corner = pf::MakePoint(r.origin.x, static_cast<double>(r.origin.y) + r.size.height);
    return LineBetween(*held, pageData, r, m, corner, FixedViewToPage(*end, r, m), nullptr, end);
}

std::shared_ptr<CMKPageTextObject> CMKPDFFixed::selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint* start)
{
    if (_pdfDoc == nullptr || pageData == nullptr || start == nullptr)
        return nullptr;
    const CMKPDFDocHold serial;
    const std::shared_ptr<const CMKPDFHeldPage> held = holdPage(pageData->nPageNumber());
    pf::CRect r;
    double m = 0;
    if (held == nullptr || !Factor(*held, pageData->rcPage(), &r, &m))
        return nullptr;
    // The bottom-right corner: y grows upward in page units, so origin.y is the lower edge.
    const pf::CPoint corner = pf::MakePoint(static_cast<double>(r.origin.x) + r.size.width, r.origin.y);
    return LineBetween(*held, pageData, r, m, FixedViewToPage(*start, r, m), corner, start, nullptr);
}

std::shared_ptr<CMKPageTextObject> CMKPDFFixed::getWordByPoint(CMKDocPageData* pageData, pf::CPoint point,
                                                               pf::CPoint* start, pf::CPoint* end, bool isSelectAll)
{
    if (_pdfDoc == nullptr || pageData == nullptr)
        return nullptr;
    // Held across both the fetch and the selection, so the page's text is read under the same
    // hold.
    const CMKPDFDocHold serial;
    const std::shared_ptr<const CMKPDFHeldPage> held = holdPage(pageData->nPageNumber());
    pf::CRect r;
    double m = 0;
    if (held == nullptr || !Factor(*held, pageData->rcPage(), &r, &m))
        return nullptr;
    const pf::CPoint at = FixedViewToPage(point, r, m);
    if (isSelectAll)
        return CMKPDFSelectPage::getSelectAll(*held, r, pageData->rcPage(), m, at, start, end);
    return CMKPDFSelectPage::getWordByPointFixed(*held, r, pageData->rcPage(), m, at, start, end);
}
