/*
 * Applies a soft mask by copying the bitmap and scaling the copy's pixels by mask values; the
 * source bitmap stays as it was. The mask is not stretched: the two areas, each cut to its bitmap,
 * are paired pixel for pixel from their top left corners.
 */
#include "Engine/Render/Image/PDFDrawBitmap.h"

#include "Engine/Base/DoubleRect.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct IntArea {
    int left, top, width, height;
};

// The bitmap's whole rectangle, cut to the given area when there is one.
IntArea AreaWithin(int width, int height, const CDoubleRect* area)
{
    CDoubleRect whole(0, 0, width, height);
    if (area)
        CDoubleRect::Intersect(whole, whole, *area);
    // The test !(v > 0) also sends NaN to 0, and the upper test keeps the cast in range. With hi =
    // 100, 12.7 gives 12 and 250 gives 100.
    auto toInt = [](double v, int hi) {
        if (!(v > 0))
            return 0;
        return v >= hi ? hi : static_cast<int>(v);
    };
    int left = toInt(whole.left, width), top = toInt(whole.top, height);
    int right = toInt(whole.right, width), bottom = toInt(whole.bottom, height);
    return {left, top, right - left, bottom - top};
}

// The weights add up to 1024, which the shift divides out, so white gives exactly 255.
unsigned BitmapLuminance(uint32_t p) { return ((p & 0xFF) * 113 + ((p >> 16) & 0xFF) * 307 + ((p >> 8) & 0xFF) * 604) >> 10; }

} // namespace

IDrawBitmap* CPDFDrawBitmap::Clone() { return new CPDFDrawBitmap(*this); }

void CPDFDrawBitmap::ApplyPixelFunction(const PixelFunctionDesc*) {}

IDrawBitmap* CPDFDrawBitmap::ApplySoftMask(IDrawBitmap* mask, const CDoubleRect* destinationArea,
                                           const CDoubleRect* maskArea, const SoftMaskTransfer* transfer)
{
    std::unique_ptr<CPDFDrawBitmap> copy(new CPDFDrawBitmap(*this));
    if (!copy->HasPixels())
        return nullptr;
    CRasterBitmap* maskRaster = mask ? mask->GetSkBitmap() : nullptr;
    if (!maskRaster)
        return copy.release();
    CRasterBitmap& out = copy->Raster();
    IntArea m = AreaWithin(maskRaster->Width(), maskRaster->Height(), maskArea);
    IntArea d = AreaWithin(out.Width(), out.Height(), destinationArea);
    if (d.width <= 0 || d.height <= 0)
        return copy.release();
    bool indexed = maskRaster->Format() == RasterFormat::kIndex8;
    maskRaster->BeginDirectAccess();
    for (int y = 0; y < d.height; ++y) {
        uint32_t* dst = out.Row32(d.top + y) + d.left;
        for (int x = 0; x < d.width; ++x) {
            // Destination pixels beyond the mask's area are cleared: with 12 columns against 10,
            // the last two become transparent.
            if (y >= m.height || x >= m.width) {
                dst[x] = 0;
                continue;
            }
            int value;
            if (indexed) {
                uint32_t entry = maskRaster->Palette()[maskRaster->Row8(m.top + y)[m.left + x]];
                value = static_cast<int>((entry >> 16) & 0xFF);
            } else {
                value = static_cast<int>(BitmapLuminance(maskRaster->Row32(m.top + y)[m.left + x]));
            }
            if (transfer && transfer->function)
                value = std::clamp(transfer->function(value, transfer->context), 0, 255);
            uint32_t p = dst[x];
            // Adding 1 lets 255 leave a pixel unchanged (factor 256), while 0 still clears it. At
            // value 127 a channel of 200 becomes 200 * 128 / 256 = 100.
            uint32_t factor = static_cast<uint32_t>(value) + 1;
            // Two channels are scaled per multiplication; the eight free bits between them keep
            // one from spilling into the other.
            uint32_t rb = ((p & 0x00FF00FFu) * factor >> 8) & 0x00FF00FFu;
            uint32_t ag = (((p >> 8) & 0x00FF00FFu) * factor) & 0xFF00FF00u;
            dst[x] = rb | ag;
        }
    }
    out.EndDirectAccess();
    return copy.release();
}
