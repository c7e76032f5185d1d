// Scan conversion of a path's area into whole pixels, without anti-aliasing:
// a pixel belongs to the area when its centre lies inside the path under the
// path's fill rule. Clips, clip objects, hit tests and the triangle shading
// take their regions from here.
#pragma once

#include "Engine/Render/Device/PathData.h"
#include "Engine/Render/Device/Region.h"

// Pixels this far from the origin never reach a drawing surface; scan
// conversion stays inside them so a huge path cannot stall it.
constexpr int32_t kRasterCoordinateLimit = 1 << 20;

// The area of the path (mapped by the matrix when one is given) within the
// limit box. A path with a non-finite coordinate has no area.
void RasterizePathToRegion(const CPathData& path, const cairo_matrix_t* matrix, const RegionBox& limit, CRegion* out);

// Whether the pixel (x, y) lies in the path's area.
bool PathContainsPixel(const CPathData& path, int32_t x, int32_t y);
