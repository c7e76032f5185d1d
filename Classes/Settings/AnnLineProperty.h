// The line style of one annotation kind (highlight, strike-through,
// underline, freehand): its colour, width and the kit's line-style code,
// passed to the reading kit unchanged.
#pragma once

#include <cstdint>
#include <memory>

// A colour of the reading settings, each component 0.0 to 1.0.
struct Color {
    float colorR = 0;
    float colorG = 0;
    float colorB = 0;
};

struct AnnLineProperty {
    // Never null: made with the record.
    std::shared_ptr<Color> lineColor = std::make_shared<Color>();
    // In points; used for freehand drawing.
    float lineWidth = 0;
    // The kit's line-style code; used for strike-through and underline.
    int32_t lineStyle = 0;
};
