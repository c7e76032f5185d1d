// The devices' clip object over a pixel region; a new clip is the whole
// plane.
#pragma once

#include "Engine/Render/Device/IDrawClip.h"
#include "Engine/Render/Device/Region.h"

class CDrawClip : public IDrawClip {
public:
    CDrawClip();

    CRegion& Region() { return m_region; }
    const CRegion& Region() const { return m_region; }

    void SetInfinite() override;
    void IntersectRect(double left, double top, double right, double bottom) override;
    void IntersectPath(IDrawPath* path) override;
    void IntersectClip(IDrawClip* clip) override;
    bool IntersectsRect(double left, double top, double right, double bottom) override;
    bool ContainsPoint(double x, double y) override;
    bool ContainsRect(double left, double top, double right, double bottom) override;
    void UnionRect(double left, double top, double right, double bottom) override;
    void UnionPath(IDrawPath* path) override;
    void UnionClip(IDrawClip* clip) override;
    void GetBounds(CDoubleRect* bounds) override;

private:
    void PathOp(IDrawPath* path, RegionOp op);

    CRegion m_region;
};

// The rectangle normalised and moved to whole pixels (half-way values away
// from zero).
RegionBox PixelBoxFromRect(double left, double top, double right, double bottom);
