// The brush of both devices over a fill paint and, for solid brushes, a
// hairline outline paint in the same colour.
#pragma once

#include "Engine/Render/Device/DrawPaint.h"
#include "Engine/Render/Device/IDrawBrush.h"

class CFloatMatrix;
class IDrawBitmap;

class CDrawBrush : public IDrawBrush {
public:
    static constexpr int kSolid = 0;
    static constexpr int kLinearGradient = 4;

    // A solid brush, opaque white.
    CDrawBrush();
    explicit CDrawBrush(uint32_t argb);
    // Repeats the bitmap in both directions under the matrix; without a
    // bitmap of at least one pixel the brush has no shader.
    static CDrawBrush* CreatePattern(IDrawBitmap* bitmap, const CFloatMatrix* matrix);
    // Repeats the part (x, y, width, height) of the bitmap, scaled into a tile
    // of round(width) by round(height) pixels.
    static CDrawBrush* CreateTiled(IDrawBitmap* bitmap, double x, double y, double width, double height);
    // Colours are four bytes in memory order blue, green, red, alpha;
    // clamped beyond the two points.
    static CDrawBrush* CreateLinearGradient(double x0, double y0, double x1, double y1, const uint8_t* startBGRA,
                                            const uint8_t* endBGRA);

    int GetType() override { return m_type; }
    uint32_t GetColor() override { return m_color; }
    void SetColor(uint32_t argb) override;

    CDrawPaint& FillPaint() { return m_fill; }
    const CDrawPaint& FillPaint() const { return m_fill; }
    bool HasOutline() const { return m_hasOutline; }
    CDrawPaint& OutlinePaint() { return m_outline; }

private:
    int m_type = kSolid;
    uint32_t m_color = 0xFFFFFFFF;
    CDrawPaint m_fill;
    CDrawPaint m_outline;
    bool m_hasOutline = true;
};
