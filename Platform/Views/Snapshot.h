// Pictures of views: a view tree laid out and drawn into an image, and that
// image as PNG bytes or a file.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"

#include <string>
#include <vector>

namespace pf {

// The view's bounds drawn at the scale (a transparent background where the
// views paint nothing). Empty for a view without area or too large a size.
CImage SnapshotView(CView& view, float scale = 1);
// The snapshot as PNG; 0 on success, else the codec's status (nothing
// written then).
int SnapshotPNG(CView& view, float scale, std::vector<uint8_t>* png);

} // namespace pf
