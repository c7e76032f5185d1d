// The drawing device's bitmap: one pixel store plus pixel access and pixel
// functions. The PDF device uses a variant with soft masks instead of pixel
// functions.
#pragma once

#include "Engine/Render/Image/DIBHeader.h"
#include "Engine/Render/Image/IDrawBitmap.h"
#include "Engine/Render/Image/RasterBitmap.h"

class IEosStream;

class CDrawBitmap : public IDrawBitmap {
public:
    CDrawBitmap() = default;
    // Pixels allocated, not cleared; none for a size below 1 or beyond the
    // limits of the pixel store.
    CDrawBitmap(int width, int height);
    // Decoded from the file at the wide path.
    explicit CDrawBitmap(const wchar_t* path);
    // Decoded from the engine stream.
    explicit CDrawBitmap(IEosStream* stream);
    // From a device-independent bitmap: raw rows, or with encoded set an
    // encoded image of the header's image-size bytes.
    CDrawBitmap(const DIBInfoHeader* header, const void* bits, bool encoded);
    CDrawBitmap(const CDrawBitmap& other);
    CDrawBitmap& operator=(const CDrawBitmap&) = delete;

    bool HasPixels() const { return m_raster.HasPixels(); }
    CRasterBitmap& Raster() { return m_raster; }
    // Expands an indexed store into 32-bit pixels; false without pixels.
    bool EnsureARGB32();

    IDrawBitmap* Clone() override;
    CRasterBitmap* GetSkBitmap() override;
    int GetWidth() override;
    int GetHeight() override;
    int GetPixel(int x, int y, uint8_t* bgra) override;
    void SetPixel(int x, int y, const uint8_t* bgra) override;
    int ReservedA() override { return 1; }
    void ApplyPixelFunction(const PixelFunctionDesc* desc) override;
    IDrawBitmap* ApplySoftMask(IDrawBitmap* mask, const CDoubleRect* destinationArea, const CDoubleRect* maskArea,
                               const SoftMaskTransfer* transfer) override;

protected:
    CRasterBitmap m_raster;
};

// Reads only the image's bounds from the stream: 1 with both sizes, 0 when
// no decoder accepts the data (the sizes are then left alone).
int GetImageFileSize(IEosStream* stream, int* width, int* height);
