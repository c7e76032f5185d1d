/*
 * Prepares what the engine draws into and converts what comes out: it fills device descriptors and
 * paint boxes, paints page backgrounds, wraps pixels as images, cuts them into PNG tiles and
 * bridges wide strings. Margins and page sizes are multiplied by the screen scale on their way to
 * the engine. Several calls work on the process-wide CMKBitMap, so pointers from it last until it
 * is reallocated or released. Pixel ownership differs by method: wrapping consumes the buffer,
 * while copying and tiling leave it with the caller.
 */
#include "Classes/Kit/Core/DocEngineBuilder.h"

#include "Classes/Kit/Core/BitMap.h"
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Core/StringBridge.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Word selection's typographic marks, as the kit has always listed them
// (the left single quotation mark twice, the right one not at all).
constexpr int kPunctuationMarks[] = {
    9,     32,    164,   167,   168,   169,   174,   176,   711,   713,   8212,  8214,  8216,  8216,  8220,  8221,
    8230,  8240,  8242,  8243,  8251,  8451,  8592,  8593,  8594,  8595,  8758,  9312,  9313,  9314,  9315,  9316,
    9317,  9318,  9319,  9320,  9321,  9632,  9633,  9650,  9651,  9670,  9671,  9675,  9678,  9679,  9733,  9734,
    12288, 12289, 12290, 12291, 12296, 12297, 12298, 12299, 12300, 12301, 12302, 12303, 12304, 12305, 12307, 12308,
    12309, 12310, 12311, 65089, 65090, 65091, 65092, 65103, 65281, 65282, 65283, 65284, 65285, 65286, 65287, 65288,
    65289, 65292, 65294, 65306, 65307, 65311, 65312, 65339, 65340, 65341, 65342};

// The screen's scale when it reports one, else 1.
double ScreenScaleOrOne()
{
    const float scale = pf::ScreenScale();
    return scale > 0 ? scale : 1.0;
}

constexpr int kBytesPerPixel = 4;

// The whole pixels of a float side; 0 for one that is not a positive number.
int WholeSide(float value)
{
    // A side under 1 has no whole pixel: 0.5 gives 0, and 100.9 gives 100. The cap of 1e9 keeps
    // the cast within int and lets saveTilesOfSize add two sides without overflow.
    if (!std::isfinite(value) || value < 1)
        return 0;
    return static_cast<int>(std::min(static_cast<double>(value), 1e9));
}

} // namespace

// Takes ownership of pixels, which must be memory that CMKPageBuffer::Free can release: that
// happens with the image, or below when no image could be made. The caller must not touch or free
// them afterwards.
pf::CImage CMKDocEngineBuilder::createImageByARGBData(uint8_t* pixels, int width, int height)
{
    if (pixels == nullptr)
        return {};
    pf::CImage image = pf::CImage::Adopt(pixels, width, height, width * kBytesPerPixel, pf::EPixelFormat::kOpaqueXRGB,
                                         static_cast<float>(ScreenScaleOrOne()), &CMKPageBuffer::Free);
    // The caller handed the buffer over either way.
    if (!image)
        CMKPageBuffer::Free(pixels);
    return image;
}

pf::CImage CMKDocEngineBuilder::createImageByARGBDataWithContext(const uint8_t* pixels, int width, int height)
{
    if (pixels == nullptr)
        return {};
    // The copy leaves the caller's buffer its own. pixels must be readable for copy.ByteSize()
    // bytes, and Release passes the copy on so that it is not freed twice.
    CMKPageBuffer copy = CMKPageBuffer::Allocate(width, height);
    if (!copy)
        return {};
    std::memcpy(copy.Data(), pixels, copy.ByteSize());
    return createImageByARGBData(copy.Release(), width, height);
}

pf::CImage CMKDocEngineBuilder::generateBMPDatafromBytes(uint8_t* pixels, int, int, int width, int height)
{
    return createImageByARGBData(pixels, width, height);
}

