// The stream block processor: styled items pulled from a caller's callback,
// laid out one rectangular area at a time (VELM text flows).
#pragma once

#include "Engine/Layout/Font/IMPFontEngine.h"
#include "Engine/Layout/IMercPart.h"
#include "Engine/Layout/LayoutItems.h"
#include "Engine/Layout/Stream/IStreamBlockLayoutEnumerator.h"

class IStreamBlockProcessor : public IMercPart {
public:
    IStreamBlockLayoutEnumerator* GetLayoutEnumerator() override = 0;
    // One area from the callback's current position, fresh start, positions.
    virtual int LayoutStream() = 0;
    // measureOnly: counting records only, no positions and no line records.
    virtual int LayoutStreamEx(const bool* freshStart, bool measureOnly) = 0;
};

// A processor for the rectangle's size over the caller's item source. With a
// font engine the caller keeps it; otherwise the processor makes its own with
// the unit and resolution. Null when it cannot be made.
IStreamBlockProcessor* CreateStreamBlockProcessor(const __MP_BOX* rect, int unit, int dpi, void* userData,
                                                  ItemCallback callback, IMPFontEngine* engine);
// 0 for null; otherwise the processor gives back its font engine and is
// destroyed, 1.
int DestroyStreamBlockProcessor(IStreamBlockProcessor* processor);
