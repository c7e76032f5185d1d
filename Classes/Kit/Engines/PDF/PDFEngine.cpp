/*
 * Opens a PDF into one document and serves page images, sizes, positions, the catalog and
 * annotations from it. Page work goes through the fixed strategy, which hands out held pages, and
 * _currentStrategy is a bare pointer to the object _fixed owns. Document calls that can meet other
 * threads run under CMKPDFDocHold; methods holding it call others that take it again, so it must
 * allow nesting on one thread. Closing first ends the catalog threads, then releases pages,
 * document and file in that order.
 */
#include "Classes/Kit/Engines/PDF/PDFEngine.h"

#include "Classes/Annotation/PDFAnnotation.h"
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/PDFDocHold.h"
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/PDF/PDFCatalog.h"
#include "Engine/PDF/PDFEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPdfCharsetAnsi = 0;
constexpr int kPdfCharsetGB = 134;
// The charsets the GB default font stands for when the book opens: GB,
// Shift-JIS, Johab and Big5.
constexpr int kPdfOpenGBCharsets[] = {134, 128, 130, 136};
constexpr double kPdfGamma = 1.0;

// A double as a whole number of pixels, or 0 for none.
int PdfWhole(double v)
{
    // The negated comparison also catches NaN, and the upper bound keeps the cast within int.
    // Fractions are dropped, so 449.9 becomes 449 and 0.9 becomes 0, which callers treat as
    // nothing to draw.
    if (!(v > 0) || !std::isfinite(v) || v >= 2147483647.0)
        return 0;
    return static_cast<int>(v);
}

} // namespace

CMKPDFEngine::CMKPDFEngine() = default;

CMKPDFEngine::~CMKPDFEngine()
{
    // A book never closed still gives its document back; the catalog
    // thread, which reads it, ends first.
    if (_pdfDoc != nullptr || _fileOp != nullptr)
        closeBook();
}

int32_t CMKPDFEngine::openBookfromPath(const std::u16string& path) { return openBookfromPath(path, std::nullopt); }

int32_t CMKPDFEngine::openBookfromPath(const std::u16string& path, const std::optional<std::u16string>& code)
{
    // One book per engine: a second open would lose the first document.
    if (_pdfDoc != nullptr)
        return kMKOpenFailed;
    // Both converted strings are freed by hand, so a new early return below must free those made
    // before it.
    wchar_t* widePath = allocWCharWithString(path);
    if (widePath == nullptr)
        return kMKOpenFailed;
    _fileOp = std::make_unique<COVKFileOP>(widePath, 0);
    if (DPKNewDocument(&_pdfDoc) != kDPKOk || _pdfDoc == nullptr) {
        _pdfDoc = nullptr;
        deallocWChar(widePath);
        return kMKOpenFailed;
    }
    size_t length = 0;
    char* password = code ? allocCharWithString(*code, &length) : nullptr;
    // An empty password counts as none, so a protected book then asks for one instead of failing.
    const bool hasPassword = password != nullptr && length > 0;
    int32_t result = kMKOpenFailed;
    if (_pdfDoc->Open(widePath, reinterpret_cast<const uint8_t*>(password), hasPassword ? int(length) : 0) == 1) {
        const int count = _pdfDoc->GetPageCount();
        _nTotalPageNumber = count > 0 ? static_cast<uint32_t>(count) : 0;
        _pdfDoc->SetCacheLimit(kCacheLimit);
        auto fixed = std::make_shared<CMKPDFFixed>(_pdfDoc, static_cast<int32_t>(_nTotalPageNumber));
        fixed->setDocEngine(this);
        _fixed = fixed;
        // A borrowed pointer into _fixed: it must be cleared before _fixed is reset, as
        // ReleaseDocument does.
        _currentStrategy = _fixed.get();
        // A wrong password matches neither this branch nor the next and leaves kMKOpenFailed.
        result = kMKOpened;
    } else if (_pdfDoc->IsPasswordProtected() != 0 && !hasPassword) {
        result = kMKOpenNeedsPassword;
    }
    // A book opened only to be looked at stops here: no fonts, no annotation store and no call to
    // the base class.
    if (result == kMKOpened && !isPreOpenBook()) {
        setOpenDefaultFonts();
        if (_annotation == nullptr) {
            auto store = std::make_unique<CMKPDFAnnotation>(_pdfDoc);
            // The store's passes over a page use the hold of its draw.
            store->setPageSource([this](int32_t page) { return holdPage(page); });
            store->setFilePath(path);
            _annotation = std::move(store);
        }
        CMKDocEngine::openBookfromPath(path, std::nullopt);
        // Annotation is turned off for a protected document even when the right password opened
        // it.
        setEnableAnnotation(_pdfDoc->IsPasswordProtected() == 0);
    }
    deallocChar(password);
    deallocWChar(widePath);
    return result;
}

