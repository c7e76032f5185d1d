// The request every layout of a VELM reflow page starts from: drawn into a
// caller's bitmap, whole lines only, render flags 14, text gamma 1.0 (1.5
// when asked). The reflow strategy and the front end's reflow pages build it
// here, so that both lay pages out alike.
#pragma once

#include "Engine/VELM/VELMEngine.h"

inline constexpr int kMKVELMFlowBitmapTarget = 1;
inline constexpr unsigned kMKVELMFlowRenderFlags = 14;
// A line is drawn only when this much of it lies inside the paint box.
inline constexpr double kMKVELMFlowWholeLines = 65536.0;
inline constexpr double kMKVELMFlowTextGamma = 1.5;
inline constexpr int kMKVELMFlowForward = 2;

inline __EK_FLOWRENDEROPTION MKVELMFlowRenderOption(void* target, int dpi, const __EK_BOX& paint, double scale,
                                                    bool textGamma)
{
    __EK_FLOWRENDEROPTION option{};
    option.targetKind = kMKVELMFlowBitmapTarget;
    option.target = target;
    option.dpi = dpi;
    option.paintBox = paint;
    option.start = {0, 0};
    option.startCoordinate = paint.top;
    option.direction = kMKVELMFlowForward;
    option.overhang = kMKVELMFlowWholeLines;
    option.scale = scale;
    option.renderFlags = kMKVELMFlowRenderFlags;
    option.textGamma.gamma = textGamma ? kMKVELMFlowTextGamma : 1.0;
    option.measureOnly = false;
    return option;
}