bool CMKDocEngineBuilder::saveTilesOfSize(pf::CSize tileSize, const uint8_t* pixels, pf::CSize imageSize,
                                          const std::string& directory, const std::string& prefix)
{
    const int tileWidth = WholeSide(tileSize.width);
    const int tileHeight = WholeSide(tileSize.height);
    const int width = WholeSide(imageSize.width);
    const int height = WholeSide(imageSize.height);
    if (pixels == nullptr || tileWidth == 0 || tileHeight == 0 || !pf::IsAcceptableImageSize(width, height))
        return false;
    // The caller keeps its buffer: the image only looks at it for the call.
    pf::CImage page = pf::CImage::Adopt(const_cast<uint8_t*>(pixels), width, height, width * kBytesPerPixel,
                                        pf::EPixelFormat::kOpaqueXRGB, 1, [](uint8_t*) {});
    if (!page)
        return false;
    // Rounds up so that a partial tile counts: width 1000 with tiles of 256 gives 1255 / 256 = 4
    // columns, and the last one is 1000 - 768 = 232 pixels wide.
    const int rows = (height + tileHeight - 1) / tileHeight;
    const int columns = (width + tileWidth - 1) / tileWidth;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int x = column * tileWidth;
            const int y = row * tileHeight;
            pf::CImage tile =
                page.Part(pf::MakeRect(x, y, std::min(tileWidth, width - x), std::min(tileHeight, height - y)));
            std::vector<uint8_t> png;
            if (!tile || pf::EncodePNG(tile, &png) != 0)
                return false;
            // Row comes before column, both from 0: prefix p, second row, third column gives
            // p_1_2.png. A failure returns at once and leaves the tiles written so far in place.
            const std::string path =
                directory + "/" + prefix + "_" + std::to_string(row) + "_" + std::to_string(column) + ".png";
            if (pf::WriteFileAtomically(path,
                                        std::string_view(reinterpret_cast<const char*>(png.data()), png.size())) != 0)
                return false;
        }
    }
    return true;
}

__EK_BOX CMKDocEngineBuilder::getBoxIntersect(const __EK_BOX& a, const __EK_BOX& b)
{
    // The comparisons include equality, so boxes that merely touch still intersect: left 0, right
    // 10 against left 10, right 20 yields a box with left and right both 10. Separate boxes give a
    // value-initialised one.
    if (a.left <= b.right && b.left <= a.right && b.bottom >= a.top && b.top <= a.bottom)
        return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    return {};
}

void CMKDocEngineBuilder::setBaseDevOption(__EK_BITMAPBUFFER_DEV* device, int dpi, int width, int height,
                                           uint8_t* imageData)
{
    if (device == nullptr)
        return;
    device->nWidth = width;
    device->nHeight = height;
    device->nFormat = kBitmapFormatOpaque;
    device->nStride = width * kBytesPerPixel;
    device->nDpi = dpi;
    // A null imageData leaves pData as the caller set it, which is how withImage false keeps a
    // buffer already attached.
    if (imageData != nullptr)
        device->pData = imageData;
}

void CMKDocEngineBuilder::setBaseDevOption(__EK_BITMAPBUFFER_DEV* device, int width, int height, uint8_t* imageData)
{
    setBaseDevOption(device, CMKSettingData::sharedSetting()->appDPI(), width, height, imageData);
}

void CMKDocEngineBuilder::setBaseDevOption(__EK_BITMAPBUFFER_DEV* device, int width, int height, bool withImage)
{
    // Attaches the shared buffer's pixels without resizing it, so it must already hold width x
    // height; call reSizeMap first, because a later reallocation would leave pData pointing at
    // freed memory.
    setBaseDevOption(device, width, height, withImage ? CMKBitMap::getBitMapBytes() : nullptr);
}

void CMKDocEngineBuilder::getRenderOffset(__EK_POS* offset)
{
    if (offset == nullptr)
        return;
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    const double scale = ScreenScaleOrOne();
    offset->x = scale * settings->nMarginX();
    offset->y = scale * settings->nMarginY();
}

void CMKDocEngineBuilder::getRenderPageSize(pf::CSize pageSize, __EK_BOX* rcPaint, int* width, int* height,
                                            int bookType)
{
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    const double scale = ScreenScaleOrOne();
    const double marginX = settings->nMarginX();
    const double marginY = settings->nMarginY();
    const double w = pageSize.width;
    const double h = pageSize.height;
    if (rcPaint != nullptr) {
        rcPaint->left = scale * marginX;
        rcPaint->top = scale * marginY;
        // An EPUB page's size is the text area's: its margins lie outside it.
        const double sign = bookType == kMKDocTypeEPUB ? 1.0 : -1.0;
        // With scale 2, width 400 and margin 20, left is 40 and right is 2 * (400 - 20) = 760; for
        // EPUB it is 2 * (400 + 20) = 840. The reported width is 800 both ways.
        rcPaint->right = scale * (w + sign * marginX);
        rcPaint->bottom = scale * (h + sign * marginY);
    }
    if (width != nullptr)
        *width = static_cast<int>(std::trunc(w * scale));
    if (height != nullptr)
        *height = static_cast<int>(std::trunc(h * scale));
}

