/*
 * Draws a view into a fresh image context and returns the picture, or encodes it as PNG; layout
 * runs first so that subviews are in place before they are drawn.
 */
#include "Platform/Views/Snapshot.h"

#include "Platform/Graphics/ImageCodec.h"

namespace pf {

CImage SnapshotView(CView& view, float scale)
{
    const CRect bounds = view.Bounds();
    if (IsEmpty(bounds)) {
        return CImage();
    }
    view.LayoutIfNeeded();
    if (!BeginImageContext(bounds.size, false, scale)) {
        return CImage();
    }
    view.RenderInContext(*CurrentContext());
    return EndImageContextWithImage();
}

int SnapshotPNG(CView& view, float scale, std::vector<uint8_t>* png)
{
    return EncodePNG(SnapshotView(view, scale), png);
}

} // namespace pf