void CMKPDFEngine::setOpenDefaultFonts()
{
    if (_pdfDoc == nullptr)
        return;
    const int ansi[] = {kPdfCharsetAnsi};
    SetDefaultFonts(kDefaultAnsiFontName, ansi, 1);
    SetDefaultFonts(kDefaultGBFontName, kPdfOpenGBCharsets, std::size(kPdfOpenGBCharsets));
}

void CMKPDFEngine::SetDefaultFonts(const std::u16string& name, const int* charsets, size_t count)
{
    // The caller must have checked that there is a document; it is used below without a test.
    const std::wstring wide = pf::ToWide(name);
    const CMKPDFDocHold serial;
    for (size_t i = 0; i < count; ++i)
        _pdfDoc->SetDefaultFont(wide.c_str(), charsets[i]);
}

// Needs a document. The held page goes first because its data belongs to the document, then the
// strategy that hands pages out, and only then is the document closed and deleted.
void CMKPDFEngine::ReleaseDocument()
{
    const CMKPDFDocHold serial;
    if (CMKPDFFixed* fixed = pdfFixed())
        fixed->releaseHeldPage();
    _currentStrategy = nullptr;
    _fixed.reset();
    _pdfDoc->Close();
    DPKDeleteDocument(&_pdfDoc);
}

bool CMKPDFEngine::closeBook()
{
    // The catalog thread walks the document's outline: it ends before
    // anything of the document goes, the annotation save included.
    stopCatalogThreads();
    // The base closes while the document is still open, since its annotation save needs it. It
    // runs even when no document or file is left.
    CMKDocEngine::closeBook();
    if (_fileOp == nullptr && _pdfDoc == nullptr)
        return true;
    if (_pdfDoc != nullptr)
        ReleaseDocument();
    // The file object goes last, after the document that was read from the same path.
    _fileOp.reset();
    return true;
}

void CMKPDFEngine::getDocInfo(const pf::CValue& dictionary)
{
    if (_pdfDoc == nullptr)
        return;
    const CMKPDFDocHold serial;
    // Texts the document lacks stay empty, so the keys below are set either way. Without a
    // document the dictionary is left untouched.
    std::u16string title, author;
    const DPKDocInfo* info = nullptr;
    if (_pdfDoc->GetDocInfo(&info) == 1 && info != nullptr) {
        if (const wchar_t* text = info->texts[DPKDocInfo::kTitle])
            title = pf::FromWide(text);
        if (const wchar_t* text = info->texts[DPKDocInfo::kAuthor])
            author = pf::FromWide(text);
    }
    dictionary.Set(u"author", pf::CValue::Text(std::move(author)));
    dictionary.Set(u"title", pf::CValue::Text(std::move(title)));
    dictionary.Set(u"publisher", pf::CValue::Text(u""));
    dictionary.Set(u"number", pf::CValue::Integer(_nTotalPageNumber));
}

void CMKPDFEngine::updateBookSettings()
{
    if (_pdfDoc == nullptr)
        return;
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    const int both[] = {kPdfCharsetAnsi, kPdfCharsetGB};
    // Without a font file in the settings the built-in names apply. The GB font is set here for
    // charset 134 alone, not for the wider list used at opening.
    if (settings == nullptr || settings->defaultGBFontFilePath().empty()) {
        const int ansi[] = {kPdfCharsetAnsi};
        const int gb[] = {kPdfCharsetGB};
        SetDefaultFonts(kDefaultAnsiFontName, ansi, 1);
        SetDefaultFonts(kDefaultGBFontName, gb, 1);
        return;
    }
    const std::wstring name = pf::ToWide(settings->defaultGBFontFileName());
    const std::wstring file = pf::ToWide(settings->defaultGBFontFilePath());
    // The font's name is tied to its file before the name is made a default. The call takes no
    // document, so it reaches beyond this book.
    DPKSetSetting(name.c_str(), file.c_str());
    // A font from the settings serves both charsets, Latin text included.
    SetDefaultFonts(settings->defaultGBFontFileName(), both, 2);
}

std::shared_ptr<const CMKPDFHeldPage> CMKPDFEngine::holdPage(int32_t page)
{
    CMKPDFFixed* fixed = pdfFixed();
    // Null without an open book; callers test this one result instead of testing the strategy and
    // the page separately.
    return fixed != nullptr ? fixed->holdPage(page) : nullptr;
}