bool CMKDocEngineBuilder::setEnvironmentBackgroundImageData(uint8_t** pixels, int width, int height, int64_t size,
                                                            const std::optional<pf::CColor>& color,
                                                            const pf::CImage& image, bool stretch)
{
    if (pixels == nullptr || *pixels == nullptr || size < 0)
        return false;
    // Neither colour nor image means plain white over all size bytes, whatever width and height
    // say. A colour wins when both are given.
    if (!color && !image) {
        std::memset(*pixels, 0xFF, static_cast<size_t>(size));
        return true;
    }
    // The context paints width x height pixels: the buffer must hold them.
    if (width <= 0 || height <= 0 || int64_t(width) * height * kBytesPerPixel > size)
        return false;
    const std::unique_ptr<pf::CGraphicsContext> context = pf::CGraphicsContext::CreateBitmap(
        *pixels, width, height, width * kBytesPerPixel, pf::EPixelFormat::kOpaqueXRGB);
    if (!context)
        return false;
    context->SetInterpolationQuality(pf::EInterpolation::kNone);
    const pf::CRect page{{0, 0}, {float(width), float(height)}};
    if (color) {
        context->SetFillColor(*color);
        context->FillRect(page);
    } else if (stretch) {
        context->DrawImage(page, image);
    } else {
        context->DrawTiledImage(pf::CRect{{0, 0}, {float(image.PixelWidth()), float(image.PixelHeight())}}, image);
    }
    return true;
}

bool CMKDocEngineBuilder::paintSettingsBackground(CMKPageBuffer& buffer)
{
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    uint8_t* pixels = buffer.Data();
    return setEnvironmentBackgroundImageData(&pixels, buffer.Width(), buffer.Height(),
                                             static_cast<int64_t>(buffer.ByteSize()), settings->backgroundColor(),
                                             settings->backgroundImage(), settings->bStretch());
}

bool CMKDocEngineBuilder::setEnvironmentBackgroundWidth(int width, int height, int64_t size,
                                                        const std::optional<pf::CColor>& color, const pf::CImage& image,
                                                        bool stretch)
{
    // The shared buffer is written directly; size is the caller's word for its byte count, so it
    // must not exceed the buffer's imageSize().
    uint8_t* pixels = CMKBitMap::getBitMapBytes();
    return setEnvironmentBackgroundImageData(&pixels, width, height, size, color, image, stretch);
}

wchar_t* CMKDocEngineBuilder::NSStringToWCharArray(std::u16string_view text)
{
    // Empty text becomes null rather than an empty string, so callers must accept null; anything
    // else is freed with deleteWChar.
    if (text.empty())
        return nullptr;
    return CMKStringBridge::allocWCharWithString(text);
}

std::u16string CMKDocEngineBuilder::WCharArrayToNSString(const wchar_t* text)
{
    if (text == nullptr)
        return {};
    return pf::FromWide(std::wstring_view(text));
}

void CMKDocEngineBuilder::deleteWChar(wchar_t* text) { CMKStringBridge::deallocWChar(text); }

bool CMKDocEngineBuilder::isAlphaOrNumber(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool CMKDocEngineBuilder::isPunct(int c)
{
    if ((c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 128 && c <= 254))
        return true;
    // The list need not be sorted or free of repeats for this linear search. Below 255, its entry
    // 9 is the only one the ranges above do not already take.
    return std::find(std::begin(kPunctuationMarks), std::end(kPunctuationMarks), c) != std::end(kPunctuationMarks);
}

// Tab and space also satisfy isPunct, the tab through the list and the space through its first
// range, so code that separates blanks from marks has to test this first.
bool CMKDocEngineBuilder::isSpecial(int c) { return c == 9 || c == 32; }

std::u16string CMKDocEngineBuilder::getFileNameByExt(std::u16string_view path)
{
    // The directory part is cut and the extension stays: books/a.epub gives a.epub, and a path
    // ending in a slash gives an empty name.
    const size_t slash = path.rfind(u'/');
    if (slash == std::u16string_view::npos)
        return std::u16string(path);
    return std::u16string(path.substr(slash + 1));
}

uint8_t* CMKDocEngineBuilder::getPageImageByte() { return CMKBitMap::getBitMapBytes(); }

void CMKDocEngineBuilder::erasePageImage() { CMKBitMap::sharedBitMap()->eraseMap(); }

// May replace the pixels, so fetch getPageImageByte() again afterwards, and call erasePageImage
// when a white page is needed.
void CMKDocEngineBuilder::reSizeMap(pf::CSize size) { CMKBitMap::sharedBitMap()->reSizeMap(size); }
