// One page object (or a page block reflowed as one) drawn alone: onto a
// device the caller holds, for the images of reflow pages, or into a JPEG
// image in memory, for the pictures the reflow HTML refers to.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Image/JPEGImageEncoder.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/ObjectImage.h"
#include "Engine/VELM/Structure/StructureDoc.h"

namespace {

// Lengths of a box times the document's unit size are taken as millimetres; dividing by this gives
// inches, and kImageDpi turns inches into pixels.
constexpr double kObjectImageMillimetresPerInch = 25.4;
// Used twice: for the pixel size of an exported image and as the resolution given to the bitmap
// target, so the two agree.
constexpr int kImageDpi = 96;
constexpr int kImageRenderFlags = 14;
constexpr int kJpegQuality = 80;

// The block with the ID on the page, nested ones included.
CXEKPageBlock* FindObjectImageBlock(CXEKPage* page, int32_t id)
{
    // A page without content gives null, which the callers treat like an unknown ID.
    CXEKPageContent* content = page->GetContent();
    return content != nullptr ? content->FindLayerEntry(id, nullptr) : nullptr;
}

} // namespace

CDoubleRect XEKObjectImageBox(CXEKPageObject* object)
{
    CDoubleRect box = object->GetBoundary();
    // Without clips the clip bounds are not asked for and the boundary stands as it is.
    if (object->GetClipCount() > 0) {
        CDoubleRect clip;
        object->GetClipBounds(clip);
        // The first argument receives the result, so the boundary goes in as a copy and is not
        // overwritten while it is read.
        CDoubleRect::Intersect(box, CDoubleRect(box), clip);
    }
    return box;
}

CDoubleRect XEKObjectImageBox(CXEKPageBlock* block)
{
    // For any other block the box stays as constructed, and ExportObjectImage then ends with
    // kObjectEmptyBox.
    CDoubleRect box;
    // Only a block the reflow shows as one picture has a picture to export.
    if (block->flag == CXEKPageBlock::kReflowAsBlock)
        block->GetBoundingBox(box);
    return box;
}

int XEKEncodeJPEG(uint8_t* pixels, int width, int height, unsigned char** data, size_t* size)
{
    // Both outputs are cleared before the arguments are checked, so a refused call leaves no old
    // pointer behind for the caller to free.
    if (data != nullptr)
        *data = nullptr;
    if (size != nullptr)
        *size = 0;
    if (pixels == nullptr || data == nullptr || size == nullptr || width < 1 || height < 1)
        return EngineResult::kInvalidArgument;
    // Blue, green, red, alpha become red, green, blue in place: the RGB
    // row of a pixel never reaches past the 32-bit pixel it comes from.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Must run upwards from the first pixel: pixel 1 reads bytes 4 to 6 and writes bytes 3 to 5,
    // which touches nothing that pixel 2, starting at byte 8, still needs.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* from = pixels + i * 4;
        uint8_t* to = pixels + i * 3;
        // All three are read before any is written, since the ranges overlap: for pixel 0, writing
        // red to byte 0 would destroy the blue stored there.
        const uint8_t blue = from[0];
        const uint8_t green = from[1];
        const uint8_t red = from[2];
        to[0] = red;
        to[1] = green;
        to[2] = blue;
    }
    // The encoder gets the packed rows, three bytes a pixel. The caller's 32-bit picture is gone
    // by now, even when encoding fails.
    return EncodeJPEG(pixels, width, height, 3, kJpegQuality, false, data, size) ? EngineResult::kOk
                                                                                  : EngineResult::kFailed;
}

