// A glyph's outline walked into device space: FreeType's 26.6 points mapped
// by an affine transform, handed step by step to a sink. The font caches of
// both document kinds draw and measure outlines through it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Engine/Render/Font/GlyphRequest.h"

class IGlyphOutlineSink {
public:
    virtual ~IGlyphOutlineSink() = default;
    // A new contour starts at the point.
    virtual void Move(const GlyphPoint& to) = 0;
    virtual void Line(const GlyphPoint& from, const GlyphPoint& to) = 0;
    // A quadratic curve; by default the same curve as a cubic one.
    virtual void Quad(const GlyphPoint& from, const GlyphPoint& control, const GlyphPoint& to);
    virtual void Cubic(const GlyphPoint& from, const GlyphPoint& control1, const GlyphPoint& control2,
                       const GlyphPoint& to) = 0;
};

// Walks the outline with each point (x, y) in pixels mapped to
// (m[0] x + m[2] y + m[4], m[1] x + m[3] y + m[5]); FreeType's error.
FT_Error WalkGlyphOutline(FT_Outline* outline, const double m[6], IGlyphOutlineSink& sink);
