/*
 * Keeps a clip as a region of whole pixels and combines it with rectangles, paths and other clips.
 * Rectangles go through PixelBoxFromRect both when they change the region and when they are tested
 * against it, so the two agree on edges. Paths are turned into regions by PathOp. A path or clip
 * of a foreign class, or a null one, leaves the region unchanged.
 */
#include "Engine/Render/Device/DrawClip.h"

#include "Engine/Base/DoubleRect.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/PathRaster.h"

// Each edge is rounded on its own, so a thin rectangle can lose its extent: 1.1 to 1.4 gives left
// and right both 1.
RegionBox PixelBoxFromRect(double left, double top, double right, double bottom)
{
    CDoubleRect r(left, top, right, bottom);
    r.Normalize();
    return {PixelFromCoordinate(r.left), PixelFromCoordinate(r.top), PixelFromCoordinate(r.right),
            PixelFromCoordinate(r.bottom)};
}

CDrawClip::CDrawClip() { m_region.SetPlane(); }

void CDrawClip::SetInfinite() { m_region.SetPlane(); }

void CDrawClip::IntersectRect(double left, double top, double right, double bottom)
{
    RegionBox b = PixelBoxFromRect(left, top, right, bottom);
    m_region.OpRect(b.left, b.top, b.right, b.bottom, RegionOp::kIntersect);
}

void CDrawClip::PathOp(IDrawPath* path, RegionOp op)
{
    auto* drawPath = dynamic_cast<CDrawPath*>(path);
    if (!drawPath || !drawPath->Data())
        return;
    // An intersection can only keep pixels the region already has.
    RegionBox limit = op == RegionOp::kIntersect ? m_region.Bounds() : CRegion::Plane().Bounds();
    CRegion area;
    // No matrix is passed, so the path's coordinates count as pixels already.
    RasterizePathToRegion(*drawPath->Data(), nullptr, limit, &area);
    m_region.Op(area, op);
}

void CDrawClip::IntersectPath(IDrawPath* path) { PathOp(path, RegionOp::kIntersect); }

void CDrawClip::IntersectClip(IDrawClip* clip)
{
    if (auto* other = dynamic_cast<CDrawClip*>(clip))
        m_region.Op(other->m_region, RegionOp::kIntersect);
}

bool CDrawClip::IntersectsRect(double left, double top, double right, double bottom)
{
    RegionBox b = PixelBoxFromRect(left, top, right, bottom);
    return m_region.IntersectsRect(b.left, b.top, b.right, b.bottom);
}

bool CDrawClip::ContainsPoint(double x, double y)
{
    return m_region.ContainsPoint(PixelFromCoordinate(x), PixelFromCoordinate(y));
}

bool CDrawClip::ContainsRect(double left, double top, double right, double bottom)
{
    RegionBox b = PixelBoxFromRect(left, top, right, bottom);
    return m_region.ContainsRect(b.left, b.top, b.right, b.bottom);
}

void CDrawClip::UnionRect(double left, double top, double right, double bottom)
{
    RegionBox b = PixelBoxFromRect(left, top, right, bottom);
    m_region.OpRect(b.left, b.top, b.right, b.bottom, RegionOp::kUnion);
}

void CDrawClip::UnionPath(IDrawPath* path) { PathOp(path, RegionOp::kUnion); }

void CDrawClip::UnionClip(IDrawClip* clip)
{
    if (auto* other = dynamic_cast<CDrawClip*>(clip))
        m_region.Op(other->m_region, RegionOp::kUnion);
}

// An unbounded clip has no real bounds and is reported as (0, 0, -1, -1), with right below left.
// Callers must test for that before using the size.
void CDrawClip::GetBounds(CDoubleRect* bounds)
{
    if (!bounds)
        return;
    if (m_region.IsPlane()) {
        *bounds = CDoubleRect(0, 0, -1, -1);
        return;
    }
    RegionBox b = m_region.Bounds();
    *bounds = CDoubleRect(b.left, b.top, b.right, b.bottom);
}
