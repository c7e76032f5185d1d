/*
 * Turns pen settings into the stroke paint handed to the rasteriser. Width, scale and minimum
 * width are kept apart from the paint, and each change to one of them goes back through SetWidth,
 * so the paint's stroke width always follows from all three. Dash lengths and dash style are
 * likewise stored separately, and RebuildDashes derives the paint's pattern from them, so the two
 * can be set in either order.
 */
#include "Engine/Render/Device/DrawPen.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDashed = 3;
// Dashes shorter than this vanish when rasterised.
constexpr double kMinimumDash = 0.015;

LineCap CapFromCode(int cap)
{
    switch (cap) {
    case 1:
    case 17:
        return LineCap::kSquare;
    case 2:
    case 18:
        return LineCap::kRound;
    default:
        return LineCap::kButt;
    }
}

} // namespace

CDrawPen::CDrawPen()
{
    m_paint.style = PaintStyle::kStroke;
    m_paint.color = 0xFF000000;
    m_paint.cap = LineCap::kButt;
    m_paint.join = LineJoin::kMiter;
    m_paint.miterLimit = 4;
    SetWidth(1.0);
}

void CDrawPen::SetWidth(double width)
{
    m_width = width;
    double scaled = width * m_scale;
    // A NaN product fails the comparison and takes the minimum here; an infinite one passes and is
    // caught by the next test.
    m_paint.strokeWidth = scaled > m_minimumWidth ? scaled : m_minimumWidth;
    if (!std::isfinite(m_paint.strokeWidth))
        m_paint.strokeWidth = m_minimumWidth;
}

void CDrawPen::SetMinimumWidth(double width)
{
    if (width > 0 && std::isfinite(width)) {
        m_minimumWidth = width;
        SetWidth(m_width);
    }
}

void CDrawPen::SetColor(uint32_t argb) { m_paint.color = argb; }

void CDrawPen::SetLineCap(int cap) { m_paint.cap = CapFromCode(cap); }

void CDrawPen::SetLineCap2(int cap) { SetLineCap(cap); }

void CDrawPen::SetMiterLimit(double limit)
{
    if (limit >= 0 && std::isfinite(limit))
        m_paint.miterLimit = limit;
}

void CDrawPen::SetLineJoin(int join)
{
    m_paint.join = join == 1 ? LineJoin::kBevel : join == 2 ? LineJoin::kRound : LineJoin::kMiter;
}

void CDrawPen::SetDashes(const double* values, int count, double phase)
{
    // Null or empty input keeps the earlier pattern. Otherwise the values are copied, and while
    // the style is solid they wait for SetDashStyle.
    if (!values || count <= 0)
        return;
    m_dashValues.assign(values, values + count);
    m_dashPhase = phase;
    if (m_dashStyle == kDashed)
        RebuildDashes();
}

void CDrawPen::SetDashStyle(int style)
{
    m_dashStyle = style == kDashed ? kDashed : 1;
    RebuildDashes();
}

void CDrawPen::SetPenOption(int option) { m_option = option; }

void CDrawPen::SetScale(float u, float v)
{
    double au = std::fabs(u), av = std::fabs(v);
    // With one factor near zero the other is the scale; otherwise it is the length of (u, v), so 3
    // and 4 give 5.
    if (au < 0.0001)
        m_scale = av;
    else if (av < 0.0001)
        m_scale = au;
    else
        m_scale = std::sqrt(double(u) * u + double(v) * v);
    SetWidth(m_width);
}

void CDrawPen::RebuildDashes()
{
    // Cleared first, so that each early return below leaves a solid line.
    m_paint.dashes.clear();
    m_paint.dashPhase = 0;
    if (m_dashStyle != kDashed || m_dashValues.empty())
        return;
    double longestDash = 0, longestGap = 0, total = 0;
    for (size_t i = 0; i < m_dashValues.size(); ++i) {
        double v = m_dashValues[i];
        // Negative or non-numeric lengths make no pattern: draw solid.
        if (!(v >= 0) || !std::isfinite(v))
            return;
        (i % 2 == 0 ? longestDash : longestGap) = std::max(i % 2 == 0 ? longestDash : longestGap, v);
    }
    double minimum = kMinimumDash;
    // Tiny dashes between wide gaps grow to a twentieth of the longest gap: dash 0 with gap 3
    // gives 0.15. Only even entries, the dashes, are raised.
    if (longestDash <= kMinimumDash && longestGap > 20 * longestDash && longestGap > 0.3)
        minimum = longestGap / 20;
    std::vector<double> dashes = m_dashValues;
    for (size_t i = 0; i < dashes.size(); i += 2)
        dashes[i] = std::max(dashes[i], minimum);
    for (double v : dashes)
        total += v;
    if (!(total > 0) || !std::isfinite(m_dashPhase))
        return;
    m_paint.dashes = std::move(dashes);
    m_paint.dashPhase = m_dashPhase;
}