pf::CRect CMKPDFEngine::FixedPageRect(const CMKPDFHeldPage& page)
{
    // The strategy's crops are set on every call, from any drawing thread.
    const CMKPDFDocHold serial;
    CMKPDFFixed* fixed = pdfFixed();
    if (fixed == nullptr)
        return {};
    fixed->setCropsInfo(cropsInfo());
    return page.Rect(fixed->cropsInfo().eCropsType(), fixed->cropsInfo());
}

pf::CImage CMKPDFEngine::getPageImage(CMKDocPageData* pageData)
{
    int width = 0, height = 0;
    uint8_t* pixels = getPageImageBytes(pageData, &width, &height);
    if (pixels == nullptr)
        return {};
    return CMKDocEngineBuilder::generateBMPDatafromBytes(pixels, 0, 0, width, height);
}

uint8_t* CMKPDFEngine::getPageImageBytes(CMKDocPageData* pageData, int* width, int* height)
{
    // The sizes are zeroed first, so a caller that gets null also reads 0 by 0.
    if (width != nullptr)
        *width = 0;
    if (height != nullptr)
        *height = 0;
    const double screen = pf::CurrentDevice().screenScale;
    CMKPageBuffer buffer = RenderPageBuffer(pageData, screen > 0 ? screen : 1);
    if (!buffer)
        return nullptr;
    if (width != nullptr)
        *width = buffer.Width();
    if (height != nullptr)
        *height = buffer.Height();
    // The buffer gives up its memory here, so the pixels outlive it and pass to the caller.
    return buffer.Release();
}

CMKPageBuffer CMKPDFEngine::getPageImageBytes(CMKDocPageData* pageData, int32_t width, int32_t height)
{
    if (pageData == nullptr || !(width > 0 && height > 0))
        return {};
    // The caller's page data is changed: its rectangle becomes the wanted pixel size. One view
    // unit is then one pixel, which is why the scale is 1.
    pageData->setRcPage(pf::MakeRect(0, 0, width, height));
    return RenderPageBuffer(pageData, 1);
}

CMKPageBuffer CMKPDFEngine::RenderPageBuffer(CMKDocPageData* pageData, double s)
{
    // Held from the checks to the end of the render, so the document cannot be released by another
    // thread halfway.
    const CMKPDFDocHold serial;
    if (_pdfDoc == nullptr || pageData == nullptr)
        return {};
    const int32_t n = pageData->nPageNumber();
    if (n < 1 || n > static_cast<int64_t>(_nTotalPageNumber))
        return {};
    const pf::CRect part = pageData->rcPart();
    if (pageData->bDrawPart() && !(part.size.width > 0 && part.size.height > 0))
        return {};
    const std::shared_ptr<const CMKPDFHeldPage> held = holdPage(n);
    if (held == nullptr)
        return {};
    const pf::CRect r = FixedPageRect(*held);
    // Fitting works in whole page units, so a page less than one unit wide or high is refused
    // below.
    const double w = std::trunc(r.size.width), h = std::trunc(r.size.height);
    const pf::CRect v = pageData->rcPage();
    // A page or a view without area has no fit: nothing is drawn.
    if (!(w >= 1 && h >= 1 && v.size.width > 0 && v.size.height > 0))
        return {};
    double m = 0, shownWidth = 0, shownHeight = 0;
    // A page of 600 by 800 in a view of 300 by 300 has the ratio 0.75 against 1, so height
    // decides: m = 300 / 800 = 0.375 and the page shows 225 by 300. A fit type other than 0 forces
    // the width: m = 0.5 and 300 by 400, taller than the view.
    if (pageData->nFitType() != 0 || w / h > static_cast<double>(v.size.width) / v.size.height) {
        m = v.size.width / w;
        shownWidth = v.size.width;
        shownHeight = v.size.width * h / w;
    } else {
        m = v.size.height / h;
        shownWidth = v.size.height * w / h;
        shownHeight = v.size.height;
    }
    // The shown size is cut to whole view units before scaling: 225 by 300 at a scale of 2 gives
    // 450 by 600 pixels.
    const int fullWidth = PdfWhole(s * std::trunc(shownWidth));
    const int fullHeight = PdfWhole(s * std::trunc(shownHeight));
    if (fullWidth < 1 || fullHeight < 1)
        return {};
    int outWidth = fullWidth, outHeight = fullHeight;
    double f = 0, g = 0;
    if (pageData->bDrawPart()) {
        outWidth = PdfWhole(s * part.size.width);
        outHeight = PdfWhole(s * part.size.height);
        // The part's origin is turned from view units into page units. In the example, a part at
        // (75, 150) is 150 pixels across and 300 down, and at 450 / 600 = 0.75 pixels per unit
        // this gives f = 200 and g = 400.
        f = s * part.origin.x / (fullWidth / w);
        g = s * part.origin.y / (fullHeight / h);
    }
    // The render clears the buffer to opaque white itself.
    CMKPageBuffer buffer = CMKPageBuffer::AllocateUncleared(outWidth, outHeight);
    if (!buffer)
        return {};
    // This must come before the render, which draws the page as the store leaves it. A book
    // without a PDF annotation store skips it.
    if (auto* store = dynamic_cast<CMKPDFAnnotation*>(_annotation.get()))
        store->hiddenAnnot(held->Page());
    __EK_BITMAPBUFFER_DEV target{};
    CMKDocEngineBuilder::setBaseDevOption(&target, kRenderResolution, outWidth, outHeight, buffer.Data());
    // Page units start at the visible box's top edge, the request's at its
    // bottom edge.
    const double lift = held->VisibleHeight();
    DPKRenderRequest request;
    request.page = n;
    request.targetKind = 1;
    request.target = &target;
    // The window keeps the size of the whole page rectangle and is moved right by f and down by g.
    // For a part, the smaller target bounds what is drawn.
    request.left = r.origin.x + f;
    request.right = static_cast<double>(r.origin.x) + r.size.width + f;
    request.bottom = r.origin.y - g + lift;
    request.top = static_cast<double>(r.origin.y) + r.size.height - g + lift;
    // Target pixels per page unit, whatever the page's UserUnit: the page
    // rectangle and the view are both in page units.
    request.xScale = request.yScale = m * s;
    request.renderFlags = kRenderFlags;
    request.textGamma = kPdfGamma;
    // Opaque white under the page, laid by the engine as it sets the page up.
    request.whiteTarget = 1;
    // A failed render drops the buffer, so a half-drawn page is never returned.
    if (!held->Render(request))
        return {};
    return buffer;
}

