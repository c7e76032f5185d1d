// The image objects both devices hand out: layers, decoded images, device-
// independent bitmaps and blank bitmaps.
#pragma once

#include "Engine/Render/IDrawObject.h"

#include <cstdint>

class CDoubleRect;
class CRasterBitmap;
class IDrawBitmap;

// A grid of samples that scales a bitmap's pixels (nearest neighbour).
struct PixelSampleMask {
    int width;
    int height;
    int bitsPerSample; // 1, 2, 4, 8, 16 or 32
    const uint8_t* data;
    int length; // bytes
};

// Fills the output columns from the input columns (count values each);
// returns 0 when it did.
using PixelFunction = int (*)(void* context, int mode, double** columns, int count);

// Kind 1: a sample mask scales the pixels (columns: pixel alpha, sample;
// out alpha). Kind 2: the pixels combine with a second bitmap (columns: the
// pixel's alpha, red, green, blue, the second's alpha, red, green, blue; out
// alpha, red, green, blue). Kind 3: the pixels transform by themselves
// (alpha, red, green, blue; out alpha, red, green, blue). Values are 0..1,
// colours not premultiplied.
struct PixelFunctionDesc {
    int kind;
    int mode; // 0, 2 or 3; any other value changes nothing
    PixelFunction function;
    void* context;
    IDrawBitmap* second;
    const PixelSampleMask* mask;
};

// Maps a mask value (0..255) to another.
struct SoftMaskTransfer {
    int (*function)(int value, void* context);
    void* context;
};

class IDrawBitmap : public IDrawObject {
public:
    // A new bitmap of the same kind holding a 32-bit copy of the pixels.
    virtual IDrawBitmap* Clone() = 0;
    // The pixel store, or null when the bitmap has none.
    virtual CRasterBitmap* GetSkBitmap() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // Copies the pixel's bytes (blue, green, red, alpha) and returns alpha.
    virtual int GetPixel(int x, int y, uint8_t* bgra) = 0;
    virtual void SetPixel(int x, int y, const uint8_t* bgra) = 0;
    virtual int ReservedA() = 0;
    virtual void ApplyPixelFunction(const PixelFunctionDesc* desc) = 0;
    virtual IDrawBitmap* ApplySoftMask(IDrawBitmap* mask, const CDoubleRect* destinationArea,
                                       const CDoubleRect* maskArea, const SoftMaskTransfer* transfer) = 0;
    virtual int ReservedB() { return 0; }
};
