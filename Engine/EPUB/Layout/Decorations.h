// Drawing helpers of the chapter layout: border sides to line styles and
// widths, and the fitting of an SVG view box into its viewport.
#pragma once

#include "Engine/EPUB/Style/Style.h"

class CEPKLengths;
struct EPKSvgViewport;

// Line styles for drawing.
namespace EPKLineStyle {
constexpr int kNone = 0;
constexpr int kSolid = 1;
constexpr int kDotted = 2;
constexpr int kDashed = 3;
constexpr int kDouble = 4;
} // namespace EPKLineStyle

// border-style ids as the style stores them.
namespace EPKBorderStyle {
constexpr int kNone = 1;
constexpr int kHidden = 2;
constexpr int kDotted = 3;
constexpr int kDashed = 4;
constexpr int kSolid = 5;
constexpr int kDouble = 6;
constexpr int kGroove = 7;
constexpr int kRidge = 8;
constexpr int kInset = 9;
constexpr int kOutset = 10;
} // namespace EPKBorderStyle

// A side with a visible line (dotted to outset).
inline bool EPKIsVisibleBorder(const EPKBorderSide& side)
{
    return side.LineStyle >= EPKBorderStyle::kDotted && side.LineStyle <= EPKBorderStyle::kOutset;
}

void GetBorderLineStyle(const EPKBorderSide& side, const CEPKLengths& lengths, int& style, double& width);

struct EPKFitBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The scale (and, with an alignment record, the offset) that fits the view
// box into the viewport, meeting or slicing. A view box of zero size or a
// degenerate viewport gives scale 1 at the viewport's corner.
void FitImage(const EPKFitBox& box, const EPKSvgViewport* alignment, const EPKFitBox& viewport, double& scale,
              double& x, double& y);
