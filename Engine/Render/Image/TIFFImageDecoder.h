// TIFF images through libtiff's RGBA image interface. Large grey images
// decode to 8-bit indices into a grey table, everything else to 32-bit
// premultiplied pixels; only the first image of a file is read.
#pragma once

#include "Engine/Render/Image/ImageDecoder.h"

class SkTIFFImageDecoder : public CImageDecoder {
public:
    // Claims streams that begin with "II" or "MM".
    static CImageDecoder* Factory(CImageStream* stream);

    int GetFormat() const override { return kTIFFFormat; }
    bool Decode(CImageStream* stream, CRasterBitmap* bitmap, int mode) override;
};
