#include "Classes/Settings/UACellBackgroundView.h"

#include "Platform/Graphics/GraphicsContext.h"

#include <algorithm>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The group's paper and rim, and the selected row's gradient from a light
// to a deeper orange.
pf::CColor CardFill() { return pf::MakeColor(0.98, 0.96, 0.94); }
pf::CColor CardRim() { return pf::MakeColor(0.78, 0.71, 0.64); }
pf::CColor HighlightTop() { return pf::MakeColor(0.96, 0.62, 0.30); }
pf::CColor HighlightBottom() { return pf::MakeColor(0.85, 0.45, 0.13); }

void AddOutline(pf::CGraphicsContext& context, const pf::CRect& bounds, const double radii[4])
{
    // Half a point inside, so a one-point rim is whole.
    const double minX = double(pf::MinX(bounds)) + 0.5, maxX = double(pf::MaxX(bounds)) - 0.5;
    const double minY = double(pf::MinY(bounds)) + 0.5, maxY = double(pf::MaxY(bounds)) - 0.5;
    const double limit = std::max(0.0, std::min((maxX - minX) / 2, (maxY - minY) / 2));
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = std::min(radii[i], limit);
    context.BeginPath();
    context.MoveToPoint(minX, minY + r[0]);
    if (r[0] > 0)
        context.AddArc(minX + r[0], minY + r[0], r[0], kPi, 1.5 * kPi, false);
    context.AddLineToPoint(maxX - r[1], minY);
    if (r[1] > 0)
        context.AddArc(maxX - r[1], minY + r[1], r[1], 1.5 * kPi, 2 * kPi, false);
    context.AddLineToPoint(maxX, maxY - r[2]);
    if (r[2] > 0)
        context.AddArc(maxX - r[2], maxY - r[2], r[2], 0, 0.5 * kPi, false);
    context.AddLineToPoint(minX + r[3], maxY);
    if (r[3] > 0)
        context.AddArc(minX + r[3], maxY - r[3], r[3], 0.5 * kPi, kPi, false);
    context.ClosePath();
}

} // namespace

UACellBackgroundView::UACellBackgroundView(const pf::CRect& frame) : pf::CView(frame)
{
    SetBackgroundColor(std::nullopt);
    SetUserInteractionEnabled(false);
    SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
}

void UACellBackgroundView::setPosition(int32_t position)
{
    if (position != m_position) {
        m_position = position;
        SetNeedsDisplay();
    }
}

void UACellBackgroundView::setIsSelectBackgroundView(bool selected)
{
    if (selected != m_selected) {
        m_selected = selected;
        SetNeedsDisplay();
    }
}

bool UACellBackgroundView::CornerRadii(int32_t position, double radii[4])
{
    const bool top = position == kPositionSingle || position == kPositionTop;
    const bool bottom = position == kPositionSingle || position == kPositionBottom;
    if (position < kPositionSingle || position > kPositionMiddle)
        return false;
    radii[0] = radii[1] = top ? kCornerRadius : 0;
    radii[2] = radii[3] = bottom ? kCornerRadius : 0;
    return true;
}

void UACellBackgroundView::Draw(pf::CGraphicsContext& context, const pf::CRect&) { DrawCard(context, Bounds()); }

void UACellBackgroundView::DrawCard(pf::CGraphicsContext& context, const pf::CRect& bounds) const
{
    double radii[4];
    if (!CornerRadii(m_position, radii) || pf::IsEmpty(bounds))
        return;
    context.SaveGState();
    AddOutline(context, bounds, radii);
    context.Clip();
    if (m_selected) {
        context.DrawLinearGradient({{0, HighlightTop()}, {1, HighlightBottom()}}, pf::MakePoint(0, pf::MinY(bounds)),
                                   pf::MakePoint(0, pf::MaxY(bounds)), 0);
    } else {
        context.SetFillColor(CardFill());
        context.FillRect(bounds);
    }
    context.RestoreGState();
    context.SetLineWidth(1);
    context.SetStrokeColor(CardRim());
    AddOutline(context, bounds, radii);
    context.StrokePath();
}
