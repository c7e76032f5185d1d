// The HTML block processor: styled items pulled from a caller's callback,
// grouped into blocks with the margins of their first item and laid out down
// one area (EPUB chapters).
#pragma once

#include <cstdint>

#include "Engine/Layout/Font/IMPFontEngine.h"
#include "Engine/Layout/HTML/IHTMLBlockLayoutEnumerator.h"
#include "Engine/Layout/IMercPart.h"
#include "Engine/Layout/LayoutItems.h"

class IHTMLBlockProcessor : public IMercPart {
public:
    IHTMLBlockLayoutEnumerator* GetLayoutEnumerator() override = 0;
    virtual int LayoutHTML() = 0;
    // 4 first when the rectangle is empty.
    virtual int LayoutHTMLEx(const uint8_t* freshStart, int measureOnly) = 0;
    // Lays out in a 1e7 square (kept afterwards) and reports the smallest
    // line start and the largest line end.
    virtual int MeasureHTML(const uint8_t* freshStart, double* smallestStart, double* largestEnd) = 0;
};

IHTMLBlockProcessor* CreateHTMLBlockProcessor(const __MP_BOX* rect, int unit, int dpi, void* userData,
                                              ItemCallback callback, IMPFontEngine* engine);
int DestroyHTMLBlockProcessor(IHTMLBlockProcessor* processor);
