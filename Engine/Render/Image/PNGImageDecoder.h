// PNG images through libpng: every colour type becomes 32-bit premultiplied pixels.
#pragma once

#include "Engine/Render/Image/ImageDecoder.h"

class CPNGImageDecoder : public CImageDecoder {
public:
    static CImageDecoder* Factory(CImageStream* stream);

    int GetFormat() const override { return kPNGFormat; }
    bool Decode(CImageStream* stream, CRasterBitmap* bitmap, int mode) override;
};