int CXEKStructureDoc::DrawObject(CXEKPage* page, int32_t objectID, IDrawDevice* device, const CDoubleRect& source,
                                 double x, double y, double width, double height, int rotation)
{
    if (page == nullptr)
        return EngineResult::kFailed;
    // A page object wins over a block with the same ID; blocks are searched only when no object
    // has it.
    CXEKPageObject* object = page->GetObjectById(objectID);
    CXEKPageBlock* block = object == nullptr ? FindObjectImageBlock(page, objectID) : nullptr;
    if (object == nullptr && block == nullptr)
        return EngineResult::kFailed;
    // Absolute extents keep a source box with swapped edges from turning the sign of the scale.
    const double sourceWidth = std::fabs(source.right - source.left);
    const double sourceHeight = std::fabs(source.bottom - source.top);
    // A box without extent would scale by infinity.
    if (!(sourceWidth > 0) || !(sourceHeight > 0) || !std::isfinite(sourceWidth) || !std::isfinite(sourceHeight))
        return EngineResult::kInvalidArgument;
    // Moves the source's left top corner to the origin first, so that scaling and rotation work
    // from that corner. With no rotation, a source from (10, 20) to (60, 45) drawn at (100, 200)
    // in 200 by 100 is scaled by 4, and its far corner goes to (50, 25), then (200, 100), then
    // (300, 300).
    const CFloatMatrix shift{1, 0, 0, 1, static_cast<float>(-source.left), static_cast<float>(-source.top)};
    CFloatMatrix place;
    CFloatMatrix::Compose(width / sourceWidth, height / sourceHeight, 0, DegreesToRadians(rotation), x, y, place);
    CFloatMatrix matrix;
    CFloatMatrix::Concat(shift, place, matrix);
    CXEKDrawContext context(device, matrix);
    if (object != nullptr)
        object->Draw(device, matrix, &context, nullptr);
    else
        block->Draw(device, matrix, &context, nullptr, false, nullptr);
    context.Release();
    return EngineResult::kOk;
}

int CXEKHtmlImage::DrawImage(const CXEKHtmlImage& item, CXEKPageHolder* pages, IDrawDevice* device,
                             const Destination& destination)
{
    if (device == nullptr)
        return EngineResult::kInvalidArgument;
    // A destination the layout could not place would become a matrix of
    // infinities on the device.
    if (!std::isfinite(destination.x) || !std::isfinite(destination.y) || !std::isfinite(destination.width) ||
        !std::isfinite(destination.height))
        return EngineResult::kInvalidArgument;
    CXEKPage* page = pages != nullptr ? pages->GetPage(item.pageID) : nullptr;
    if (page == nullptr)
        return EngineResult::kFailed;
    // The object ID goes first and the block ID stands in when it is 0; with both 0 the item names
    // nothing to draw.
    const int32_t id = item.objectID != 0 ? item.objectID : item.blockID;
    if (id == 0)
        return EngineResult::kFailed;
    // The box stored in the item is the source, not one measured afresh from the object, so the
    // destination always corresponds to that stored box.
    const CDoubleRect box(item.box[0], item.box[1], item.box[2], item.box[3]);
    return CXEKStructureDoc::DrawObject(page, id, device, box, destination.x, destination.y, destination.width,
                                        destination.height, destination.rotation);
}

int CXEKHtmlImage::ExportImage(CXEKPageHolder* pages, IDrawDevice* device, double x, double y, double width,
                               double height, int rotation) const
{
    return DrawImage(*this, pages, device, Destination{x, y, width, height, rotation});
}

