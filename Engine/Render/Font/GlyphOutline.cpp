/*
 * Turns FreeType's outline callbacks into sink calls whose points are already in device space.
 * FreeType reports only where a step ends, so the walker keeps the last mapped point and passes it
 * as the start of the next line or curve, moving it on after the sink returns.
 */
#include "Engine/Render/Font/GlyphOutline.h"

#include FT_OUTLINE_H

namespace {

struct OutlineWalk {
    IGlyphOutlineSink& sink;
    const double* m;
    GlyphPoint current;

    GlyphPoint Map(const FT_Vector* v) const
    {
        // 26.6 fixed point counts 64 to a pixel: 96 becomes 1.5 before the matrix applies.
        const double x = static_cast<double>(v->x) / 64.0;
        const double y = static_cast<double>(v->y) / 64.0;
        return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
    }

    static int Move(const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalk*>(user);
        w->current = w->Map(to);
        w->sink.Move(w->current);
        // A nonzero return would end the decomposition, so a sink has no way to stop the walk
        // early.
        return 0;
    }
    static int Line(const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalk*>(user);
        const GlyphPoint p = w->Map(to);
        w->sink.Line(w->current, p);
        w->current = p;
        return 0;
    }
    static int Conic(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalk*>(user);
        const GlyphPoint p = w->Map(to);
        w->sink.Quad(w->current, w->Map(control), p);
        w->current = p;
        return 0;
    }
    static int Cubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
    {
        auto* w = static_cast<OutlineWalk*>(user);
        const GlyphPoint p = w->Map(to);
        w->sink.Cubic(w->current, w->Map(control1), w->Map(control2), p);
        w->current = p;
        return 0;
    }
};

} // namespace

void IGlyphOutlineSink::Quad(const GlyphPoint& from, const GlyphPoint& control, const GlyphPoint& to)
{
    // Each cubic control point lies two thirds of the way from an end to the quadratic one: ends 0
    // and 6 with control 3 give 2 and 4.
    const GlyphPoint c1{(from.x + 2 * control.x) / 3, (from.y + 2 * control.y) / 3};
    const GlyphPoint c2{(to.x + 2 * control.x) / 3, (to.y + 2 * control.y) / 3};
    Cubic(from, c1, c2, to);
}

FT_Error WalkGlyphOutline(FT_Outline* outline, const double m[6], IGlyphOutlineSink& sink)
{
    // The two zeros are shift and delta, so coordinates reach the callbacks unaltered.
    static const FT_Outline_Funcs kFuncs = {&OutlineWalk::Move, &OutlineWalk::Line, &OutlineWalk::Conic,
                                            &OutlineWalk::Cubic, 0, 0};
    OutlineWalk walk{sink, m, {}};
    return FT_Outline_Decompose(outline, &kFuncs, &walk);
}
