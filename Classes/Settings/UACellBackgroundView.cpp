/*
 * Draws the card behind a settings row, with rounded corners where the row ends a group and square
 * ones where it meets a neighbour. A change of position asks for a redraw; DrawCard then builds
 * the outline for that position, fills it through a clip and strokes it as the rim.
 */
#include "Classes/Settings/UACellBackgroundView.h"

#include "Platform/Graphics/GraphicsContext.h"

namespace {

pf::CColor NormalFill() { return pf::MakeColor(249 / 255.0, 245 / 255.0, 240 / 255.0, 1); }
// Partly transparent, unlike the normal fill, so a selected card lets what lies behind it show
// through.
pf::CColor SelectedFill() { return pf::MakeColor(236 / 255.0, 227 / 255.0, 215 / 255.0, 0.6); }
pf::CColor Rim() { return pf::MakeColor(0.69, 0.58, 0.49, 1); }

// The card's outline for a position. A lower row's upper edge lies one
// point above the view, on the row above's lower edge, so that two rows
// share one separating line.
bool AddCardPath(pf::CGraphicsContext& c, int32_t position, const pf::CRect& b)
{
    const double r = UACellBackgroundView::kCornerRadius;
    const double minX = pf::MinX(b), midX = pf::MidX(b), maxX = pf::MaxX(b);
    const double midY = pf::MidY(b), maxY = pf::MaxY(b);
    // For a lower row with bounds from y 0 to 44 the outline runs from -1 to 44. This choice has
    // to agree with the top that DrawCard works out for its gradient.
    const double top = position == 2 || position == 3 ? double(pf::MinY(b)) - 1 : double(pf::MinY(b));
    c.BeginPath();
    switch (position) {
    case UACellBackgroundView::kPositionSingle:
        // Starts halfway down the left side, so that all four corners, the first included, are
        // arcs between two straight edges.
        c.MoveToPoint(minX, midY);
        c.AddArcToPoint(minX, top, midX, top, r);
        c.AddArcToPoint(maxX, top, maxX, midY, r);
        c.AddArcToPoint(maxX, maxY, midX, maxY, r);
        c.AddArcToPoint(minX, maxY, minX, midY, r);
        break;
    case UACellBackgroundView::kPositionTop:
        // Starts at the lower left and rounds the upper corners alone; the bottom case below is
        // its mirror image.
        c.MoveToPoint(minX, maxY);
        c.AddArcToPoint(minX, top, midX, top, r);
        c.AddArcToPoint(maxX, top, maxX, maxY, r);
        c.AddLineToPoint(maxX, maxY);
        c.AddLineToPoint(minX, maxY);
        break;
    case UACellBackgroundView::kPositionBottom:
        c.MoveToPoint(minX, top);
        c.AddArcToPoint(minX, maxY, midX, maxY, r);
        c.AddArcToPoint(maxX, maxY, maxX, top, r);
        c.AddLineToPoint(maxX, top);
        c.AddLineToPoint(minX, top);
        break;
    case UACellBackgroundView::kPositionMiddle:
        c.MoveToPoint(minX, top);
        c.AddLineToPoint(maxX, top);
        c.AddLineToPoint(maxX, maxY);
        c.AddLineToPoint(minX, maxY);
        break;
    default:
        return false;
    }
    c.ClosePath();
    return true;
}

} // namespace

UACellBackgroundView::UACellBackgroundView(const pf::CRect& frame) : pf::CView(frame)
{
    // With no background colour, the areas outside the rounded corners stay clear.
    SetBackgroundColor(std::nullopt);
    SetUserInteractionEnabled(false);
    SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
}

void UACellBackgroundView::setPosition(int32_t position)
{
    // Setting the same position again, as happens when rows are refreshed, costs no redraw.
    if (position == m_position)
        return;
    m_position = position;
    SetNeedsDisplay();
}

// Passes the full bounds and not the area to be redrawn, because the card's shape depends on the
// whole size.
void UACellBackgroundView::Draw(pf::CGraphicsContext& context, const pf::CRect&) { DrawCard(context, Bounds()); }

void UACellBackgroundView::DrawCard(pf::CGraphicsContext& context, const pf::CRect& bounds) const
{
    // Leaves before the graphics state is saved, so the save and restore below stay paired.
    if (m_position < kPositionSingle || m_position > kPositionMiddle || pf::IsEmpty(bounds))
        return;
    const pf::CColor fill = m_selected ? SelectedFill() : NormalFill();
    const double top = m_position == kPositionBottom || m_position == kPositionMiddle ? double(pf::MinY(bounds)) - 1
                                                                                      : double(pf::MinY(bounds));
    // Confines the clip, stroke colour and line width to this card.
    context.SaveGState();
    context.SetShouldAntialias(true);
    AddCardPath(context, m_position, bounds);
    context.Clip();
    // The gradient spans the card from its top to its bottom; drawn on past
    // both ends it covers nothing more and takes the painter's quick path.
    context.DrawLinearGradient({{0, fill}, {1, fill}}, pf::MakePoint(pf::MinX(bounds), top),
                               pf::MakePoint(pf::MinX(bounds), pf::MaxY(bounds)),
                               pf::kGradientDrawsBeforeStart | pf::kGradientDrawsAfterEnd);
    // Clipping uses up the path, so it is built again for the rim. The clip still holds: of a
    // 1-point line centred on an edge at y 44, the half from 43.5 to 44 remains.
    AddCardPath(context, m_position, bounds);
    context.SetStrokeColor(Rim());
    context.SetLineWidth(m_selected ? 0 : 1);
    context.StrokePath();
    context.RestoreGState();
}