// Measures the object or block, draws it on a white bitmap of matching size and encodes that as
// JPEG. On success out->data belongs to the caller, to be released with FreeImageData; on failure
// it is null, and size and type are not written, so data is the field to test.
int CXEKStructureDoc::ExportObjectImage(CXEKPage* page, int32_t objectID, double unitSize, double scale,
                                        __EK_FLOWIMAGEDATA* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    out->data = nullptr;
    if (page == nullptr)
        return EngineResult::kFailed;
    CXEKPageObject* object = page->GetObjectById(objectID);
    CXEKPageBlock* block = object == nullptr ? FindObjectImageBlock(page, objectID) : nullptr;
    if (object == nullptr && block == nullptr)
        return EngineResult::kFailed;
    const CDoubleRect box = object != nullptr ? XEKObjectImageBox(object) : XEKObjectImageBox(block);
    const double boxWidth = box.right - box.left;
    const double boxHeight = box.bottom - box.top;
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(unitSize > 0) || !(scale > 0) || !(boxWidth > 0) || !(boxHeight > 0))
        return kObjectEmptyBox;

    // The size is worked out in doubles and checked against the cap before
    // it becomes an int: a large scale or box must not wrap round into a
    // small buffer that the drawing then overruns.
    const double k = unitSize * scale * kImageDpi / kObjectImageMillimetresPerInch;
    // Rounded down, but at least one pixel. With unit size 1 and scale 1, a box of 100 by 50 gives
    // 377 by 188 pixels, and a side of 0.1 gives 1 instead of 0.
    const double wide = std::max(1.0, std::floor(k * boxWidth));
    const double high = std::max(1.0, std::floor(k * boxHeight));
    if (!(wide <= static_cast<double>(kMaxObjectImagePixels)) || !(high <= static_cast<double>(kMaxObjectImagePixels)) ||
        wide * high > static_cast<double>(kMaxObjectImagePixels))
        return EngineResult::kOutOfMemory;
    const int width = static_cast<int>(wide);
    const int height = static_cast<int>(high);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]);
    if (pixels == nullptr)
        return EngineResult::kOutOfMemory;
    // Fills the bitmap with white, which remains wherever the drawing leaves the box uncovered.
    std::memset(pixels.get(), 255, bytes);

    // Rows are width * 4 bytes apart without padding, as XEKEncodeJPEG expects.
    __EK_BITMAPBUFFER_DEV target{width, height, kBitmapFormatOpaque, width * 4, kImageDpi, pixels.get()};
    CDrawDevice* made = nullptr;
    const int created = CreateDrawDevice(kTargetBitmapBuffer, &target, &made);
    // Takes ownership before the result is checked, so a device handed back with an error is still
    // deleted. Declared after the pixels and the target, it is also destroyed before them.
    const std::unique_ptr<CDrawDevice> device(made);
    if (created != EngineResult::kOk)
        return EngineResult::Propagate(created, kObjectDevice);
    if (device == nullptr)
        return kObjectNoDevice;
    if (!device->AttachTarget(kTargetBitmapBuffer, &target, 0, nullptr, nullptr))
        return kObjectAttach;
    device->SetRenderFlags(kImageRenderFlags);
    // The measured box is the source and the whole bitmap the destination, so the picture fills it
    // from corner to corner.
    DrawObject(page, objectID, device.get(), box, 0, 0, width, height, 0);
    // Detaching has to come before encoding, which rewrites the pixels in place.
    if (device->DetachTarget() == 0)
        return kObjectDetach;

    unsigned char* jpeg = nullptr;
    size_t size = 0;
    // The record keeps the length as an int, so a longer JPEG is refused.
    if (XEKEncodeJPEG(pixels.get(), width, height, &jpeg, &size) != EngineResult::kOk || jpeg == nullptr ||
        size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        // Also reached with a null pointer, which free() ignores.
        std::free(jpeg);
        return kObjectEncode;
    }
    std::wcscpy(out->type, L"jpg");
    out->size = static_cast<int>(size);
    out->data = jpeg;
    return EngineResult::kOk;
}

void CXEKStructureDoc::FreeImageData(__EK_FLOWIMAGEDATA* record)
{
    if (record == nullptr)
        return;
    // Frees the image but not the record, which stays the caller's. Clearing the pointer makes a
    // second call harmless.
    std::free(record->data);
    record->data = nullptr;
    record->size = 0;
    record->type[0] = 0;
}

int CXEKStructureDoc::ExportObjectImage(int pageIndex, int objectID, double scale, __EK_FLOWIMAGEDATA* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    out->data = nullptr;
    // Page numbers start at 1 here; the check also keeps a negative one from becoming a huge
    // unsigned number in the cast below.
    if (m_owner == nullptr || pageIndex < 1)
        return kObjectNoPage;
    CXEKPage* page = m_owner->GetPage(static_cast<uint32_t>(pageIndex));
    if (page == nullptr)
        return kObjectNoPage;
    const int result = ExportObjectImage(page, objectID, m_owner->GetUnit(), scale, out);
    // Reached whether the export succeeded or not, so each page obtained above is given back once.
    m_owner->ReleasePage(page);
    return result;
}
