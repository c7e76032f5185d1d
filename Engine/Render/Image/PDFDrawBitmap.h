// The PDF device's bitmap: soft masks instead of pixel functions.
#pragma once

#include "Engine/Render/Image/DrawBitmap.h"

class CPDFDrawBitmap : public CDrawBitmap {
public:
    using CDrawBitmap::CDrawBitmap;
    CPDFDrawBitmap(const CPDFDrawBitmap& other) : CDrawBitmap(other) {}

    IDrawBitmap* Clone() override;
    void ApplyPixelFunction(const PixelFunctionDesc* desc) override;
    // A copy of this bitmap with every pixel scaled by the mask's luminance
    // (or the red of an indexed mask's colour), area by area; null when the
    // copy cannot be made.
    IDrawBitmap* ApplySoftMask(IDrawBitmap* mask, const CDoubleRect* destinationArea, const CDoubleRect* maskArea,
                               const SoftMaskTransfer* transfer) override;
};
