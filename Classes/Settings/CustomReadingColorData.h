// The reader's own text and background colours (reading themes 9 and 10):
// each a colour with the brightness that replaces the colour's own when it is
// shown, and where its knob sits on the colour wheel.
#pragma once

#include <memory>

struct CustomColor {
    float colorR = 0;
    float colorG = 0;
    float colorB = 0;
    float brightness = 1.0f;
    // The knob's centre on the colour wheel, in points.
    float knobX = 0;
    float knobY = 0;
};

struct CustomReadingColorData {
    // Never null: made with the record.
    std::shared_ptr<CustomColor> textColor = std::make_shared<CustomColor>();
    std::shared_ptr<CustomColor> bgColor = std::make_shared<CustomColor>();
};
