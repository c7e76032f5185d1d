/*
 * Fetches one page, works out its box in page units once, and answers crops, draws, text reads and
 * searches from that fetch until the destructor gives it back. When the fetch fails the object
 * stays empty, and those calls return a zero rectangle, false or empty text.
 */
#include "Classes/Kit/Core/PDFHeldPage.h"

#include "Classes/Kit/Core/PDFDocHold.h"
#include "Engine/PDF/PDFEngine.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHeldTextWithLineFeeds = 1;
constexpr int kHeldTextContentOrder = 1;
// What DPKRenderHeldPage answers when the drawing ran.
constexpr int kHeldRenderRan = -1;

} // namespace

CMKPDFHeldPage::CMKPDFHeldPage(IDPKDoc* doc, int32_t number) : _doc(doc), _number(number)
{
    if (doc == nullptr || number < 1)
        return;
    const CMKPDFDocHold serial;
    _page = doc->GetPage(number);
    DPKRect media, visible;
    if (_page == nullptr || _page->GetBox(kDPKBoxVisibleSize, &visible) == 0)
        return;
    const double h = visible.top - visible.bottom;
    // Stored before the media box is read, so a page without a readable media box still has its
    // height while its box stays zero.
    _visibleHeight = h;
    if (_page->GetBox(kDPKBoxMediaRelative, &media) == 0)
        return;
    // Both boxes are given from the visible box's bottom-left corner; page
    // units start at its top-left corner.
    const pf::CRect crop = pf::MakeRect(visible.left, visible.bottom - h, visible.right - visible.left, h);
    // Subtracting h moves y = 0 from the bottom edge to the top. With a visible box from 0 to 800
    // and a media box from -10 to 810, this spans -810 to 10 and the cut below leaves -800 to 0.
    const pf::CRect whole = pf::MakeRect(media.left, std::min(media.bottom, media.top) - h,
                                         std::fabs(media.right - media.left), std::fabs(media.top - media.bottom));
    const pf::CRect box = pf::Intersection(pf::Standardize(whole), crop);
    _box = pf::IsNull(box) ? pf::CRect() : box;
}

CMKPDFHeldPage::~CMKPDFHeldPage()
{
    if (_page == nullptr)
        return;
    // An empty hold has returned by now, so it neither takes the lock nor touches _doc, which may
    // be null in that case.
    const CMKPDFDocHold serial;
    _doc->ReleasePage(_page, 0);
}

pf::CRect CMKPDFHeldPage::Rect(int32_t cropsType, const CMKBookCropsInfo& crops) const
{
    if (cropsType != kCropRectangles)
        return _box;
    // With parity off the odd rectangle serves even pages too.
    const pf::CRect& cut = crops.isParityEnabled() && _number % 2 == 0 ? crops.rcCropsEven() : crops.rcCropsOdd();
    const pf::CRect box = pf::Intersection(_box, cut);
    return pf::IsNull(box) ? pf::CRect() : box;
}

bool CMKPDFHeldPage::Render(const DPKRenderRequest& request) const
{
    return _page != nullptr && DPKRenderHeldPage(*_doc, *_page, request) == kHeldRenderRan;
}

std::wstring CMKPDFHeldPage::Text() const
{
    const wchar_t* chars = nullptr;
    int length = 0;
    if (_page == nullptr || _page->GetTextSpan(&chars, &length, kHeldTextWithLineFeeds, kHeldTextContentOrder) == 0 ||
        chars == nullptr || length < 1)
        return {};
    return std::wstring(chars, static_cast<size_t>(length));
}

bool CMKPDFHeldPage::Find(const __DPK_SEARCHOPTION& options, __DPK_SEARCHRESULT** hits, int* count) const
{
    *hits = nullptr;
    *count = 0;
    return _page != nullptr && _page->FindText(&options, hits, count) == 1;
}
