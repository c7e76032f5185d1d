/*
 * Shows an image placed by the view's content mode. ContentRect does the placing as a free
 * function of mode, content size and box, and CButton uses it too, so a change there moves button
 * images as well. Draw asks it for the target rectangle each time, so nothing about the placement
 * is stored.
 */
#include "Platform/Views/Controls/ImageView.h"

#include <algorithm>

namespace pf {

CImageView::CImageView(const CRect& frame) : CView(frame) { SetUserInteractionEnabled(false); }

CImageView::CImageView(const CImage& image) : CView(CRect{{0, 0}, image.Size()}), m_image(image)
{
    SetUserInteractionEnabled(false);
}

void CImageView::SetImage(const CImage& image)
{
    m_image = image;
    SetNeedsDisplay();
}

void CImageView::SizeToFit()
{
    // Read before the bounds change and put back afterwards, so the view grows or shrinks about
    // its middle.
    const CPoint c = Center();
    SetBounds(CRect{Bounds().origin, m_image.Size()});
    SetCenter(c);
}

CRect ContentRect(EContentMode mode, const CSize& content, const CRect& box)
{
    const double bw = Width(box), bh = Height(box);
    const double cw = content.width, ch = content.height;
    const double x0 = MinX(box), y0 = MinY(box);
    switch (mode) {
    case EContentMode::kScaleToFill:
    case EContentMode::kRedraw:
        return box;
    case EContentMode::kScaleAspectFit:
    case EContentMode::kScaleAspectFill: {
        // Guards the divisions below; content without an area simply gets the box.
        if (cw <= 0 || ch <= 0) {
            return box;
        }
        const double sx = bw / cw, sy = bh / ch;
        // For a 200 by 100 image in a 100 by 100 box the ratios are 0.5 and 1. Fit takes 0.5,
        // giving 100 by 50 at y = 25; fill takes 1, giving 200 by 100 at x = -50, beyond the box
        // on both sides.
        const double s = mode == EContentMode::kScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return MakeRect(x0 + (bw - cw * s) / 2, y0 + (bh - ch * s) / 2, cw * s, ch * s);
    }
    default:
        break;
    }
    // The unscaled modes: the image's size, placed by the named edges.
    double x = x0 + (bw - cw) / 2, y = y0 + (bh - ch) / 2;
    // Starting from the centred position, an edge mode replaces one coordinate and a corner mode
    // both; the centre mode changes neither. A 40 by 20 image at the bottom right of a 100 by 100
    // box lands at 60, 80.
    switch (mode) {
    case EContentMode::kTop:
        y = y0;
        break;
    case EContentMode::kBottom:
        y = y0 + bh - ch;
        break;
    case EContentMode::kLeft:
        x = x0;
        break;
    case EContentMode::kRight:
        x = x0 + bw - cw;
        break;
    case EContentMode::kTopLeft:
        x = x0, y = y0;
        break;
    case EContentMode::kTopRight:
        x = x0 + bw - cw, y = y0;
        break;
    case EContentMode::kBottomLeft:
        x = x0, y = y0 + bh - ch;
        break;
    case EContentMode::kBottomRight:
        x = x0 + bw - cw, y = y0 + bh - ch;
        break;
    default:
        break;
    }
    return MakeRect(x, y, cw, ch);
}

void CImageView::Draw(CGraphicsContext& context, const CRect&)
{
    if (!m_image.IsValid()) {
        return;
    }
    context.DrawImageUpright(ContentRect(ContentMode(), m_image.Size(), Bounds()), m_image);
}

} // namespace pf
