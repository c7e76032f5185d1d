#include "Classes/BookStore/Screens/BookListReadingProgressView.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Graphics/Font.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRingWidth = 4;

} // namespace

BookListReadingProgressView::BookListReadingProgressView(const pf::CRect& frame) : pf::CView(frame)
{
    SetBackgroundColor(std::nullopt);
    SetUserInteractionEnabled(false);
    m_label = pf::CLabel::Create(pf::MakeRect(0, 0, frame.size.width, frame.size.height));
    m_label->SetBackgroundColor(std::nullopt);
    m_label->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_label->SetFont(pf::CFont::BoldSystemFont(pf::CurrentDevice().IsTablet() ? 17 : 10));
    m_label->SetTextColor(pf::MakeColor255(90, 90, 90));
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

void BookListReadingProgressView::setProgressFloat(float fraction)
{
    m_fraction = std::isfinite(fraction) ? std::fmin(1.0f, std::fmax(0.0f, fraction)) : 0.0f;
    m_label->SetText(Caption());
    SetNeedsDisplay();
}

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

void BookListReadingProgressView::LayoutSubviews()
{
    m_label->SetFrame(Bounds());
    m_label->SetText(Caption());
}

void BookListReadingProgressView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    const pf::CRect b = Bounds();
    // The phone's badge is a small ring inside its 75-point row.
    const double side = std::fmin(b.size.width, b.size.height);
    const double radius = pf::CurrentDevice().IsTablet() ? side / 2 - kRingWidth : side * 0.3;
    if (radius <= 0)
        return;
    const double cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
    context.SetLineWidth(kRingWidth);
    context.SetStrokeColor(pf::MakeColor255(220, 220, 220));
    context.StrokeEllipseInRect(pf::MakeRect(cx - radius, cy - radius, 2 * radius, 2 * radius));
    if (m_fraction <= 0 || !HasHistory())
        return;
    // The read part from twelve o'clock, clockwise.
    context.SetStrokeColor(pf::MakeColor255(232, 120, 30));
    context.BeginPath();
    context.AddArc(cx, cy, radius, -kPi / 2, -kPi / 2 + 2 * kPi * m_fraction, false);
    context.StrokePath();
}
