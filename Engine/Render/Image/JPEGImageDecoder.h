// JPEG images through libjpeg: grey, colour and CMYK pictures become opaque 32-bit pixels.
#pragma once

#include "Engine/Render/Image/ImageDecoder.h"

class CJPEGImageDecoder : public CImageDecoder {
public:
    static CImageDecoder* Factory(CImageStream* stream);

    int GetFormat() const override { return kJPEGFormat; }
    bool Decode(CImageStream* stream, CRasterBitmap* bitmap, int mode) override;
};
