// The stroke style of both devices: colour, width, caps, joins, miter limit
// and dashes.
#pragma once

#include <cstdint>

class IDrawPen {
public:
    virtual ~IDrawPen() = default;
    // Stroke width = width * scale, never below 0.75 pixels.
    virtual void SetWidth(double width) = 0;
    virtual void SetColor(uint32_t argb) = 0;
    // 1 or 17 square cap, 2 or 18 round cap, anything else butt.
    virtual void SetLineCap(int cap) = 0;
    // The same: the pen has one cap for both ends.
    virtual void SetLineCap2(int cap) = 0;
    virtual void SetMiterLimit(double limit) = 0;
    // 1 bevel, 2 round, anything else miter.
    virtual void SetLineJoin(int join) = 0;
    // Alternating dash and gap lengths and the phase.
    virtual void SetDashes(const double* values, int count, double phase) = 0;
    // 3 dashed, anything else solid.
    virtual void SetDashStyle(int style) = 0;
    virtual void SetPenOption(int option) = 0;
    virtual void SetScale(float u, float v) = 0;
};
