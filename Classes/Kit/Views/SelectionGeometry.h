// Rectangles from the engines made safe to draw: they may be empty, not
// finite or millions of points wide.
#pragma once

#include "Platform/Graphics/Geometry.h"

#include <cmath>

inline bool MKIsFiniteRect(const pf::CRect& r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// The zero rectangle for one that is not finite.
inline pf::CRect MKFiniteRect(const pf::CRect& r) { return MKIsFiniteRect(r) ? r : pf::CRect{}; }

// The part of r inside the bounds; null when r is not finite or nothing of
// it lies inside.
inline pf::CRect MKVisiblePart(const pf::CRect& r, const pf::CRect& bounds)
{
    if (!MKIsFiniteRect(r))
        return pf::NullRect();
    return pf::Intersection(pf::Standardize(r), bounds);
}
