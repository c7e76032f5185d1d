// The two image operations the library draws covers with: fitting an image
// into a size by filling it and cutting the overflow equally on both sides,
// and tinting an image while keeping its shape.
#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

// Where an image of the source size is drawn to fill the target: the larger
// of the two scale factors, centred on the axis that overflows. The
// source's own rectangle when the sizes are equal; an empty rectangle for a
// source without area.
pf::CRect ScalingAndCroppingRect(pf::CSize source, pf::CSize target);

// A new image of exactly the target size (points, at scale 1) filled by the
// image; empty when the image is empty or without area, or the size cannot
// be drawn.
pf::CImage imageByScalingAndCroppingForSize(const pf::CImage& image, pf::CSize target);

// A new image of the image's size at the screen's scale: the colour laid
// under the image with the overlay blend, kept only where the image is
// opaque. Empty for an empty image.
pf::CImage imageWithTintColor(const pf::CImage& image, const pf::CColor& color);
