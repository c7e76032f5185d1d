#include "Classes/BookStore/Screens/BookListReadingProgressView.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Graphics/Font.h"

#include <cmath>

namespace {

constexpr double kBadgePi = 3.14159265358979323846;
// Below and above these the arc is none and the whole circle: the ends of
// an arc a float's rounding leaves a hair apart would draw nothing or a dot.
constexpr double kBadgeNoArc = 1e-6;
constexpr double kBadgeFullArc = 0.999999;

pf::CColor BadgeColour() { return pf::MakeColor255(215, 200, 193); }

// Ring and arc of one device: the ring inscribed in its square, the arc
// around the centre.
struct BadgeShape {
    pf::CRect ring;
    double ringWidth;
    double cx, cy, radius;
    double arcWidth;
};

BadgeShape BadgeShapeOfDevice(bool tablet)
{
    if (tablet)
        return {pf::MakeRect(10, 10, 50, 50), 3, 35, 35, 30, 8};
    return {pf::MakeRect(10, 10, 30, 30), 2, 25, 25, 18, 5};
}

} // namespace

BookListReadingProgressView::BookListReadingProgressView(const pf::CRect& frame) : pf::CView(frame)
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    SetBackgroundColor(std::nullopt);
    SetUserInteractionEnabled(false);
    const double w = frame.size.width, h = frame.size.height;
    m_label = pf::CLabel::Create(tablet ? pf::MakeRect(0, 0, w, h) : pf::MakeRect(0, 0, w - 20, h - 20));
    m_label->SetBackgroundColor(std::nullopt);
    m_label->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_label->SetFont(pf::CFont::BoldSystemFont(tablet ? 17 : 10));
    m_label->SetTextColor(BadgeColour());
    AddSubview(m_label);
    m_label->SetText(Caption());
}

void BookListReadingProgressView::setBookPath(const std::u16string& path)
{
    m_path = path;
    m_hasHistory.reset();
    m_label->SetText(Caption());
    SetNeedsDisplay();
}

void BookListReadingProgressView::StoreFraction(float fraction)
{
    m_fraction = std::isfinite(fraction) ? std::fmin(1.0f, std::fmax(0.0f, fraction)) : 0.0f;
    m_label->SetText(Caption());
}

void BookListReadingProgressView::setProgress(float fraction)
{
    StoreFraction(fraction);
    SetNeedsDisplay();
}

void BookListReadingProgressView::setProgressFloat(float fraction) { StoreFraction(fraction); }

void BookListReadingProgressView::setHistoryQuery(HistoryQuery query)
{
    m_query = std::move(query);
    m_hasHistory.reset();
    m_label->SetText(Caption());
    SetNeedsDisplay();
}

bool BookListReadingProgressView::HasHistory() const
{
    if (!m_hasHistory)
        m_hasHistory = m_query && m_query(m_path);
    return *m_hasHistory;
}

std::u16string BookListReadingProgressView::Caption() const
{
    if (!HasHistory())
        return u"NEW";
    return pf::Format(u"%d%%", {static_cast<int>(m_fraction * 100)});
}

void BookListReadingProgressView::LayoutSubviews() { m_label->SetText(Caption()); }

void BookListReadingProgressView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    m_label->SetText(Caption());
    const BadgeShape shape = BadgeShapeOfDevice(pf::CurrentDevice().IsTablet());
    context.SetStrokeColor(BadgeColour());
    context.SetLineWidth(shape.ringWidth);
    context.StrokeEllipseInRect(shape.ring);
    const double p = m_fraction;
    if (p < kBadgeNoArc)
        return;
    // From the top (3/2 pi) with growing angles, which on the top-down
    // screen runs clockwise, over p of a turn: the end (4p - 1) pi / 2 one
    // turn on, so that the arc never wraps backwards.
    const double sweep = p > kBadgeFullArc ? 1 : p;
    context.SetLineWidth(shape.arcWidth);
    context.BeginPath();
    context.AddArc(shape.cx, shape.cy, shape.radius, 3 * kBadgePi / 2, 3 * kBadgePi / 2 + 2 * kBadgePi * sweep, false);
    context.StrokePath();
}
