// How a fill or stroke is drawn: colour or shader, stroke geometry, dashes,
// anti-aliasing, image filtering and the compositing operator. Pens and
// brushes carry paints; the canvas draws with them.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

enum class PaintStyle { kFill, kStroke };
enum class LineCap { kButt, kRound, kSquare };
enum class LineJoin { kMiter, kRound, kBevel };

// A shared reference to a rasteriser pattern (gradient or image shader).
class CPaintShader {
public:
    CPaintShader() = default;
    // Takes over the caller's reference.
    explicit CPaintShader(cairo_pattern_t* pattern) : m_pattern(pattern) {}
    CPaintShader(const CPaintShader& other);
    CPaintShader& operator=(const CPaintShader& other);
    ~CPaintShader();

    cairo_pattern_t* Get() const { return m_pattern; }
    explicit operator bool() const { return m_pattern != nullptr; }

private:
    cairo_pattern_t* m_pattern = nullptr;
};

class CDrawPaint {
public:
    // Paint flag bits as the devices' render flags name them.
    static constexpr int kAntiAliasFlag = 0x01;
    static constexpr int kFilterBitmapFlag = 0x02;

    PaintStyle style = PaintStyle::kFill;
    // Plain (not premultiplied) ARGB.
    uint32_t color = 0xFF000000;
    bool antiAlias = false;
    bool filterBitmap = false;
    // 0 is a hairline: one device pixel whatever the matrix.
    double strokeWidth = 0;
    double miterLimit = 4;
    LineCap cap = LineCap::kButt;
    LineJoin join = LineJoin::kMiter;
    // Alternating dash and gap lengths; empty for solid lines.
    std::vector<double> dashes;
    double dashPhase = 0;
    CPaintShader shader;
    cairo_operator_t op = CAIRO_OPERATOR_OVER;

    unsigned Alpha() const { return color >> 24; }
    void SetAlpha(unsigned alpha) { color = (color & 0x00FFFFFFu) | ((alpha & 0xFF) << 24); }
    int Flags() const { return (antiAlias ? kAntiAliasFlag : 0) | (filterBitmap ? kFilterBitmapFlag : 0); }
    void SetFlags(int flags)
    {
        antiAlias = (flags & kAntiAliasFlag) != 0;
        filterBitmap = (flags & kFilterBitmapFlag) != 0;
    }
};
