/*
 * Draws a rectangle whose corners can be rounded and whose border can be left out side by side.
 * drawRect insets the bounds with ShapeRect, then sends the same shape through addPathToContext
 * twice: once as a whole outline to fill, once as a border that may have gaps. The fill comes
 * first, so the inner half of the border lies over it.
 */
#include "Classes/Settings/RoundedView.h"

#include "Platform/Graphics/GraphicsContext.h"

RoundedView::RoundedView(const pf::CRect& frame, const pf::CColor& fillColor, const pf::CColor& borderColor)
    : pf::CView(frame), m_fillColor(fillColor), m_borderColor(borderColor)
{
    CommonSetUp();
}

RoundedView::RoundedView(const pf::CRect& frame) : pf::CView(frame) { CommonSetUp(); }

void RoundedView::CommonSetUp()
{
    // With no background colour, nothing is painted in the corners outside the rounded outline.
    SetBackgroundColor(std::nullopt);
    SetContentMode(pf::EContentMode::kRedraw);
    m_cornerRadius = kDefaultCornerRadius;
    m_borderWidth = kDefaultBorderWidth;
    m_roundedCorners = kAllCorners;
    m_drawnBordersSides = kAllSides;
}

void RoundedView::setBorderWidth(double width)
{
    // The width also moves the outline, because ShapeRect insets by half of it.
    m_borderWidth = width;
    SetNeedsDisplay();
}

void RoundedView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    SetNeedsDisplay();
}

void RoundedView::setRoundedCorners(unsigned corners)
{
    // The value is a sum of corner bits: 8 + 1 = 9 rounds only the two top corners.
    m_roundedCorners = corners;
    SetNeedsDisplay();
}

void RoundedView::setDrawnBordersSides(unsigned sides)
{
    m_drawnBordersSides = sides;
    SetNeedsDisplay();
}

// A stroke is centred on its path, so the inset keeps its outer half inside the rectangle. For 100
// x 40 at the origin with border 2 and only left and top drawn, the shape starts at (1, 1) and
// measures 99 x 39, still reaching the right and bottom edges.
pf::CRect RoundedView::ShapeRect(const pf::CRect& rect) const
{
    const double h = m_borderWidth / 2;
    const bool left = m_drawnBordersSides & kSideLeft, right = m_drawnBordersSides & kSideRight;
    const bool top = m_drawnBordersSides & kSideTop, bottom = m_drawnBordersSides & kSideBottom;
    return pf::MakeRect(double(rect.origin.x) + (left ? h : 0), double(rect.origin.y) + (top ? h : 0),
                        double(rect.size.width) - h * (int(left) + int(right)),
                        double(rect.size.height) - h * (int(top) + int(bottom)));
}

// With respectDrawnBorder set, this strokes pieces on its own, so the stroke colour and line width
// must be set beforehand.
void RoundedView::addPathToContext(pf::CGraphicsContext& c, const pf::CRect& rect, bool respectDrawnBorder) const
{
    const double minX = pf::MinX(rect), midX = pf::MidX(rect), maxX = pf::MaxX(rect);
    const double minY = pf::MinY(rect), midY = pf::MidY(rect), maxY = pf::MaxY(rect);
    // A line on a side that is not drawn ends what was built so far; the
    // rest of the outline goes on from the line's end.
    bool broken = false;
    auto lineOnSide = [&](unsigned side, double x, double y) {
        if (respectDrawnBorder && !(m_drawnBordersSides & side)) {
            broken = true;
            c.StrokePath();
            c.MoveToPoint(x, y);
        } else {
            c.AddLineToPoint(x, y);
        }
    };
    struct Corner {
        unsigned corner;
        double x, y;         // the corner point
        double nextX, nextY; // the middle of the side after it
        unsigned before, after;
    };
    // Clockwise order matters: each corner starts where the one before it ended, at the middle of
    // a side.
    const Corner corners[] = {{kCornerTopLeft, minX, minY, midX, minY, kSideLeft, kSideTop},
                              {kCornerTopRight, maxX, minY, maxX, midY, kSideTop, kSideRight},
                              {kCornerBottomRight, maxX, maxY, midX, maxY, kSideRight, kSideBottom},
                              {kCornerBottomLeft, minX, maxY, minX, midY, kSideBottom, kSideLeft}};
    c.MoveToPoint(minX, midY);
    for (const Corner& k : corners) {
        // A rounded corner draws its arc and both half sides whatever m_drawnBordersSides says;
        // only square corners can leave a side out.
        if (m_roundedCorners & k.corner) {
            c.AddArcToPoint(k.x, k.y, k.nextX, k.nextY, m_cornerRadius);
            c.AddLineToPoint(k.nextX, k.nextY);
        } else {
            lineOnSide(k.before, k.x, k.y);
            lineOnSide(k.after, k.nextX, k.nextY);
        }
    }
    // Take rounded top corners, square bottom ones and no bottom side. The pen runs from the left
    // middle over the top and down to the bottom right, where that piece is stroked. It jumps to
    // the bottom left and draws up to the left middle, so broken is set and the path stays open.
    if (respectDrawnBorder && !(m_drawnBordersSides & kSideLeft)) {
        c.MoveToPoint(minX, midY);
        c.StrokePath();
    } else if (broken) {
        // Closing would draw from the last jump's end across the shape.
        c.AddLineToPoint(minX, midY);
    } else {
        c.ClosePath();
    }
}

void RoundedView::drawRect(pf::CGraphicsContext& context, const pf::CRect& rect) const
{
    const pf::CRect shape = ShapeRect(rect);
    // A border as wide as the view leaves no shape: width 10 with border 10 on both sides gives 0.
    if (pf::IsEmpty(shape))
        return;
    context.SaveGState();
    if (m_fillColor) {
        context.SetFillColor(*m_fillColor);
        context.SetLineWidth(0);
        context.BeginPath();
        // The fill needs the whole outline in one path; leaving sides out would stroke and use up
        // parts of it before FillPath.
        addPathToContext(context, shape, false);
        context.FillPath();
    }
    if (m_borderColor) {
        context.SetStrokeColor(*m_borderColor);
        context.SetLineWidth(m_borderWidth);
        context.BeginPath();
        addPathToContext(context, shape, true);
        context.StrokePath();
    }
    context.RestoreGState();
}
