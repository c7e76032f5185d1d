/*
 * Draws the rounded card behind a table row, as a piece that joins the rows above and below it.
 * The position decides which corners are round, and setPosition asks for a redraw when it changes.
 * Draw runs the path from AddCardPath twice, first as a clip for the fill and then as the border.
 */
#include "Classes/Annotation/Views/CellBackgroundView.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

pf::CColor CardBorderColor() { return pf::MakeColor(0.69, 0.58, 0.49); }

pf::CColor CardFillColor(bool selected)
{
    return selected ? pf::MakeColor(0.9255, 0.8902, 0.8431, 0.6) : pf::MakeColor(0.9765, 0.9608, 0.9412, 1.0);
}

} // namespace

CMKCellBackgroundView::CMKCellBackgroundView(const pf::CRect& frame) : pf::CView(frame)
{
    SetBackgroundColor(std::nullopt);
}

void CMKCellBackgroundView::setPosition(int32_t position)
{
    if (position != m_position) {
        m_position = position;
        SetNeedsDisplay();
    }
}

void CMKCellBackgroundView::AddCardPath(pf::CGraphicsContext& context, const pf::CRect& bounds, int32_t position)
{
    // The border runs half a point inside the bounds, so the line is whole.
    double minX = double(pf::MinX(bounds)) + 0.5, maxX = double(pf::MaxX(bounds)) - 0.5;
    // In rows 44 points high, the upper border ends at 43.5 and the lower one starts at -0.5 in
    // its own cell, which is the same line.
    double minY = double(pf::MinY(bounds)) + 0.5, maxY = double(pf::MaxY(bounds)) - 0.5;
    // Lower rows start a point higher: neighbours share one border line.
    if (position == kPositionBottom || position == kPositionMiddle)
        minY -= 1;
    // Limits the radius to half the shorter side, so a card 10 points high gets at most 4.5. The
    // outer maximum keeps it from going negative when the bounds are under a point wide or high.
    const double r = std::max(0.0, std::min({kCornerRadius, (maxX - minX) / 2, (maxY - minY) / 2}));
    const bool roundTop = position == kPositionSingle || position == kPositionTop;
    const bool roundBottom = position == kPositionSingle || position == kPositionBottom;
    context.BeginPath();
    if (roundTop) {
        // The outline runs from the left edge over the top to the right, then back along the
        // bottom; each arc is joined to the previous point by a straight line.
        context.MoveToPoint(minX, minY + r);
        context.AddArc(minX + r, minY + r, r, kPi, 1.5 * kPi, false);
        context.AddArc(maxX - r, minY + r, r, 1.5 * kPi, 2 * kPi, false);
    } else {
        context.MoveToPoint(minX, minY);
        context.AddLineToPoint(maxX, minY);
    }
    if (roundBottom) {
        context.AddArc(maxX - r, maxY - r, r, 0, 0.5 * kPi, false);
        context.AddArc(minX + r, maxY - r, r, 0.5 * kPi, kPi, false);
    } else {
        context.AddLineToPoint(maxX, maxY);
        context.AddLineToPoint(minX, maxY);
    }
    context.ClosePath();
}

void CMKCellBackgroundView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    // Any other value, such as the list's -1, leaves the view blank.
    if (m_position < kPositionSingle || m_position > kPositionMiddle)
        return;
    const pf::CRect bounds = Bounds();
    if (pf::IsEmpty(bounds))
        return;
    const pf::CColor fill = CardFillColor(isSelectedBackgroundView);
    context.SaveGState();
    AddCardPath(context, bounds, m_position);
    context.Clip();
    context.DrawLinearGradient({{0, fill}, {1, fill}}, pf::MakePoint(0, pf::MinY(bounds)),
                               pf::MakePoint(0, pf::MaxY(bounds)), 0);
    // Lifting the clip keeps the outer half of the border from being cut off. Clipping also used
    // up the path, so it is built again below.
    context.RestoreGState();
    context.SaveGState();
    context.SetShouldAntialias(true);
    context.SetStrokeColor(CardBorderColor());
    context.SetLineWidth(1.0);
    AddCardPath(context, bounds, m_position);
    context.StrokePath();
    context.RestoreGState();
}
