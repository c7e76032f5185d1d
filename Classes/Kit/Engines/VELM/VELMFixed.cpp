// The VELM fixed strategy's pages: the cropped page rectangle, renders of
// whole pages and of zoomed parts with the video placeholders painted over
// them, fitted sizes and zooms, and stepping between descriptors.
#include "Classes/Kit/Engines/VELM/VELMFixed.h"

#include "Classes/Annotation/DataBase.h"
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Classes/Kit/Engines/VELM/VELMRenderHold.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <cmath>
#include <cstring>

namespace {

using CMKVELMPage = CMKVELMHeldPage<CMKVELMEngine, IXEKPage>;

// Page box types: the application box, the physical box and the content
// box (what crops type 1 cuts to).
constexpr int kFixedApplicationBox = 1;
constexpr int kFixedPhysicalBox = 0;
constexpr int kFixedContentBox = 2;
// Types 1 and 2 cut the page further. With other values CroppedBox returns the plain overlap of
// the application and physical boxes.
constexpr int kFixedCropsOwnBox = 1;
constexpr int kFixedCropsUserRects = 2;
constexpr int kFixedBitmapTarget = 1;
constexpr int kFixedPosterImage = 2;

__EK_BOX FixedBoxOf(const CDoubleRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Turns origin and size into edges: a rectangle at 10, 20 of size 100 by 50 becomes the box 10,
// 20, 110, 70.
__EK_BOX FixedBoxOfRect(const pf::CRect& r)
{
    return {r.origin.x, r.origin.y, r.origin.x + r.size.width, r.origin.y + r.size.height};
}

// The main screen's scale: 1 where the platform gives none.
double FixedScreenScale()
{
    const double s = pf::ScreenScale();
    // NaN, infinity, zero and negative scales all become 1, because getPageSizeToView divides by
    // this value.
    return std::isfinite(s) && s > 0 ? s : 1.0;
}

// Read from the settings on each call, so a changed resolution takes effect at the next render or
// measurement.
int32_t FixedKitDpi() { return CMKSettingData::sharedSetting()->appDPI(); }

} // namespace

// The page count is stored in the base strategy, where it sets the last page for
// getDocPageDatafrom and the end of a search.
CMKVELMFixed::CMKVELMFixed(IXEKVELMFile* file, IXEKDoc* doc, IXEKStructureDoc* structDoc, int32_t totalPageNumber)
    : _pXEKFile(file), _pXEKDoc(doc), _pStructDoc(structDoc)
{
    setNTotalNumber(totalPageNumber);
}

// Null when the strategy's engine is of another type. hitTestByLine, getSelectAllPageTextInfo and
// getWordByPoint test for that before they go on.
CMKVELMEngine* CMKVELMFixed::Engine() const { return dynamic_cast<CMKVELMEngine*>(docEngine()); }

// Starts from the overlap of the application and physical boxes and cuts it further by the crops
// type. The out box is written only on success, so a caller must not read it after false.
bool CMKVELMFixed::CroppedBox(IXEKPage* page, int32_t number, int32_t cropsType, __EK_BOX* out)
{
    CDoubleRect application, physical;
    if (page->GetPageBox(kFixedApplicationBox, &application) != 0 ||
        page->GetPageBox(kFixedPhysicalBox, &physical) != 0)
        return false;
    __EK_BOX box = CMKDocEngineBuilder::getBoxIntersect(FixedBoxOf(application), FixedBoxOf(physical));
    if (cropsType == kFixedCropsOwnBox) {
        CDoubleRect content;
        // A page without a content box is no failure: it keeps the wider box found so far.
        if (page->GetPageBox(kFixedContentBox, &content) == 0)
            box = CMKDocEngineBuilder::getBoxIntersect(box, FixedBoxOf(content));
    } else if (cropsType == kFixedCropsUserRects) {
        const CMKBookCropsInfo& crops = cropsInfo();
        // Only with parity enabled does an even page have its own rectangle: page 4 then takes the
        // even crop and page 5 the odd one. With parity off, both take the odd one.
        const bool even = crops.isParityEnabled() && number % 2 == 0;
        box =
            CMKDocEngineBuilder::getBoxIntersect(box, FixedBoxOfRect(even ? crops.rcCropsEven() : crops.rcCropsOdd()));
    }
    *out = box;
    return true;
}

pf::CRect CMKVELMFixed::getPageRectByPageNumber(int32_t cropsType, int32_t page)
{
    if (_pXEKDoc == nullptr)
        return CMKDocFixed::getPageRectByPageNumber(cropsType, page);
    // Declared before the held page, here and in the other methods: locals are destroyed in
    // reverse order, so the page is given back while the lock is still held.
    const CMKVELMRenderHold hold;
    const CMKVELMPage held(Engine(), page);
    __EK_BOX box;
    if (!held || !CroppedBox(held.get(), page, cropsType, &box))
        return CMKDocFixed::getPageRectByPageNumber(cropsType, page);
    return pf::MakeRect(box.left, box.top, std::fabs(box.right - box.left), std::fabs(box.bottom - box.top));
}

// Sizes the box at zoom 1: 8 by 10 inches at 100 dpi gives 800 by 1000. A true result guarantees
// finite sizes above zero, which ZoomOf relies on as it divides by both.
bool CMKVELMFixed::PixelSize(const __EK_BOX& box, double* width, double* height)
{
    // BoxUnitToInch converts in place, so it works on a copy and the caller's box stays in
    // document units.
    __EK_BOX inches = box;
    _pXEKDoc->BoxUnitToInch(&inches);
    const double dpi = FixedKitDpi();
    *width = std::fabs(inches.right - inches.left) * dpi;
    *height = std::fabs(inches.bottom - inches.top) * dpi;
    // A cropped box of no area (an empty crop, a degenerate page box) has no
    // zoom: it is not drawn at all.
    return std::isfinite(*width) && std::isfinite(*height) && *width > 0 && *height > 0;
}

// Device pixels wanted per page pixel. For a 400 by 600 rectangle at screen scale 2 and a page of
// 1000 by 2000, the width gives 0.8 and the height 0.6. Fit type 1 takes 0.8 and lets the page run
// past the rectangle's height; other types take the smaller, 0.6, so the whole page fits.
double CMKVELMFixed::ZoomOf(const CMKDocPageData& pageData, double s, double width, double height)
{
    const double byWidth = pageData.rcPage().size.width * s / width;
    if (pageData.nFitType() == 1)
        return byWidth;
    return std::min(byWidth, pageData.rcPage().size.height * s / height);
}

// Works in three spaces: view points, device pixels (points times s) and document units. The zoom
// comes from the whole page rectangle even when a part is drawn; the part only chooses the buffer
// size and the area of the page shown in it.
CMKPageBuffer CMKVELMFixed::getPageImageBytes(CMKDocPageData* pageData)
{
    if (pageData == nullptr || _pXEKDoc == nullptr)
        return {};
    const pf::CRect part = pageData->rcPart();
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones.
    if (pageData->bDrawPart() && (!(part.size.width > 0) || !(part.size.height > 0)))
        return {};
    const int32_t number = pageData->nPageNumber();
    if (number < 1)
        return {};
    const CMKVELMRenderHold hold;
    const CMKVELMPage page(Engine(), number);
    __EK_BOX box;
    double W = 0, H = 0;
    if (!page || !CroppedBox(page.get(), number, cropsInfo().eCropsType(), &box) || !PixelSize(box, &W, &H))
        return {};
    const double s = FixedScreenScale();
    const double z = ZoomOf(*pageData, s, W, H);
    if (!std::isfinite(z) || !(z > 0))
        return {};
    // Stored before the buffer is made, so the descriptor keeps the new zoom even if the
    // allocation or the render then fails.
    pageData->setDDocZoomScale(static_cast<float>(z));
    double bufferWidth = std::round(W * z), bufferHeight = std::round(H * z);
    __EK_BOX area = box;
    if (pageData->bDrawPart()) {
        // Cut to whole pixels first, and the right and bottom edges below are worked out from the
        // cut sizes. The area drawn then matches the buffer exactly and the picture is not
        // stretched by a fraction of a pixel.
        bufferWidth = std::trunc(part.size.width * s);
        bufferHeight = std::trunc(part.size.height * s);
        // Device pixels per inch at this zoom. With z 0.5 and 200 dpi, k is 100, so a part
        // starting at point 100 on a screen of scale 2 starts 200 / 100 = 2 inches into the page.
        const double k = z * FixedKitDpi();
        __EK_BOX inches = {part.origin.x * s / k, part.origin.y * s / k, (part.origin.x * s + bufferWidth) / k,
                           (part.origin.y * s + bufferHeight) / k};
        _pXEKDoc->BoxInchToUnit(&inches);
        // The part was measured from the corner of the cropped page, so the box's left and top are
        // added to place it in the page's own coordinates.
        area = {box.left + inches.left, box.top + inches.top,
                box.left + inches.left + std::fabs(inches.right - inches.left),
                box.top + inches.top + std::fabs(inches.bottom - inches.top)};
    }
    // Sizes past what an image may hold are refused by the allocation.
    if (!(bufferWidth >= 1 && bufferHeight >= 1 && bufferWidth <= INT32_MAX && bufferHeight <= INT32_MAX))
        return {};
    CMKPageBuffer buffer =
        CMKPageBuffer::Allocate(static_cast<int64_t>(bufferWidth), static_cast<int64_t>(bufferHeight));
    if (!buffer)
        return {};
    // Fills the buffer with white, so whatever the render leaves unpainted shows as blank paper.
    std::memset(buffer.Data(), 0xFF, buffer.ByteSize());
    __EK_BITMAPBUFFER_DEV device{0, 0, 0, 0, 96, nullptr};
    CMKDocEngineBuilder::setBaseDevOption(&device, buffer.Width(), buffer.Height(), buffer.Data());
    __EK_RENDEROPTION option;
    option.nPageIndex = number;
    option.nDevType = kFixedBitmapTarget;
    option.pDevTarget = &device;
    // The area is in document units, while the scale beside it is the zoom at the kit's
    // resolution. Both must come from the same z, or the area would not fill the buffer.
    option.rcView = area;
    option.dScaleX = option.dScaleY = z;
    option.nRenderFlags = kRenderFlags;
    option.gamma.gamma = 1.0;
    // The page held above is the page drawn: it is not fetched again.
    if (page->Render(&option, nullptr) != 0)
        return {};
    // Runs after the render, since the pictures are painted over the finished page in the same
    // pixels.
    DrawVideoPlaceholders(page.get(), pageData, box, area, buffer, s);
    return buffer;
}

// Paints into the rendered buffer in place. Failures are silent: a video whose poster cannot be
// had is skipped and the page stays as rendered.
void CMKVELMFixed::DrawVideoPlaceholders(IXEKPage* page, CMKDocPageData* pageData, const __EK_BOX& box,
                                         const __EK_BOX& area, CMKPageBuffer& buffer, double s)
{
    XEKObjectInfo* videos = nullptr;
    uint32_t count = 0;
    if (page->GetObjectInfos(kVideoKind, &videos, &count) != 0 || videos == nullptr)
        return;
    const bool part = pageData->bDrawPart();
    const pf::CRect page_ = pageData->rcPage();
    // For a part, the mapping still uses the whole page rectangle in device pixels, which keeps
    // the zoom of the full page. Using the buffer's size there would squeeze the page into the
    // part.
    const pf::CRect view =
        part ? pf::MakeRect(page_.origin.x * s, page_.origin.y * s, page_.size.width * s, page_.size.height * s)
             : pf::MakeRect(0, 0, buffer.Width(), buffer.Height());
    std::unique_ptr<pf::CGraphicsContext> context;
    for (uint32_t n = 0; n < count; ++n) {
        const double* b = videos[n].boundary;
        // Moves a video by the distance between the cropped page's corner and the part's corner.
        // With the box starting at 10 and the area at 60, a video at 80 is mapped as if it stood
        // at 30.
        const double dx = part ? area.left - box.left : 0, dy = part ? area.top - box.top : 0;
        const pf::CRect logical = pf::MakeRect(b[0] - dx, b[1] - dy, std::fabs(b[2] - b[0]), std::fabs(b[3] - b[1]));
        const pf::CRect mapped = logicalToDeviceRect(logical, view, pageData->nPageNumber());
        auto* video = static_cast<IXEKVideo*>(page->QueryObjectUnit(videos[n].objectId, IXEKVideo::kInterfaceId));
        // Only a poster picture can be shown here; a poster taken from the
        // video's own frames needs the player.
        IXEKImage* poster =
            video != nullptr && video->GetPosterKind() == kFixedPosterImage ? video->GetPosterImage() : nullptr;
        if (poster == nullptr)
            continue;
        XEKFileData data;
        if (poster->GetImageData(&data) == 0 && data.size > 0 && data.data != nullptr) {
            const pf::CImage image = pf::CImage::FromData(data.data, data.size);
            // Made for the first usable poster and shared by the later ones, so a page without
            // posters creates no context. Its upward y needs a flip: in a buffer 1000 high, a
            // picture at y 200 and 100 high is drawn at 700.
            if (context == nullptr)
                context = pf::CGraphicsContext::CreateBitmap(buffer.Data(), buffer.Width(), buffer.Height(),
                                                             buffer.BytesPerRow(), pf::EPixelFormat::kOpaqueXRGB);
            // The context's y runs up from the bottom row.
            if (context != nullptr && image.IsValid())
                context->DrawImage(pf::MakeRect(mapped.origin.x, buffer.Height() - mapped.origin.y - mapped.size.height,
                                                mapped.size.width, mapped.size.height),
                                   image);
        }
        // Comes after the block above, in which the image is both drawn and destroyed, so the file
        // data outlives the image made from it.
        poster->FreeFileData(&data);
    }
    // Pairs with the successful GetObjectInfos call. The loop must leave by continue, not return,
    // or the list would not be freed.
    page->FreeObjectInfos(videos);
}

pf::CImage CMKVELMFixed::getPageImage(CMKDocPageData* pageData)
{
    CMKPageBuffer buffer = getPageImageBytes(pageData);
    // The buffer is tested first: it is empty for a null descriptor, so the descriptor is not read
    // in that case.
    if (!buffer || pageData->nClipType() != 0)
        return {};
    // Read before Release hands the pixels over to the image.
    const int width = buffer.Width(), height = buffer.Height();
    return CMKDocEngineBuilder::generateBMPDatafromBytes(buffer.Release(), 0, 0, width, height);
}

std::shared_ptr<CMKDocPageData> CMKVELMFixed::getDocPageDatafrom(CMKDocPageData* pageData, int32_t action)
{
    if (pageData == nullptr)
        return nullptr;
    int32_t next = 0;
    switch (action) {
    case 2: {
        // The same page made anew: an owned copy that keeps the part drawn.
        std::shared_ptr<CMKVELMDocPageData> same = CMKVELMDocPageData::initWithPageData(pageData);
        same->setRcPart(pageData->rcPart());
        same->setBDrawPart(pageData->bDrawPart());
        return same;
    }
    case 1:
        // The last page has no next one: with 10 pages, page 9 leads to 10 and page 10 gives null.
        if (pageData->nPageNumber() >= nTotalNumber())
            return nullptr;
        next = pageData->nPageNumber() + 1;
        break;
    case 0:
        if (pageData->nPageNumber() < 2)
            return nullptr;
        next = pageData->nPageNumber() - 1;
        break;
    default:
        return nullptr;
    }
    std::shared_ptr<CMKVELMDocPageData> made = CMKVELMDocPageData::initWithPageData(pageData);
    made->setNPageNumber(next);
    return made;
}

pf::CSize CMKVELMFixed::getPageSizeToView(int32_t page, const pf::CRect& rect, int32_t fitType)
{
    if (_pXEKDoc == nullptr)
        return {};
    const CMKVELMRenderHold hold;
    const CMKVELMPage held(Engine(), page);
    __EK_BOX box;
    double W = 0, H = 0;
    if (!held || !CroppedBox(held.get(), page, cropsInfo().eCropsType(), &box) || !PixelSize(box, &W, &H))
        return {};
    const double s = FixedScreenScale();
    double z = rect.size.width * s / W;
    if (fitType != 1)
        z = std::min(z, rect.size.height * s / H);
    if (!std::isfinite(z))
        return {};
    return pf::MakeSize(std::trunc(W * z / s + 0.5), std::trunc(H * z / s + 0.5));
}

// Measures without rendering. When the page or its size cannot be had, the zoom already in the
// descriptor stays as it was.
void CMKVELMFixed::setDocZoomScale(CMKDocPageData* pageData)
{
    if (pageData == nullptr || _pXEKDoc == nullptr)
        return;
    const CMKVELMRenderHold hold;
    const CMKVELMPage page(Engine(), pageData->nPageNumber());
    __EK_BOX box;
    double W = 0, H = 0;
    if (!page || !CroppedBox(page.get(), pageData->nPageNumber(), cropsInfo().eCropsType(), &box) ||
        !PixelSize(box, &W, &H))
        return;
    const double screen = pf::ScreenScale();
    const double z = ZoomOf(*pageData, screen > 1 ? screen : 1.0, W, H);
    if (std::isfinite(z))
        pageData->setDDocZoomScale(static_cast<float>(z));
}

std::shared_ptr<CMKAnnotationObjects> CMKVELMFixed::getAnnObjectsfromPage(CMKDocPageData* pageData)
{
    const std::shared_ptr<CMKDataBase> database = CMKDataBase::sharedDatabase();
    if (pageData == nullptr || database == nullptr)
        return nullptr;
    return database->getAnnotationsfromPageNumber(pageData->nPageNumber());
}
