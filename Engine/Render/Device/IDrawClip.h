// A clip area in whole device pixels.
#pragma once

#include "Engine/Render/IDrawObject.h"

// Declares a clip that callers can open to the whole plane, narrow, widen and query. Test
// GetBounds for the whole-plane answer first, because its right edge lies left of its left edge
// and would otherwise pass for an empty area.
class CDoubleRect;
class IDrawPath;

class IDrawClip : public IDrawObject {
public:
    virtual void SetInfinite() = 0;
    virtual void IntersectRect(double left, double top, double right, double bottom) = 0;
    virtual void IntersectPath(IDrawPath* path) = 0;
    virtual void IntersectClip(IDrawClip* clip) = 0;
    // A query with an answer, unlike the similarly named IntersectRect.
    virtual bool IntersectsRect(double left, double top, double right, double bottom) = 0;
    virtual bool ContainsPoint(double x, double y) = 0;
    virtual bool ContainsRect(double left, double top, double right, double bottom) = 0;
    virtual void UnionRect(double left, double top, double right, double bottom) = 0;
    virtual void UnionPath(IDrawPath* path) = 0;
    virtual void UnionClip(IDrawClip* clip) = 0;
    // The whole plane reports left 0, top 0, right -1, bottom -1.
    virtual void GetBounds(CDoubleRect* bounds) = 0;
};
