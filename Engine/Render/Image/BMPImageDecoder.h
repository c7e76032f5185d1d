// BMP files (and device-independent bitmaps presented as BMP files): 1-, 4-, 8-, 16-, 24- and
// 32-bit pixels, bit-field masks and RLE compression.
#pragma once

#include "Engine/Render/Image/ImageDecoder.h"

class CBMPImageDecoder : public CImageDecoder {
public:
    static CImageDecoder* Factory(CImageStream* stream);

    int GetFormat() const override { return kBMPFormat; }
    bool Decode(CImageStream* stream, CRasterBitmap* bitmap, int mode) override;
};
