/*
 * Turns the pixels of a rendered mask group into one byte per pixel and multiplies painted layers
 * by those bytes. Taking a mask first sets it to a constant and then replaces that with per-pixel
 * values if the group has usable pixels, so running out of memory still leaves a mask that can be
 * applied. The transfer function is run once per possible byte into a table, not once per pixel.
 * Applying needs a mask already taken, since it reads the box, values and outside value that
 * taking fills in.
 */
#include "Engine/PDF/Graphics/SoftMask.h"

#include <algorithm>
#include <new>

#include "Engine/PDF/Graphics/Function.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/Render/Image/RasterBitmap.h"

namespace {

// Luminosity weights of red, green and blue out of 1024.
constexpr unsigned kMaskRedWeight = 307;
constexpr unsigned kMaskGreenWeight = 604;
constexpr unsigned kMaskBlueWeight = 113;

uint8_t MaskLuminosity(unsigned red, unsigned green, unsigned blue)
{
    // The weights add up to 1024, so the shift by 10 brings white back to exactly 255.
    return static_cast<uint8_t>((red * kMaskRedWeight + green * kMaskGreenWeight + blue * kMaskBlueWeight) >> 10);
}

uint8_t MaskByte(double component)
{
    // Written as a negation so that a NaN from the transfer function also gives 0.
    if (!(component > 0))
        return 0;
    return component >= 1 ? 255 : static_cast<uint8_t>(component * 255 + 0.5);
}

// The transfer function over every mask value; the identity without one.
void TransferTable(const DPKSoftMask& mask, uint8_t* table)
{
    for (int v = 0; v < 256; ++v) {
        table[v] = static_cast<uint8_t>(v);
        if (mask.transfer == nullptr)
            continue;
        double in[CDPKFunction::kMaxValues] = {v / 255.0};
        double out[CDPKFunction::kMaxValues] = {};
        mask.transfer->Evaluate(in, out);
        table[v] = MaskByte(out[0]);
    }
}

uint8_t BackdropValue(const DPKSoftMask& mask)
{
    if (mask.alpha)
        return 0;
    return MaskLuminosity(MaskByte(mask.backdrop[0]), MaskByte(mask.backdrop[1]), MaskByte(mask.backdrop[2]));
}

// A premultiplied pixel scaled by value / 255.
uint32_t ScalePixel(uint32_t pixel, unsigned value)
{
    // Stretches 255 to 256 so that the shift by 8 leaves a full value unchanged: 255 gives 256,
    // 128 gives 129, 127 stays 127.
    const uint32_t factor = value + (value >> 7);
    // Two channels share one multiplication; each product is at most 255 * 256 and so stays within
    // its own 16 bits.
    const uint32_t rb = ((pixel & 0x00FF00FFu) * factor >> 8) & 0x00FF00FFu;
    const uint32_t ag = ((pixel >> 8) & 0x00FF00FFu) * factor & 0xFF00FF00u;
    return rb | ag;
}

} // namespace

void DPKTakeEmptySoftMask(DPKSoftMask& mask)
{
    uint8_t table[256];
    TransferTable(mask, table);
    // The backdrop goes through the transfer function too, so a function that maps 0 to 1 makes an
    // Alpha mask 255 outside its box.
    mask.outside = table[BackdropValue(mask)];
    mask.values.clear();
    std::fill(mask.box, mask.box + 4, 0);
    mask.drawn = true;
}

void DPKTakeSoftMaskGroup(DPKSoftMask& mask, CRasterBitmap& group, int left, int top)
{
    DPKTakeEmptySoftMask(mask);
    const int width = group.Width();
    const int height = group.Height();
    if (!group.HasPixels() || group.BytesPerPixel() != 4 || width <= 0 || height <= 0)
        return;
    try {
        mask.values.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        mask.values.clear();
        return;
    }
    uint8_t table[256];
    TransferTable(mask, table);
    group.BeginDirectAccess();
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = group.Row32(y);
        uint8_t* out = mask.values.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            // A luminosity group lies over its opaque backdrop: its colours
            // need no unpremultiplying.
            const uint8_t value =
                mask.alpha ? static_cast<uint8_t>(p >> 24) : MaskLuminosity(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
            out[x] = table[value];
        }
    }
    group.EndDirectAccess();
    // The box is set only once values holds width * height bytes, as applying steps through the
    // rows by the box's width.
    mask.box[0] = left;
    mask.box[1] = top;
    mask.box[2] = left + width;
    mask.box[3] = top + height;
}

void DPKApplySoftMask(const DPKSoftMask& mask, CRasterBitmap& layer, int left, int top)
{
    if (!layer.HasPixels() || layer.BytesPerPixel() != 4)
        return;
    const int maskWidth = mask.box[2] - mask.box[0];
    layer.BeginDirectAccess();
    for (int y = 0; y < layer.Height(); ++y) {
        uint32_t* row = layer.Row32(y);
        const int my = top + y - mask.box[1];
        const bool rowInside = !mask.values.empty() && my >= 0 && my < mask.box[3] - mask.box[1];
        const uint8_t* values = rowInside ? mask.values.data() + static_cast<size_t>(my) * maskWidth : nullptr;
        for (int x = 0; x < layer.Width(); ++x) {
            if (row[x] == 0)
                continue;
            const int mx = left + x - mask.box[0];
            const unsigned value = values != nullptr && mx >= 0 && mx < maskWidth ? values[mx] : mask.outside;
            if (value != 255)
                row[x] = ScalePixel(row[x], value);
        }
    }
    layer.EndDirectAccess();
}
