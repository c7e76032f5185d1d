/*
 * Keeps titles and enabled flags in two parallel vectors and the selection as an index into them,
 * so inserting and removing change both vectors and shift the index. RectForSegment divides the
 * width equally; drawing and hit testing both use it, so a touch lands on the segment seen there.
 * TouchEnded is the one place that sends value-changed.
 */
#include "Platform/Views/Controls/SegmentedControl.h"

#include <algorithm>

namespace pf {

// The flags are sized from m_titles, not from the moved-out parameter, which relies on m_titles
// being declared before m_enabled.
CSegmentedControl::CSegmentedControl(std::vector<std::u16string> titles, const CRect& frame)
    : CControl(frame), m_titles(std::move(titles)), m_enabled(m_titles.size(), true)
{
}

std::u16string CSegmentedControl::TitleForSegment(int index) const
{
    return index >= 0 && index < NumberOfSegments() ? m_titles[size_t(index)] : std::u16string();
}

void CSegmentedControl::SetTitleForSegment(const std::u16string& title, int index)
{
    if (index >= 0 && index < NumberOfSegments()) {
        m_titles[size_t(index)] = title;
        SetNeedsDisplay();
    }
}

void CSegmentedControl::InsertSegment(const std::u16string& title, int index)
{
    // Negative indices become 0 before the cast, which would otherwise turn them into huge values.
    // With three segments, -3 inserts at 0 and 9 at 3.
    const size_t at = std::min(size_t(std::max(index, 0)), m_titles.size());
    m_titles.insert(m_titles.begin() + std::ptrdiff_t(at), title);
    m_enabled.insert(m_enabled.begin() + std::ptrdiff_t(at), true);
    // With segment 1 selected, inserting at 1 moves the selection to 2 and inserting at 2 leaves
    // it. kNoSegment is below any position, so it stays.
    if (m_selected >= int(at)) {
        ++m_selected;
    }
    SetNeedsDisplay();
}

void CSegmentedControl::RemoveSegment(int index)
{
    if (index < 0 || index >= NumberOfSegments()) {
        return;
    }
    m_titles.erase(m_titles.begin() + index);
    m_enabled.erase(m_enabled.begin() + index);
    // Removing the selected segment leaves none selected; with 2 selected, removing 0 makes it 1.
    if (m_selected == index) {
        m_selected = kNoSegment;
    } else if (m_selected > index) {
        --m_selected;
    }
    SetNeedsDisplay();
}

void CSegmentedControl::RemoveAllSegments()
{
    m_titles.clear();
    m_enabled.clear();
    m_selected = kNoSegment;
    SetNeedsDisplay();
}

bool CSegmentedControl::IsSegmentEnabled(int index) const
{
    return index >= 0 && index < NumberOfSegments() && m_enabled[size_t(index)];
}

void CSegmentedControl::SetSegmentEnabled(bool enabled, int index)
{
    if (index >= 0 && index < NumberOfSegments()) {
        m_enabled[size_t(index)] = enabled;
        SetNeedsDisplay();
    }
}

void CSegmentedControl::SetSelectedSegmentIndex(int index)
{
    m_selected = index >= 0 && index < NumberOfSegments() ? index : kNoSegment;
    SetNeedsDisplay();
}

void CSegmentedControl::SetTintColor(const CColor& color)
{
    m_tint = color;
    SetNeedsDisplay();
}

CRect CSegmentedControl::RectForSegment(int index) const
{
    const CRect b = Bounds();
    // This check also keeps the division below from running with no segments.
    if (index < 0 || index >= NumberOfSegments()) {
        return CRect{};
    }
    const double w = double(b.size.width) / NumberOfSegments();
    return MakeRect(b.origin.x + w * index, b.origin.y, w, b.size.height);
}

int CSegmentedControl::SegmentAt(const CPoint& point) const
{
    for (int i = 0; i < NumberOfSegments(); ++i) {
        if (Contains(RectForSegment(i), point)) {
            return i;
        }
    }
    return kNoSegment;
}

void CSegmentedControl::TouchEnded(const CPoint& point)
{
    // Read before the base class handles the touch, as that may end the tracking.
    const bool tracking = IsTracking();
    CControl::TouchEnded(point);
    const int segment = SegmentAt(point);
    // kNoSegment has to be ruled out before the index is used on m_enabled.
    if (!tracking || segment == kNoSegment || !m_enabled[size_t(segment)]) {
        return;
    }
    // Touching the selected segment again sends nothing, except in a momentary control.
    if (segment != m_selected || momentary) {
        m_selected = segment;
        SetNeedsDisplay();
        // The control may go in an action.
        const auto self = weak_from_this().lock();
        SendActionsForControlEvents(kControlEventValueChanged);
        // Cleared only after the actions have run, so that they can still read which segment was
        // touched.
        if (momentary) {
            m_selected = kNoSegment;
        }
    }
}

void CSegmentedControl::Draw(CGraphicsContext& context, const CRect&)
{
    // Half a point inwards, so that the outline, one point wide, falls wholly inside the bounds.
    const CRect b = Inset(Bounds(), 0.5, 0.5);
    CTextStyle style;
    style.font = CFont::SystemFont(13);
    style.alignment = ETextAlignment::kCenter;
    style.lineBreak = ELineBreakMode::kTruncateTail;
    style.numberOfLines = 1;
    style.centerVertically = true;
    for (int i = 0; i < NumberOfSegments(); ++i) {
        const CRect r = RectForSegment(i);
        if (i == m_selected) {
            context.SetFillColor(m_tint);
            context.FillRect(r);
        }
        CColor color = i == m_selected ? WhiteColor() : m_tint;
        // A disabled segment keeps its colour at 40% of the alpha, whether selected or not.
        if (!m_enabled[size_t(i)]) {
            color.alpha *= 0.4f;
        }
        style.color = color;
        DrawText(context, m_titles[size_t(i)], r, style);
        // The divider straddles the segment's left edge, from 99.5 to 100.5 for an edge at 100.
        // Drawn here, it comes after the fills on both sides and neither covers it.
        if (i > 0) {
            context.SetFillColor(m_tint);
            context.FillRect(MakeRect(r.origin.x - 0.5, r.origin.y, 1, r.size.height));
        }
    }
    context.SetStrokeColor(m_tint);
    context.SetLineWidth(1);
    context.BeginPath();
    context.AddRoundedRect(b, 4);
    context.StrokePath();
}

} // namespace pf
