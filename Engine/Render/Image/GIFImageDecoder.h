// GIF images through giflib: the first frame, placed on the logical screen, with its transparent
// colour.
#pragma once

#include "Engine/Render/Image/ImageDecoder.h"

class CGIFImageDecoder : public CImageDecoder {
public:
    static CImageDecoder* Factory(CImageStream* stream);

    int GetFormat() const override { return kGIFFormat; }
    bool Decode(CImageStream* stream, CRasterBitmap* bitmap, int mode) override;
};
