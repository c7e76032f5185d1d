// The fill style of both devices: a solid colour, an image pattern or a
// linear gradient.
#pragma once

#include <cstdint>

class IDrawBrush {
public:
    virtual ~IDrawBrush() = default;
    // 0 a solid colour or a pattern, 4 a linear gradient.
    virtual int GetType() = 0;
    virtual uint32_t GetColor() = 0;
    virtual void SetColor(uint32_t argb) = 0;
};