std::shared_ptr<CMKDocPageData> CMKPDFEngine::getDocPageDatafrom(CMKDocPageData* pageData, int32_t action)
{
    if (pageData == nullptr)
        return nullptr;
    const int32_t n = pageData->nPageNumber();
    // Each action answers new page data and leaves the one passed in alone: 2 is the same page, 1
    // the next and 0 the previous.
    switch (action) {
    case 2: {
        // The same page made anew: an owned copy that keeps the part drawn.
        auto same = CMKDocPageData::initWithPageData(pageData);
        same->setRcPart(pageData->rcPart());
        same->setBDrawPart(pageData->bDrawPart());
        return same;
    }
    case 1: {
        // On page 10 of 10 there is no next page and the answer is null; page 1 has no previous
        // one in the same way.
        if (n >= static_cast<int64_t>(_nTotalPageNumber))
            return nullptr;
        auto next = CMKDocPageData::initWithPageData(pageData);
        next->setNPageNumber(n + 1);
        return next;
    }
    case 0: {
        if (n < 2)
            return nullptr;
        auto previous = CMKDocPageData::initWithPageData(pageData);
        previous->setNPageNumber(n - 1);
        return previous;
    }
    default:
        return nullptr;
    }
}

bool CMKPDFEngine::canPageNext(CMKDocPageData* pageData)
{
    // Before a book opens and after it closes there is no strategy, and the answer is false.
    return _currentStrategy != nullptr && _currentStrategy->canPageNext(pageData);
}

bool CMKPDFEngine::canPagePrevious(CMKDocPageData* pageData)
{
    return _currentStrategy != nullptr && _currentStrategy->canPagePrevious(pageData);
}

pf::CSize CMKPDFEngine::getPageSizeToView(int32_t page, const pf::CRect& rect, int32_t fitType)
{
    // The range is tested before the page is held, so a number outside the book loads nothing.
    const std::shared_ptr<const CMKPDFHeldPage> held =
        page >= 1 && page <= static_cast<int64_t>(_nTotalPageNumber) ? holdPage(page) : nullptr;
    if (held == nullptr)
        return {};
    const pf::CRect r = FixedPageRect(*held);
    const double w = std::trunc(r.size.width), h = std::trunc(r.size.height);
    const double vw = rect.size.width, vh = rect.size.height;
    if (!(w >= 1 && h >= 1 && vw > 0 && vh > 0))
        return {};
    // The same fit as in RenderPageBuffer, without the screen scale: 600 by 800 in 300 by 300
    // gives 225 by 300, or 300 by 400 for a fit type other than 0. A change to one must be made in
    // the other, or views and images differ in size.
    if (fitType != 0 || w / h > vw / vh)
        return pf::MakeSize(std::trunc(vw), std::trunc(vw * h / w));
    return pf::MakeSize(std::trunc(vh * w / h), std::trunc(vh));
}

