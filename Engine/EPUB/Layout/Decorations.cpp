/*
 * Turns the style's border sides into the line styles and pixel widths used for drawing, and works
 * out the scale and offset that place an SVG view box in its viewport. Both functions keep no
 * state and hand their results back through reference parameters, which they set on every path.
 */
#include "Engine/EPUB/Layout/Decorations.h"

#include <cmath>

#include "Engine/EPUB/Layout/Lengths.h"
#include "Engine/EPUB/Style/ContentRecords.h"

void GetBorderLineStyle(const EPKBorderSide& side, const CEPKLengths& lengths, int& style, double& width)
{
    switch (side.LineStyle) {
    case EPKBorderStyle::kDotted: style = EPKLineStyle::kDotted; break;
    case EPKBorderStyle::kDashed: style = EPKLineStyle::kDashed; break;
    case EPKBorderStyle::kDouble: style = EPKLineStyle::kDouble; break;
    case EPKBorderStyle::kSolid:
    case EPKBorderStyle::kGroove:
    case EPKBorderStyle::kRidge:
    case EPKBorderStyle::kInset:
    case EPKBorderStyle::kOutset: style = EPKLineStyle::kSolid; break;
    default: style = EPKLineStyle::kNone; break;
    }
    // The width is worked out even for a side without a visible line; a width kind not listed
    // gives 0.
    switch (side.WidthKind) {
    case EPKWidthKind::kLength: width = lengths.LengthToPx(side.Width, 1.0, nullptr); break;
    case EPKWidthKind::kThin: width = 1.0; break;
    case EPKWidthKind::kMedium: width = 1.5; break;
    case EPKWidthKind::kThick: width = 2.0; break;
    default: width = 0; break;
    }
}

void FitImage(const EPKFitBox& box, const EPKSvgViewport* alignment, const EPKFitBox& viewport, double& scale,
              double& x, double& y)
{
    double vw = viewport.right - viewport.left, vh = viewport.bottom - viewport.top;
    double bw = box.right - box.left, bh = box.bottom - box.top;
    scale = 1.0;
    x = viewport.left;
    y = viewport.top;
    // A zero-sized view box counts as no view box: nothing to divide by.
    if (!(std::fabs(bw) > 0) || !(std::fabs(bh) > 0) || !(std::fabs(vh) > 0)) return;
    bool slice = alignment && alignment->slice;
    // A 100 by 50 box in a 200 by 200 viewport compares 1 with 2: meeting scales by width to 2,
    // slicing scales by height to 4.
    bool byWidth = slice ? vw / vh > bw / bh : vw / vh < bw / bh;
    scale = byWidth ? vw / bw : vh / bh;
    if (!std::isfinite(scale)) scale = 1.0;
    if (!alignment) return;
    auto place = [scale](int align, double vMin, double vMax, double bMin, double bMax) {
        if (align == 3) return vMax - bMax * scale;
        if (align == 1) return vMin - bMin * scale;
        // Centred: the same box scaled by 2 gets y = (0 + 200 - 50 * 2) / 2 = 50.
        return (vMin + vMax - (bMin + bMax) * scale) / 2;
    };
    x = place(alignment->alignX, viewport.left, viewport.right, box.left, box.right);
    y = place(alignment->alignY, viewport.top, viewport.bottom, box.top, box.bottom);
}