pf::CRect CMKPDFEngine::getPageRect(int32_t page, int32_t cropsType)
{
    CMKPDFFixed* fixed = _currentStrategy != nullptr ? pdfFixed() : nullptr;
    // Uses the crop type passed in, where FixedPageRect takes the engine's current crops.
    return fixed != nullptr ? fixed->getPageRectByPageNumber(cropsType, page) : pf::CRect();
}

bool CMKPDFEngine::getPosfromPercent(float fraction, const pf::CValue& position)
{
    // The page total is put in before the base class works on the same dictionary.
    position.Set(u"totalNumber", pf::CValue::Integer(_nTotalPageNumber));
    return CMKDocEngine::getPosfromPercent(fraction, position);
}

bool CMKPDFEngine::getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position)
{
    position.Set(u"totalNumber", pf::CValue::Integer(_nTotalPageNumber));
    return CMKDocEngine::getPositionfromData(pageData, position);
}

void CMKPDFEngine::gotoPosition(CMKDocPageData* pageData, const pf::CValue& position)
{
    if (pageData == nullptr || position.IsNull() || _nTotalPageNumber == 0)
        return;
    const pf::CValue page = position.Get(u"page");
    // The number is taken as it comes, without a range check; RenderPageBuffer and
    // getPageSizeToView give nothing for a page outside the book. A position without "page"
    // changes nothing.
    if (!page.IsNull())
        pageData->setNPageNumber(static_cast<int32_t>(page.AsInteger()));
}

void CMKPDFEngine::createDocCatalog()
{
    if (getDocCatalog() != nullptr || _pdfDoc == nullptr)
        return;
    // Made once and cheap to make: the outline is not read until getOutline is called on it.
    setCatalog(std::make_shared<CMKPDFCatalog>(_pdfDoc, static_cast<int32_t>(_nTotalPageNumber)));
}

std::shared_ptr<CMKAnnotationObjects> CMKPDFEngine::getAnnObjectsfromPage(CMKDocPageData* pageData)
{
    if (pageData == nullptr)
        return nullptr;
    return getAnnObjectsfromPageNumber(pageData->nPageNumber(), pageData->rcPage());
}

std::vector<int32_t> CMKPDFEngine::getAnnotatedPageNumbers()
{
    std::vector<int32_t> pages;
    auto* store = dynamic_cast<CMKPDFAnnotation*>(_annotation.get());
    // One hold covers the loop over the whole book, so renders on other threads wait until the
    // last page has been looked at.
    const CMKPDFDocHold serial;
    if (_pdfDoc == nullptr || store == nullptr || _pdfDoc->IsPasswordProtected() != 0)
        return pages;
    const int32_t count = std::max(_pdfDoc->GetPageCount(), 0);
    for (int32_t page = 1; page <= count; ++page) {
        // The hold lasts one turn of the loop, which keeps the page alive while its annotation
        // list is read and lets it go before the next.
        const std::shared_ptr<const CMKPDFHeldPage> held = holdPage(page);
        IDPKAnnotList* list = held != nullptr && held->Page() != nullptr ? held->Page()->GetAnnotList() : nullptr;
        if (list != nullptr && list->GetCount() > 0)
            pages.push_back(page);
    }
    return pages;
}

std::shared_ptr<CMKAnnotationObjects> CMKPDFEngine::getAnnObjectsfromPageNumber(int32_t page, const pf::CRect& rect)
{
    auto* store = dynamic_cast<CMKPDFAnnotation*>(_annotation.get());
    const CMKPDFDocHold serial;
    if (_pdfDoc == nullptr || store == nullptr || _pdfDoc->IsPasswordProtected() != 0)
        return nullptr;
    // The page number is not checked here; a page that cannot be held ends the call with null.
    const std::shared_ptr<const CMKPDFHeldPage> held = holdPage(page);
    if (held == nullptr)
        return nullptr;
    // The store gets the view's rectangle and the cropped page rectangle together. The latter
    // comes from the same method the render uses, so annotations line up with the drawn page.
    return store->getAnnObjectsfromPage(held->Page(), page, rect, FixedPageRect(*held));
}
